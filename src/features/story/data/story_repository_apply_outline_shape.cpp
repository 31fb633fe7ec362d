/*
 * Changes the shape of a work's outline tree: merges several beats into one, splits beats off a
 * stage into a new stage, or builds the first tree from a draft. A tree node points to a block
 * with its title, summary and range, and an edge links it to its parent, so creation goes block,
 * node, edge. The methods check the whole proposal before their first write, the first two against
 * a snapshot of the tree and the last against the chapters, their text hashes and their cards. The
 * snapshot is not reloaded, so later steps still see the tree as it was. Reads and writes share
 * the transaction of the apply state.
 */
#include "features/story/data/story_repository.h"
#include "features/story/domain/story_refusal.h"
#include "features/story/data/story_repository_apply_outline_support.h"

#include "data/database/app_database.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_chapter_cards_table.h"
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

#include <QSet>

#include <algorithm>

namespace inkvale {

namespace {


// A missing member comes back as null, so one type check in the caller handles both a missing and
// a wrongly typed member.
Json outlineShapeMember(const Json &payload, const char *key) {
    const auto found = payload.find(key);
    return found == payload.end() ? Json() : *found;
}

Json outlineShapeIdList(const QStringList &ids) {
    Json list = Json::array();
    for (const QString &id : ids) list.push_back(json::string(id));
    return list;
}

// The pointer leads into the bundle and is valid only while the bundle lives and its node list
// stays unchanged. An unknown id gives null.
const StoryGraphNode *outlineShapeNode(const StoryGraphBundle &bundle, const QString &id) {
    const auto found = std::find_if(bundle.nodes.begin(), bundle.nodes.end(),
                                    [&](const StoryGraphNode &node) { return node.id == id; });
    return found == bundle.nodes.end() ? nullptr : &*found;
}

// The first edge of that type into the node.
const StoryGraphEdge *outlineShapeEdgeInto(const StoryGraphBundle &bundle, const QString &nodeId,
                                           const QString &type) {
    const auto found = std::find_if(bundle.edges.begin(), bundle.edges.end(), [&](const StoryGraphEdge &edge) {
        return edge.edgeType == type && edge.toNodeId == nodeId;
    });
    return found == bundle.edges.end() ? nullptr : &*found;
}

QList<StoryGraph> outlineShapeTrees(const QList<StoryGraph> &graphs) {
    QList<StoryGraph> trees;
    for (const StoryGraph &graph : graphs) {
        if (graph.kind == outline_apply::treeKind) trees << graph;
    }
    return trees;
}

// Blocks made here carry a ref to the suggestion, which lets them be traced back to it.
StoryBlockDraft outlineShapeBlock(const StorySuggestion &suggestion, const QString &kind, const QString &title,
                                  const QString &summary, Json payload) {
    StoryBlockDraft draft;
    draft.workId = suggestion.workId;
    draft.kind = kind;
    draft.title = title;
    draft.summary = summary;
    draft.payload = std::move(payload);
    draft.sourceType = QStringLiteral("accepted_suggestion");
    draft.sourceRefs = {QStringLiteral("suggestion:") + suggestion.id};
    return draft;
}

// The label repeats the block's title, and the block's id ties the node to it, so the block has to
// be created first.
StoryGraphNodeDraft outlineShapeNodeDraft(const QString &graphId, const StoryBlock &block, const QString &type,
                                          Json payload, qint64 sortOrder) {
    StoryGraphNodeDraft draft;
    draft.graphId = graphId;
    draft.blockId = block.id;
    draft.nodeType = type;
    draft.label = block.title;
    draft.payload = std::move(payload);
    draft.sortOrder = sortOrder;
    return draft;
}

StoryGraphEdgeDraft outlineShapeEdge(const QString &graphId, const QString &from, const QString &to,
                                     const QString &type) {
    return StoryGraphEdgeDraft{graphId, from, to, type, QString(), Json::object()};
}

// A created node's payload. Built outside the coroutines: a braced JSON list inside one is
// not kept alive across its suspension by every compiler.
Json outlineShapeNodePayload(const char *level, qint64 start, qint64 end) {
    Json payload = Json::object();
    payload["source"] = "block";
    // A null level leaves the member out altogether.
    if (level) payload["level"] = level;
    payload["startChapter"] = start;
    payload["endChapter"] = end;
    return payload;
}

Json outlineShapeBootstrapGraphPayload() {
    Json payload = Json::object();
    payload["schemaVersion"] = 1;
    payload["origin"] = "accepted_bootstrap";
    return payload;
}

// 3 and 7 give "3-7"; a single chapter shows as "3-3". Used in generated titles and summaries and
// in the merge refusal.
QString outlineShapeRange(qint64 start, qint64 end) {
    return QString::number(start) + QLatin1Char('-') + QString::number(end);
}

} // namespace

// Reads a proposal's id list leniently: a value that is not an array gives an empty list, and
// items that are not texts or are blank are dropped. Order and duplicates are kept.
QStringList StoryRepository::_joinList(const Json &value) {
    QStringList ids;
    if (!value.is_array()) return ids;
    for (const Json &item : value) {
        if (!item.is_string()) continue;
        const QString id = TextRules::trim(json::toQString(item.get<std::string>()));
        if (!id.isEmpty()) ids << id;
    }
    return ids;
}

// ---- Merge of beats

QCoro::Task<> StoryRepository::_applyRhythmBeatMergeSuggestion(StorySuggestionApply &apply,
                                                               StorySuggestion suggestion, Json payload) {
    DatabaseTransaction &tx = apply.tx;
    const QString title = outline_apply::text(payload, "title");
    QString summary = outline_apply::text(payload, "summary");
    // Missing numbers become 0 and are refused below, as the start has to be at least 1 and the
    // end not before it.
    const qint64 start = outline_apply::number(payload, "startChapter").value_or(0);
    const qint64 end = outline_apply::number(payload, "endChapter").value_or(0);
    const QStringList beatNodeIds = _joinList(outlineShapeMember(payload, "beatNodeIds"));
    const QStringList beatBlockIds = _joinList(outlineShapeMember(payload, "beatBlockIds"));
    const QStringList chapterIds = _joinList(outlineShapeMember(payload, "chapterIds"));
    // A missing summary is no reason to refuse, as one is generated further down. The block and
    // chapter ids are not required either; they are only recorded in the new block.
    if (title.isEmpty() || start < 1 || end < start || beatNodeIds.isEmpty()) {
        throw StoryRefusal(StoryRefusal::mergeProposalIncomplete);
    }

    const QList<StoryGraph> trees = outlineShapeTrees(co_await listGraphs(tx, suggestion.workId));
    if (trees.size() != 1) throw StoryRefusal(StoryRefusal::mergeNeedsOneOutline);
    const StoryGraphBundle snapshot = co_await getGraphBundle(tx, trees.front().id);
    // The set serves the lookups, while the list stays in use where the ids are walked in order.
    const QSet<QString> listed(beatNodeIds.begin(), beatNodeIds.end());

    // Collects the stages that the listed beats hang under. Beats of two stages give two parents
    // and no edge at all gives none; both are refused, since the merged beat can have only one
    // parent.
    QSet<QString> parents;
    for (const StoryGraphEdge &edge : snapshot.edges) {
        if (edge.edgeType == outline_apply::stageEdge && listed.contains(edge.toNodeId)) parents.insert(edge.fromNodeId);
    }
    const QString notOneStage = QStringLiteral("被合并的小节奏不在同一个大节奏下，请先调整大纲层级。");
    if (parents.size() != 1) throw StateError(notOneStage);
    const StoryGraphNode *stage = outlineShapeNode(snapshot, *parents.begin());
    // An edge may name a node that the snapshot does not hold.
    if (!stage) throw StateError(notOneStage);

    // A merge deletes what it lists: every listed node that still exists must be a beat of
    // this stage, or a stale or damaged proposal would take stages, the book or other
    // graphs' nodes with it. Ids of nodes that are gone are passed over.
    const QString notBeatsOfStage = QStringLiteral("被合并的节点不是同一大节奏下的小节奏，请刷新大纲后重试。");
    for (const QString &id : beatNodeIds) {
        const StoryGraphNode *node = outlineShapeNode(snapshot, id);
        if (!node) {
            // Not being in this tree has two meanings. A row that still exists belongs elsewhere
            // and stops the merge; an id without a row is a node that is already gone.
            const std::optional<StoryGraphNode> elsewhere =
                co_await _database->storyGraphNodes().findByKey(tx, SqlValue(id));
            if (elsewhere) throw StateError(notBeatsOfStage);
            continue;
        }
        // One common parent is not proof enough: a listed node without a stage edge added nothing
        // to the parents above, so each one is tested by itself.
        const bool underStage = std::any_of(snapshot.edges.begin(), snapshot.edges.end(), [&](const StoryGraphEdge &edge) {
            return edge.edgeType == outline_apply::stageEdge && edge.toNodeId == id && edge.fromNodeId == stage->id;
        });
        if (node->nodeType != outline_apply::beatType || !underStage) throw StateError(notBeatsOfStage);
    }

    // Beats that stay must not share a chapter with the merged range. Merging into 3-6 next to a
    // remaining beat 6-7 is refused, and the message names that beat and "6-7". Beats without a
    // block or full range are passed over.
    for (const StoryGraphNode &beat : snapshot.nodes) {
        if (beat.nodeType != outline_apply::beatType || listed.contains(beat.id) || !beat.blockId) continue;
        const std::optional<StoryBlock> block = co_await getBlock(tx, *beat.blockId);
        if (!block) continue;
        const Json beatPayload = _decodeObject(block->payloadJson);
        const std::optional<qint64> beatStart = outline_apply::number(beatPayload, "startChapter");
        const std::optional<qint64> beatEnd = outline_apply::number(beatPayload, "endChapter");
        if (!beatStart || !beatEnd) continue;
        if (*beatStart <= end && start <= *beatEnd) {
            throw StoryRefusal(StoryRefusal::mergeRangeHoldsOther,
                               {{QStringLiteral("title"), block->title},
                                {QStringLiteral("range"), outlineShapeRange(*beatStart, *beatEnd)}});
        }
    }

    if (summary.isEmpty()) summary = QStringLiteral("第%1章的合并小节奏").arg(outlineShapeRange(start, end));
    Json blockPayload = Json::object();
    blockPayload["level"] = "minor";
    blockPayload["graphId"] = json::string(snapshot.graph.id);
    blockPayload["parentBlockId"] = stage->blockId ? json::string(*stage->blockId) : Json();
    blockPayload["startChapter"] = start;
    blockPayload["endChapter"] = end;
    // Keeps the ids of the merged blocks and chapters, so the new block still shows what it was
    // made from.
    blockPayload["consolidatedFrom"] = outlineShapeIdList(beatBlockIds);
    blockPayload["consolidatedChapterIds"] = outlineShapeIdList(chapterIds);
    const StoryBlock block =
        co_await _createBlock(tx, outlineShapeBlock(suggestion, outline_apply::beatType, title, summary, blockPayload));
    const Json nodePayload = outlineShapeNodePayload("minor", start, end);
    const StoryGraphNode merged = co_await _createGraphNode(
        tx, outlineShapeNodeDraft(snapshot.graph.id, block, outline_apply::beatType, nodePayload, snapshot.nodes.size()));
    const QString stageId = stage->id;
    co_await createGraphEdge(tx, outlineShapeEdge(snapshot.graph.id, stageId, merged.id, outline_apply::stageEdge));
    // The old nodes go last, after the merged beat exists and hangs under the stage.
    for (const QString &id : beatNodeIds) co_await deleteGraphNode(tx, id);
}

// ---- Split of a stage

QCoro::Task<> StoryRepository::_applyRhythmStageSplitSuggestion(StorySuggestionApply &apply,
                                                                StorySuggestion suggestion, Json payload) {
    DatabaseTransaction &tx = apply.tx;
    const QString title = outline_apply::text(payload, "title");
    QString summary = outline_apply::text(payload, "summary");
    const QString stageNodeId = outline_apply::text(payload, "stageNodeId");
    // The moving ids are required, the keeping ids are optional: they serve only to narrow the
    // range of the source stage at the end.
    const QStringList moving = _joinList(outlineShapeMember(payload, "movingBeatNodeIds"));
    const QStringList keeping = _joinList(outlineShapeMember(payload, "keepBeatNodeIds"));
    if (title.isEmpty() || stageNodeId.isEmpty() || moving.isEmpty()) {
        throw StoryRefusal(StoryRefusal::splitProposalIncomplete);
    }

    const QList<StoryGraph> trees = outlineShapeTrees(co_await listGraphs(tx, suggestion.workId));
    if (trees.size() != 1) throw StoryRefusal(StoryRefusal::splitNeedsOneOutline);
    const StoryGraphBundle snapshot = co_await getGraphBundle(tx, trees.front().id);
    const QString graphId = snapshot.graph.id;

    const StoryGraphNode *source = outlineShapeNode(snapshot, stageNodeId);
    // The block is needed as well as the node, because the stage's range is stored in the block's
    // payload.
    if (!source || !source->blockId) throw StoryRefusal(StoryRefusal::splitSourceMissing);
    const std::optional<StoryBlock> sourceBlock = co_await getBlock(tx, *source->blockId);
    if (!sourceBlock) throw StoryRefusal(StoryRefusal::splitSourceRecordMissing);
    // The new stage will hang under the same book as the source, so a source without that edge
    // cannot be split.
    const StoryGraphEdge *bookLink = outlineShapeEdgeInto(snapshot, stageNodeId, outline_apply::bookEdge);
    if (!bookLink) throw StoryRefusal(StoryRefusal::splitSourceWithoutBook);

    // Holds what the first pass read, so the move further down needs no second read of the blocks.
    struct MovingBeat {
        QString nodeId;
        StoryBlock block;
        Json payload;
    };
    QList<MovingBeat> collected;
    qint64 newStart = 0;
    qint64 newEnd = 0;
    // This pass only checks and collects, so a beat that is missing or has moved stops the split
    // before anything is written.
    for (const QString &id : moving) {
        const StoryGraphNode *beat = outlineShapeNode(snapshot, id);
        if (!beat || !beat->blockId) throw StoryRefusal(StoryRefusal::splitMinorMissing);
        const std::optional<StoryBlock> block = co_await getBlock(tx, *beat->blockId);
        if (!block) throw StoryRefusal(StoryRefusal::splitMinorRecordMissing);
        // A stale proposal, or one applied twice, would otherwise empty the stage it split off.
        const StoryGraphEdge *parent = outlineShapeEdgeInto(snapshot, id, outline_apply::stageEdge);
        if (!parent || parent->fromNodeId != stageNodeId) {
            throw StoryRefusal(StoryRefusal::splitMinorMoved);
        }
        const Json beatPayload = _decodeObject(block->payloadJson);
        const std::optional<qint64> start = outline_apply::number(beatPayload, "startChapter");
        // A beat without a usable start is not collected, so it stays under the source stage even
        // though the proposal lists it.
        if (!start || *start < 1) continue;
        const qint64 end = outline_apply::number(beatPayload, "endChapter").value_or(0);
        // The first collected beat sets the range and later ones widen it; taking the minimum with
        // the initial 0 would always give 0. Beats 7-8 and 9-12 give 7-12.
        newStart = collected.isEmpty() ? *start : std::min(newStart, *start);
        newEnd = collected.isEmpty() ? end : std::max(newEnd, end);
        collected.append({id, *block, beatPayload});
    }
    if (collected.isEmpty()) throw StoryRefusal(StoryRefusal::splitMinorsWithoutRanges);

    if (summary.isEmpty()) summary = QStringLiteral("第%1章：拆出的新阶段。").arg(outlineShapeRange(newStart, newEnd));
    const StoryGraphNode *book = outlineShapeNode(snapshot, bookLink->fromNodeId);
    // Still ahead of the first write, so a book link that leads nowhere leaves the tree as it was.
    if (!book) throw StoryRefusal(StoryRefusal::splitSourceWithoutBook);
    const QString bookId = book->id;
    Json blockPayload = Json::object();
    blockPayload["level"] = "major";
    blockPayload["graphId"] = json::string(graphId);
    blockPayload["parentBlockId"] = book->blockId ? json::string(*book->blockId) : Json();
    blockPayload["startChapter"] = newStart;
    blockPayload["endChapter"] = newEnd;
    blockPayload["autoScaffold"] = true;
    const StoryBlock stageBlock =
        co_await _createBlock(tx, outlineShapeBlock(suggestion, outline_apply::stageType, title, summary, blockPayload));
    const Json nodePayload = outlineShapeNodePayload("major", newStart, newEnd);
    // The stage needs its id before beats can be moved under it. Its sort order is the number of
    // nodes before the split.
    const StoryGraphNode stage = co_await _createGraphNode(
        tx, outlineShapeNodeDraft(graphId, stageBlock, outline_apply::stageType, nodePayload, snapshot.nodes.size()));
    co_await createGraphEdge(tx, outlineShapeEdge(graphId, bookId, stage.id, outline_apply::bookEdge));

    // The parent of a beat is stored twice, as a block id in its payload and as an edge between
    // nodes. Both have to change, or the two would name different stages.
    for (const MovingBeat &beat : std::as_const(collected)) {
        Json moved = beat.payload;
        moved["parentBlockId"] = json::string(stageBlock.id);
        co_await _updateBlockRecord(tx, beat.block.id, moved, std::nullopt, std::nullopt, std::nullopt);
        // The old edge is found in the snapshot, which does not contain the edges created in this
        // loop, so a new edge cannot be picked by mistake.
        if (const StoryGraphEdge *old = outlineShapeEdgeInto(snapshot, beat.nodeId, outline_apply::stageEdge)) {
            co_await _database->storyGraphEdges().deleteByKey(tx, SqlValue(old->id));
        }
        co_await createGraphEdge(tx, outlineShapeEdge(graphId, stage.id, beat.nodeId, outline_apply::stageEdge));
    }

    // Without a keep list the source stage keeps its old range.
    if (keeping.isEmpty()) co_return;
    qint64 keptStart = 0;
    qint64 keptEnd = 0;
    for (const QString &id : keeping) {
        const StoryGraphNode *beat = outlineShapeNode(snapshot, id);
        // Kept beats are not changed, so one that cannot be read is left out of the range instead
        // of stopping the split.
        if (!beat || !beat->blockId) continue;
        const std::optional<StoryBlock> block = co_await getBlock(tx, *beat->blockId);
        if (!block) continue;
        const Json beatPayload = _decodeObject(block->payloadJson);
        const std::optional<qint64> start = outline_apply::number(beatPayload, "startChapter");
        if (!start || *start < 1) continue;
        const qint64 end = outline_apply::number(beatPayload, "endChapter").value_or(0);
        // 0 stands for "no start yet", which works because starts below 1 were skipped just above.
        keptStart = keptStart == 0 ? *start : std::min(keptStart, *start);
        keptEnd = std::max(keptEnd, end);
    }
    // With no usable range among the kept beats, the old range of the source stage stays.
    if (keptStart <= 0 || keptEnd <= 0) co_return;
    Json sourcePayload = _decodeObject(sourceBlock->payloadJson);
    // A source of 1-12 that keeps beats 1-3 and 4-6 shrinks to 1-6. The other members of its
    // payload are written back unchanged.
    sourcePayload["startChapter"] = keptStart;
    sourcePayload["endChapter"] = keptEnd;
    co_await updateBlock(tx, sourceBlock->id, sourcePayload);
}

// ---- First outline of a work

QCoro::Task<> StoryRepository::_applyRhythmBootstrapSuggestion(StorySuggestionApply &apply,
                                                               StorySuggestion suggestion, Json payload) {
    DatabaseTransaction &tx = apply.tx;
    // This method only builds a first tree. An existing one, whatever its status, is refused and
    // not replaced.
    if (!outlineShapeTrees(co_await listGraphs(tx, suggestion.workId)).isEmpty()) {
        throw StoryRefusal(StoryRefusal::draftOutlineExists);
    }
    const QList<StoryChapter> chapters = co_await listChapters(tx, suggestion.workId);
    const Json stages = outlineShapeMember(payload, "stages");
    if (chapters.isEmpty() || !stages.is_array() || stages.empty()) {
        throw StoryRefusal(StoryRefusal::draftIncomplete);
    }
    const qint64 total = chapters.size();

    // The chapter number the next beat must start at. It runs on across stages, so the beats have
    // to cover the work without gaps or overlaps. With 5 chapters, beats 1-2 and 3-3 in one stage
    // and 4-5 in the next move it to 3, 4 and 6.
    qint64 expected = 1;
    for (const Json &stage : stages) {
        if (!stage.is_object()) throw StoryRefusal(StoryRefusal::draftMajorInvalid);
        const Json beats = outlineShapeMember(stage, "beats");
        if (!beats.is_array() || beats.empty()) throw StoryRefusal(StoryRefusal::draftMajorEmpty);
        for (const Json &beat : beats) {
            if (!beat.is_object()) throw StoryRefusal(StoryRefusal::draftMinorInvalid);
            const std::optional<qint64> start = outline_apply::number(beat, "startChapter");
            const std::optional<qint64> end = outline_apply::number(beat, "endChapter");
            // The upper limit also keeps the chapter lookup below inside the list.
            if (!start || *start != expected || !end || *end < *start || *end > total) throw StoryRefusal(StoryRefusal::draftNotContiguous);
            const Json ids = outlineShapeMember(beat, "chapterIds");
            // A beat has to list one id per chapter of its range: 3-5 needs three.
            if (!ids.is_array() || qint64(ids.size()) != *end - *start + 1) {
                throw StoryRefusal(StoryRefusal::draftChaptersChanged);
            }
            for (qint64 k = 0; k < qint64(ids.size()); ++k) {
                const Json &id = ids[size_t(k)];
                // Chapter numbers start at 1 and list positions at 0. For beat 3-5 the first id is
                // compared with position 2, so a draft made before chapters were reordered no
                // longer matches.
                if (!id.is_string() || json::toQString(id.get<std::string>()) != chapters.at(*start - 1 + k).id) {
                    throw StoryRefusal(StoryRefusal::draftOrderChanged);
                }
            }
            expected = *end + 1;
        }
    }
    // One past the last chapter means that everything is covered. Ending at 4 of 5 chapters leaves
    // 5 here instead of 6.
    if (expected != total + 1) throw StoryRefusal(StoryRefusal::draftNotCovering);

    const Json hashes = outlineShapeMember(payload, "chapterHashes");
    // An equal count, together with the lookup of each chapter below, also rules out entries for
    // chapters that the work no longer has.
    if (!hashes.is_object() || qint64(hashes.size()) != total) {
        throw StoryRefusal(StoryRefusal::draftVersionsMissing);
    }
    // The map keeps its members in order, and finding one there walks them all.
    QHash<QString, Json> hashById;
    hashById.reserve(total);
    for (auto it = hashes.begin(); it != hashes.end(); ++it) hashById.insert(json::toQString(it.key()), it.value());
    for (const StoryChapter &chapter : chapters) {
        const Json hash = hashById.value(chapter.id);
        // A chapter without an entry yields null here and is refused like one whose text changed.
        // A chapter that has no hash matches only an empty text.
        if (!hash.is_string() || json::toQString(hash.get<std::string>()) != chapter.contentHash.value_or(QString())) {
            throw StoryRefusal(StoryRefusal::draftTextChanged);
        }
    }
    // One read of the work's cards instead of one per chapter.
    QHash<QString, StoryChapterCard> cards;
    for (const StoryChapterCard &card : co_await _database->storyChapterCards().listByWork(tx, suggestion.workId)) {
        cards.insert(card.chapterId, card);
    }
    for (const StoryChapter &chapter : chapters) {
        // A chapter without a card is passed on as an empty optional, so the freshness check
        // decides on that case too.
        const auto card = cards.constFind(chapter.id);
        const std::optional<StoryChapterCard> found =
            card == cards.constEnd() ? std::nullopt : std::optional<StoryChapterCard>(*card);
        if (!chapterCardIsFresh(found, chapter.contentHash)) {
            throw StoryRefusal(StoryRefusal::draftAnalysisStale);
        }
    }

    const StoryWork work = co_await getWorkOrThrow(tx, suggestion.workId);
    // The checks end here and the writes begin.
    StoryGraphDraft graphDraft;
    graphDraft.workId = suggestion.workId;
    graphDraft.kind = outline_apply::treeKind;
    graphDraft.title = QStringLiteral("故事大纲");
    graphDraft.status = QStringLiteral("draft");
    graphDraft.payload = outlineShapeBootstrapGraphPayload();
    const StoryGraph graph = co_await _createGraph(tx, graphDraft);

    // Despite its name it creates the book and the stages too, with the kind deciding the level.
    // It captures by reference and suspends, so each call has to be awaited while the graph and
    // the transaction are alive; the arguments are taken by value for the same reason.
    const auto createBeat = [&](QString kind, QString title, QString summary, qint64 start, qint64 end, qint64 order,
                                std::optional<QString> parentBlockId) -> QCoro::Task<StoryGraphNode> {
        Json blockPayload = Json::object();
        blockPayload["graphId"] = json::string(graph.id);
        blockPayload["level"] = kind == outline_apply::bookType    ? "book"
                                : kind == outline_apply::stageType ? "major"
                                                                : "minor";
        blockPayload["startChapter"] = start;
        blockPayload["endChapter"] = end;
        blockPayload["order"] = order;
        // The book has no parent, so the member is left out there and not set to null.
        if (parentBlockId) blockPayload["parentBlockId"] = json::string(*parentBlockId);
        const StoryBlock block = co_await _createBlock(tx, outlineShapeBlock(suggestion, kind, title, summary, blockPayload));
        // The level is stored only in the block here; the null leaves it out of the node's
        // payload.
        const Json nodePayload = outlineShapeNodePayload(nullptr, start, end);
        co_return co_await _createGraphNode(tx, outlineShapeNodeDraft(graph.id, block, kind, nodePayload, order));
    };

    const StoryGraphNode book = co_await createBeat(outline_apply::bookType, work.title,
                                                    QStringLiteral("根据章节分析建立的全书大纲"), 1, total, 0, std::nullopt);
    // Counts the stages, both as their order and for the default title, which adds 1: the first
    // untitled stage becomes 第1阶段.
    qint64 j = 0;
    for (const Json &stage : stages) {
        // The validation above made sure that this member exists and is a non-empty array.
        // Indexing a constant object with a missing key would be undefined behaviour.
        const Json &beats = stage["beats"];
        QString stageTitle = outline_apply::text(stage, "title");
        if (stageTitle.isEmpty()) stageTitle = QStringLiteral("第%1阶段").arg(j + 1);
        // Stages bring no range of their own that is used. As the beats are contiguous, the first
        // start and the last end span the stage: beats 4-6 and 7-9 give 4-9. The validation loop
        // has already made sure that both numbers are present.
        const qint64 stageStart = *outline_apply::number(beats.front(), "startChapter");
        const qint64 stageEnd = *outline_apply::number(beats.back(), "endChapter");
        const StoryGraphNode stageNode = co_await createBeat(outline_apply::stageType, stageTitle,
                                                             outline_apply::text(stage, "summary"), stageStart, stageEnd,
                                                             j, book.blockId);
        co_await createGraphEdge(tx, outlineShapeEdge(graph.id, book.id, stageNode.id, outline_apply::bookEdge));
        // Starts again at 0 in each stage, so the order of a beat counts only among its siblings.
        qint64 k = 0;
        for (const Json &beat : beats) {
            const qint64 start = *outline_apply::number(beat, "startChapter");
            const qint64 end = *outline_apply::number(beat, "endChapter");
            QString beatTitle = outline_apply::text(beat, "title");
            if (beatTitle.isEmpty()) beatTitle = QStringLiteral("第%1章").arg(outlineShapeRange(start, end));
            // The stage's block id goes into the beat's payload as its parent, and the edge below
            // links the nodes, so the stage has to be created before its beats.
            const StoryGraphNode beatNode = co_await createBeat(outline_apply::beatType, beatTitle,
                                                                outline_apply::text(beat, "summary"), start, end, k,
                                                                stageNode.blockId);
            co_await createGraphEdge(tx, outlineShapeEdge(graph.id, stageNode.id, beatNode.id, outline_apply::stageEdge));
            ++k;
        }
        ++j;
    }
}

} // namespace inkvale
