/*
 * Turns a work's planned numbers into a chapter count and builds its rhythm tree from it: a graph
 * whose nodes each stand for a block, either filled from a template or holding just the root for
 * the whole book. Both creators read the work and its written chapters first, resolve one plan,
 * then store plan, graph, blocks and nodes in one transaction, so a failure leaves no half-built
 * tree. Ids set the order inside it: graph before blocks, a block before its node, both nodes
 * before their edge. A rhythm tree without a book node can be given one later by the same planning
 * and writing steps.
 */
#include "features/story/data/story_repository.h"
#include "features/story/domain/story_refusal.h"

#include "data/database/app_database.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_graph_edges_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "data/database/story_graphs_table.h"
#include "data/database/story_works_table.h"
#include "features/story/domain/story_block_draft.h"
#include "features/story/domain/story_graph_bundle.h"
#include "features/story/domain/rhythm_range_allocation.h"
#include "features/story/domain/rhythm_tree_templates.h"
#include "shared/domain/app_exception.h"

#include <algorithm>

namespace inkvale {

namespace {

// Used when the work has no positive value of its own; together they give 500000 / 2000 = 250
// chapters.
constexpr qint64 seedDefaultWordCount = 500000;
constexpr qint64 seedDefaultWordsPerChapter = 2000;
// The planned count is typed on the work page; a sibling move walks every number of a
// seeded tree, so the seed keeps it within reach.
constexpr qint64 largestSeedChapterCount = 100000;

QString seedTreeTitle() { return QStringLiteral("节奏树"); }
QString seedBookSummary() { return QStringLiteral("全书节奏根节点"); }

// Zero and negative numbers count as not set, so callers can chain value_or and never divide by
// zero words per chapter.
std::optional<qint64> seedPositive(const std::optional<qint64> &value) {
    if (value && *value >= 1) return value;
    return std::nullopt;
}

Json seedNodePayload(const char *level) { return Json{{"source", "block"}, {"level", level}}; }

// The node takes its type from the block's kind. The book's node therefore has the type
// rhythm_book, which is what ensureRhythmBookNode searches for; changing either string alone would
// make it add a second book.
StoryGraphNodeDraft seedNodeDraft(const QString &graphId, const StoryBlock &block, const QString &label, const char *level,
                              qint64 sortOrder) {
    StoryGraphNodeDraft node;
    node.graphId = graphId;
    node.blockId = block.id;
    node.nodeType = block.kind;
    node.label = label;
    node.payload = seedNodePayload(level);
    node.sortOrder = sortOrder;
    return node;
}

StoryGraphEdgeDraft seedEdgeDraft(const QString &graphId, const StoryGraphNode &from, const StoryGraphNode &to,
                              const QString &type) {
    return {graphId, from.id, to.id, type, QString(), Json::object()};
}

} // namespace

qint64 StoryRepository::_minimumTemplateLeafCount(const RhythmTreeTemplate &rhythmTemplate) {
    return rhythmTemplateMinimumChapters(rhythmTemplate);
}

// Settles the three planned numbers without touching the database. The chapter count comes from
// the first positive value among the request, the work's own planned count and the count derived
// from words; it is then fitted between a lower bound and the seed's cap. A lastWrittenChapter of
// 0 means nothing is written yet.
StoryRepository::RhythmTreePlan StoryRepository::_resolveRhythmTreePlan(qint64 minimumChapterCount,
                                                                        std::optional<qint64> requestedChapterCount,
                                                                        const StoryWork &work,
                                                                        qint64 lastWrittenChapter) {
    RhythmTreePlan plan;
    plan.plannedWordCount = seedPositive(work.plannedWordCount).value_or(seedDefaultWordCount);
    plan.plannedWordsPerChapter = seedPositive(work.plannedWordsPerChapter).value_or(seedDefaultWordsPerChapter);
    // Rounds up, so a last partial chapter still gets a number: 5001 words at 2000 per chapter
    // give (5001 + 1999) / 2000 = 3, where plain division would give 2. A positive word count
    // therefore derives at least one chapter.
    const qint64 derived = (plan.plannedWordCount + plan.plannedWordsPerChapter - 1) / plan.plannedWordsPerChapter;
    // Without a planned word count the derived count is the default book's, which no author
    // chose: a written book is planned as long as it is.
    const std::optional<qint64> planned =
        seedPositive(work.plannedWordCount) || lastWrittenChapter < 1 ? std::optional(derived) : lastWrittenChapter;
    const qint64 candidate = seedPositive(requestedChapterCount)
                                 .value_or(seedPositive(work.plannedChapterCount)
                                               .value_or(seedPositive(planned).value_or(minimumChapterCount)));
    // The plan must hold the template's smallest tree and the chapters already written. The
    // written number is capped before the comparison, so a very high chapter number can't push the
    // tree past the seed's limit.
    const qint64 least = std::max(minimumChapterCount, std::min(lastWrittenChapter, largestSeedChapterCount));
    // With a minimum of 12 and 30 chapters written, least is 30, so a request for 5 becomes 30,
    // while a request for 250000 becomes 100000. The outer max matters when a template's own
    // minimum is above the cap: the minimum then wins, since a smaller tree could not hold the
    // template.
    plan.plannedChapterCount = std::max(std::min(std::max(candidate, least), largestSeedChapterCount), least);
    return plan;
}

// Takes the highest chapter number, not the number of chapters: chapters 1, 2 and 7 give 7. Slots
// of another kind are skipped, and a work without body chapters gives 0.
QCoro::Task<qint64> StoryRepository::_lastBodyChapterNumber(DatabaseExecutor &executor, QString workId) {
    qint64 last = 0;
    for (const RhythmChapterRangePolicy::RhythmChapterSlot &chapter : co_await listBodyChapterSlots(executor, workId)) {
        if (chapter.kind == QLatin1String("chapter")) last = std::max(last, chapter.number);
    }
    co_return last;
}

// Stores the resolved numbers, defaults included, on the work. A later resolve then finds them as
// the work's own values, so the chapter count is no longer derived from words unless it is
// cleared.
QCoro::Task<> StoryRepository::_writeWorkPlanningValues(DatabaseExecutor &executor, RhythmTreePlan plan,
                                                        QString workId) {
    // Read again through the executor, so the new revision follows the row as it stands in this
    // transaction and not the copy the plan was computed from.
    const StoryWork work = co_await _workOrThrow(executor, workId);
    StoryWorksCompanion change;
    change.plannedWordCount = plan.plannedWordCount;
    change.plannedWordsPerChapter = plan.plannedWordsPerChapter;
    change.plannedChapterCount = plan.plannedChapterCount;
    change.revision = work.revision + 1;
    change.updatedAt = _now();
    const SqlValue key(workId);
    co_await _database->storyWorks().updateByKey(executor, change, key);
}

// Builds the full tree from a template, parents first. The returned graph is the row created at
// the start; its blocks, nodes and edges have to be read separately.
QCoro::Task<StoryGraph> StoryRepository::createRhythmGraphSeed(QString templateId, QString workId,
                                                               std::optional<qint64> plannedChapterCount) {
    const StoryWork work = co_await getWorkOrThrow(workId);
    const RhythmTreeTemplate &chosen = findRhythmTreeTemplateOrDefault(templateId);
    const qint64 written = co_await _lastBodyChapterNumber(*_database, workId);
    const RhythmTreePlan plan =
        _resolveRhythmTreePlan(_minimumTemplateLeafCount(chosen), plannedChapterCount, work, written);
    const qint64 total = plan.plannedChapterCount;
    const qint64 perChapter = plan.plannedWordsPerChapter;
    // The id of the template that was found goes into the payloads, not the id that was asked for,
    // so the tree names the template it was really built from.
    const Json templateKey = json::string(chosen.templateId);
    const Json axisKey = json::string(rhythmTreeAxisKey(chosen.axis));

    // Captures by reference, parameters included. That holds because this coroutine stays
    // suspended on the transaction, and keeps its locals alive, until the body has finished.
    const StoryTransactionBody<StoryGraph> body = [&](DatabaseTransaction &tx) -> QCoro::Task<StoryGraph> {
        co_await _writeWorkPlanningValues(tx, plan, workId);
        StoryGraphDraft graphDraft;
        graphDraft.workId = workId;
        graphDraft.kind = QStringLiteral("rhythm_tree");
        graphDraft.title = seedTreeTitle();
        graphDraft.status = QStringLiteral("draft");
        graphDraft.payload = Json::object();
        graphDraft.payload["schemaVersion"] = 1;
        graphDraft.payload["templateId"] = templateKey;
        graphDraft.payload["axis"] = axisKey;
        graphDraft.payload["plannedWordCount"] = plan.plannedWordCount;
        graphDraft.payload["plannedWordsPerChapter"] = perChapter;
        graphDraft.payload["plannedChapterCount"] = total;
        graphDraft.payload["layoutVersion"] = 1;
        const StoryGraph graph = co_await _createGraph(tx, graphDraft);
        // The references carry a prefix naming what the id belongs to. Stage and beat blocks add a
        // third one, with the prefix block:, for their parent.
        const QString graphRef = QStringLiteral("graph:") + graph.id;
        const QString templateRef = QStringLiteral("template:") + chosen.templateId;

        StoryBlockDraft bookDraft;
        bookDraft.workId = workId;
        bookDraft.kind = QStringLiteral("rhythm_book");
        bookDraft.title = work.title;
        bookDraft.summary = seedBookSummary();
        bookDraft.sourceType = QStringLiteral("template");
        bookDraft.sourceRefs = {graphRef, templateRef};
        bookDraft.payload = Json::object();
        bookDraft.payload["level"] = "book";
        bookDraft.payload["graphId"] = json::string(graph.id);
        bookDraft.payload["templateId"] = templateKey;
        bookDraft.payload["axis"] = axisKey;
        bookDraft.payload["startChapter"] = 1;
        bookDraft.payload["endChapter"] = total;
        bookDraft.payload["chapterCount"] = total;
        bookDraft.payload["plannedWordCount"] = plan.plannedWordCount;
        bookDraft.payload["plannedWordsPerChapter"] = perChapter;
        bookDraft.payload["order"] = 0;
        const StoryBlock book = co_await _createBlock(tx, bookDraft);
        // Sort orders are laid out across the whole tree: the book has 0, stages count from 1, and
        // beats use hundreds by stage.
        const StoryGraphNode bookNode = co_await _createGraphNode(tx, seedNodeDraft(graph.id, book, work.title, "book", 0));

        // A stage or beat block: the same keys at both levels.
        const auto levelDraft = [&](const QString &kind, const char *level, const QString &title,
                                    const QString &summary, const StoryBlock &parent, const RhythmTreeChapterRange &range,
                                    qint64 order) {
            // Both ends belong to the range, hence the + 1: chapters 11 to 20 are 10 chapters.
            const qint64 count = range.endChapter - range.startChapter + 1;
            StoryBlockDraft draft;
            draft.workId = workId;
            draft.kind = kind;
            draft.title = title;
            draft.summary = summary;
            draft.sourceType = QStringLiteral("template");
            draft.sourceRefs = {graphRef, templateRef, QStringLiteral("block:") + parent.id};
            draft.payload = Json::object();
            draft.payload["level"] = level;
            draft.payload["graphId"] = json::string(graph.id);
            draft.payload["parentBlockId"] = json::string(parent.id);
            draft.payload["templateId"] = templateKey;
            draft.payload["axis"] = axisKey;
            draft.payload["startChapter"] = range.startChapter;
            draft.payload["endChapter"] = range.endChapter;
            draft.payload["chapterCount"] = count;
            // Computed from whole chapters, not as a share of the book's word count, so the parts
            // can add up to more than the book. With 5001 words at 2000 per chapter the book keeps
            // 5001, while its three chapters count as 6000.
            draft.payload["plannedWordCount"] = count * perChapter;
            draft.payload["plannedWordsPerChapter"] = perChapter;
            draft.payload["order"] = order;
            return draft;
        };

        QList<qint64> stageWeights;
        QList<qint64> stageMinimums;
        for (const RhythmMajorTemplate &stage : chosen.stages) {
            stageWeights << stage.chapterWeight;
            // A stage needs a chapter for each of its beats, and one chapter if it has none. Four
            // beats ask for at least four chapters, however small the stage's weight is.
            stageMinimums << std::max<qint64>(1, stage.beats.size());
        }
        // The two lists and the resulting ranges are matched to the stages by position, so they
        // must stay in the order of chosen.stages.
        const QList<RhythmTreeChapterRange> stageRanges =
            allocateRhythmChapterRangesWithMinimums(1, total, stageWeights, stageMinimums);
        for (qsizetype i = 0; i < chosen.stages.size(); ++i) {
            const RhythmMajorTemplate &stage = chosen.stages[i];
            const RhythmTreeChapterRange &range = stageRanges[i];
            const StoryBlock stageBlock = co_await _createBlock(
                tx, levelDraft(QStringLiteral("rhythm_major"), "major", stage.name, stage.summary, book, range, i));
            const StoryGraphNode stageNode =
                co_await _createGraphNode(tx, seedNodeDraft(graph.id, stageBlock, stage.name, "major", i + 1));
            co_await createGraphEdge(tx, seedEdgeDraft(graph.id, bookNode, stageNode, QStringLiteral("book_to_major")));
            // A stage without beats stays a leaf that covers its whole range.
            if (stage.beats.isEmpty()) continue;
            QList<qint64> beatWeights;
            for (const RhythmMinorTemplate &beat : stage.beats) beatWeights << beat.chapterWeight;
            // Splits the stage's own range and not the book's, so beats stay inside their stage.
            // Weights are enough here, because the stage was already given a chapter per beat.
            const QList<RhythmTreeChapterRange> beatRanges = _allocateChapterRanges(
                range.startChapter, range.endChapter - range.startChapter + 1, beatWeights);
            for (qsizetype j = 0; j < stage.beats.size(); ++j) {
                const RhythmMinorTemplate &beat = stage.beats[j];
                const StoryBlock beatBlock =
                    co_await _createBlock(tx, levelDraft(QStringLiteral("rhythm_minor"), "minor", beat.name,
                                                         beat.summary, stageBlock, beatRanges[j], j));
                // The third beat of the second stage gets (1 + 1) * 100 + 2 = 202. The numbers of
                // neighbouring stages stay apart as long as a stage has fewer than 100 beats. The
                // payload's order, by contrast, restarts at 0 in each stage.
                const StoryGraphNode beatNode = co_await _createGraphNode(
                    tx, seedNodeDraft(graph.id, beatBlock, beat.name, "minor", (i + 1) * 100 + j));
                co_await createGraphEdge(tx,
                                          seedEdgeDraft(graph.id, stageNode, beatNode, QStringLiteral("major_to_minor")));
            }
        }
        co_return graph;
    };
    co_return co_await _database->transaction(body);
}

// Adds the root alone to a graph that was not seeded from a template. Its source type is user, and
// neither the payload nor the references name a template or axis. It opens no transaction itself,
// so the caller's executor decides what is undone together.
QCoro::Task<> StoryRepository::_createRhythmBookNode(DatabaseExecutor &executor, StoryGraph graph, StoryWork work,
                                                     RhythmTreePlan plan) {
    StoryBlockDraft bookDraft;
    bookDraft.workId = work.id;
    bookDraft.kind = QStringLiteral("rhythm_book");
    bookDraft.title = work.title;
    bookDraft.summary = seedBookSummary();
    bookDraft.sourceType = QStringLiteral("user");
    bookDraft.sourceRefs = {QStringLiteral("graph:") + graph.id};
    bookDraft.payload = Json::object();
    bookDraft.payload["level"] = "book";
    bookDraft.payload["graphId"] = json::string(graph.id);
    bookDraft.payload["startChapter"] = 1;
    bookDraft.payload["endChapter"] = plan.plannedChapterCount;
    bookDraft.payload["chapterCount"] = plan.plannedChapterCount;
    bookDraft.payload["plannedWordCount"] = plan.plannedWordCount;
    bookDraft.payload["plannedWordsPerChapter"] = plan.plannedWordsPerChapter;
    bookDraft.payload["order"] = 0;
    const StoryBlock book = co_await _createBlock(executor, bookDraft);
    co_await _createGraphNode(executor, seedNodeDraft(graph.id, book, work.title, "book", 0));
}

QCoro::Task<StoryGraph> StoryRepository::createEmptyRhythmGraph(QString workId) {
    const StoryWork work = co_await getWorkOrThrow(workId);
    const qint64 written = co_await _lastBodyChapterNumber(*_database, workId);
    // A minimum of 1 and no request leave the decision to the work. With no planned numbers and 12
    // chapters written the plan is 12 chapters, with nothing written it is 250, and with 300000
    // planned words alone it is 150.
    const RhythmTreePlan plan = _resolveRhythmTreePlan(1, std::nullopt, work, written);
    const StoryTransactionBody<StoryGraph> body = [&](DatabaseTransaction &tx) -> QCoro::Task<StoryGraph> {
        co_await _writeWorkPlanningValues(tx, plan, workId);
        StoryGraphDraft graphDraft;
        graphDraft.workId = workId;
        graphDraft.kind = QStringLiteral("rhythm_tree");
        graphDraft.title = seedTreeTitle();
        graphDraft.status = QStringLiteral("draft");
        graphDraft.payload = Json::object();
        graphDraft.payload["schemaVersion"] = 1;
        // Marks a tree started without a template, in place of the templateId and axis that a
        // seeded graph stores.
        graphDraft.payload["origin"] = "empty";
        graphDraft.payload["layoutVersion"] = 1;
        graphDraft.payload["plannedWordCount"] = plan.plannedWordCount;
        graphDraft.payload["plannedWordsPerChapter"] = plan.plannedWordsPerChapter;
        graphDraft.payload["plannedChapterCount"] = plan.plannedChapterCount;
        const StoryGraph graph = co_await _createGraph(tx, graphDraft);
        co_await _createRhythmBookNode(tx, graph, work, plan);
        co_return graph;
    };
    co_return co_await _database->transaction(body);
}

// Wraps the other overload in a transaction of its own, so the search for a book and its creation
// form one unit.
QCoro::Task<StoryGraphNode> StoryRepository::ensureRhythmBookNode(QString graphId) {
    const StoryTransactionBody<StoryGraphNode> body = [&](DatabaseTransaction &tx) -> QCoro::Task<StoryGraphNode> {
        co_return co_await ensureRhythmBookNode(tx, graphId);
    };
    co_return co_await _database->transaction(body);
}

// Can be repeated: once a book node exists it is returned and nothing is written, not even the
// work's planned numbers. A graph of another kind is refused before anything changes.
QCoro::Task<StoryGraphNode> StoryRepository::ensureRhythmBookNode(DatabaseExecutor &tx, QString graphId) {
    const SqlValue key(graphId);
    const StoryGraph graph = co_await _database->storyGraphs().getByKeyOrThrow(tx, key);
    if (graph.kind != QLatin1String("rhythm_tree")) throw StoryRefusal(StoryRefusal::rhythmTreeMissing);
    // An outline that already has its book keeps it.
    const QList<StoryGraphNode> existing = co_await _database->storyGraphNodes().listByGraph(tx, graphId);
    for (const StoryGraphNode &node : existing) {
        if (node.nodeType == QLatin1String("rhythm_book")) co_return node;
    }
    const StoryWork work = co_await getWorkOrThrow(tx, graph.workId);
    const RhythmTreePlan plan = _resolveRhythmTreePlan(1, std::nullopt, work, co_await _lastBodyChapterNumber(tx, work.id));
    co_await _writeWorkPlanningValues(tx, plan, work.id);
    co_await _createRhythmBookNode(tx, graph, work, plan);
    // _createRhythmBookNode returns nothing, so the nodes are listed again to find the one it
    // wrote.
    const QList<StoryGraphNode> written = co_await _database->storyGraphNodes().listByGraph(tx, graphId);
    for (const StoryGraphNode &node : written) {
        if (node.nodeType == QLatin1String("rhythm_book")) co_return node;
    }
    throw StoryRefusal(StoryRefusal::rhythmTreeMissing);
}

} // namespace inkvale
