/*
 * Turns a compact text notation into a stored rhythm tree, and reads stored blocks back for
 * comparison. A recursive-descent pass over the text writes as it reads: each element becomes a
 * block, then a graph node pointing at that block, then an edge from its parent if it has one. The
 * graph is created first because its id goes into the block payloads, nodes and edges. Ids of
 * stored parents are passed down the recursion, so parents are written before their children. The
 * read helpers go through the work's block list rather than the graph.
 */
#include "rhythm_tree_fixture.h"
#include "data/database/story_blocks_table.h"

#include "app/platform/app_tasks.h"
#include "data/database/app_database.h"
#include "data/database/story_graph_nodes_table.h"
#include "data/database/story_graphs_table.h"
#include "features/story/domain/story_block_draft.h"
#include "features/story/domain/story_graph_bundle.h"
#include "features/story/data/story_repository.h"

#include <QRegularExpression>

#include <stdexcept>

namespace inkvale::test {

namespace {

// Cursor over the text. Its methods skip whitespace and semicolons first, so semicolons are
// optional separators, and leave the cursor just past what they matched.
struct Parser {
    QString text;
    qsizetype at = 0;

    void skip() {
        while (at < text.size() && (text[at].isSpace() || text[at] == u';')) ++at;
    }
    // Consumes the character only on a match, so callers can probe for optional syntax; leading
    // separators are consumed either way.
    bool take(QChar c) {
        skip();
        if (at < text.size() && text[at] == c) {
            ++at;
            return true;
        }
        return false;
    }
    QString word() {
        skip();
        const qsizetype start = at;
        while (at < text.size() && text[at].isLetter()) ++at;
        return text.mid(start, at - start);
    }
    // Returns empty both when no quote opens here and for a literal pair of quotes, so callers
    // treat the two alike. There is no escape syntax: the next quote ends the string.
    QString quoted() {
        skip();
        if (at >= text.size() || text[at] != u'"') return {};
        const qsizetype end = text.indexOf(u'"', at + 1);
        if (end < 0) throw std::invalid_argument("unterminated title");
        const QString result = text.mid(at + 1, end - at - 1);
        at = end + 1;
        return result;
    }
    std::pair<qint64, qint64> range() {
        skip();
        // \G ties the match to the cursor; without it the search could jump ahead and take a later
        // element's range.
        static const QRegularExpression pattern(QStringLiteral("\\G(\\d+)-(\\d+)"));
        const QRegularExpressionMatch match = pattern.match(text, at);
        if (!match.hasMatch()) throw std::invalid_argument("range expected");
        at = match.capturedEnd();
        return {match.captured(1).toLongLong(), match.captured(2).toLongLong()};
    }
};

struct Writer {
    StoryRepository &repository;
    QString workId;
    RhythmTreeWritten written;
    QHash<QString, int> counts;

    // Parses one element, such as stage "Rise" 1-5 = "summary" { ... }, where title, summary and
    // braces are optional but the range is required. Storing happens during parsing, so a syntax
    // error further on is thrown after earlier elements have been written.
    void element(Parser &parser, const QString &parentBlockId, const QString &parentNodeId, qint64 order) {
        const QString level = parser.word();
        // Maps the notation's word to the block kind and the payload level, which differ: "stage"
        // is stored as rhythm_major and major.
        static const QHash<QString, std::pair<QString, QString>> kinds = {
            {QStringLiteral("book"), {QStringLiteral("rhythm_book"), QStringLiteral("book")}},
            {QStringLiteral("stage"), {QStringLiteral("rhythm_major"), QStringLiteral("major")}},
            {QStringLiteral("beat"), {QStringLiteral("rhythm_minor"), QStringLiteral("minor")}},
            {QStringLiteral("ancillary"), {QStringLiteral("rhythm_ancillary"), QStringLiteral("ancillary")}},
        };
        if (!kinds.contains(level)) throw std::invalid_argument("unknown level");
        const auto [kind, payloadLevel] = kinds.value(level);
        QString title = parser.quoted();
        if (title.isEmpty()) {
            // Numbers count only untitled elements of the same level across the whole text: an
            // untitled stage, a titled one and another untitled one give "Stage 1", the given
            // title and "Stage 2".
            const int n = ++counts[level];
            title = level == QLatin1String("book") ? QStringLiteral("Book")
                                                   : level.left(1).toUpper() + level.mid(1) + QLatin1Char(' ') +
                                                         QString::number(n);
        }
        const auto [start, end] = parser.range();
        QString summary;
        if (parser.take(u'=')) summary = parser.quoted();

        StoryBlockDraft block;
        block.workId = workId;
        block.kind = kind;
        block.title = title;
        block.summary = summary;
        block.sourceType = QStringLiteral("template");
        // The range is inclusive, so 3-7 gives a chapterCount of 5, while a reversed range such as
        // 7-3 gives 0. Books have order 0 in the payload, though their node keeps the real sibling
        // position.
        block.payload = Json{{"level", json::toStd(payloadLevel)},
                             {"graphId", json::toStd(written.graphId)},
                             {"order", level == QLatin1String("book") ? 0 : order},
                             {"startChapter", start},
                             {"endChapter", end},
                             {"chapterCount", end >= start ? end - start + 1 : 0}};
        if (!parentBlockId.isEmpty()) block.payload["parentBlockId"] = json::toStd(parentBlockId);
        const StoryBlock stored = blockingWait(repository.createBlock(block));
        StoryGraphNodeDraft node;
        node.graphId = written.graphId;
        node.blockId = stored.id;
        node.nodeType = kind;
        node.label = title;
        node.payload = Json{{"source", "block"}, {"level", json::toStd(payloadLevel)}};
        node.sortOrder = order;
        const StoryGraphNode storedNode = blockingWait(repository.createGraphNode(node));
        if (!parentNodeId.isEmpty()) {
            // The edge type follows from the child's level alone, so the text has to nest stages
            // and ancillaries under a book, and beats under a stage, for the name to fit the
            // parent.
            const QString edgeType = level == QLatin1String("stage")       ? QStringLiteral("book_to_major")
                                     : level == QLatin1String("ancillary") ? QStringLiteral("book_to_ancillary")
                                                                          : QStringLiteral("major_to_minor");
            blockingWait(repository.createGraphEdge({written.graphId, parentNodeId, storedNode.id, edgeType, {}, {}}));
        }
        // Results are keyed by title, generated ones included, so tests need distinct titles to
        // look up every element.
        written.blockIds.insert(title, stored.id);
        written.nodeIds.insert(title, storedNode.id);
        if (parser.take(u'{')) {
            // Siblings share one counter whatever their level. If the closing brace is missing,
            // the next call reads an empty word at the end of the text and throws, which ends the
            // loop.
            qint64 childOrder = 0;
            while (!parser.take(u'}')) element(parser, stored.id, storedNode.id, childOrder++);
        }
    }
};

} // namespace

RhythmTreeWritten writeRhythmTree(StoryRepository &repository, const QString &workId, const QString &text) {
    StoryGraphDraft graph;
    graph.workId = workId;
    graph.kind = QStringLiteral("rhythm_tree");
    graph.title = QStringLiteral("节奏树");
    Writer writer{repository, workId, {}, {}};
    writer.written.graphId = blockingWait(repository.createGraph(graph)).id;
    Parser parser{text};
    qint64 order = 0;
    // Skipping before each bounds check keeps trailing blanks or semicolons from being parsed as
    // another element. Several top-level elements are allowed, and they get no parent edge.
    for (parser.skip(); parser.at < parser.text.size(); parser.skip()) writer.element(parser, {}, {}, order++);
    return writer.written;
}

// Gives one line per rhythm block, such as "Stage 1 1-5", in the order the table lists them.
QStringList storedRhythmRanges(StoryRepository &repository, const QString &workId) {
    QStringList lines;
    const QList<StoryBlock> blocks =
        blockingWait(repository.database().storyBlocks().listByWork(repository.database(), workId));
    for (const StoryBlock &block : blocks) {
        if (!block.kind.startsWith(QLatin1String("rhythm_"))) continue;
        const Json payload = Json::parse(block.payloadJson.toStdString());
        // A payload without a chapter key prints 0 for it.
        lines << QStringLiteral("%1 %2-%3")
                     .arg(block.title)
                     .arg(payload.value("startChapter", Json(0)).dump().c_str())
                     .arg(payload.value("endChapter", Json(0)).dump().c_str());
    }
    return lines;
}

// Returns the first listed block with this title, of whatever kind, and throws if none matches.
StoryBlock rhythmBlock(StoryRepository &repository, const QString &workId, const QString &title) {
    const QList<StoryBlock> blocks =
        blockingWait(repository.database().storyBlocks().listByWork(repository.database(), workId));
    for (const StoryBlock &block : blocks) {
        if (block.title == title) return block;
    }
    throw std::invalid_argument("no such block");
}

} // namespace inkvale::test
