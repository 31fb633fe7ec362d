/*
 * Builds the context blocks that come from the work itself, its chapters, its outline and its
 * writing norms. A source reads through the repository, turns what it finds into Chinese prompt
 * lines and returns one block with key, priority and token estimate, on which the later ordering
 * and trimming rest. Sources that look at other chapters share one chapter list, so they must be
 * given the same holder within a call. The list helpers let a failed read through and rely on
 * their callers to catch it and still return a block.
 */
#include "features/ai/data/context_assembler.h"

#include "data/database/app_database.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "data/database/story_suggestions_table.h"
#include "data/database/story_works_table.h"
#include "features/ai/domain/mention_markers.h"
#include "features/ai/prompt/token_budget.h"
#include "features/story/data/story_repository.h"
#include "features/story/domain/foreshadowing.h"
#include "features/story/domain/story_text_length.h"
#include "features/story/domain/world_graph.h"
#include "shared/domain/text_rules.h"

#include <algorithm>

namespace inkvale {

namespace {

// Chapter numbers count every kind: prefaces and appendices take their places too.
QString chapterNumber(const StoryChapter &chapter) { return QString::number(chapter.sortOrder + 1); }

// Sets the head of a block; the content follows through withContent. A count of -1 marks a block
// that reports no limit of its own.
ContextBlock sourceBlock(const char *key, const QString &label, int priority, bool required, qint64 count) {
    ContextBlock block;
    block.key = QString::fromLatin1(key);
    block.label = label;
    block.priority = priority;
    block.required = required;
    block.count = count;
    return block;
}

// The estimate is taken from the text as passed, so the content must be finished by now: anything
// appended afterwards would escape the token budget. Fixed notices bypass this and report 0 tokens
// and 0 loaded.
ContextBlock filled(const ContextBlock &block, const QString &content, qint64 loaded) {
    return block.withContent(content, estimateTokens(content), loaded);
}

// A missing member and one that is not text both read as empty, so callers need only one test: an
// id stored as the number 5 counts as absent.
QString payloadText(const Json &payload, const char *key) {
    const auto value = payload.find(key);
    return value != payload.end() && value->is_string() ? json::toQString(value->get<std::string>()) : QString();
}

// Answers -1 for a chapter that is not in the list; callers must test for it before they use the
// result as an index.
qsizetype positionOf(const QList<StoryChapter> &chapters, const QString &chapterId) {
    for (qsizetype i = 0; i < chapters.size(); ++i) {
        if (chapters[i].id == chapterId) return i;
    }
    return -1;
}

// The nearest chapter of the same kind before (step -1) or after (step 1) the one at
// `position`, by sort order.
const StoryChapter *neighbourOfKind(const QList<StoryChapter> &chapters, qsizetype position, int step) {
    // The position must be valid here, and the pointer returned leads into the caller's list, so
    // that list has to outlive it unchanged.
    const StoryChapter &current = chapters[position];
    const StoryChapter *found = nullptr;
    for (const StoryChapter &chapter : chapters) {
        // Multiplying by the step serves both directions with one test. With step -1 and the
        // current order 5, order 3 gives 2 and passes, order 7 gives -2 and is skipped, and the
        // chapter itself gives 0 and is skipped too.
        if (chapter.kind != current.kind || (chapter.sortOrder - current.sortOrder) * step <= 0) continue;
        // Closer means a smaller distance in the step's direction: with order 3 found and step -1,
        // order 4 gives -1 and replaces it. Equal orders keep the one met first.
        if (!found || (chapter.sortOrder - found->sortOrder) * step < 0) found = &chapter;
    }
    return found;
}

// The last label also catches unknown types, so the caller has to filter first, as _rhythm does.
// The bytes are decoded as UTF-8 there.
const char *levelLabel(const QString &nodeType) {
    if (nodeType == QLatin1String("rhythm_minor")) return "小节奏";
    if (nodeType == QLatin1String("rhythm_major")) return "大节奏";
    return "全书";
}

// Sorting upwards by this rank puts the narrowest level first: minor beats, then major ones, then
// the book.
int levelRank(const QString &nodeType) {
    if (nodeType == QLatin1String("rhythm_minor")) return 0;
    if (nodeType == QLatin1String("rhythm_major")) return 1;
    return 2;
}

// A summary in the outline: its first 400 characters and "..." when longer.
QString outlineSummary(const QString &summary) { return truncateToChars(summary, 400); }

} // namespace

// The title line is always written, the other two only when their field is set, so the model never
// sees a label with nothing behind it.
QCoro::Task<ContextBlock> ContextAssembler::_workInfo(QString workId) {
    try {
        const StoryWork work = co_await _repository->getWorkOrThrow(workId);
        QString text = QStringLiteral("作品：《") + work.title + QStringLiteral("》");
        if (!work.summary.isEmpty()) text += QStringLiteral("\n摘要：") + work.summary;
        if (!work.primaryGenre.isEmpty()) text += QStringLiteral("\n文体：") + work.primaryGenre;
        // The cap covers the joined text, not each part. Since the summary stands before the
        // genre, a summary of 400 characters uses up all 300 and the genre line falls away.
        co_return filled(sourceBlock("workInfo", QStringLiteral("作品信息"), 100, true, -1), truncateToChars(text, 300),
                         1);
    } catch (const std::exception &) {
    }
    co_return _empty(QStringLiteral("workInfo"));
}

// The chapter's own summary goes in uncut, unlike the summaries of its neighbours. The block is
// required, so its whole length weighs on the budget.
QCoro::Task<ContextBlock> ContextAssembler::_currentChapter(QString chapterId) {
    try {
        const StoryChapter chapter = co_await _repository->getChapterOrThrow(chapterId);
        // The number shown is the sort order plus one: the chapter with order 0 appears as 第1章.
        QString text = QStringLiteral("当前章节：第") + chapterNumber(chapter) + QStringLiteral("章·") + chapter.title;
        if (!chapter.summary.isEmpty()) text += QStringLiteral("\n章节摘要：") + chapter.summary;
        co_return filled(sourceBlock("currentChapter", QStringLiteral("当前章节"), 100, true, -1), text, 1);
    } catch (const std::exception &) {
    }
    co_return _empty(QStringLiteral("currentChapter"));
}

QCoro::Task<ContextBlock> ContextAssembler::_currentChapterFulltext(QString chapterId, ContextBlockConfig setting) {
    try {
        const StoryChapter chapter = co_await _repository->getChapterOrThrow(chapterId);
        const std::optional<QString> markdown = co_await _repository->readChapterMarkdown(chapterId);
        // The markers are resolved before the cut, so the 12000 characters are spent on plain text
        // and a marker cannot be split in the middle.
        const QString cut = truncateToChars(MentionMarkers::parse(markdown).plainText, 12000);
        const ContextBlock block =
            sourceBlock("currentChapterFulltext", QStringLiteral("当前章正文"), 99, true, setting.count);
        // An empty chapter is a normal case, not a failure: the block keeps its own key, label and
        // required flag and tells the model outright that there is no text yet.
        if (TextRules::isBlank(cut)) {
            co_return block.withContent(QStringLiteral("（本章正文为空）"), 0, 0);
        }
        co_return filled(block, QStringLiteral("第") + chapterNumber(chapter) + QStringLiteral("章 ") + chapter.title +
                                    QLatin1Char('\n') + cut,
                         1);
    } catch (const std::exception &) {
    }
    co_return _empty(QStringLiteral("currentChapterFulltext"));
}

QCoro::Task<QList<StoryChapter>> ContextAssembler::_chapterList(SharedChapters shared) {
    // The holder is filled only once the read has finished, so a single read depends on the
    // sources being awaited one after another; two that overlapped would both find it unset.
    if (!shared->chapters) shared->chapters = co_await _repository->listChapters(shared->workId);
    // A copy (shared data, no deep copy): returning the member itself would move it out.
    const QList<StoryChapter> chapters = *shared->chapters;
    co_return chapters;
}

QCoro::Task<QList<StoryChapter>> ContextAssembler::_earlierChapters(SharedChapters shared, QString chapterId,
                                                                    qint64 count) {
    // By place in the list, not by sort order: orders keep gaps after a deletion.
    const QList<StoryChapter> chapters = co_await _chapterList(shared);
    const qsizetype position = positionOf(chapters, chapterId);
    QList<StoryChapter> earlier;
    // An unknown chapter and a count below 1 both give an empty list, which the callers turn into
    // an empty block.
    if (position < 0 || count < 1) co_return earlier;
    // Limiting the count to the position keeps the start from going below 0, and the narrowing
    // from 64 bits then cannot lose anything. At position 5, a count of 2 starts at 3 and takes
    // places 3 and 4; a count of 10 becomes 5 and starts at 0.
    const qsizetype first = std::max<qsizetype>(0, position - qsizetype(std::min<qint64>(count, position)));
    for (qsizetype i = first; i < position; ++i) earlier << chapters[i];
    co_return earlier;
}

QCoro::Task<ContextBlock> ContextAssembler::_chapterSummaries(SharedChapters chapters, QString chapterId,
                                                              ContextBlockConfig setting) {
    try {
        const QList<StoryChapter> earlier = co_await _earlierChapters(chapters, chapterId, setting.count);
        if (earlier.isEmpty()) co_return _empty(QStringLiteral("chapterSummaries"));
        // The heading states how many chapters were found, not how many were asked for: the third
        // chapter with a count of 5 says 2.
        QString text = QStringLiteral("前 %1 章摘要：\n").arg(earlier.size());
        // A chapter without a summary still gets its line, with nothing after the colon, so the
        // sequence the model reads has no hole.
        for (const StoryChapter &chapter : earlier) {
            text += QStringLiteral("- 第") + chapterNumber(chapter) + QStringLiteral("章·") + chapter.title +
                    QStringLiteral("：") + truncateToChars(chapter.summary, 200) + QLatin1Char('\n');
        }
        co_return filled(sourceBlock("chapterSummaries", QStringLiteral("前章摘要"), 95, true, -1), text,
                         earlier.size());
    } catch (const std::exception &) {
    }
    co_return _empty(QStringLiteral("chapterSummaries"));
}

QCoro::Task<ContextBlock> ContextAssembler::_chapterFulltext(SharedChapters chapters, QString chapterId,
                                                             ContextBlockConfig setting) {
    try {
        const QList<StoryChapter> earlier = co_await _earlierChapters(chapters, chapterId, setting.count);
        if (earlier.isEmpty()) co_return _empty(QStringLiteral("chapterFulltext"));
        QString text = QStringLiteral("前 %1 章全文（续写上下文）：\n").arg(earlier.size());
        for (const StoryChapter &chapter : earlier) {
            QString plain;
            // The inner catch confines a failed read to its own chapter, which keeps its heading
            // over an empty body. Without it the outer catch would throw away the chapters already
            // gathered.
            try {
                plain = MentionMarkers::parse(co_await _repository->readChapterMarkdown(chapter.id)).plainText;
            } catch (const std::exception &) {
                plain.clear();
            }
            // The cap applies to each chapter separately, so the block grows with the count: three
            // long chapters come to about 12000 characters plus headings.
            text += QStringLiteral("--- 第") + chapterNumber(chapter) + QStringLiteral("章·") + chapter.title +
                    QStringLiteral(" ---\n") + truncateToChars(plain, 4000) + QStringLiteral("\n\n");
        }
        // Optional, unlike the other chapter sources: two earlier chapters alone can fill an
        // ordinary budget, and a required block could never give way to it.
        co_return filled(sourceBlock("chapterFulltext", QStringLiteral("前章全文"), 90, false, -1), text,
                         earlier.size());
    } catch (const std::exception &) {
    }
    co_return _empty(QStringLiteral("chapterFulltext"));
}

QCoro::Task<ContextBlock> ContextAssembler::_prevChapterTail(SharedChapters shared, QString chapterId) {
    try {
        const QList<StoryChapter> chapters = co_await _chapterList(shared);
        const qsizetype position = positionOf(chapters, chapterId);
        if (position < 0) co_return _empty(QStringLiteral("prevChapterTail"));
        // Only a chapter of the same kind qualifies, so one of another kind lying in between is
        // passed over. This can be a different chapter from the last one _earlierChapters returns.
        const StoryChapter *previous = neighbourOfKind(chapters, position, -1);
        if (!previous) co_return _empty(QStringLiteral("prevChapterTail"));
        // Held by value, so the reads and the text below do not depend on a pointer into the list.
        const StoryChapter chosen = *previous;
        QString text;
        try {
            const std::optional<QString> markdown = co_await _repository->readChapterMarkdown(chosen.id);
            // Trimmed again after parsing, because blank lines at the end of the plain text would
            // otherwise eat into the tail kept below.
            text = TextRules::trim(MentionMarkers::parse(TextRules::trim(markdown.value_or(QString()))).plainText);
        } catch (const std::exception &) {
            text.clear();
        }
        if (text.isEmpty()) co_return _empty(QStringLiteral("prevChapterTail"));
        // The end of the text is kept, not its beginning. The limit counts UTF-16 units, in which
        // a character outside the basic plane takes two.
        const QString content = QStringLiteral("前一章（第") + chapterNumber(chosen) + QStringLiteral("章·") +
                                chosen.title + QStringLiteral("）末尾原文：\n") + TextRules::cutUtf16Tail(text, 1500);
        co_return filled(sourceBlock("prevChapterTail", QStringLiteral("前章末尾"), 93, false, -1), content, 1);
    } catch (const std::exception &) {
    }
    co_return _empty(QStringLiteral("prevChapterTail"));
}

QCoro::Task<ContextBlock> ContextAssembler::_nextChapterSummary(SharedChapters shared, QString chapterId) {
    try {
        const QList<StoryChapter> chapters = co_await _chapterList(shared);
        const qsizetype position = positionOf(chapters, chapterId);
        if (position < 0) co_return _empty(QStringLiteral("nextChapterSummary"));
        // Points into the local list, which stays alive to the end of the block; the title, number
        // and summary are all read through it.
        const StoryChapter *next = neighbourOfKind(chapters, position, 1);
        if (!next) co_return _empty(QStringLiteral("nextChapterSummary"));
        // Only the summary is used, never the next chapter's text. A blank one gives an empty
        // block, since the warning below would then refer to no events.
        const QString summary = TextRules::trim(next->summary);
        if (summary.isEmpty()) co_return _empty(QStringLiteral("nextChapterSummary"));
        // The closing instruction is added after the summary has been cut, so a long summary
        // cannot push it out.
        const QString content = QStringLiteral("后一章（第") + chapterNumber(*next) + QStringLiteral("章·") + next->title +
                                QStringLiteral("）概要：\n") + truncateToChars(summary, 400) +
                                QStringLiteral("\n本章不得写到以上事件。");
        co_return filled(sourceBlock("nextChapterSummary", QStringLiteral("后章概要"), 72, false, -1), content, 1);
    } catch (const std::exception &) {
    }
    co_return _empty(QStringLiteral("nextChapterSummary"));
}

QCoro::Task<ContextBlock> ContextAssembler::_chapterPrompt(QString chapterId, ContextBlockConfig setting) {
    try {
        const StoryChapter chapter = co_await _repository->getChapterOrThrow(chapterId);
        // Ties the constraints to one state of the chapter text. A chapter without a hash gives
        // nothing to compare with, and the check below is then skipped altogether.
        const QString hash = TextRules::trim(chapter.contentHash.value_or(QString()));
        AppDatabase &database = _repository->database();
        const QList<StorySuggestion> suggestions =
            co_await database.storySuggestions().listGraphConstraints(database, chapterId);
        struct Constraint {
            QString label;
            QString prompt;
        };
        QList<Constraint> kept;
        for (const StorySuggestion &suggestion : suggestions) {
            // The limit counts constraints kept, not suggestions looked at, so rejected or stale
            // ones take no place. A count of 0 stops at once and leads to the notice.
            if (qint64(kept.size()) >= setting.count) break;
            if (suggestion.status == QLatin1String("rejected")) continue;
            // A suggestion without a hash compares as empty and is therefore dropped as soon as
            // the chapter has one.
            if (!hash.isEmpty() && TextRules::trim(suggestion.contextHash.value_or(QString())) != hash) continue;
            const Json payload = _decodePayloadMap(suggestion.payloadJson);
            const QString prompt = TextRules::trim(payloadText(payload, "prompt"));
            // Both the prompt and the node id must be there; the label may be missing, and the
            // line is then written without brackets.
            if (prompt.isEmpty() || TextRules::trim(payloadText(payload, "nodeId")).isEmpty()) continue;
            kept << Constraint{TextRules::trim(payloadText(payload, "nodeLabel")), prompt};
        }
        const ContextBlock block =
            sourceBlock("chapterPrompt", QStringLiteral("图谱创作约束"), 88, false, setting.count);
        if (kept.isEmpty()) co_return block.withContent(QStringLiteral("（当前章节暂无图谱创作约束）"), 0, 0);
        QString text = QStringLiteral("请优先遵守以下图谱创作约束：\n");
        // Written in reverse of the order they were read: with suggestions A, B, C and a count of
        // 2, A and B are kept and B is printed before A.
        for (auto it = kept.crbegin(); it != kept.crend(); ++it) {
            text += it->label.isEmpty() ? QStringLiteral("- ") + it->prompt
                                        : QStringLiteral("- [") + it->label + QStringLiteral("] ") + it->prompt;
            text += QLatin1Char('\n');
        }
        co_return filled(block, text, kept.size());
    } catch (const std::exception &) {
    }
    co_return _failed(QStringLiteral("chapterPrompt"), QStringLiteral("图谱创作约束"));
}

QCoro::Task<ContextBlock> ContextAssembler::_rhythm(SharedChapters chapters, QString chapterId, Json projection,
                                                    ContextBlockConfig setting, bool neighborsOn) {
    struct Entry {
        QString id;
        QString nodeType;
        QString label;
    };
    QList<Entry> entries;
    const auto nodes = projection.find("graphNodes");
    // A projection without the node array, or with something else in its place, simply yields no
    // entries; the neighbours can still fill the block.
    if (nodes != projection.end() && nodes->is_array()) {
        for (const Json &node : *nodes) {
            if (!node.is_object()) continue;
            const QString nodeType = payloadText(node, "nodeType");
            if (nodeType != QLatin1String("rhythm_minor") && nodeType != QLatin1String("rhythm_major") &&
                nodeType != QLatin1String("rhythm_book")) {
                continue;
            }
            // The id does double duty: it finds the entry's summary below and keeps the same beat
            // from coming back as a neighbour.
            entries << Entry{payloadText(node, "id"), nodeType, payloadText(node, "label")};
        }
    }
    const ContextBlock block = sourceBlock("rhythm", QStringLiteral("节奏树"), 80, false, setting.count);
    const ContextBlock placeholder = block.withContent(QStringLiteral("（暂无节奏规划）"), 0, 0);
    if (entries.isEmpty() && !neighborsOn) co_return placeholder;
    // Stable, so entries of one level stay in projection order: book, minor A, major, minor B
    // becomes minor A, minor B, major, book.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry &a, const Entry &b) { return levelRank(a.nodeType) < levelRank(b.nodeType); });

    QString text;
    if (!entries.isEmpty()) {
        // A failing lookup keeps the summaries found so far.
        QHash<QString, QString> summaries;
        try {
            const QList<StoryGraphNode> chapterNodes = co_await _repository->listGraphNodesForChapter(chapterId);
            // Summaries live on the linked story block, not on the node. A node without a block,
            // or whose block has a blank summary, adds nothing here, and its entry is written with
            // the label alone.
            for (const StoryGraphNode &node : chapterNodes) {
                if (!node.blockId) continue;
                const std::optional<StoryBlock> nodeBlock = co_await _repository->getBlock(*node.blockId);
                if (!nodeBlock) continue;
                const QString summary = TextRules::trim(nodeBlock->summary);
                if (!summary.isEmpty()) summaries.insert(node.id, summary);
            }
        } catch (const std::exception &) {
        }
        text += QStringLiteral("当前大纲（用于创作方向；未发生的计划不得当作正文事实）：\n");
        for (const Entry &entry : entries) {
            text += QStringLiteral("- [") + QString::fromUtf8(levelLabel(entry.nodeType)) + QStringLiteral("] ") +
                    entry.label;
            const auto summary = summaries.constFind(entry.id);
            if (summary != summaries.constEnd()) text += QStringLiteral("：") + outlineSummary(*summary);
            text += QLatin1Char('\n');
        }
    }
    qsizetype neighborCount = 0;
    if (neighborsOn) {
        QStringList ownIds;
        // A beat can be linked to this chapter and to the next one as well; passing the own ids
        // keeps it from being listed twice.
        for (const Entry &entry : entries) ownIds << entry.id;
        const QList<NeighborEntry> neighbors = co_await _neighborRhythmEntries(chapters, chapterId, ownIds);
        neighborCount = neighbors.size();
        if (!neighbors.isEmpty()) {
            if (!text.isEmpty()) text += QLatin1Char('\n');
            text += QStringLiteral("相邻节奏段：\n");
            for (const NeighborEntry &neighbor : neighbors) {
                text += QStringLiteral("- [") + neighbor.heading + QStringLiteral("] ") + neighbor.label;
                if (!neighbor.summary.isEmpty()) text += QStringLiteral("：") + outlineSummary(neighbor.summary);
                text += QLatin1Char('\n');
            }
        }
    }
    text = TextRules::trim(text);
    // Reached with no text when the chapter has no entries of its own and the neighbour search
    // found none either.
    if (text.isEmpty()) co_return placeholder;
    co_return filled(block, text, entries.size() + neighborCount);
}

// Finds at most two entries: the first foreign minor beat of the chapter before and that of the
// chapter after.
QCoro::Task<QList<ContextAssembler::NeighborEntry>>
ContextAssembler::_neighborRhythmEntries(SharedChapters shared, QString chapterId, QStringList ownNodeIds) {
    QList<NeighborEntry> found;
    try {
        const StoryChapter chapter = co_await _repository->getChapterOrThrow(chapterId);
        QList<StoryChapter> chapters;
        // The shared list belongs to one work. A chapter of another work would not be found in it,
        // so that work's list is read separately and not stored in the holder.
        if (chapter.workId == shared->workId) {
            chapters = co_await _chapterList(shared);
        } else {
            chapters = co_await _repository->listChapters(chapter.workId);
        }
        // Sorts a local copy and leaves the shared list as it was. Chapters of every kind count as
        // neighbours here, unlike in neighbourOfKind.
        std::stable_sort(chapters.begin(), chapters.end(),
                         [](const StoryChapter &a, const StoryChapter &b) { return a.sortOrder < b.sortOrder; });
        const qsizetype position = positionOf(chapters, chapterId);
        if (position < 0) co_return found;
        for (const int offset : {-1, 1}) {
            const qsizetype at = position + offset;
            // The first and the last chapter have a neighbour on one side only: at position 0 the
            // offset -1 gives -1 and is skipped.
            if (at < 0 || at >= chapters.size()) continue;
            const QList<StoryGraphNode> nodes = co_await _repository->listGraphNodesForChapter(chapters[at].id);
            for (const StoryGraphNode &node : nodes) {
                if (node.nodeType != QLatin1String("rhythm_minor") || ownNodeIds.contains(node.id)) continue;
                QString summary;
                if (node.blockId) {
                    const std::optional<StoryBlock> block = co_await _repository->getBlock(*node.blockId);
                    if (block) summary = TextRules::trim(block->summary);
                }
                const QString heading = offset < 0 ? QStringLiteral("上一段") : QStringLiteral("下一段");
                found << NeighborEntry{heading, node.label, summary};
                // One beat for each side is enough; own beats were skipped above, so the search
                // goes on past them.
                break;
            }
        }
    } catch (const std::exception &) {
    }
    // Also reached after a failure, with whatever was found by then: if the following chapter
    // cannot be read, the entry of the preceding one is still returned.
    co_return found;
}

QCoro::Task<ContextBlock> ContextAssembler::_unresolvedForeshadowing(QString workId) {
    try {
        const QList<StoryBlock> blocks = co_await _repository->listForeshadowingBlocks(workId);
        QList<ForeshadowingEntry> planted;
        for (const StoryBlock &block : blocks) {
            // Twelve planted entries are the limit, and entries in another state do not use up
            // places. Which twelve are taken depends on the order the repository returns.
            if (planted.size() >= 12) break;
            ForeshadowingEntry entry = ForeshadowingEntry::fromBlock(_decodePayloadMap(block.payloadJson), block.id,
                                                                     block.workId, block.title, block.summary);
            if (entry.status == ForeshadowingStatus::planted) planted << std::move(entry);
        }
        const ContextBlock block = sourceBlock("unresolvedForeshadowing", QStringLiteral("未回收伏笔"), 86, false, 12);
        if (planted.isEmpty()) {
            // The notice reports no limit, so the 12 set above is taken back to -1.
            ContextBlock none = block.withContent(QStringLiteral("（暂无未回收伏笔）"), 0, 0);
            none.count = -1;
            co_return none;
        }
        QString text = QStringLiteral("尚未回收的伏笔（不要在本章提前点破，除非本章正文确实兑现）：\n");
        for (const ForeshadowingEntry &entry : planted) {
            text += QStringLiteral("- ") + entry.title + QStringLiteral("：") + entry.summary;
            if (!entry.payoffHint.isEmpty()) text += QStringLiteral("，预期回收：") + entry.payoffHint;
            text += QLatin1Char('\n');
        }
        co_return filled(block, text, planted.size());
    } catch (const std::exception &) {
    }
    co_return _empty(QStringLiteral("unresolvedForeshadowing"));
}

QCoro::Task<ContextBlock> ContextAssembler::_writingNorms(QString workId, ContextBlockConfig setting) {
    try {
        // Norms and world settings are stored under the same kind. _isWritingNorm parts them, and
        // _worldRule skips exactly what is accepted here, so an entry never lands in both blocks.
        const QStringList worldRuleKinds{QStringLiteral("world_rule")};
        const QList<StoryBlock> blocks = co_await _blocksOfKinds(workId, worldRuleKinds);
        QString text;
        qint64 taken = 0;
        for (const StoryBlock &block : blocks) {
            if (taken >= setting.count) break;
            if (!_isWritingNorm(block)) continue;
            const Json payload = _decodePayloadMap(block.payloadJson);
            const auto enabled = payload.find("enabled");
            // A missing switch is passed on as null, leaving the default to the one shared rule
            // that the world and faction sources ask too.
            if (!worldEntryIsEnabled(enabled == payload.end() ? Json() : *enabled)) continue;
            text += QStringLiteral("- ") + block.title + QStringLiteral("：") + StoryTextLength::forPrompt(block.summary) +
                    QLatin1Char('\n');
            // Counted only after both filters: with a count of 2 and the first of four norms
            // disabled, the second and third are taken.
            ++taken;
        }
        if (taken == 0) co_return _empty(QStringLiteral("writingNorms"));
        co_return filled(sourceBlock("writingNorms", QStringLiteral("写作规范"), 88, false, setting.count),
                         TextRules::trim(text), taken);
    } catch (const std::exception &) {
    }
    co_return _empty(QStringLiteral("writingNorms"));
}

} // namespace inkvale
