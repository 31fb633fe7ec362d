/*
 * Adds a single beat to a work's outline tree, either for one chapter or for an arc of chapters.
 * The tree has a book node on top, stages under it and beats under the stages; each created node
 * points to a block that holds the title, summary and chapter range, and an edge ties it to its
 * parent. The one-chapter method creates a missing graph, book or stage and widens existing
 * ranges, while the arc method needs them in place and refuses otherwise. Both load the tree once
 * as a snapshot and decide from it, so nodes they create later do not show up there. Their reads
 * and writes use the transaction of the apply state.
 */
#include "features/story/data/story_repository.h"
#include "features/story/domain/story_refusal.h"
#include "features/story/data/story_repository_apply_outline_support.h"

#include "data/database/app_database.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_graph_edges_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "data/database/story_graphs_table.h"
#include "data/database/story_suggestions_table.h"
#include "data/database/story_works_table.h"
#include "features/story/domain/story_block_draft.h"
#include "features/story/domain/story_graph_bundle.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <algorithm>

namespace inkvale {

namespace {

// Source type given to the blocks created here.
constexpr QLatin1StringView outlineBeatAccepted{"accepted_suggestion"};

// The fallback covers only a missing key. A member that is present but null comes back as null.
Json outlineBeatMember(const Json &payload, const char *key, Json fallback) {
    const auto found = payload.find(key);
    return found == payload.end() ? fallback : *found;
}

// Gives nothing both for a missing member and for one that is not a text, so a comparison with a
// real id fails in either case.
std::optional<QString> outlineBeatNodeText(const StoryGraphNode &node, const char *key) {
    const Json payload = StoryRepository::decodeObjectOrEmpty(node.payloadJson);
    const auto found = payload.find(key);
    if (found == payload.end() || !found->is_string()) return std::nullopt;
    return json::toQString(found->get<std::string>());
}

// The block's "startChapter" and "endChapter" as numbers, both required.
std::optional<std::pair<qint64, qint64>> outlineBeatBounds(const StoryBlock &block) {
    const Json payload = StoryRepository::_decodeObject(block.payloadJson);
    const std::optional<qint64> start = outline_apply::number(payload, "startChapter");
    const std::optional<qint64> end = outline_apply::number(payload, "endChapter");
    // One missing bound makes the whole range unusable. Callers skip such a block instead of
    // guessing the other end.
    if (!start || !end) return std::nullopt;
    return std::pair{*start, *end};
}

} // namespace

// ---- Outline beat of one chapter

QCoro::Task<> StoryRepository::_applyOutlineBeatCreateSuggestion(StorySuggestionApply &apply,
                                                                 StorySuggestion suggestion, Json payload) {
    DatabaseTransaction &tx = apply.tx;
    const QString title = outline_apply::text(payload, "title");
    const QString summary = outline_apply::text(payload, "summary");
    const Json evidence = _coerceObjectMap(outlineBeatMember(payload, "evidence", Json::object()));
    const QString chapterId = suggestion.chapterId.value_or(QString());
    // The evidence has to name this chapter as its source and carry the same version as the
    // suggestion's context hash. A suggestion without a chapter or without a hash fails here,
    // which is why the hash can be dereferenced further down.
    const bool evidenceMatches = !chapterId.isEmpty() && suggestion.contextHash &&
                                 json::readString(evidence, "sourceId") == chapterId &&
                                 json::readString(evidence, "sourceVersion") == *suggestion.contextHash;
    if (title.isEmpty() || summary.isEmpty() || !evidenceMatches) {
        throw StoryRefusal(StoryRefusal::minorRhythmNeedsChapter);
    }

    const StoryChapter chapter = co_await getChapterOrThrow(tx, chapterId);
    if (chapter.workId != suggestion.workId) throw StoryRefusal(StoryRefusal::suggestionOfOtherWork);
    // Chapter numbers in the outline start at 1 while the sort order is used as starting at 0:
    // sort order 4 is chapter 5.
    const qint64 n = chapter.sortOrder + 1;

    QList<StoryGraph> trees;
    for (const StoryGraph &graph : co_await listGraphs(tx, suggestion.workId)) {
        if (graph.kind == outline_apply::treeKind) trees << graph;
    }
    // With several trees there is no telling which one the beat belongs to. Having none is fine,
    // as one is created next.
    if (trees.size() > 1) throw StoryRefusal(StoryRefusal::segmentNeedsOneOutline);
    StoryGraph graph;
    if (trees.isEmpty()) {
        StoryGraphDraft draft;
        draft.workId = suggestion.workId;
        draft.kind = outline_apply::treeKind;
        draft.title = QStringLiteral("故事大纲");
        draft.status = QStringLiteral("draft");
        graph = co_await _createGraph(tx, draft);
    } else {
        graph = trees.front();
    }

    // Loaded after the graph is settled and not refreshed later. A graph created just above goes
    // through the same steps as an existing one.
    const StoryGraphBundle snapshot = co_await getGraphBundle(tx, graph.id);
    QList<StoryGraphNode> books;
    QList<StoryGraphNode> stages;
    for (const StoryGraphNode &node : snapshot.nodes) {
        if (node.nodeType == outline_apply::bookType) books << node;
        if (node.nodeType == outline_apply::stageType) stages << node;
    }
    if (books.size() > 1) throw StoryRefusal(StoryRefusal::segmentNeedsOneOutline);

    std::optional<StoryGraphNode> stage;
    // A lone stage takes the chapter whatever its range says; the range is widened further down.
    // Only with several stages do the ranges decide.
    if (stages.size() == 1) {
        stage = stages.front();
    } else if (stages.size() > 1) {
        QList<StoryGraphNode> holding;
        for (const StoryGraphNode &candidate : stages) {
            if (!candidate.blockId) continue;
            const std::optional<StoryBlock> block = co_await getBlock(tx, *candidate.blockId);
            if (!block) continue;
            // Both ends count. With stages 1-10 and 11-20, chapter 11 goes to the second. Chapter
            // 21 is in neither and is refused, and so is a chapter that two overlapping stages
            // hold.
            const std::optional<RhythmTreeChapterRange> range = _rangeFromBlockPayload(*block);
            if (range && range->startChapter <= n && n <= range->endChapter) holding << candidate;
        }
        if (holding.size() != 1) throw StoryRefusal(StoryRefusal::chapterOutsideOneMajor);
        stage = holding.front();
    }

    // This helper and the two after it only fill in drafts and write nothing. The rows appear when
    // a draft is passed to a create call.
    const auto sourceBlock = [&](const QString &kind, const QString &blockTitle, const QString &blockSummary,
                                 Json blockPayload) {
        StoryBlockDraft draft;
        draft.workId = suggestion.workId;
        draft.kind = kind;
        draft.title = blockTitle;
        draft.summary = blockSummary;
        draft.payload = std::move(blockPayload);
        draft.sourceType = outlineBeatAccepted;
        return draft;
    };
    // The label is copied from the block's title, so node and block start out with the same name.
    const auto newNode = [&](const QString &type, const StoryBlock &block, Json nodePayload, qint64 sortOrder) {
        StoryGraphNodeDraft draft;
        draft.graphId = graph.id;
        draft.blockId = block.id;
        draft.nodeType = type;
        draft.label = block.title;
        draft.payload = std::move(nodePayload);
        draft.sortOrder = sortOrder;
        return draft;
    };
    const auto newEdge = [&](const QString &from, const QString &to, const QString &type) {
        return StoryGraphEdgeDraft{graph.id, from, to, type, QString(), Json::object()};
    };

    StoryGraphNode book;
    if (!books.isEmpty()) {
        book = books.front();
    } else {
        const StoryWork work = co_await getWorkOrThrow(tx, suggestion.workId);
        Json blockPayload = Json::object();
        blockPayload["level"] = "book";
        blockPayload["graphId"] = json::string(graph.id);
        // A new book starts at chapter 1 even when the suggestion is for a later one: for chapter
        // 5 it covers 1-5.
        blockPayload["startChapter"] = 1;
        blockPayload["endChapter"] = n;
        const StoryBlock block =
            co_await _createBlock(tx, sourceBlock(outline_apply::bookType, work.title, QStringLiteral("作品故事大纲"),
                                                  blockPayload));
        Json nodePayload = Json::object();
        nodePayload["source"] = "block";
        nodePayload["level"] = "book";
        book = co_await _createGraphNode(tx, newNode(outline_apply::bookType, block, nodePayload, 0));
    }

    // The book has to exist by now, since a new stage needs its block id as parent and its node id
    // for the edge.
    if (!stage) {
        Json blockPayload = Json::object();
        blockPayload["level"] = "major";
        blockPayload["graphId"] = json::string(graph.id);
        // Null when the book node has no block. The edge still links the two nodes in that case.
        blockPayload["parentBlockId"] = book.blockId ? json::string(*book.blockId) : Json();
        blockPayload["startChapter"] = 1;
        blockPayload["endChapter"] = n;
        const StoryBlock block = co_await _createBlock(
            tx, sourceBlock(outline_apply::stageType, QStringLiteral("已写章节"),
                            QStringLiteral("从现有正文整理出的剧情阶段"), blockPayload));
        Json nodePayload = Json::object();
        nodePayload["source"] = "block";
        nodePayload["level"] = "major";
        stage = co_await _createGraphNode(tx, newNode(outline_apply::stageType, block, nodePayload, 1));
        co_await createGraphEdge(tx, newEdge(book.id, stage->id, outline_apply::bookEdge));
    } else if (books.isEmpty()) {
        const bool linked = std::any_of(snapshot.edges.begin(), snapshot.edges.end(), [&](const StoryGraphEdge &edge) {
            return edge.edgeType == outline_apply::bookEdge && edge.fromNodeId == book.id && edge.toNodeId == stage->id;
        });
        if (!linked) co_await createGraphEdge(tx, newEdge(book.id, stage->id, outline_apply::bookEdge));
    }

    // Rows created above already end at this chapter, so these calls change only older ranges that
    // do not reach it.
    co_await _extendOutlineRangeToChapter(tx, book.blockId, n);
    co_await _extendOutlineRangeToChapter(tx, stage->blockId, n);

    // Checked only now, so the rollback also takes what the steps above made.
    for (const StoryGraphNode &node : snapshot.nodes) {
        // A duplicate has the same trimmed title and the same source chapter. The same title on
        // another chapter is allowed, and so is a second beat with a different title on this one.
        if (node.nodeType == outline_apply::beatType && TextRules::trim(node.label) == title &&
            outlineBeatNodeText(node, "sourceChapterId") == chapterId) {
            throw StoryRefusal(StoryRefusal::segmentExists);
        }
    }

    Json blockPayload = Json::object();
    blockPayload["level"] = "minor";
    blockPayload["graphId"] = json::string(graph.id);
    blockPayload["parentBlockId"] = stage->blockId ? json::string(*stage->blockId) : Json();
    // The beat covers exactly one chapter, so both ends are the same number.
    blockPayload["startChapter"] = n;
    blockPayload["endChapter"] = n;
    blockPayload["sourceChapterId"] = json::string(chapterId);
    blockPayload["evidence"] = evidence;
    StoryBlockDraft beatDraft = sourceBlock(outline_apply::beatType, title, summary, blockPayload);
    // The beat is tied to its source in several ways: the chapter id, the refs to chapter and
    // suggestion, and the hash of the text it was drawn from.
    beatDraft.chapterId = chapterId;
    beatDraft.sourceRefs = {QStringLiteral("chapter:") + chapterId, QStringLiteral("suggestion:") + suggestion.id};
    beatDraft.sourceHash = suggestion.contextHash;
    const StoryBlock beatBlock = co_await _createBlock(tx, beatDraft);
    Json nodePayload = Json::object();
    nodePayload["chapterId"] = json::string(chapterId);
    nodePayload["sourceChapterId"] = json::string(chapterId);
    // Set at this point, because the evidence check refused a suggestion without a hash.
    nodePayload["sourceContentHash"] = json::string(*suggestion.contextHash);
    nodePayload["source"] = "block";
    nodePayload["level"] = "minor";
    // The sort order is the node count of the snapshot: a tree that held a book, a stage and three
    // beats gives the new beat 5.
    const StoryGraphNode beat =
        co_await _createGraphNode(tx, newNode(outline_apply::beatType, beatBlock, nodePayload, snapshot.nodes.size()));
    co_await createGraphEdge(tx, newEdge(stage->id, beat.id, outline_apply::stageEdge));
}

// Widens a block's chapter range just far enough to include the chapter, and never narrows it. A
// range of 3-5 becomes 3-8 for chapter 8 and 2-5 for chapter 2, and stays as it is for chapter 4.
// Without a block id, a block or both bounds there is nothing to widen, and the call returns
// without an error.
QCoro::Task<> StoryRepository::_extendOutlineRangeToChapter(DatabaseExecutor &executor, std::optional<QString> blockId,
                                                            qint64 chapterNumber) {
    if (!blockId) co_return;
    const std::optional<StoryBlock> block = co_await getBlock(executor, *blockId);
    if (!block) co_return;
    Json payload = _decodeObject(block->payloadJson);
    const std::optional<qint64> start = outline_apply::number(payload, "startChapter");
    const std::optional<qint64> end = outline_apply::number(payload, "endChapter");
    if (!start || !end) co_return;
    if (chapterNumber >= *start && chapterNumber <= *end) co_return;
    // Only the two bounds change in the decoded payload, so its other members are written back
    // with it.
    payload["startChapter"] = std::min(*start, chapterNumber);
    payload["endChapter"] = std::max(*end, chapterNumber);
    co_await updateBlock(executor, *blockId, payload);
}

// ---- Beat over an arc of chapters

QCoro::Task<> StoryRepository::_applyArcSegmentSuggestion(StorySuggestionApply &apply, StorySuggestion suggestion,
                                                          Json payload) {
    DatabaseTransaction &tx = apply.tx;
    const QString title = outline_apply::text(payload, "title");
    const QString summary = outline_apply::text(payload, "summary");
    // A missing number becomes 0 and then fails the check below: without a start, s is 0 and under
    // 1; with start 3 and no end, e is 0 and under s.
    const qint64 s = outline_apply::number(payload, "startChapter").value_or(0);
    const qint64 e = outline_apply::number(payload, "endChapter").value_or(0);
    if (title.isEmpty() || summary.isEmpty() || s < 1 || e < s) {
        throw StoryRefusal(StoryRefusal::segmentIncomplete);
    }

    QList<StoryGraph> trees;
    for (const StoryGraph &graph : co_await listGraphs(tx, suggestion.workId)) {
        if (graph.kind == outline_apply::treeKind) trees << graph;
    }
    // No graph is created here, unlike for a one-chapter beat: none is refused just as several
    // are.
    if (trees.size() != 1) throw StoryRefusal(StoryRefusal::segmentNeedsOneOutline);
    const StoryGraphBundle snapshot = co_await getGraphBundle(tx, trees.front().id);
    // Only the number of books matters, since the new beat hangs under a stage.
    qsizetype books = 0;
    QList<StoryGraphNode> stages;
    QList<StoryGraphNode> beats;
    for (const StoryGraphNode &node : snapshot.nodes) {
        if (node.nodeType == outline_apply::bookType) ++books;
        if (node.nodeType == outline_apply::stageType) stages << node;
        if (node.nodeType == outline_apply::beatType) beats << node;
    }
    if (books != 1 || stages.isEmpty()) {
        throw StoryRefusal(StoryRefusal::segmentNeedsBookAndMajor);
    }

    QList<std::pair<StoryGraphNode, StoryBlock>> hosts;
    for (const StoryGraphNode &stage : std::as_const(stages)) {
        if (!stage.blockId) continue;
        const std::optional<StoryBlock> block = co_await getBlock(tx, *stage.blockId);
        if (!block) continue;
        const auto bounds = outlineBeatBounds(*block);
        // The stage has to hold the whole arc. Arc 8-12 fits neither a stage 1-10 nor a stage
        // 11-20, so it finds no host and is refused.
        if (bounds && bounds->first <= s && e <= bounds->second) hosts.append({stage, *block});
    }
    if (hosts.size() != 1) throw StoryRefusal(StoryRefusal::segmentOutsideOneMajor);
    // These names refer into the list, so it must stay unchanged until the edge is created at the
    // end.
    const auto &[host, hostBlock] = hosts.front();

    // The beats of the whole tree are compared, not just those under the host stage. Beats without
    // a block or a full range cannot clash and are passed over.
    for (const StoryGraphNode &beat : std::as_const(beats)) {
        if (!beat.blockId) continue;
        const std::optional<StoryBlock> block = co_await getBlock(tx, *beat.blockId);
        if (!block) continue;
        const auto bounds = outlineBeatBounds(*block);
        if (!bounds) continue;
        // An equal range also overlaps, so this test has to come first to give the more exact
        // refusal.
        if (bounds->first == s && bounds->second == e) throw StoryRefusal(StoryRefusal::segmentExists);
        // Sharing a single chapter is enough: an existing beat 4-6 clashes with a new arc 6-8, but
        // not with 7-9.
        if (bounds->first <= e && s <= bounds->second) {
            throw StoryRefusal(StoryRefusal::segmentOverlaps);
        }
    }

    Json blockPayload = Json::object();
    blockPayload["level"] = "minor";
    blockPayload["graphId"] = json::string(snapshot.graph.id);
    blockPayload["parentBlockId"] = json::string(hostBlock.id);
    blockPayload["startChapter"] = s;
    blockPayload["endChapter"] = e;
    // Present even when null: it marks the beat as the arc's, not the chapter analysis's.
    blockPayload["arcBoundaryScore"] = outlineBeatMember(payload, "boundaryScore", Json());
    blockPayload["arcReasons"] = outlineBeatMember(payload, "reasons", Json::array());
    StoryBlockDraft draft;
    draft.workId = suggestion.workId;
    draft.kind = outline_apply::beatType;
    draft.title = title;
    draft.summary = summary;
    draft.payload = blockPayload;
    draft.sourceType = outlineBeatAccepted;
    // Only the suggestion is referenced and no chapter id is set, because the beat stands for a
    // range and not for one chapter.
    draft.sourceRefs = {QStringLiteral("suggestion:") + suggestion.id};
    draft.sourceHash = suggestion.contextHash;
    const StoryBlock block = co_await _createBlock(tx, draft);
    StoryGraphNodeDraft node;
    node.graphId = snapshot.graph.id;
    node.blockId = block.id;
    node.nodeType = outline_apply::beatType;
    node.label = title;
    node.payload = Json::object();
    node.payload["source"] = "block";
    node.payload["level"] = "minor";
    // The range is stored in the node as well as in the block. The checks in these methods read it
    // from the block.
    node.payload["startChapter"] = s;
    node.payload["endChapter"] = e;
    node.sortOrder = snapshot.nodes.size();
    const StoryGraphNode beat = co_await _createGraphNode(tx, node);
    // Comes last because it needs the id of the new node.
    const StoryGraphEdgeDraft edge{snapshot.graph.id, host.id, beat.id, outline_apply::stageEdge, QString(), Json::object()};
    co_await createGraphEdge(tx, edge);
}

} // namespace inkvale
