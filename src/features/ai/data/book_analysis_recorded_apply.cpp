/*
 * Applies one suggestion while taking a picture of the story before and after it, and stores the
 * two as run items that a rollback can undo. applyRecorded gives the repository's applySuggestion
 * two hooks: the first takes the before snapshot, the second takes the after snapshot and writes
 * the items. The before snapshot also steers the second half, since the lane id, protagonist ids
 * and world graph ids noted in it decide what counts as created by the apply. The shape of a
 * snapshot depends on the payload's mode, so the branches for one mode in _captureBefore,
 * _captureAfter and _recordApply have to change together.
 */
#include "features/ai/data/book_analysis_auto_adopter.h"

#include "data/database/app_database.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_chapter_cards_table.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "data/database/story_graphs_table.h"
#include "data/database/story_suggestions_table.h"
#include "features/ai/data/book_analysis_adoption_support.h"
#include "features/ai/data/whole_book_analysis_repository.h"
#include "features/story/domain/story_graph_bundle.h"
#include "features/story/data/story_repository.h"
#include "features/story/domain/bond_graph_format.h"
#include "features/story/domain/world_graph.h"

#include <algorithm>

namespace inkvale {

namespace {

using namespace adoption;

// The lane is a copy of one of the bundle's nodes. The whole graph stays beside it so that callers
// can look through the lane's events and the protagonists without loading the graph again.
struct RecordedLane {
    StoryGraphBundle bundle;
    StoryGraphNode lane;
};

// The lane a relationship review speaks of: in the work's only "bond" graph, by lane id, else
// by the character's block id, else by the lane's label; exactly one match or none.
QCoro::Task<std::optional<RecordedLane>> recordedFindLane(StoryRepository &repository, DatabaseExecutor &executor,
                                                          QString workId, Json payload) {
    QList<StoryGraph> bonds;
    const QList<StoryGraph> graphs = co_await repository.listGraphs(executor, workId);
    for (const StoryGraph &graph : graphs) {
        if (graph.kind == QLatin1String("bond")) bonds << graph;
    }
    // With no bond graph there is nothing to search, and with two or more nothing here tells which
    // one is meant, so both cases end without a lane.
    if (bonds.size() != 1) co_return std::nullopt;
    RecordedLane found;
    found.bundle = co_await repository.getGraphBundle(executor, bonds.front().id);
    const QString laneId = trimmed(payload, "characterGraphNodeId");
    const QString blockId = trimmed(payload, "characterBlockId");
    const QString name = trimmed(payload, "secondaryCharacterName");
    QList<StoryGraphNode> matches;
    for (const StoryGraphNode &node : found.bundle.nodes) {
        if (node.nodeType != laneType) continue;
        // The first identity that is not empty decides alone, with no fallback to the next. A
        // payload with lane id "n9" and name "Mara" finds nothing when no lane is "n9", even if a
        // lane is labelled "Mara". With all three empty, only a lane with a blank label matches.
        const bool match = !laneId.isEmpty()    ? node.id == laneId
                           : !blockId.isEmpty() ? text(object(node.payloadJson), "characterBlockId") == blockId
                                                : TextRules::trim(node.label) == name;
        if (match) matches << node;
    }
    // Labels need not be unique: two lanes with the same one give two matches and therefore no
    // lane, so a snapshot is not taken of an arbitrary one.
    if (matches.size() != 1) co_return std::nullopt;
    found.lane = matches.front();
    co_return found;
}

// The protagonist nodes of the work's only "bond" graph: the first lane of a graph brings one.
QCoro::Task<Json> recordedProtagonistIds(StoryRepository &repository, DatabaseExecutor &executor, QString workId) {
    Json ids = Json::array();
    QList<StoryGraph> bonds;
    const QList<StoryGraph> graphs = co_await repository.listGraphs(executor, workId);
    for (const StoryGraph &graph : graphs) {
        if (graph.kind == QLatin1String("bond")) bonds << graph;
    }
    // An empty array also stands for a work without a bond graph. If the apply then creates the
    // graph, _captureAfter finds no known id and takes its protagonist as new.
    if (bonds.size() != 1) co_return ids;
    const StoryGraphBundle bundle = co_await repository.getGraphBundle(executor, bonds.front().id);
    for (const StoryGraphNode &node : bundle.nodes) {
        if (node.nodeType == bond::protagonistType) ids.push_back(json::string(node.id));
    }
    co_return ids;
}

// The lane's events, id -> sort order: adding an event renumbers its lane.
Json recordedEventSortOrders(const StoryGraphBundle &bundle, const QString &laneId) {
    Json orders = Json::object();
    for (const StoryGraphNode &node : bundle.nodes) {
        // An event belongs to a lane through the lane id in its payload. Lane L with events a at 0
        // and b at 1 gives {a: 0, b: 1}, and events of other lanes in the same graph are left out.
        if (node.nodeType == eventType && text(object(node.payloadJson), "characterGraphNodeId") == laneId) {
            orders[json::toStd(node.id)] = node.sortOrder;
        }
    }
    return orders;
}

// The lane node's own fields stay at the top level of the snapshot, where _captureAfter and
// _recordApply read "id" as the lane's id. Whatever is added must therefore use keys of its own,
// as the laneBlock and event keys do.
QCoro::Task<Json> recordedLaneSnapshot(StoryRepository &repository, DatabaseExecutor &executor,
                                       RecordedLane found) {
    Json out = nodeSnapshot(found.lane);
    // The laneBlock keys are written only when the lane names a block and that block is found.
    // Their absence means there was no block to read, which differs from a block with an empty
    // summary.
    if (found.lane.blockId) {
        const std::optional<StoryBlock> block = co_await repository.getBlock(executor, *found.lane.blockId);
        if (block) {
            out["laneBlockPayloadJson"] = json::string(block->payloadJson);
            out["laneBlockSummary"] = json::string(block->summary);
            out["laneBlockRevision"] = block->revision;
        }
    }
    out["eventSortOrders"] = recordedEventSortOrders(found.bundle, found.lane.id);
    co_return out;
}

// Merges the event's snapshot into a lane snapshot; the event's block is kept whole so an
// event that existed before can be set back exactly.
QCoro::Task<> recordedMergeEvent(StoryRepository &repository, DatabaseExecutor &executor, StoryGraphNode event,
                                 Json &snapshot) {
    snapshot["eventNodeId"] = json::string(event.id);
    snapshot["eventLabel"] = json::string(event.label);
    snapshot["eventPayloadJson"] = json::string(event.payloadJson);
    // The three node keys are already in the snapshot at this point, so an event without a block,
    // or with one that is not found, is recorded by eventNodeId, label and payload but has no
    // eventBlock keys.
    if (!event.blockId) co_return;
    const std::optional<StoryBlock> block = co_await repository.getBlock(executor, *event.blockId);
    if (!block) co_return;
    snapshot["eventBlockRevision"] = block->revision;
    snapshot["eventBlockTitle"] = json::string(block->title);
    snapshot["eventBlockSummary"] = json::string(block->summary);
    snapshot["eventBlockPayloadJson"] = json::string(block->payloadJson);
}

// The growth entries of the work's first world graph, node id -> sort order: a new power stage
// re-sorts the whole ladder.
QCoro::Task<Json> recordedLadderSortOrders(StoryRepository &repository, DatabaseExecutor &executor, QString workId) {
    Json orders = Json::object();
    const QList<StoryGraph> graphs = co_await repository.listGraphs(executor, workId);
    for (const StoryGraph &graph : graphs) {
        if (graph.kind != QLatin1String("world")) continue;
        const StoryGraphBundle bundle = co_await repository.getGraphBundle(executor, graph.id);
        for (const StoryGraphNode &node : bundle.nodes) {
            // World rule nodes of every category share one node type, so the category has to be
            // checked as well; otherwise factions and regions would end up in the ladder's map.
            if (node.nodeType == worldRuleType &&
                StoryRepository::_worldCategoryOf(node) == WorldEntryCategory::growth) {
                orders[json::toStd(node.id)] = node.sortOrder;
            }
        }
        // Stops at the first world graph in list order, even if it holds no growth entries, in
        // which case the map is empty. The before and after maps are comparable only while both
        // calls settle on the same graph.
        break;
    }
    co_return orders;
}

// The nodes standing for a block, so an update that also rewrote them can be set back.
QCoro::Task<Json> recordedBlockNodes(AppDatabase &database, DatabaseExecutor &executor, QString blockId) {
    // Several graph nodes can stand for one block, so this is an array; a block that no node shows
    // gives an empty one.
    Json nodes = Json::array();
    const QList<StoryGraphNode> found = co_await database.storyGraphNodes().listByBlock(executor, blockId);
    for (const StoryGraphNode &node : found) nodes.push_back(nodeSnapshot(node));
    co_return nodes;
}

// Holds the summary together with its source and time, because the three describe one state and
// have to go back together. A missing time is written as null, so the key is there in both cases.
// The chapter's card is added by the callers.
Json recordedChapterSnapshot(const StoryChapter &chapter) {
    Json out = Json::object();
    out["summary"] = json::string(chapter.summary);
    out["summarySource"] = json::string(chapter.summarySource);
    out["summaryUpdatedAt"] = chapter.summaryUpdatedAt ? Json(*chapter.summaryUpdatedAt) : Json(nullptr);
    return out;
}

// The blocks this suggestion's apply created, found by their provenance, never by title: an
// author's block of the same name is no row of the run.
QCoro::Task<QList<StoryBlock>> recordedCreatedBlocks(AppDatabase &database, DatabaseExecutor &executor,
                                                     QString workId, QString suggestionId) {
    QString escaped = suggestionId;
    // The backslash has to be doubled first; done last, it would also double the backslashes just
    // put before % and _. The id "a_1" becomes "a\_1", without which the underscore would stand
    // for any character and "ab1" would match too.
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('%'), QLatin1String("\\%"))
        .replace(QLatin1Char('_'), QLatin1String("\\_"));
    // Built from the unescaped id, since it is compared with parsed strings below and not used as
    // a LIKE pattern.
    const QString reference = QStringLiteral("suggestion:") + suggestionId;
    const QString where = QStringLiteral("\"work_id\" = ? AND \"source_ref_json\" LIKE ? ESCAPE '\\'");
    // The quotation marks in the pattern bound the reference on both sides, so a search for
    // "suggestion:s1" does not pick up "suggestion:s10".
    const SqlArgs args{SqlValue(workId), SqlValue(QStringLiteral("%\"suggestion:") + escaped + QStringLiteral("\"%"))};
    // Oldest first, with the row id settling equal times. The order matters because _captureAfter
    // takes the first block that fits.
    const QString order = QStringLiteral("\"created_at\", \"rowid\"");
    const QList<StoryBlock> candidates = co_await database.storyBlocks().selectWhere(executor, where, args, order);
    QList<StoryBlock> created;
    for (const StoryBlock &block : candidates) {
        // The LIKE search only narrows the rows: it sees raw text, may ignore letter case and
        // would accept the reference at any depth. A block counts only if its references parse as
        // an array with an element equal to the whole reference.
        const std::optional<Json> refs = json::tryParse(block.sourceRefJson);
        if (!refs || !refs->is_array()) continue;
        for (const Json &ref : *refs) {
            if (ref.is_string() && json::toQString(ref.get<std::string>()) == reference) {
                created << block;
                // Leaves the inner loop at the first hit, so a block that lists the same reference
                // twice is still returned once.
                break;
            }
        }
    }
    co_return created;
}

// The chapter's card, as a run item holds it.
QCoro::Task<Json> recordedCard(AppDatabase &database, DatabaseExecutor &executor, QString chapterId) {
    const SqlValue key(chapterId);
    co_return WholeBookAnalysisRepository::chapterCardSnapshot(co_await database.storyChapterCards().findByKey(executor, key));
}

// The modes whose apply creates the work's world graph when there is none yet.
bool recordedMayCreateWorldGraph(const QString &mode, const QString &blockKind) {
    if (mode == QLatin1String("faction_create") || mode == QLatin1String("power_stage_create")) return true;
    // The two general block modes count only for world rule blocks. A "block_update" of a
    // character returns false here and takes the plain target path in _captureBefore, without any
    // worldGraphIds.
    return (mode == QLatin1String("block_create") || mode == QLatin1String("block_update")) && blockKind == worldRuleType;
}

// Lists every world graph of the work, not just the first, because recordedCreatedWorldGraph takes
// a graph whose id is missing from this list as new.
QCoro::Task<Json> recordedWorldGraphIds(StoryRepository &repository, DatabaseExecutor &executor, QString workId) {
    Json ids = Json::array();
    const QList<StoryGraph> graphs = co_await repository.listGraphs(executor, workId);
    for (const StoryGraph &graph : graphs) {
        if (graph.kind == QLatin1String("world")) ids.push_back(json::string(graph.id));
    }
    co_return ids;
}

// A world graph that was not there before the apply, with the nodes it was seeded with (the
// entries the apply itself wrote are rows of their own), or an empty object.
QCoro::Task<Json> recordedCreatedWorldGraph(StoryRepository &repository, DatabaseExecutor &executor, QString workId,
                                            Json knownIds) {
    const QList<StoryGraph> graphs = co_await repository.listGraphs(executor, workId);
    for (const StoryGraph &graph : graphs) {
        if (graph.kind != QLatin1String("world")) continue;
        // Known ids are skipped: with ["g1"] noted before and g1 and g2 there now, g2 is the new
        // graph. With an empty list the first world graph found is new.
        if (std::find(knownIds.begin(), knownIds.end(), json::string(graph.id)) != knownIds.end()) continue;
        Json out = Json::object();
        out["id"] = json::string(graph.id);
        out["title"] = json::string(graph.title);
        out["payloadJson"] = json::string(graph.payloadJson);
        Json nodes = Json::array();
        const StoryGraphBundle bundle = co_await repository.getGraphBundle(executor, graph.id);
        for (const StoryGraphNode &node : bundle.nodes) {
            // Stays empty for a node without a block or with one that is not found; such nodes are
            // left out together with those whose block does not come from the template.
            std::optional<StoryBlock> block;
            if (node.blockId) block = co_await repository.getBlock(executor, *node.blockId);
            // The seeds are the template's; what the suggestion made is recorded with it.
            if (!block || block->sourceType != QLatin1String("template")) continue;
            Json seed = nodeSnapshot(node);
            seed["block"] = blockSnapshot(*block);
            nodes.push_back(std::move(seed));
        }
        out["nodes"] = std::move(nodes);
        co_return out;
    }
    // The empty object tells _recordApply that the apply brought no world graph, and no
    // "world_graph" item is written.
    co_return Json::object();
}

} // namespace

// Has to run before the apply changes anything. It chooses by mode first and falls back to the
// suggestion's target, which may be a block or a graph node. An empty object means that no earlier
// state was found, as for a new character block without a target.
QCoro::Task<Json> BookAnalysisAutoAdopter::_captureBefore(DatabaseExecutor &executor, StorySuggestion suggestion,
                                                          Json payload) {
    const QString mode = text(payload, "mode");
    const QString targetId = TextRules::trim(suggestion.targetId.value_or(QString()));
    if (mode == QLatin1String("chapter_meta")) {
        // The suggestion's own chapter id wins, and the target serves only when that id is null.
        // _captureAfter and the manual summary check use the same order, so all of them look at
        // one chapter. A chapter that cannot be read throws, which makes the apply fail.
        const QString chapterId = suggestion.chapterId.value_or(targetId);
        const StoryChapter chapter = co_await _repository->getChapterOrThrow(executor, chapterId);
        Json snapshot = recordedChapterSnapshot(chapter);
        snapshot["card"] = co_await recordedCard(_repository->database(), executor, chapterId);
        co_return snapshot;
    }
    if (recordedMayCreateWorldGraph(mode, text(payload, "blockKind"))) {
        // Which world graphs there were tells whether the apply brought the first one.
        Json snapshot = Json::object();
        if (!targetId.isEmpty()) {
            const std::optional<StoryBlock> block = co_await _repository->getBlock(executor, targetId);
            if (block) {
                // Replaces the whole object, so the keys for nodes, ladder and world graphs must
                // be set after this line or they would be lost.
                snapshot = blockSnapshot(*block);
                snapshot["graphNodes"] = co_await recordedBlockNodes(_repository->database(), executor, block->id);
            }
        }
        if (mode == QLatin1String("power_stage_create")) {
            snapshot["ladderSortOrders"] = co_await recordedLadderSortOrders(*_repository, executor, suggestion.workId);
        }
        // Written even when the list is empty, because _recordApply looks for a new world graph
        // only if this key is present. An empty list is the very case in which the apply may bring
        // the work's first one.
        snapshot["worldGraphIds"] = co_await recordedWorldGraphIds(*_repository, executor, suggestion.workId);
        co_return snapshot;
    }
    if (mode == QLatin1String("relationship_review")) {
        const std::optional<RecordedLane> found =
            co_await recordedFindLane(*_repository, executor, suggestion.workId, payload);
        if (!found) {
            // A new lane: which protagonist was there tells the undo whether the apply made one.
            Json snapshot = Json::object();
            // This snapshot has no "id", and that gap is what makes _captureAfter treat the lane
            // it finds later as created by the apply.
            snapshot["protagonistIds"] = co_await recordedProtagonistIds(*_repository, executor, suggestion.workId);
            co_return snapshot;
        }
        Json snapshot = co_await recordedLaneSnapshot(*_repository, executor, *found);
        const QString eventId = trimmed(payload, "bondEventNodeId");
        if (!eventId.isEmpty()) {
            QList<StoryGraphNode> named;
            for (const StoryGraphNode &node : found->bundle.nodes) {
                if (node.id == eventId && node.nodeType == eventType) named << node;
            }
            // An event is merged only when the payload names one that exists in the lane's graph.
            // Otherwise the before snapshot has no event keys, so event keys in the after snapshot
            // then stand without an earlier state.
            if (named.size() == 1) co_await recordedMergeEvent(*_repository, executor, named.front(), snapshot);
        }
        co_return snapshot;
    }
    if (!targetId.isEmpty()) {
        const std::optional<StoryBlock> block = co_await _repository->getBlock(executor, targetId);
        if (block) {
            Json snapshot = blockSnapshot(*block);
            snapshot["graphNodes"] = co_await recordedBlockNodes(_repository->database(), executor, block->id);
            co_return snapshot;
        }
        const SqlValue key(targetId);
        // An id that names no block is tried as the key of a graph node. If that fails too, the
        // snapshot is empty.
        const std::optional<StoryGraphNode> node =
            co_await _repository->database().storyGraphNodes().findByKey(executor, key);
        co_return node ? nodeSnapshot(*node) : Json::object();
    }
    if (mode == QLatin1String("power_stage_create")) {
        Json snapshot = Json::object();
        snapshot["ladderSortOrders"] = co_await recordedLadderSortOrders(*_repository, executor, suggestion.workId);
        co_return snapshot;
    }
    co_return Json::object();
}

// Has to run after the apply has written its changes. Existing chapters, lanes and blocks are read
// again by identity and marked created = false; a new block is found by its provenance and marked
// created = true. An empty object means that nothing could be tied to the suggestion, which
// _recordApply turns into a skip.
QCoro::Task<Json> BookAnalysisAutoAdopter::_captureAfter(DatabaseExecutor &executor, StorySuggestion suggestion,
                                                         Json payload, Json before) {
    const QString mode = text(payload, "mode");
    const QString targetId = TextRules::trim(suggestion.targetId.value_or(QString()));
    if (mode == QLatin1String("chapter_meta")) {
        const QString chapterId = suggestion.chapterId.value_or(targetId);
        const StoryChapter chapter = co_await _repository->getChapterOrThrow(executor, chapterId);
        Json snapshot = recordedChapterSnapshot(chapter);
        snapshot["card"] = co_await recordedCard(_repository->database(), executor, chapterId);
        snapshot["created"] = false;
        co_return snapshot;
    }
    if (mode == QLatin1String("relationship_review")) {
        // A new lane is found by the same identity the apply used.
        Json lookup = payload;
        const QString beforeLane = text(before, "id");
        // The lane id noted before overrides the payload's own identities. A lane that the apply
        // has renamed from "Mara" to "Captain Mara" is still found by its id, while the label in
        // the payload would miss it.
        if (!beforeLane.isEmpty()) lookup["characterGraphNodeId"] = json::string(beforeLane);
        const std::optional<RecordedLane> found =
            co_await recordedFindLane(*_repository, executor, suggestion.workId, lookup);
        if (found) {
            Json snapshot = co_await recordedLaneSnapshot(*_repository, executor, *found);
            snapshot["created"] = false;
            const QString chapterId = suggestion.chapterId.value_or(QString());
            QList<StoryGraphNode> events;
            for (const StoryGraphNode &node : found->bundle.nodes) {
                const Json nodePayload = object(node.payloadJson);
                if (node.nodeType == eventType && text(nodePayload, "characterGraphNodeId") == found->lane.id &&
                    text(nodePayload, "sourceChapterId") == chapterId) {
                    events << node;
                }
            }
            // The event is told by its lane and by the suggestion's chapter. Exactly one must fit:
            // with two events from the same chapter in this lane neither is singled out, and the
            // snapshot keeps only the lane and the sort orders.
            if (events.size() == 1) co_await recordedMergeEvent(*_repository, executor, events.front(), snapshot);
            // For a new lane "created" stays false and laneCreated carries the fact instead, so
            // code that reads these snapshots must not judge a lane by "created" alone.
            if (beforeLane.isEmpty()) {
                snapshot["laneCreated"] = true;
                const Json known = before.contains("protagonistIds") ? before["protagonistIds"] : Json::array();
                for (const StoryGraphNode &node : found->bundle.nodes) {
                    if (node.nodeType != bond::protagonistType) continue;
                    // Protagonists that were there before are passed over. With p1 known and p1
                    // and p2 in the graph, p2 is recorded; with nothing known and only p1 there,
                    // p1 is.
                    if (std::find(known.begin(), known.end(), json::string(node.id)) != known.end()) continue;
                    snapshot["protagonistCreated"] = json::string(node.id);
                    snapshot["protagonistPayloadJson"] = json::string(node.payloadJson);
                }
            }
            co_return snapshot;
        }
    }
    // A relationship review whose lane was not found does not have its target read as a changed
    // block; it goes straight on to the search by provenance. So does a target that is no longer
    // found as a block.
    if (!targetId.isEmpty() && mode != QLatin1String("relationship_review")) {
        const std::optional<StoryBlock> block = co_await _repository->getBlock(executor, targetId);
        if (block) {
            Json snapshot = blockSnapshot(*block);
            snapshot["graphNodes"] = co_await recordedBlockNodes(_repository->database(), executor, block->id);
            snapshot["created"] = false;
            co_return snapshot;
        }
    }
    const QList<StoryBlock> created =
        co_await recordedCreatedBlocks(_repository->database(), executor, suggestion.workId, suggestion.id);
    const QString blockKind = mode == QLatin1String("character_block_create") ? QStringLiteral("character")
                              : mode == QLatin1String("faction_create") || mode == QLatin1String("power_stage_create")
                                  ? worldRuleType
                                  : text(payload, "blockKind");
    // A faction's apply can also leave a region, and both are world rule blocks with the same
    // provenance. The category keeps the region from being taken for the faction; _recordApply
    // gives the region an item of its own. Other modes leave this empty, which turns the check
    // off.
    const QString category = mode == QLatin1String("faction_create")       ? QStringLiteral("faction")
                             : mode == QLatin1String("power_stage_create") ? QStringLiteral("growth")
                                                                           : QString();
    for (const StoryBlock &block : created) {
        if (block.kind != blockKind) continue;
        if (!category.isEmpty() && text(object(block.payloadJson), "category") != category) continue;
        Json snapshot = blockSnapshot(block);
        snapshot["created"] = true;
        if (mode == QLatin1String("power_stage_create")) {
            // Read again after the apply: set against the map in the before snapshot, it shows the
            // entries whose place has changed, and the new stage as an id the earlier map lacks.
            snapshot["ladderSortOrders"] = co_await recordedLadderSortOrders(*_repository, executor, suggestion.workId);
        }
        co_return snapshot;
    }
    co_return Json::object();
}

// Writes the items in the order world graph, regions, then the entry itself. The rollback goes
// newest first, so it meets them in reverse and a container comes after what it holds. Keep that
// order when adding another kind of item.
QCoro::Task<> BookAnalysisAutoAdopter::_recordApply(DatabaseExecutor &executor, StorySuggestion suggestion,
                                                    Json payload, QString runId, std::optional<QString> chapterId,
                                                    Json before, RecordedSuggestionApply &result) {
    const QString mode = text(payload, "mode");
    const Json after = co_await _captureAfter(executor, suggestion, payload, before);
    const Json evidence = evidenceOf(payload);
    if (after.empty()) {
        // Nothing this suggestion made can be found: an item here could only undo someone else's row.
        Json reason = Json::object();
        reason["reason"] = "no_change";
        co_await _runs->addItem(executor, runId, QStringLiteral("skip"), chapterId, QStringLiteral("skip"), reason,
                                before, Json::object(), suggestion.id, suggestion.targetId);
        // The result is left as it was; its empty action makes changed() false, which is how the
        // caller learns of the skip.
        co_return;
    }
    if (before.contains("worldGraphIds")) {
        // A world graph the apply brought (with its seeded rules) is a row of the run too,
        // written first so that it is undone after every entry it holds.
        const Json worldGraph = co_await recordedCreatedWorldGraph(*_repository, executor, suggestion.workId,
                                                                   before["worldGraphIds"]);
        if (!worldGraph.empty()) {
            co_await _runs->addItem(executor, runId, QStringLiteral("world_graph"), chapterId, QStringLiteral("create"),
                                    worldGraph, Json::object(), Json::object(), suggestion.id, text(worldGraph, "id"));
        }
    }
    if (mode == QLatin1String("faction_create")) {
        // A region the faction made is its own row of the run, undone after the faction.
        const QList<StoryBlock> created =
            co_await recordedCreatedBlocks(_repository->database(), executor, suggestion.workId, suggestion.id);
        for (const StoryBlock &block : created) {
            if (block.kind != worldRuleType || text(object(block.payloadJson), "category") != QLatin1String("region")) {
                continue;
            }
            Json regionAfter = blockSnapshot(block);
            regionAfter["created"] = true;
            co_await _runs->addItem(executor, runId, QStringLiteral("world"), chapterId, QStringLiteral("create"),
                                    regionAfter, Json::object(), evidence, suggestion.id, block.id);
        }
    }
    // The action follows from whether the suggestion names a target, with a blank one counting as
    // none, and not from the "created" flag of the snapshot.
    const bool hasTarget = !TextRules::isBlank(suggestion.targetId.value_or(QString()));
    result.action = hasTarget ? QStringLiteral("update") : QStringLiteral("create");
    result.itemKind = itemKindOf(mode, text(payload, "blockKind"));
    const QString afterId = text(after, "id");
    // A suggestion that creates something has no target, so the id comes from the after snapshot
    // and lets the item point at the new row. The suggestion's own target is the fallback for a
    // snapshot without an id, such as a chapter's.
    result.targetId = afterId.isEmpty() ? suggestion.targetId : std::optional<QString>(afterId);
    result.before = before;
    result.after = after;
    // The after snapshot is passed ahead of the before snapshot. Both are plain Json, so swapping
    // them would still compile and would store the two states the wrong way round.
    co_await _runs->addItem(executor, runId, result.itemKind, chapterId, result.action, after, before, evidence,
                            suggestion.id, result.targetId);
}

// The result is filled by the second hook and returned only if both repository calls succeed; on
// failure it is dropped and the exception goes to the caller instead.
QCoro::Task<RecordedSuggestionApply> BookAnalysisAutoAdopter::applyRecorded(QString suggestionId, QString runId,
                                                                           std::optional<QString> chapterId,
                                                                           bool preserveManualSummary) {
    RecordedSuggestionApply result;
    // Each hook holds its own copy of the pointer but reaches the same JSON: the first hook fills
    // it and the second reads it. Capturing the value itself would leave the second hook with the
    // empty object.
    auto before = std::make_shared<Json>(Json::object());
    StorySuggestionApplyHooks hooks;
    hooks.beforeHandler = [this, before, preserveManualSummary](DatabaseExecutor &executor,
                                                                const StorySuggestion &row) -> QCoro::Task<> {
        const Json payload = object(row.payloadJson);
        if (preserveManualSummary && text(payload, "mode") == QLatin1String("chapter_meta")) {
            // Read here, not before the AI call: a summary the author wrote meanwhile stays.
            const QString chapterId = row.chapterId.value_or(row.targetId.value_or(QString()));
            const StoryChapter chapter = co_await _repository->getChapterOrThrow(executor, chapterId);
            // Both conditions are needed: a summary marked "manual" that is blank holds nothing to
            // keep and may be replaced. The check comes before the snapshot, so a refused apply
            // gets no further than this hook.
            if (TextRules::trim(chapter.summarySource) == QLatin1String("manual") &&
                !TextRules::isBlank(chapter.summary)) {
                throw ManualSummaryPreserved();
            }
        }
        *before = co_await _captureBefore(executor, row, payload);
    };
    // The result is captured by reference, which holds because this coroutine's frame stays alive
    // while it awaits applySuggestion. The hook must not be kept and called after that await has
    // ended.
    hooks.afterHandler = [this, before, runId, chapterId, &result](DatabaseExecutor &executor,
                                                                   const StorySuggestion &row) -> QCoro::Task<> {
        const Json payload = object(row.payloadJson);
        co_await _recordApply(executor, row, payload, runId, chapterId, *before, result);
    };
    // C++ does not allow co_await inside a catch handler, so the exception is stored here and the
    // suggestion is put back after the handler has ended.
    std::exception_ptr failure;
    try {
        // Accepting is a call of its own ahead of the apply, so the hooks' failure can leave the
        // suggestion accepted but not applied. The revert below exists for that state.
        co_await _repository->acceptSuggestion(suggestionId);
        co_await _repository->applySuggestion(suggestionId, hooks, false);
    } catch (...) {
        failure = std::current_exception();
    }
    // Reached when either call fails, accepting included. Rethrowing the stored exception keeps
    // its type, so a caller can still catch ManualSummaryPreserved as such.
    if (failure) {
        try {
            co_await _repository->revertSuggestionToProposed(suggestionId);
        } catch (...) {
            // The apply's failure is the one to report; the inbox repairs a stuck row later.
        }
        std::rethrow_exception(failure);
    }
    co_return result;
}

} // namespace inkvale
