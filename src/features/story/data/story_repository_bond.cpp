/*
 * Maintains a work's relationship graph: a protagonist node, a lane node for each added character,
 * and event nodes that belong to a lane. New nodes are written together with a backing block, and
 * lanes and events with an edge, inside one transaction. An event belongs to the lane its payload
 * names; edges are written but not consulted for this. Order lives in the nodes' sort order, where
 * events are numbered from their lane's value and follow the rhythm tree they are anchored to.
 * Several public methods pass the database to a private twin taking an executor, so the same work
 * can also run inside a caller's transaction.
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
#include "features/story/domain/bond_graph_format.h"
#include "features/story/domain/story_character_profile.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <QHash>

#include <algorithm>

namespace inkvale {

namespace {

// Where an unanchored event sorts: after every anchored one.
constexpr qint64 bondUnanchored = qint64(1) << 30;

QString bondNoLaneMessage() { return QStringLiteral("未找到目标角色列。"); }
QString bondNoRelationMessage() { return QStringLiteral("人物关系不存在。"); }

// The graph, which must be a relationship graph: ids of other graphs read as missing, so
// nothing here ever writes into a rhythm tree or a world graph.
QCoro::Task<StoryGraph> bondGraphOrThrow(AppDatabase &database, DatabaseExecutor &executor, QString graphId) {
    const SqlValue key(graphId);
    StoryGraph graph = co_await database.storyGraphs().getByKeyOrThrow(executor, key);
    if (graph.kind != bond::graphKind) throw StateError(QStringLiteral("No element"));
    co_return graph;
}

// Gives the tiers an order so they can be compared; a higher number outranks a lower one.
// _findOrCreateBondCharacter uses it to decide whether a stored character must be raised.
int bondTierRank(StoryCharacterRoleTier tier) {
    switch (tier) {
    case StoryCharacterRoleTier::lead: return 3;
    case StoryCharacterRoleTier::secondaryLead: return 2;
    case StoryCharacterRoleTier::supporting: return 1;
    case StoryCharacterRoleTier::temporary: return 0;
    }
    // Reached only by a value outside the four enumerators, which then ranks lowest.
    return 0;
}

// The lane an event names, read leniently.
QString bondLaneOf(const StoryGraphNode &event) {
    // Yields an empty string when the payload has no such text, so nodes that are not events can
    // be passed in too and simply match no lane.
    return bond::text(bond::decodePayloadOrEmpty(event.payloadJson), "characterGraphNodeId").value_or(QString());
}

// One lane's events with what ordering them needs, decoded once.
struct BondEventEntry {
    QString id;
    qint64 sortOrder = 0;
    // The tree node the event is anchored to. Empty, or an id the tree does not hold, makes the
    // event sort as unanchored.
    QString rhythmNodeId;
};

// Every lane's events by lane id, in bundle order.
QHash<QString, QList<BondEventEntry>> bondEventsByLane(const StoryGraphBundle &bundle) {
    QHash<QString, QList<BondEventEntry>> byLane;
    for (const StoryGraphNode &node : bundle.nodes) {
        if (node.nodeType != bond::eventType) continue;
        const Json payload = bond::decodePayloadOrEmpty(node.payloadJson);
        const QString lane = bond::text(payload, "characterGraphNodeId").value_or(QString());
        // An event that names no lane is left out, so renumbering never touches it.
        if (lane.isEmpty()) continue;
        byLane[lane].append({node.id, node.sortOrder, bond::text(payload, "rhythmNodeId").value_or(QString())});
    }
    return byLane;
}

// Node id -> place in the rhythm tree by sort order; empty without a tree. A graph id that
// names no graph (the tree was deleted) anchors nothing rather than failing every save.
QCoro::Task<QHash<QString, qint64>> bondRhythmPositions(AppDatabase &database, DatabaseExecutor &executor,
                                                       QString rhythmGraphId) {
    QHash<QString, qint64> positions;
    if (rhythmGraphId.isEmpty()) co_return positions;
    const SqlValue key(rhythmGraphId);
    if (!co_await database.storyGraphs().findByKey(executor, key)) co_return positions;
    // Listed by sort order, then creation.
    const QList<StoryGraphNode> nodes = co_await database.storyGraphNodes().listByGraph(executor, rhythmGraphId);
    // The place is the index in the list, not the stored sort order: nodes with sort orders 10, 20
    // and 20 get places 0, 1 and 2. Equal or widely spaced values in the tree therefore do no harm
    // here.
    for (qsizetype index = 0; index < nodes.size(); ++index) positions.insert(nodes.at(index).id, index);
    co_return positions;
}

// The statements that renumber one lane's events from `base` on, in anchor order.
void bondRenumberLane(QList<BondEventEntry> events, const QHash<QString, qint64> &positions, qint64 laneSortOrder,
                      qint64 now, QList<SqlStatement> &statements) {
    const auto placeOf = [&positions](const BondEventEntry &event) {
        return positions.value(event.rhythmNodeId, bondUnanchored);
    };
    // Events go by anchor place, then by their present sort order, and the stable sort keeps
    // bundle order for full ties. With tree places a=0 and b=1, events e1 (b), e2 (no anchor) and
    // e3 (a) come out as e3, e1, e2.
    std::stable_sort(events.begin(), events.end(), [&](const BondEventEntry &a, const BondEventEntry &b) {
        const qint64 left = placeOf(a);
        const qint64 right = placeOf(b);
        return left != right ? left < right : a.sortOrder < b.sortOrder;
    });
    // Each lane value opens a block of 1000 numbers: a lane at 2 numbers its events 3000, 3001,
    // 3002, and a lane at 3 starts at 4000. Up to 1000 events fit before a lane would run into the
    // numbers of the next one.
    const qint64 base = (laneSortOrder + 1) * 1000;
    static const QString sql =
        QStringLiteral("UPDATE \"story_graph_nodes\" SET \"sort_order\" = ?, \"updated_at\" = ? WHERE \"id\" = ?");
    const TableUpdates updates{TableUpdate::updated(QStringLiteral("story_graph_nodes"))};
    for (qsizetype index = 0; index < events.size(); ++index) {
        statements.append({sql, SqlArgs{SqlValue(base + index), SqlValue(now), SqlValue(events.at(index).id)}, updates});
    }
}

// The rhythm graph the graph payload names, trimmed; empty for none.
QString bondPayloadRhythmGraphId(const StoryGraph &graph) {
    // The name is optional: a graph without it gives an empty string, which bondRhythmPositions
    // turns into an empty map, leaving events in their present order.
    const Json payload = bond::decodePayload(graph.payloadJson, graph.id);
    return TextRules::trim(bond::text(payload, "rhythmGraphId").value_or(QString()));
}

// The lanes by sort order, ties by node id, so every caller sees the same order.
QList<StoryGraphNode> bondLanesInOrder(const StoryGraphBundle &bundle) {
    QList<StoryGraphNode> lanes;
    for (const StoryGraphNode &node : bundle.nodes) {
        if (node.nodeType == bond::characterType) lanes << node;
    }
    // The id decides ties because std::sort does not keep equal elements in their original order,
    // and reorderBondRelation works with positions in this list.
    std::sort(lanes.begin(), lanes.end(), [](const StoryGraphNode &a, const StoryGraphNode &b) {
        return a.sortOrder != b.sortOrder ? a.sortOrder < b.sortOrder : a.id < b.id;
    });
    return lanes;
}

} // namespace

// ---- Payloads

Json StoryRepository::_buildBondCharacterPayload(const StoryCharacterProfile &profile, quint32 color,
                                                 const QString &origin, const std::optional<QString> &role) {
    // Every key is always written. A missing role, summary or avatar becomes JSON null, not an
    // absent key, so payloads built here share one shape. The same object is stored on both the
    // block and its graph node.
    Json payload = Json::object();
    payload["characterName"] = json::string(profile.characterName);
    payload["color"] = color;
    payload["role"] = role ? json::string(*role) : Json(nullptr);
    payload["roleTier"] = json::string(storageValue(profile.roleTier));
    payload["characterBlockId"] = json::string(profile.characterBlockId);
    payload["summary"] = profile.summary.isEmpty() ? Json(nullptr) : json::string(profile.summary);
    payload["avatarUri"] = profile.avatarUri ? json::string(*profile.avatarUri) : Json(nullptr);
    Json tags = Json::array();
    for (const QString &tag : profile.tags) tags.push_back(json::string(tag));
    payload["tags"] = std::move(tags);
    payload["mentionCount"] = profile.mentionCount;
    payload["origin"] = json::string(origin);
    return payload;
}

Json StoryRepository::_buildBondCharacterPayloadFromBlock(const StoryBlock &block, quint32 color) {
    // The block is first read into a profile, so the protagonist's payload has the same keys as a
    // lane's. Only the fixed origin and the "protagonist" role set it apart; lanes are built
    // without a role and hold null there.
    const StoryCharacterProfile profile =
        StoryCharacterProfile::fromBlock(block, bond::decodeBlockPayload(block.payloadJson, block.id));
    return _buildBondCharacterPayload(profile, color, QStringLiteral("manual"), QStringLiteral("protagonist"));
}

// ---- Characters

QCoro::Task<StoryBlock> StoryRepository::_findOrCreateBondCharacter(DatabaseExecutor &executor, QString name,
                                                                    StoryCharacterRoleTier roleTier, QString workId) {
    const QString wanted = TextRules::trim(name);
    // The ranked list, as the lookup by name reads it, but inside the caller's transaction.
    const QList<StoryCharacterProfile> profiles =
        co_await _listCharacterProfilesForScope(executor, StoryCharacterReferenceScope::formal, workId);
    for (const StoryCharacterProfile &profile : profiles) {
        // Both sides are trimmed before comparing, so spaces around a name do not produce a second
        // character. With several characters of one name, the first in the ranked list is taken.
        if (TextRules::trim(profile.characterName) != wanted) continue;
        // A tier is only ever raised. A stored supporting character (1) wanted as lead (3) is
        // saved again as lead, while a stored lead wanted as supporting is returned as it is.
        if (bondTierRank(profile.roleTier) < bondTierRank(roleTier)) {
            StoryCharacterDraftOverrides overrides;
            overrides.sourceType = QStringLiteral("manual");
            StoryCharacterDraft draft = profile.toDraft(overrides);
            draft.roleTier = roleTier;
            draft.promotedFromTemporary = true;
            co_return co_await _saveCharacter(executor, draft, workId);
        }
        const SqlValue key(profile.characterBlockId);
        co_return co_await _database->storyBlocks().getByKeyOrThrow(executor, key);
    }
    // No character has the name, so one is created with the wanted tier. Its source type tells it
    // apart from a promoted one, which is saved as "manual".
    StoryCharacterDraft draft;
    draft.characterName = name;
    draft.roleTier = roleTier;
    draft.sourceType = QStringLiteral("bond_template");
    co_return co_await _saveCharacter(executor, draft, workId);
}

// Returns the protagonist node of the bundle or builds one. It writes a block, a node and possibly
// a character without opening a transaction for them together, so callers pass the transaction
// they are in, along with a bundle read inside it; a stale bundle could lead to a second
// protagonist.
QCoro::Task<StoryGraphNode> StoryRepository::_ensureBondProtagonistNode(DatabaseExecutor &executor,
                                                                        StoryGraphBundle bundle, StoryGraph graph,
                                                                        QString workId) {
    for (const StoryGraphNode &node : bundle.nodes) {
        if (node.nodeType == bond::protagonistType) co_return node;
    }
    const Json graphPayload = bond::decodePayload(graph.payloadJson, graph.id);
    // A missing or blank name falls back to the placeholder, which is what a graph fresh from
    // createEmptyBondGraph gets.
    QString name = TextRules::trim(bond::text(graphPayload, "protagonistName").value_or(QString()));
    if (name.isEmpty()) name = QStringLiteral("主角");
    const quint32 color = bond::color(graphPayload, "protagonistColor").value_or(bond::protagonistColor);

    // The work's lead stands in only for the placeholder names.
    std::optional<StoryCharacterProfile> lead;
    // A name other than the two placeholders is a choice to be respected, so the work's lead does
    // not replace it. That name is then looked up, or created, as a character of lead tier below.
    if (name == QStringLiteral("主角") || name == QStringLiteral("女主")) {
        const QList<StoryCharacterProfile> core =
            co_await _listCharacterProfilesForScope(executor, StoryCharacterReferenceScope::core, workId);
        // The first lead in list order is used if the work has several.
        for (const StoryCharacterProfile &profile : core) {
            if (profile.roleTier == StoryCharacterRoleTier::lead) {
                lead = profile;
                break;
            }
        }
    }
    std::optional<StoryBlock> character;
    if (lead) {
        name = lead->characterName;
        // The lead's profile may have no block to return. Then character stays empty and the
        // lookup by name below runs with the lead's name.
        character = co_await getBlock(executor, lead->characterBlockId);
    }
    if (!character) character = co_await _findOrCreateBondCharacter(executor, name, StoryCharacterRoleTier::lead, workId);

    const Json payload = _buildBondCharacterPayloadFromBlock(*character, color);
    StoryBlockDraft block;
    block.workId = workId;
    block.kind = bond::protagonistType;
    block.title = name;
    block.summary = QStringLiteral("人物关系主角：") + name;
    block.payload = payload;
    block.sourceType = QStringLiteral("manual");
    // The references tie the block to its graph and to the character it was built from, in the
    // "type:id" form that lanes and events use as well.
    block.sourceRefs = {QStringLiteral("graph:") + graph.id, QStringLiteral("character:") + character->id};
    const StoryBlock created = co_await _createBlock(executor, block);
    StoryGraphNodeDraft node;
    node.graphId = graph.id;
    node.blockId = created.id;
    node.nodeType = bond::protagonistType;
    node.label = name;
    node.payload = payload;
    // Lanes are numbered from 2 upwards, so 0 keeps the protagonist ahead of them.
    node.sortOrder = 0;
    co_return co_await _createGraphNode(executor, node);
}

// ---- Graph, lanes and events

QCoro::Task<StoryGraph> StoryRepository::createEmptyBondGraph(QString workId) {
    // The work is checked in the same transaction that inserts the graph, so a missing work ends
    // the call before anything is written.
    const StoryTransactionBody<StoryGraph> body = [&](DatabaseTransaction &tx) -> QCoro::Task<StoryGraph> {
        co_await _workOrThrow(tx, workId);
        StoryGraphDraft draft;
        draft.workId = workId;
        draft.kind = bond::graphKind;
        draft.title = bond::graphTitle();
        // The payload starts with a schema version alone. Without a protagonist name, colour or
        // rhythm graph, later calls use the placeholder name, the default colour and no anchoring.
        draft.payload = Json::object();
        draft.payload["schemaVersion"] = 1;
        co_return co_await _createGraph(tx, draft);
    };
    co_return co_await _database->transaction(body);
}

QCoro::Task<StoryGraphNode> StoryRepository::addBondCharacterColumn(QString characterBlockId, QString graphId,
                                                                    QString workId, QString origin) {
    // The database itself serves as the executor here, so the private method's transaction is the
    // outermost one.
    co_return co_await _addBondCharacterColumn(*_database, characterBlockId, graphId, workId, origin);
}

QCoro::Task<StoryGraphNode> StoryRepository::_addBondCharacterColumn(DatabaseExecutor &executor,
                                                                     QString characterBlockId, QString graphId,
                                                                     QString workId, QString origin) {
    // The duplicate check and every write in one transaction: two additions of one character
    // started together give one lane, and a failure leaves no block without its node.
    const StoryTransactionBody<StoryGraphNode> body = [&](DatabaseTransaction &tx) -> QCoro::Task<StoryGraphNode> {
        const StoryGraph graph = co_await bondGraphOrThrow(*_database, tx, graphId);
        const std::optional<StoryBlock> character = co_await getBlock(tx, characterBlockId);
        // Only a character of the graph's own work has a profile here.
        std::optional<StoryCharacterProfile> profile;
        // A block of another kind or another work leaves the profile empty, and so ends in the
        // same refusal as a character of too low a tier.
        if (character && character->kind == QLatin1String("character") && character->workId == graph.workId) {
            profile = StoryCharacterProfile::fromBlock(*character,
                                                       bond::decodeBlockPayload(character->payloadJson, character->id));
        }
        if (!profile || (profile->roleTier != StoryCharacterRoleTier::lead &&
                         profile->roleTier != StoryCharacterRoleTier::secondaryLead)) {
            throw StoryRefusal(StoryRefusal::bondCoreOnly);
        }
        const StoryGraphBundle bundle = co_await getGraphBundle(tx, graphId);
        // Counted in the same pass as the duplicate check; the total later places the new lane.
        qint64 lanes = 0;
        for (const StoryGraphNode &node : bundle.nodes) {
            if (node.nodeType != bond::characterType) continue;
            ++lanes;
            const Json payload = bond::decodePayloadOrEmpty(node.payloadJson);
            // Two lanes count as the same character by block id, not by name, so different
            // characters who share a name can each have a lane. A lane whose payload holds no id
            // matches nothing.
            if (bond::text(payload, "characterBlockId") == characterBlockId) {
                throw StoryRefusal(StoryRefusal::bondCharacterPresent);
            }
        }
        // Comes after every refusal, so a rejected character does not bring a protagonist into
        // being. The node is needed now because the edge below starts from it.
        const StoryGraphNode protagonist = co_await _ensureBondProtagonistNode(tx, bundle, graph, workId);
        const quint32 color = profile->roleTier == StoryCharacterRoleTier::lead ? bond::leadColor
                                                                                : bond::secondaryLeadColor;
        const Json payload = _buildBondCharacterPayload(*profile, color, origin);
        StoryBlockDraft block;
        block.workId = workId;
        block.kind = bond::characterType;
        block.title = profile->characterName;
        block.summary = QStringLiteral("羁绊角色：") + profile->characterName;
        block.payload = payload;
        block.sourceType = QStringLiteral("manual");
        block.sourceRefs = {QStringLiteral("graph:") + graphId, QStringLiteral("character:") + characterBlockId};
        const StoryBlock created = co_await _createBlock(tx, block);
        StoryGraphNodeDraft node;
        node.graphId = graphId;
        node.blockId = created.id;
        node.nodeType = bond::characterType;
        node.label = profile->characterName;
        node.payload = payload;
        // The first lane gets 2, the second 3 and so on, leaving 0 to the protagonist. The value
        // also fixes the range in which bondRenumberLane numbers this lane's events.
        node.sortOrder = lanes + 2;
        const StoryGraphNode lane = co_await _createGraphNode(tx, node);
        StoryGraphEdgeDraft edge;
        edge.graphId = graphId;
        edge.fromNodeId = protagonist.id;
        edge.toNodeId = lane.id;
        edge.edgeType = bond::hasCharacterEdge;
        edge.label = QStringLiteral("core");
        co_await createGraphEdge(tx, edge);
        co_return lane;
    };
    // Runs on the executor given and not on the database, so a caller already in a transaction has
    // these writes made through its own.
    co_return co_await executor.transaction(body);
}

QCoro::Task<StoryGraphNode> StoryRepository::addBondEventNode(QString characterGraphNodeId, QString graphId,
                                                              QString workId, QString origin, QString title) {
    co_return co_await _addBondEventNode(*_database, characterGraphNodeId, graphId, workId, origin, title);
}

QCoro::Task<StoryGraphNode> StoryRepository::_addBondEventNode(DatabaseExecutor &executor,
                                                               QString characterGraphNodeId, QString graphId,
                                                               QString workId, QString origin, QString title) {
    // Counted and written in one transaction, so two events added together never share a
    // sort order and a failure leaves no block without its node.
    const StoryTransactionBody<StoryGraphNode> body = [&](DatabaseTransaction &tx) -> QCoro::Task<StoryGraphNode> {
        const StoryGraph graph = co_await bondGraphOrThrow(*_database, tx, graphId);
        const Json graphPayload = bond::decodePayload(graph.payloadJson, graphId);
        const StoryGraphBundle bundle = co_await getGraphBundle(tx, graphId);
        // Searching only this graph's nodes means a lane of another graph is reported as not
        // found. A node that is in the graph but is no lane gets the separate refusal below.
        const auto lane = std::find_if(bundle.nodes.cbegin(), bundle.nodes.cend(), [&](const StoryGraphNode &node) {
            return node.id == characterGraphNodeId;
        });
        if (lane == bundle.nodes.cend()) throw StateError(bondNoLaneMessage());
        if (lane->nodeType != bond::characterType) throw StoryRefusal(StoryRefusal::bondEventNeedsLane);
        qint64 existing = 0;
        // Counts by the lane id in the payload, the same membership test deleteBondCharacterColumn
        // uses.
        for (const StoryGraphNode &node : bundle.nodes) {
            if (bondLaneOf(node) == characterGraphNodeId) ++existing;
        }
        const Json lanePayload = bond::decodePayload(lane->payloadJson, graphId, lane->id);
        const Json characterBlockId = bond::valueOrNull(lanePayload, "characterBlockId");

        Json nodePayload = Json::object();
        nodePayload["characterGraphNodeId"] = json::string(characterGraphNodeId);
        nodePayload["characterName"] = json::string(lane->label);
        // Name, colour and character id are copied from the lane as they are now; renaming the
        // lane later does not by itself alter them.
        nodePayload["characterBlockId"] = characterBlockId;
        nodePayload["color"] = bond::valueOrNull(lanePayload, "color");
        nodePayload["description"] = "";
        nodePayload["location"] = "";
        // The event keeps its own copy of the rhythm graph id. _updateBondEvent reads it from the
        // payload when it reorders the lane, and null there means falling back to the graph's id.
        nodePayload["rhythmGraphId"] = bond::valueOrNull(graphPayload, "rhythmGraphId");
        // The origin goes to the block's copy alone. _updateBondEvent starts its merge from that
        // copy and ignores any origin in an edit.
        Json blockPayload = nodePayload;
        blockPayload["origin"] = json::string(origin);

        StoryBlockDraft block;
        block.workId = workId;
        block.kind = bond::eventType;
        block.title = title;
        block.payload = blockPayload;
        block.sourceType = QStringLiteral("manual");
        block.sourceRefs = {QStringLiteral("graph:") + graphId, QStringLiteral("graph_node:") + characterGraphNodeId};
        // The lane may hold null instead of a character id; the event is then created without a
        // character reference.
        if (characterBlockId.is_string()) {
            block.sourceRefs << QStringLiteral("character:") + json::toQString(characterBlockId.get<std::string>());
        }
        const StoryBlock created = co_await _createBlock(tx, block);
        StoryGraphNodeDraft node;
        node.graphId = graphId;
        node.blockId = created.id;
        node.nodeType = bond::eventType;
        node.label = title;
        node.payload = nodePayload;
        // A lane at 3 that already has two events gives the next one 303. This is a first number
        // only: the next renumbering of the lane replaces it with one counted from 4000.
        node.sortOrder = lane->sortOrder * 100 + existing + 1;
        const StoryGraphNode event = co_await _createGraphNode(tx, node);
        StoryGraphEdgeDraft edge;
        edge.graphId = graphId;
        edge.fromNodeId = characterGraphNodeId;
        edge.toNodeId = event.id;
        edge.edgeType = bond::hasEventEdge;
        co_await createGraphEdge(tx, edge);
        co_return event;
    };
    co_return co_await executor.transaction(body);
}

QCoro::Task<> StoryRepository::updateBondCharacter(QString currentState, QString characterGraphNodeId,
                                                   QString relationshipSummary, QString relationshipType,
                                                   std::optional<QString> stateSourceChapterId) {
    co_await _updateBondCharacter(*_database, currentState, characterGraphNodeId, relationshipSummary,
                                  relationshipType, stateSourceChapterId);
}

QCoro::Task<> StoryRepository::_updateBondCharacter(DatabaseExecutor &executor, QString currentState,
                                                    QString characterGraphNodeId, QString relationshipSummary,
                                                    QString relationshipType,
                                                    std::optional<QString> stateSourceChapterId) {
    const QString type = TextRules::trim(relationshipType);
    const QString state = TextRules::trim(currentState);
    // Both texts are tested after trimming and before the transaction opens, so spaces alone are
    // refused without touching the database. The summary may be empty.
    if (type.isEmpty() || state.isEmpty()) {
        throw StoryRefusal(StoryRefusal::bondTypeAndStateNeeded);
    }
    const QString summary = TextRules::trim(relationshipSummary);
    // A missing chapter id and a blank one are the same from here on: both clear the stored source
    // chapter.
    const QString chapterId = TextRules::trim(stateSourceChapterId.value_or(QString()));
    const StoryTransactionBody<> body = [&](DatabaseTransaction &tx) -> QCoro::Task<> {
        const SqlValue key(characterGraphNodeId);
        const std::optional<StoryGraphNode> lane = co_await _database->storyGraphNodes().findByKey(tx, key);
        if (!lane || lane->nodeType != bond::characterType) throw StoryRefusal(StoryRefusal::bondLaneMissing);
        std::optional<StoryBlock> block;
        // A lane without a block id, with a block that is gone, or with one of another kind is
        // refused before any write, since node and block must be changed together.
        if (lane->blockId) block = co_await getBlock(tx, *lane->blockId);
        if (!block || block->kind != bond::characterType) {
            throw StoryRefusal(StoryRefusal::bondCharacterCardMissing);
        }
        // Starts from the stored payload so that keys this edit does not know, such as the colour
        // or tags, survive.
        Json nodePayload = bond::decodePayload(lane->payloadJson, lane->graphId, lane->id);
        nodePayload["relationshipType"] = json::string(type);
        nodePayload["currentState"] = json::string(state);
        nodePayload["relationshipSummary"] = json::string(summary);
        if (chapterId.isEmpty()) {
            // The key is removed and not set to null, so "no source chapter" has a single form in
            // the payload.
            nodePayload.erase("stateSourceChapterId");
        } else {
            nodePayload["stateSourceChapterId"] = json::string(chapterId);
        }
        co_await updateGraphNode(tx, lane->id, std::nullopt, nodePayload, std::nullopt);
        Json blockPayload = bond::decodeBlockPayload(block->payloadJson, block->id);
        // The node's values overwrite the block's, while keys found only on the block stay. Since
        // copying can add or replace but not remove, a dropped key needs the separate erase below.
        for (auto it = nodePayload.begin(); it != nodePayload.end(); ++it) blockPayload[it.key()] = it.value();
        // The block keeps no chapter the node has just dropped.
        if (chapterId.isEmpty()) blockPayload.erase("stateSourceChapterId");
        co_await _updateBlockRecord(tx, block->id, blockPayload, std::nullopt, summary, std::nullopt);
    };
    co_await executor.transaction(body);
}

QCoro::Task<> StoryRepository::updateBondEvent(QString description, QString eventNodeId, Json payload, QString title) {
    co_await _updateBondEvent(*_database, description, eventNodeId, payload, title);
}

QCoro::Task<> StoryRepository::_updateBondEvent(DatabaseExecutor &executor, QString description, QString eventNodeId,
                                                Json payload, QString title) {
    const QString trimmedTitle = TextRules::trim(title);
    // Refused before the transaction opens, so an empty title costs no database work. The
    // description may be empty.
    if (trimmedTitle.isEmpty()) throw StoryRefusal(StoryRefusal::bondEventTitleNeeded);
    const QString trimmedDescription = TextRules::trim(description);
    const Json given = _coerceObjectMap(payload);
    const StoryTransactionBody<> body = [&](DatabaseTransaction &tx) -> QCoro::Task<> {
        const SqlValue key(eventNodeId);
        const std::optional<StoryGraphNode> event = co_await _database->storyGraphNodes().findByKey(tx, key);
        // An event needs its block as well, because the merge starts there. A missing node, a node
        // of another kind and a missing block all give the same refusal.
        if (!event || event->nodeType != bond::eventType || !event->blockId) {
            throw StoryRefusal(StoryRefusal::bondEventMissing);
        }
        const std::optional<StoryBlock> block = co_await getBlock(tx, *event->blockId);
        if (!block || block->kind != bond::eventType) throw StoryRefusal(StoryRefusal::bondEventMissing);

        // The stored block payload is the base and the given keys are laid over it, so an edit
        // carrying only "location" leaves the lane, colour and anchor alone.
        Json merged = bond::decodeBlockPayload(block->payloadJson, block->id);
        const Json storedLane = bond::valueOrNull(merged, "characterGraphNodeId");
        const auto newLane = given.find("characterGraphNodeId");
        // The lane is looked up only when the edit really changes it. Leaving the key out, or
        // repeating the stored id, passes without a query.
        if (newLane != given.end() && *newLane != storedLane) {
            // Suggestions write here too: an event moves only to a lane of its own graph.
            bool isLane = false;
            // A null or a number cannot name a lane, so isLane stays false and the edit fails; a
            // changed value has to be a string.
            if (newLane->is_string()) {
                const SqlValue laneKey(json::toQString(newLane->get<std::string>()));
                const std::optional<StoryGraphNode> lane = co_await _database->storyGraphNodes().findByKey(tx, laneKey);
                isLane = lane && lane->nodeType == bond::characterType && lane->graphId == event->graphId;
            }
            if (!isLane) throw StateError(bondNoLaneMessage());
        }
        for (auto it = given.begin(); it != given.end(); ++it) {
            // Who made the event is part of its record, not of an edit.
            if (it.key() == "origin") continue;
            merged[it.key()] = it.value();
        }
        // Set after the loop, so the description argument wins over a "description" key in the
        // payload.
        merged["description"] = json::string(trimmedDescription);

        // Node and block get the same merged payload. Both writes come before the reordering,
        // which reads the graph again and must find the event's new lane and anchor.
        co_await updateGraphNode(tx, event->id, trimmedTitle, merged, std::nullopt);
        co_await _updateBlockRecord(tx, block->id, merged, std::nullopt, trimmedDescription, trimmedTitle);
        const std::optional<QString> lane = bond::text(merged, "characterGraphNodeId");
        if (lane && !lane->isEmpty()) {
            // Only the lane the event now names is renumbered. After a move, the lane it left
            // keeps its numbers with a gap, and the order of its other events does not change.
            // Passing tx keeps the edit and the renumbering together: if one fails, so does the
            // other.
            co_await _reorderBondEventsForCharacterLane(tx, *lane, event->graphId, bond::text(merged, "rhythmGraphId"));
        }
    };
    co_await executor.transaction(body);
}

QCoro::Task<> StoryRepository::reorderBondEventsForCharacterLane(QString characterGraphNodeId, QString graphId,
                                                                 std::optional<QString> rhythmGraphId) {
    co_await _reorderBondEventsForCharacterLane(*_database, characterGraphNodeId, graphId, rhythmGraphId);
}

QCoro::Task<> StoryRepository::_reorderBondEventsForCharacterLane(DatabaseExecutor &executor,
                                                                  QString characterGraphNodeId, QString graphId,
                                                                  std::optional<QString> rhythmGraphId) {
    // Taken once, so all events renumbered in this call carry the same update time.
    const qint64 now = _now();
    const StoryTransactionBody<> body = [&, now](DatabaseTransaction &tx) -> QCoro::Task<> {
        const StoryGraphBundle bundle = co_await getGraphBundle(tx, graphId);
        // No value means "use the graph's own rhythm tree". A value that is blank means no tree:
        // every event is then unanchored and the present order is kept.
        const QString rhythmId = rhythmGraphId ? TextRules::trim(*rhythmGraphId) : bondPayloadRhythmGraphId(bundle.graph);
        const QHash<QString, qint64> positions = co_await bondRhythmPositions(*_database, tx, rhythmId);
        // Events are numbered from the lane's value, so the lane's stored sort order must already
        // be the final one when this runs.
        qint64 laneSortOrder = 0;
        for (const StoryGraphNode &node : bundle.nodes) {
            if (node.id == characterGraphNodeId) laneSortOrder = node.sortOrder;
        }
        QList<SqlStatement> statements;
        // A lane without events gives an empty list here, hence no statements, and the batch below
        // is skipped.
        bondRenumberLane(bondEventsByLane(bundle).value(characterGraphNodeId), positions, laneSortOrder, now,
                         statements);
        if (!statements.isEmpty()) co_await tx.batch(statements);
    };
    co_await executor.transaction(body);
}

// Moves a lane to another position and renumbers the events of all lanes to match. The set of sort
// order values stays the same; only the lanes holding them change.
QCoro::Task<> StoryRepository::reorderBondRelation(QString characterGraphNodeId, qint64 targetIndex) {
    const qint64 now = _now();
    // One read of the graph for the whole move, and one transaction: a failure leaves every
    // lane and every event where it was.
    const StoryTransactionBody<> body = [&, now](DatabaseTransaction &tx) -> QCoro::Task<> {
        const SqlValue key(characterGraphNodeId);
        const std::optional<StoryGraphNode> moved = co_await _database->storyGraphNodes().findByKey(tx, key);
        if (!moved || moved->nodeType != bond::characterType) throw StateError(bondNoRelationMessage());
        const StoryGraphBundle bundle = co_await getGraphBundle(tx, moved->graphId);
        QList<StoryGraphNode> lanes = bondLanesInOrder(bundle);
        const qsizetype from = std::find_if(lanes.cbegin(), lanes.cend(), [&](const StoryGraphNode &lane) {
                                   return lane.id == characterGraphNodeId;
                               }) - lanes.cbegin();
        // A target outside the list goes to the nearest end: with three lanes, 9 becomes 2 and -1
        // becomes 0. The moved lane is itself in the list, so the upper bound is at least 0, as
        // std::clamp requires.
        const qsizetype to = qsizetype(std::clamp<qint64>(targetIndex, 0, lanes.size() - 1));
        if (from == to) co_return;
        // The values are taken before the move and then dealt out again by position. Lanes A=2,
        // B=3, C=5 with C moved to index 0 become C=2, A=3, B=5. Gaps between values survive, and
        // no lane gets a number that was not in use.
        QList<qint64> values;
        for (const StoryGraphNode &lane : std::as_const(lanes)) values << lane.sortOrder;
        lanes.move(from, to);

        const QString rhythmId = bondPayloadRhythmGraphId(bundle.graph);
        const QHash<QString, qint64> positions = co_await bondRhythmPositions(*_database, tx, rhythmId);
        const QHash<QString, QList<BondEventEntry>> events = bondEventsByLane(bundle);
        static const QString laneSql =
            QStringLiteral("UPDATE \"story_graph_nodes\" SET \"sort_order\" = ?, \"updated_at\" = ? WHERE \"id\" = ?");
        const TableUpdates updates{TableUpdate::updated(QStringLiteral("story_graph_nodes"))};
        QList<SqlStatement> statements;
        // Every lane is written, including those whose value stays the same, so all of them get
        // the new update time.
        for (qsizetype index = 0; index < lanes.size(); ++index) {
            statements.append({laneSql, SqlArgs{SqlValue(values.at(index)), SqlValue(now), SqlValue(lanes.at(index).id)},
                               updates});
        }
        // The new value is passed in because the lane objects and the bundle still hold the old
        // sort orders. In the example above, C's events now start at 3000, A's at 4000 and B's at
        // 6000.
        for (qsizetype index = 0; index < lanes.size(); ++index) {
            bondRenumberLane(events.value(lanes.at(index).id), positions, values.at(index), now, statements);
        }
        co_await tx.batch(statements);
    };
    co_await _database->transaction(body);
}

// Removes a lane together with the events that name it, in one transaction, so a failure part way
// leaves no events without their lane.
QCoro::Task<> StoryRepository::deleteBondCharacterColumn(QString characterGraphNodeId) {
    const StoryTransactionBody<> body = [&](DatabaseTransaction &tx) -> QCoro::Task<> {
        const SqlValue key(characterGraphNodeId);
        const StoryGraphNode lane = co_await _database->storyGraphNodes().getByKeyOrThrow(tx, key);
        // Only a lane: the protagonist or a node of another graph is never deleted from here.
        if (lane.nodeType != bond::characterType) throw StateError(bondNoRelationMessage());
        const StoryGraphBundle bundle = co_await getGraphBundle(tx, lane.graphId);
        // The bundle is a list read beforehand, so deleting nodes inside the loop does not disturb
        // the iteration.
        for (const StoryGraphNode &node : bundle.nodes) {
            // Events are found by the lane id in their payload, so one whose edge is missing goes
            // too. The id test keeps the lane out of the loop, as it is deleted once, at the end.
            if (node.id != lane.id && bondLaneOf(node) == characterGraphNodeId) co_await deleteGraphNode(tx, node.id);
        }
        co_await deleteGraphNode(tx, lane.id);
    };
    co_await _database->transaction(body);
}

} // namespace inkvale
