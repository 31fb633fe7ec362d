/*
 * Saves the edited details of a graph node and of the block linked to it. Both methods first read
 * the node, so an unknown id throws before anything is written, then update the node and, if it
 * has one, its block. The open transaction is passed to each helper, which keeps their writes
 * inside the same unit.
 */
#include "features/story/data/story_repository.h"
#include "features/story/domain/story_refusal.h"

#include "data/database/app_database.h"
#include "data/database/story_graph_nodes_table.h"
#include "features/story/domain/world_entry_validation.h"
#include "shared/domain/app_exception.h"

namespace inkvale {

QCoro::Task<> StoryRepository::saveFactionDetails(QString nodeId, QString name, QString description, Json payload) {
    // Node and block tell the same story: a failure of either leaves both as they were.
    const StoryTransactionBody<> body = [&](DatabaseTransaction &tx) -> QCoro::Task<> {
        const SqlValue key(nodeId);
        const StoryGraphNode node = co_await _database->storyGraphNodes().getByKeyOrThrow(tx, key);
        // Only rule nodes have their name and description checked, and the throw comes before the
        // first write.
        if (node.nodeType == QLatin1String("world_rule")) {
            if (const auto refusal = worldEntryRefusal(name, description)) throw StoryRefusal::worldEntry(*refusal);
        }
        co_await updateGraphNode(tx, nodeId, name, payload, std::nullopt);
        if (node.blockId) co_await _updateBlockRecord(tx, *node.blockId, payload, std::nullopt, description, name);
    };
    co_await _database->transaction(body);
}

QCoro::Task<> StoryRepository::savePowerStageDetails(QString nodeId, QString name, Json payload,
                                                     QStringList characterIds, QString workId) {
    // A renamed stage and the characters standing on it land together.
    const StoryTransactionBody<> body = [&](DatabaseTransaction &tx) -> QCoro::Task<> {
        const SqlValue key(nodeId);
        const StoryGraphNode node = co_await _database->storyGraphNodes().getByKeyOrThrow(tx, key);
        co_await updateGraphNode(tx, nodeId, name, payload, std::nullopt);
        if (node.blockId) co_await _updateBlockRecord(tx, *node.blockId, payload, std::nullopt, std::nullopt, name);
        // The assignment gets the new name, the same one just written to the node and block.
        co_await _assignCharactersToPowerStage(tx, name, nodeId, characterIds, workId);
    };
    co_await _database->transaction(body);
}

} // namespace inkvale
