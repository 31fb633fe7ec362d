/*
 * Gives tests a story database in a directory of its own, and turns rows and assembled contexts
 * into text they can compare. The add helpers mostly write through StoryRepository, while exec,
 * count and the outline suggestion go to the database directly, which lets a test store states the
 * repository would not produce. Every database call is waited for, so a helper's effect is in
 * place when it returns and the next step can rely on it. The row and context renderers give plain
 * lines in a fixed layout.
 */
#include "context_story_fixture.h"

#include <QSet>

#include "app/platform/app_tasks.h"
#include "data/database/app_schema_migrator.h"
#include "data/database/database_worker.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_works_table.h"
#include "features/story/data/chapter_document_store_factory.h"
#include "features/story/domain/story_block_draft.h"
#include "features/story/data/story_chapter_draft.h"
#include "features/story/domain/story_graph_bundle.h"
#include "features/story/data/story_work_draft.h"

namespace inkvale::test {

ContextStory::ContextStory() {
    database = std::make_shared<AppDatabase>(std::make_unique<DatabaseWorker>(
        root.file(QStringLiteral("app_loom.sqlite")), &AppSchemaMigrator::ensureSchema));
    // Waits for the open, so a failure shows here and not in the first helper a test happens to
    // call. The repository is created on the opened database.
    blockingWait(database->ensureOpen());
    repository = std::make_shared<StoryRepository>(database, createPlatformChapterDocumentStore());
}

ContextStory::~ContextStory() {
    // Closing runs what is still queued, which may be the repository's own work: it goes after.
    blockingWait(database->close());
    repository.reset();
}

QString ContextStory::newWork(const QString &title, const QString &summary) {
    StoryWorkDraft draft;
    draft.title = title;
    draft.summary = summary;
    draft.primaryGenre = QStringLiteral("long-novel");
    draft.sourceType = QStringLiteral("user");
    return blockingWait(repository->createWork(draft)).id;
}

// The new chapter's place is not set here: the repository assigns it, so the order of calls
// decides the order of chapters. An empty body or summary skips that write altogether instead of
// storing an empty text.
QString ContextStory::addChapter(const QString &workId, const QString &title, const QString &markdown,
                                 const QString &summary, bool preface) {
    StoryChapterDraft draft;
    draft.title = title;
    draft.kind = preface ? PlumetChapterKind::preface : PlumetChapterKind::chapter;
    // This copy dates from before the two writes below, so just its id is handed out. contentHash
    // and sortOrder read the chapter again for the same reason.
    const StoryChapter chapter = blockingWait(repository->addChapter(draft, workId));
    if (!markdown.isEmpty()) blockingWait(repository->saveChapterMarkdown(chapter.id, markdown));
    // The call takes a title as well; passing the same one leaves the chapter's name as it was
    // created.
    if (!summary.isEmpty()) blockingWait(repository->updateChapterOutline(chapter.id, summary, title));
    return chapter.id;
}

QString ContextStory::addBlock(const QString &workId, const QString &kind, const QString &title,
                               const QString &summary, const Json &payload, const QString &sourceType) {
    StoryBlockDraft draft;
    draft.workId = workId;
    draft.kind = kind;
    draft.title = title;
    draft.summary = summary;
    draft.payload = payload;
    draft.sourceType = sourceType;
    return blockingWait(repository->createBlock(draft)).id;
}

// The kind doubles as the title, so two graphs of one kind also share a title and differ by id.
QString ContextStory::addGraph(const QString &workId, const QString &kind, const Json &payload) {
    StoryGraphDraft draft;
    draft.workId = workId;
    draft.kind = kind;
    draft.title = kind;
    draft.payload = payload;
    return blockingWait(repository->createGraph(draft)).id;
}

// Without a blockId the node stands alone, with its own label and payload. The sort order is the
// caller's and is not checked against other nodes.
QString ContextStory::addNode(const QString &graphId, const QString &nodeType, const QString &label,
                              const Json &payload, qint64 sortOrder, std::optional<QString> blockId) {
    StoryGraphNodeDraft draft;
    draft.graphId = graphId;
    draft.nodeType = nodeType;
    draft.label = label;
    draft.payload = payload;
    draft.sortOrder = sortOrder;
    draft.blockId = blockId;
    return blockingWait(repository->createGraphNode(draft)).id;
}

void ContextStory::addOutlineSuggestion(const QString &workId, const QString &chapterId, const QString &status,
                                        const QString &contextHash, const Json &payload, qint64 createdAt) {
    // Eight placeholders take the eight values in column order, in which the payload comes before
    // the hash, the reverse of the parameters above. Both times get createdAt, so a test controls
    // the age of a suggestion.
    exec(QStringLiteral("INSERT INTO story_suggestions (id, work_id, chapter_id, kind, target_type, status, "
                        "prompt_json, payload_json, context_hash, created_at, updated_at) "
                        "VALUES (?, ?, ?, 'outline', 'chapter', ?, '{}', ?, ?, ?, ?)"),
         {SqlValue(StoryRepository::newId()), SqlValue(workId), SqlValue(chapterId), SqlValue(status),
          SqlValue(json::dump(payload)), SqlValue(contextHash), SqlValue(createdAt), SqlValue(createdAt)});
}

// A chapter without a stored hash gives an empty string, while an unknown id throws.
QString ContextStory::contentHash(const QString &chapterId) {
    return blockingWait(repository->getChapterOrThrow(chapterId)).contentHash.value_or(QString());
}

qint64 ContextStory::sortOrder(const QString &chapterId) {
    return blockingWait(repository->getChapterOrThrow(chapterId)).sortOrder;
}

// Passes an empty TableUpdates, so the call names no table as changed. Rows written this way also
// bypass the repository's own handling.
void ContextStory::exec(const QString &sql, const SqlArgs &args) {
    blockingWait(database->execute(sql, args, TableUpdates{}));
}

// Reads the first cell of the first row as an integer, so the query has to return a row, as SELECT
// COUNT(*) does even on an empty table.
qint64 ContextStory::count(const QString &sql, const SqlArgs &args) {
    return blockingWait(database->select(sql, args)).at(0, 0).integer();
}

QString ContextStory::rows(const QStringList &queries) { return storyRows(*database, queries); }

QString ContextStory::rollbackRows() { return storyRollbackRows(*database); }

// Writes one line per row with the cells joined by "|", query after query. A query without rows
// adds nothing, and rows come in the order SQLite gives them, so a query needs its own ORDER BY
// for a stable text.
QString storyRows(AppDatabase &database, const QStringList &queries) {
    QString out;
    for (const QString &sql : queries) {
        const SqlRows result = blockingWait(database.select(sql, {}));
        for (qsizetype i = 0; i < result.size(); ++i) {
            QStringList cells;
            for (int c = 0; c < result.columnCount(); ++c) cells << result.at(i, c).toDisplayString();
            out += cells.join(QLatin1Char('|')) + QLatin1Char('\n');
        }
    }
    return out;
}

QString storyRollbackRows(AppDatabase &database) {
    // Every story table whole; only the bookkeeping of writes is left out: the times rows were
    // last touched and block revisions, which an undo raises instead of setting back.
    static const QStringList tables = {
        QStringLiteral("story_works"),       QStringLiteral("story_chapters"),    QStringLiteral("story_chapter_cards"),
        QStringLiteral("story_blocks"),      QStringLiteral("story_graphs"),      QStringLiteral("story_graph_nodes"),
        QStringLiteral("story_graph_edges"), QStringLiteral("story_projections")};
    // Matched by exact column name, so created_at is still compared.
    static const QStringList bookkeeping = {QStringLiteral("updated_at"), QStringLiteral("revision")};
    QStringList queries;
    for (const QString &table : tables) {
        // Column 1 of a table_info row is the column's name. Reading the names from the schema
        // means a newly added column is compared without a change here.
        const SqlRows info = blockingWait(database.select(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table), {}));
        QStringList columns;
        for (qsizetype i = 0; i < info.size(); ++i) {
            const QString name = info.at(i, 1).text();
            if (!bookkeeping.contains(name)) columns << QLatin1Char('"') + name + QLatin1Char('"');
        }
        const QString list = columns.join(QStringLiteral(", "));
        // The quoted '%1' puts the table name in front of each row, so equal values from two
        // tables stay distinct. Sorting by all listed columns makes the text independent of the
        // order of insertion; rows that still tie are identical in print.
        queries << QStringLiteral("SELECT '%1', %2 FROM \"%1\" ORDER BY %2").arg(table, list);
    }
    return storyRows(database, queries);
}

// Compares the lines as sets, so a changed order or a different number of equal lines is not
// reported: "a, a, b" against "b, a" gives an empty result. Lines missing from actual come first
// with "- ", then the additional ones with "+ ".
std::string storyRowsDiff(const QString &expected, const QString &actual) {
    const QStringList a = expected.split(QLatin1Char('\n'));
    const QStringList b = actual.split(QLatin1Char('\n'));
    const QSet<QString> left(a.begin(), a.end());
    const QSet<QString> right(b.begin(), b.end());
    QString out;
    for (const QString &line : a) {
        if (!right.contains(line)) out += QStringLiteral("- ") + line + QLatin1Char('\n');
    }
    for (const QString &line : b) {
        if (!left.contains(line)) out += QStringLiteral("+ ") + line + QLatin1Char('\n');
    }
    return out.toStdString();
}

AssembledContext ContextStory::assemble(const QString &workId, const QString &chapterId,
                                        const ContinuePromptConfig &config, bool analysisMode) {
    // A new assembler for each call, so nothing it may hold carries over to the next assembly.
    // What the assembly throws comes out of the wait and reaches the test.
    ContextAssembler assembler(repository);
    return blockingWait(assembler.assembleWithReport(workId, chapterId, config, analysisMode));
}

QString describeContext(const AssembledContext &context, const QHash<QString, QString> &names) {
    QString out;
    for (const ContextBlock &block : context.blocks) {
        // All nine values go into a single arg call, which fills the places in one pass, so a "%3"
        // inside a label is not taken for a placeholder. That form takes strings, hence
        // QString::number.
        out += QStringLiteral("### %1 | %2 | priority %3 | %4 | %5 | count %6 | %7 | loaded %8 | tokens %9\n")
                   .arg(block.key, block.label, QString::number(block.priority),
                        block.required ? QStringLiteral("required") : QStringLiteral("optional"),
                        block.enabled ? QStringLiteral("enabled") : QStringLiteral("disabled"),
                        QString::number(block.count),
                        block.smartFiltered ? QStringLiteral("smart") : QStringLiteral("plain"),
                        QString::number(block.loaded), QString::number(block.tokens));
        out += block.content + QStringLiteral("\n");
    }
    QStringList dropped;
    for (const DroppedContextBlock &block : context.dropped) dropped << block.label;
    out += QStringLiteral("### dropped: ") + dropped.join(QStringLiteral(", ")) + QLatin1Char('\n');
    out += QStringLiteral("### total %1 of budget %2\n").arg(context.totalTokens).arg(context.tokenBudget);
    // Swaps ids that differ from run to run for fixed names, in headings and contents alike. QHash
    // has no fixed order, so no key may be part of another key or of a replacement, or the text
    // could vary.
    for (auto it = names.constBegin(); it != names.constEnd(); ++it) out.replace(it.key(), it.value());
    return out;
}

// Repeats a sentence of 15 units after the opening and cuts at the exact length. With a
// one-character opening and length 1500, the text grows 1, 16, up to 1501 and then loses its last
// unit; with 1501 nothing is cut.
QString contextBody(const QString &opening, qsizetype length) {
    const QString sentence = QStringLiteral("海风吹过码头，灯火在雾里摇晃。");
    QString text = opening;
    while (text.size() < length) text += sentence;
    // Also shortens an opening that is longer than length by itself. The sentence has no surrogate
    // pairs, so a cut within it cannot split a character.
    return text.left(length);
}

} // namespace inkvale::test
