/*
 * Adds and removes the regions and factions of a work's graphs. Adding one by hand creates a story
 * block, a node that refers to it and, for a faction, a "contains" edge from its region, all in
 * one transaction. Deleting a region follows those edges and removes the factions along with it.
 * Seeding from a template takes another path: it fills the work's world graph with world entries
 * and leaves out names that are already there.
 */
#include "features/story/data/story_repository.h"

#include "data/database/app_database.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_graph_edges_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "data/database/story_graphs_table.h"
#include "features/story/domain/story_block_draft.h"
#include "features/story/domain/story_graph_bundle.h"
#include "features/story/domain/faction_graph.h"
#include "features/story/domain/world_graph.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <QSet>

#include <algorithm>

namespace inkvale {

namespace {

// One more than the largest sort order of the graph's nodes, counted from 0.
qint64 storyFactionsNextOrder(const QList<StoryGraphNode> &nodes) {
    // Starting from 0 means an empty graph gives 1 and negative orders have no effect. Orders 0, 4
    // and 2 give 5; gaps are not filled.
    qint64 largest = 0;
    for (const StoryGraphNode &node : nodes) largest = std::max(largest, node.sortOrder);
    return largest + 1;
}

} // namespace

// Finds the template through the graph's "faction_book" node. Only the first such node counts,
// even if a later one has a template id. Without a book node or a non-empty text id the result is
// null, which callers must take as "no template".
QCoro::Task<const FactionGraphTemplate *> StoryRepository::_resolveFactionTemplateForGraph(DatabaseExecutor &executor,
                                                                                           QString graphId) {
    const QList<StoryGraphNode> nodes = co_await _database->storyGraphNodes().listByGraph(executor, graphId);
    for (const StoryGraphNode &node : nodes) {
        if (node.nodeType != QLatin1String("faction_book")) continue;
        const Json payload = StoryRepository::decodeObjectOrEmpty(node.payloadJson);
        const auto id = payload.find("templateId");
        // The type test has to come before get_ref, which throws when the value is not a string.
        if (id == payload.end() || !id->is_string() || id->get_ref<const std::string &>().empty()) co_return nullptr;
        co_return findFactionTemplate(json::toQString(id->get<std::string>()));
    }
    co_return nullptr;
}

QCoro::Task<StoryGraphNode> StoryRepository::addFactionRegion(QString graphId, QString name, QString subtitle,
                                                              QString workId) {
    co_return co_await _addFactionRegion(*_database, graphId, name, subtitle, workId);
}

QCoro::Task<StoryGraphNode> StoryRepository::_addFactionRegion(DatabaseExecutor &executor, QString graphId,
                                                               QString name, QString subtitle, QString workId) {
    // Block and node together: a failing node never leaves a block behind.
    const StoryTransactionBody<StoryGraphNode> body = [&](DatabaseTransaction &tx) -> QCoro::Task<StoryGraphNode> {
        // Read through tx, so that a book node written earlier in the same transaction is seen as
        // well.
        const FactionGraphTemplate *known = co_await _resolveFactionTemplateForGraph(tx, graphId);
        const QList<StoryGraphNode> nodes = co_await _database->storyGraphNodes().listByGraph(tx, graphId);
        Json blockPayload = Json::object();
        blockPayload["sourceType"] = "manual";
        Json nodePayload = Json::object();
        // The subtitle is stored twice, as the title in the node's payload and as the block's
        // summary, while the name becomes the node's label and the block's title.
        nodePayload["title"] = json::string(subtitle);
        if (known) {
            blockPayload["templateId"] = json::string(known->id);
            nodePayload["templateId"] = json::string(known->id);
        }
        StoryBlockDraft block;
        block.workId = workId;
        block.kind = QStringLiteral("faction_region");
        block.title = name;
        block.summary = subtitle;
        block.payload = blockPayload;
        block.sourceType = QStringLiteral("manual");
        block.sourceRefs = {QStringLiteral("graph:") + graphId};
        // The block comes first because the node refers to it by id.
        const StoryBlock created = co_await _createBlock(tx, block);
        StoryGraphNodeDraft node;
        node.graphId = graphId;
        node.blockId = created.id;
        node.nodeType = QStringLiteral("faction_region");
        node.label = name;
        node.payload = nodePayload;
        // The order is taken over all nodes of the graph, not just regions, so the new region
        // sorts after everything already there.
        node.sortOrder = storyFactionsNextOrder(nodes);
        co_return co_await _createGraphNode(tx, node);
    };
    co_return co_await executor.transaction(body);
}

QCoro::Task<StoryGraphNode> StoryRepository::addFactionFaction(QString alignment, QString graphId, qint64 influence,
                                                               QString name, QString regionNodeId, QString subtitle,
                                                               QString workId) {
    co_return co_await _addFactionFaction(*_database, alignment, graphId, influence, name, regionNodeId, subtitle, workId);
}

// The region is checked before anything is written. Then block, node and edge follow in this
// order, since the node needs the block's id and the edge needs the node's.
QCoro::Task<StoryGraphNode> StoryRepository::_addFactionFaction(DatabaseExecutor &executor, QString alignment,
                                                                QString graphId, qint64 influence, QString name,
                                                                QString regionNodeId, QString subtitle,
                                                                QString workId) {
    // Block, node and edge together: a faction is never left without its region.
    const StoryTransactionBody<StoryGraphNode> body = [&](DatabaseTransaction &tx) -> QCoro::Task<StoryGraphNode> {
        const FactionGraphTemplate *known = co_await _resolveFactionTemplateForGraph(tx, graphId);
        const QList<StoryGraphNode> nodes = co_await _database->storyGraphNodes().listByGraph(tx, graphId);
        // The edge would otherwise point at nothing and the faction would belong to no region.
        const bool regionInGraph = std::any_of(nodes.begin(), nodes.end(), [&](const StoryGraphNode &candidate) {
            return !regionNodeId.isEmpty() && candidate.id == regionNodeId;
        });
        if (!regionInGraph) {
            throw ArgumentError(QStringLiteral("regionNodeId"), regionNodeId,
                                QStringLiteral("A faction needs a region of the same graph."));
        }
        Json blockPayload = Json::object();
        blockPayload["influence"] = influence;
        blockPayload["alignment"] = json::string(alignment);
        blockPayload["characterIds"] = Json::array();
        blockPayload["sourceType"] = "manual";
        Json nodePayload = Json::object();
        nodePayload["title"] = json::string(subtitle);
        nodePayload["influence"] = influence;
        nodePayload["alignment"] = json::string(alignment);
        nodePayload["characterIds"] = Json::array();
        if (known) {
            // Looping over pointers changes the two payloads themselves, not copies. Without a
            // template both keys are left out.
            for (Json *payload : {&blockPayload, &nodePayload}) {
                (*payload)["templateId"] = json::string(known->id);
                (*payload)["organizationTemplateId"] = json::string(known->organization.id);
            }
        }
        StoryBlockDraft block;
        block.workId = workId;
        block.kind = QStringLiteral("faction_faction");
        block.title = name;
        block.summary = subtitle;
        block.payload = blockPayload;
        block.sourceType = QStringLiteral("manual");
        // The region is recorded here as a reference and below as an edge; deleting the region
        // follows only the edge.
        block.sourceRefs = {QStringLiteral("graph:") + graphId, QStringLiteral("graph_node:") + regionNodeId};
        const StoryBlock created = co_await _createBlock(tx, block);
        StoryGraphNodeDraft node;
        node.graphId = graphId;
        node.blockId = created.id;
        node.nodeType = QStringLiteral("faction_faction");
        node.label = name;
        node.payload = nodePayload;
        node.sortOrder = storyFactionsNextOrder(nodes);
        const StoryGraphNode made = co_await _createGraphNode(tx, node);
        StoryGraphEdgeDraft edge;
        edge.graphId = graphId;
        // Type and direction matter: _deleteFactionRegion looks for "contains" edges that start at
        // the region.
        edge.fromNodeId = regionNodeId;
        edge.toNodeId = made.id;
        edge.edgeType = QStringLiteral("contains");
        co_await createGraphEdge(tx, edge);
        co_return made;
    };
    co_return co_await executor.transaction(body);
}

QCoro::Task<> StoryRepository::deleteFactionRegion(QString regionNodeId) {
    co_await _deleteFactionRegion(*_database, regionNodeId);
}

QCoro::Task<> StoryRepository::_deleteFactionRegion(DatabaseExecutor &executor, QString regionNodeId) {
    const StoryTransactionBody<> body = [&](DatabaseTransaction &tx) -> QCoro::Task<> {
        const SqlValue key(regionNodeId);
        const std::optional<StoryGraphNode> region = co_await _database->storyGraphNodes().findByKey(tx, key);
        if (!region) co_return;
        const StoryGraphBundle bundle = co_await getGraphBundle(tx, region->graphId);
        QStringList contained;
        for (const StoryGraphEdge &edge : bundle.edges) {
            // Only nodes directly under the region are collected; anything contained in those is
            // not followed.
            if (edge.edgeType == QLatin1String("contains") && edge.fromNodeId == regionNodeId) contained << edge.toNodeId;
        }
        for (const QString &nodeId : std::as_const(contained)) co_await deleteGraphNode(tx, nodeId);
        // Shares the transaction with the deletions above, so if one of them fails, the region and
        // all its factions remain.
        co_await deleteGraphNode(tx, regionNodeId);
    };
    co_await executor.transaction(body);
}

QCoro::Task<> StoryRepository::deleteFactionFaction(QString factionNodeId) { co_await deleteGraphNode(factionNodeId); }

// Adds only what is missing, matching by trimmed name: an existing region is reused as parent and
// an existing faction is skipped. Everything runs in one transaction, so a failure does not leave
// half a template behind.
QCoro::Task<StoryGraph> StoryRepository::createFactionGraphSeed(std::optional<QString> templateId, QString workId) {
    const FactionGraphTemplate &chosen = findFactionTemplateOrDefault(templateId);
    const QString worldType = QStringLiteral("world_rule");
    const QString templateSource = QStringLiteral("template");
    const StoryTransactionBody<StoryGraph> body = [&](DatabaseTransaction &tx) -> QCoro::Task<StoryGraph> {
        const StoryGraph world = co_await _ensureAiWorldGraph(tx, workId);
        const StoryGraphBundle bundle = co_await getGraphBundle(tx, world.id);
        QHash<QString, QString> regionByName;
        QSet<QString> factionNames;
        for (const StoryGraphNode &node : bundle.nodes) {
            if (node.nodeType != worldType) continue;
            const WorldEntryCategory category = _worldCategoryOf(node);
            // If two regions of the graph share a trimmed name, the one listed last replaces the
            // other here and receives the seeded factions.
            if (category == WorldEntryCategory::region) regionByName.insert(TextRules::trim(node.label), node.id);
            if (category == WorldEntryCategory::faction) factionNames.insert(TextRules::trim(node.label));
        }
        // Regions and factions are numbered separately. The bundle is not reloaded after an
        // insert, so the counters are advanced by hand: starting at 5, three new factions get 5, 6
        // and 7.
        qint64 nextRegion = _nextWorldSortOrder(bundle, WorldEntryCategory::region);
        qint64 nextFaction = _nextWorldSortOrder(bundle, WorldEntryCategory::faction);
        const QString graphRef = QStringLiteral("graph:") + world.id;

        for (const FactionRegionSeed &region : chosen.regions) {
            const QString regionName = TextRules::trim(region.name);
            QString regionNodeId = regionByName.value(regionName);
            if (regionNodeId.isEmpty()) {
                Json payload = Json::object();
                payload["category"] = "region";
                payload["enabled"] = true;
                payload["content"] = json::string(region.description);
                payload["summary"] = json::string(region.description);
                payload["templateId"] = json::string(chosen.id);
                payload["sourceType"] = "system";
                const QStringList refs{graphRef};
                const StoryGraphNode made = co_await createWorldEntry(tx, workId, world.id, region.name, region.description,
                                                                       payload, templateSource, refs, nextRegion++);
                regionNodeId = made.id;
                // Remembered so that a later region of the same name in the template reuses this
                // node.
                regionByName.insert(regionName, regionNodeId);
            }
            // Runs for reused regions too, which lets a region that was already there gain the
            // factions it lacks.
            for (const FactionSeed &seed : region.factions) {
                const QString factionName = TextRules::trim(seed.name);
                // Names are compared across the whole graph, not per region. A faction that
                // already exists under another region is skipped and stays where it is.
                if (factionNames.contains(factionName)) continue;
                factionNames.insert(factionName);
                Json payload = Json::object();
                payload["category"] = "faction";
                payload["enabled"] = true;
                payload["content"] = json::string(seed.description);
                payload["summary"] = json::string(seed.description);
                payload["influence"] = seed.influence;
                payload["alignment"] = json::string(factionAlignmentStoredText(seed.alignment));
                payload["characterIds"] = Json::array();
                payload["characterNames"] = Json::array();
                // The three character fields start out in agreement: no ids, no names and a count
                // of 0.
                payload["characterCount"] = 0;
                payload["templateId"] = json::string(chosen.id);
                payload["organizationTemplateId"] = json::string(chosen.organization.id);
                payload["sourceType"] = "system";
                const QStringList refs{graphRef, QStringLiteral("graph_node:") + regionNodeId};
                const StoryGraphNode made = co_await createWorldEntry(tx, workId, world.id, seed.name, seed.description,
                                                                       payload, templateSource, refs, nextFaction++);
                // The link to the region needs the new node's id, so it can only follow the
                // creation.
                co_await _setWorldFactionRegion(tx, made.id, world.id, regionNodeId);
            }
        }
        // This is the graph as obtained at the start; it is not read again after the entries are
        // added.
        co_return world;
    };
    co_return co_await _database->transaction(body);
}

} // namespace inkvale
