/*
 * Builds a complete starter bond graph for a work from one template and returns the stored graph
 * row. The rows go in from the top down, because each needs ids made by an earlier one: the graph,
 * then the protagonist, the timeline, and for each template character a lane node followed by its
 * events. The protagonist, lanes and events are each stored as a block plus a graph node pointing
 * at that block, and edges run from protagonist to lane and from lane to event. If the work has a
 * rhythm graph, events are also tied to its beats by title.
 */
#include "features/story/data/story_repository.h"

#include "data/database/app_database.h"
#include "data/database/story_works_table.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_graph_edges_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "data/database/story_graphs_table.h"
#include "features/story/domain/story_block_draft.h"
#include "features/story/domain/story_graph_bundle.h"
#include "features/story/domain/bond_graph_format.h"
#include "features/story/domain/bond_graph_templates.h"
#include "features/story/domain/story_character_profile.h"

#include <QHash>

namespace inkvale {

namespace {

// An absent text becomes JSON null, so the key is still written; a present but empty text stays an
// empty string.
Json bondSeedTextOrNull(const std::optional<QString> &text) { return text ? json::string(*text) : Json(nullptr); }

} // namespace

// The lambda below captures the parameters and `chosen` by reference. That holds because this
// coroutine awaits the transaction itself, which keeps its frame alive until the body has
// finished.
QCoro::Task<StoryGraph> StoryRepository::createBondGraphSeed(QString workId, std::optional<QString> templateId) {
    const BondGraphTemplate &chosen = findBondTemplateOrDefault(templateId);
    const QString source = QStringLiteral("template");
    // Everything, characters included, in one transaction: a failure leaves nothing behind.
    const StoryTransactionBody<StoryGraph> body = [&](DatabaseTransaction &tx) -> QCoro::Task<StoryGraph> {
        // Called only for its throw: the returned work is not used, but a failure here ends the
        // transaction before any row is written.
        co_await _workOrThrow(tx, workId);
        const std::optional<StoryGraph> rhythm = co_await _findRhythmGraph(tx, workId);
        // Beat title -> node id; listed by sort order, so the last beat of a title wins.
        QHash<QString, QString> beats;
        // Without a rhythm graph the map stays empty, so every event below counts as unmatched and
        // gets null for both its rhythm node and its rhythm graph.
        if (rhythm) {
            const QList<StoryGraphNode> nodes = co_await _database->storyGraphNodes().listByGraph(tx, rhythm->id);
            for (const StoryGraphNode &node : nodes) {
                if (node.nodeType == QLatin1String("rhythm_minor")) beats.insert(node.label, node.id);
            }
        }
        const Json rhythmGraphId = rhythm ? json::string(rhythm->id) : Json(nullptr);

        StoryGraphDraft draft;
        draft.workId = workId;
        draft.kind = bond::graphKind;
        draft.title = bond::graphTitle();
        draft.payload = Json::object();
        draft.payload["schemaVersion"] = 1;
        draft.payload["templateId"] = json::string(chosen.id);
        draft.payload["axis"] = json::string(bondGraphAxisName(chosen.axis));
        draft.payload["protagonistName"] = json::string(chosen.protagonistName);
        draft.payload["rhythmGraphId"] = rhythmGraphId;
        // The graph has to be stored first: its id goes into every node and edge, and into
        // `graphRef`, which marks each block made here as belonging to this graph.
        const StoryGraph graph = co_await _createGraph(tx, draft);
        const QString graphRef = QStringLiteral("graph:") + graph.id;

        // Two blocks are involved: `hero` is the character itself, while `heroBlock` below is this
        // graph's own protagonist entry and points back to the character through its source refs.
        const StoryBlock hero =
            co_await _findOrCreateBondCharacter(tx, chosen.protagonistName, StoryCharacterRoleTier::lead, workId);
        const Json heroPayload = _buildBondCharacterPayloadFromBlock(hero, chosen.protagonistColor);
        StoryBlockDraft heroBlock;
        heroBlock.workId = workId;
        heroBlock.kind = bond::protagonistType;
        heroBlock.title = chosen.protagonistName;
        heroBlock.summary = QStringLiteral("人物关系主角：") + chosen.protagonistName;
        heroBlock.payload = heroPayload;
        heroBlock.sourceType = source;
        heroBlock.sourceRefs = {graphRef, QStringLiteral("character:") + hero.id};
        const StoryBlock heroStored = co_await _createBlock(tx, heroBlock);
        StoryGraphNodeDraft heroNode;
        heroNode.graphId = graph.id;
        heroNode.blockId = heroStored.id;
        heroNode.nodeType = bond::protagonistType;
        heroNode.label = chosen.protagonistName;
        heroNode.payload = heroPayload;
        heroNode.sortOrder = 0;
        // Keep this node: its id is the starting point of the edge to every character lane.
        const StoryGraphNode protagonist = co_await _createGraphNode(tx, heroNode);

        // The timeline stands for no block.
        const qint64 now = _now();
        // Written straight through the table instead of `_createGraphNode`, with the block id set
        // to an explicit null. Sort order 1 places it between the protagonist at 0 and the first
        // lane at 2.
        StoryGraphNodesCompanion timeline =
            StoryGraphNodesCompanion::insert(newId(), graph.id, bond::timelineType, QStringLiteral("时间轴"), now, now);
        timeline.blockId = ColumnValue<QString>::null();
        timeline.payloadJson = QStringLiteral("{}");
        timeline.sortOrder = qint64(1);
        co_await _database->storyGraphNodes().insert(tx, timeline);

        // A template with no characters still yields a valid graph that holds just the protagonist
        // and the timeline.
        for (qsizetype i = 0; i < chosen.characters.size(); ++i) {
            const BondCharacterTemplate &lane = chosen.characters.at(i);
            const StoryBlock character = co_await _findOrCreateBondCharacter(
                tx, lane.characterName, StoryCharacterRoleTier::secondaryLead, workId);
            const StoryCharacterProfile profile = StoryCharacterProfile::fromBlock(
                character, bond::decodeBlockPayload(character.payloadJson, character.id));
            const Json lanePayload = _buildBondCharacterPayload(profile, lane.color, QStringLiteral("manual"), lane.role);
            // The block gets its own copy of the payload, so the template id is recorded on the
            // block and not on the graph node.
            Json laneBlockPayload = lanePayload;
            laneBlockPayload["templateId"] = json::string(lane.id);
            const QString characterRef = QStringLiteral("character:") + character.id;

            StoryBlockDraft block;
            block.workId = workId;
            block.kind = bond::characterType;
            block.title = lane.characterName;
            block.summary = QStringLiteral("羁绊角色：") + lane.characterName + QStringLiteral("（") + lane.role +
                            QStringLiteral("）");
            block.payload = laneBlockPayload;
            block.sourceType = source;
            block.sourceRefs = {graphRef, characterRef};
            const StoryBlock laneStored = co_await _createBlock(tx, block);
            StoryGraphNodeDraft node;
            node.graphId = graph.id;
            node.blockId = laneStored.id;
            node.nodeType = bond::characterType;
            node.label = lane.characterName;
            node.payload = lanePayload;
            // Orders 0 and 1 are taken by the protagonist and the timeline, so lane 0 gets 2 and
            // lane 1 gets 3.
            node.sortOrder = i + 2;
            const StoryGraphNode laneNode = co_await _createGraphNode(tx, node);
            StoryGraphEdgeDraft edge;
            edge.graphId = graph.id;
            edge.fromNodeId = protagonist.id;
            edge.toNodeId = laneNode.id;
            edge.edgeType = bond::hasCharacterEdge;
            edge.label = lane.role;
            co_await createGraphEdge(tx, edge);

            for (qsizetype j = 0; j < lane.events.size(); ++j) {
                const BondEventTemplate &event = lane.events.at(j);
                // The match is by exact title, so a beat renamed in the rhythm graph no longer
                // matches. `beats` must not change inside these loops, since the iterator is used
                // again after the payload is built.
                const auto beat = beats.constFind(event.rhythmPoint);
                const bool matched = beat != beats.constEnd();
                Json eventPayload = Json::object();
                eventPayload["characterGraphNodeId"] = json::string(laneNode.id);
                eventPayload["characterName"] = json::string(lane.characterName);
                eventPayload["characterBlockId"] = json::string(character.id);
                eventPayload["color"] = lane.color;
                eventPayload["rhythmPoint"] = json::string(event.rhythmPoint);
                eventPayload["rhythmNodeId"] = matched ? json::string(*beat) : Json(nullptr);
                eventPayload["rhythmGraphId"] = rhythmGraphId;
                eventPayload["location"] = bondSeedTextOrNull(event.location);
                eventPayload["chapterRange"] = bondSeedTextOrNull(event.chapterRange);
                eventPayload["description"] = json::string(event.description);
                // As with the lane, only the block's copy carries the template's own id; the node
                // payload goes without it.
                Json eventBlockPayload = eventPayload;
                eventBlockPayload["templateEventId"] = json::string(event.id);

                StoryBlockDraft eventBlock;
                eventBlock.workId = workId;
                eventBlock.kind = bond::eventType;
                eventBlock.title = event.title;
                eventBlock.summary = event.description;
                eventBlock.payload = eventBlockPayload;
                eventBlock.sourceType = source;
                eventBlock.sourceRefs = {graphRef, QStringLiteral("graph_node:") + laneNode.id, characterRef};
                // `+` binds tighter than `<<`, so this appends one joined string. An unmatched
                // event keeps three refs.
                if (matched) eventBlock.sourceRefs << QStringLiteral("rhythm_node:") + *beat;
                const StoryBlock eventStored = co_await _createBlock(tx, eventBlock);
                StoryGraphNodeDraft eventNode;
                eventNode.graphId = graph.id;
                eventNode.blockId = eventStored.id;
                eventNode.nodeType = bond::eventType;
                eventNode.label = event.title;
                eventNode.payload = eventPayload;
                // Each lane has its own band of a hundred: the third event (j = 2) of the second
                // lane (i = 1) gets 100 * 2 + 2 = 202. Orders stay distinct between lanes as long
                // as no lane has more than 100 events.
                eventNode.sortOrder = 100 * (i + 1) + j;
                const StoryGraphNode eventMade = co_await _createGraphNode(tx, eventNode);
                StoryGraphEdgeDraft eventEdge;
                eventEdge.graphId = graph.id;
                eventEdge.fromNodeId = laneNode.id;
                eventEdge.toNodeId = eventMade.id;
                eventEdge.edgeType = bond::hasEventEdge;
                co_await createGraphEdge(tx, eventEdge);
            }
        }
        co_return graph;
    };
    co_return co_await _database->transaction(body);
}

} // namespace inkvale
