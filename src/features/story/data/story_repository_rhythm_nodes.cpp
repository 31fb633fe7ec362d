/*
 * Stores the nodes of a rhythm tree, where one node can span several tables: a block or work row
 * with the content, a graph node row that places it, and an edge row from its parent. Each write
 * first builds its rows or conditions and then runs its statements in one transaction on the
 * executor it was given, so a caller already inside a transaction can pass that in. Rewrites share
 * one helper for the node row, which keeps the node's label, payload, order and time in step with
 * the content row. Both lookups throw when the row is absent.
 */
#include "features/story/data/story_repository.h"

#include "data/database/app_database.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_graph_edges_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "data/database/story_graphs_table.h"
#include "data/database/story_works_table.h"
#include "features/story/data/rhythm_node_insert.h"

namespace inkvale {

namespace {

// What a rewrite of a rhythm node sets on its node row.
StoryGraphNodesCompanion rhythmNodeRowChange(const QString &label, const Json &payload, qint64 sortOrder, qint64 now) {
    // Neither the block id nor the graph id is assigned here, so a rewrite does not ask to move
    // the node to another block or graph.
    StoryGraphNodesCompanion node;
    node.label = label;
    node.payloadJson = json::dump(payload);
    node.sortOrder = sortOrder;
    node.updatedAt = now;
    return node;
}

} // namespace

// The id is taken by value and lives in the coroutine frame, but the executor is a reference and
// must outlive the returned task.
QCoro::Task<StoryGraphNode> StoryRepository::getGraphNodeOrThrow(DatabaseExecutor &executor, QString nodeId) {
    const SqlValue key(nodeId);
    co_return co_await _database->storyGraphNodes().getByKeyOrThrow(executor, key);
}

// Same contract as the node lookup: callers get a graph or an exception, so they need no empty
// check.
QCoro::Task<StoryGraph> StoryRepository::getGraphOrThrow(DatabaseExecutor &executor, QString graphId) {
    const SqlValue key(graphId);
    co_return co_await _database->storyGraphs().getByKeyOrThrow(executor, key);
}

// The caller supplies all ids up front, which lets the rows refer to each other before any of them
// is stored. The one timestamp in the insert serves as both creation and update time on all three
// rows.
QCoro::Task<> StoryRepository::insertRhythmNode(DatabaseExecutor &executor, RhythmNodeInsert insert) {
    const qint64 at = insert.createdAt;
    StoryBlocksCompanion blockRow = StoryBlocksCompanion::insert(insert.blockId, insert.workId, insert.kind, at, at);
    blockRow.title = insert.title;
    blockRow.summary = insert.summary;
    blockRow.sourceType = insert.sourceType;
    blockRow.sourceRefJson = insert.sourceRefJson;
    blockRow.payloadJson = json::dump(insert.blockPayload);
    StoryGraphNodesCompanion nodeRow =
        StoryGraphNodesCompanion::insert(insert.nodeId, insert.graphId, insert.kind, insert.title, at, at);
    nodeRow.blockId = insert.blockId;
    nodeRow.payloadJson = json::dump(insert.nodePayload);
    nodeRow.sortOrder = insert.sortOrder;
    StoryGraphEdgesCompanion edgeRow = StoryGraphEdgesCompanion::insert(insert.edgeId, insert.graphId, insert.fromNodeId,
                                                                        insert.nodeId, insert.edgeType, at, at);
    // The edge carries no text or data of its own; its payload is still a valid empty JSON object,
    // so a reader can decode it like any other payload.
    edgeRow.label = QString();
    edgeRow.payloadJson = QStringLiteral("{}");
    // The three rows stand or fall together.
    const StoryTransactionBody<> body = [&](DatabaseTransaction &tx) -> QCoro::Task<> {
        // Parents go before dependents: the node row names the block id, and the edge row names
        // the node id.
        co_await _database->storyBlocks().insert(tx, blockRow);
        co_await _database->storyGraphNodes().insert(tx, nodeRow);
        co_await _database->storyGraphEdges().insert(tx, edgeRow);
    };
    // The body captures the local rows by reference. That holds because this coroutine stays
    // suspended here, with its frame alive, until the transaction has ended.
    co_await executor.transaction(body);
}

// The revision is written as given and not counted up here, so the caller must work out the next
// value. One clock reading stamps both rows with the same update time.
QCoro::Task<> StoryRepository::writeRhythmBlockNode(DatabaseExecutor &executor, QString blockId, QString title,
                                                    QString summary, Json payload, std::optional<QString> sourceType,
                                                    qint64 revision, QString nodeId, QString label, Json nodePayload,
                                                    qint64 sortOrder) {
    const qint64 now = _now();
    StoryBlocksCompanion block;
    block.title = title;
    block.summary = summary;
    block.payloadJson = json::dump(payload);
    // Without a source type the companion field stays unassigned, which is different from
    // assigning an empty string.
    if (sourceType) block.sourceType = *sourceType;
    block.revision = revision;
    block.updatedAt = now;
    const StoryGraphNodesCompanion node = rhythmNodeRowChange(label, nodePayload, sortOrder, now);
    const StoryTransactionBody<> body = [&](DatabaseTransaction &tx) -> QCoro::Task<> {
        const SqlValue blockKey(blockId);
        co_await _database->storyBlocks().updateByKey(tx, block, blockKey);
        const SqlValue nodeKey(nodeId);
        co_await _database->storyGraphNodes().updateByKey(tx, node, nodeKey);
    };
    co_await executor.transaction(body);
}

// The book node of a work has its title and summary on the work row, so that row is updated where
// other nodes update a block. The node payload goes to the node row alone; nothing of it reaches
// the work.
QCoro::Task<> StoryRepository::writeRhythmWorkBookNode(DatabaseExecutor &executor, QString workId, QString title,
                                                       QString summary, qint64 revision, QString nodeId, QString label,
                                                       Json nodePayload) {
    const qint64 now = _now();
    StoryWorksCompanion work;
    work.title = title;
    work.summary = summary;
    work.revision = revision;
    work.updatedAt = now;
    // The book node is given sort order 0 on every rewrite, whatever it held before.
    const StoryGraphNodesCompanion node = rhythmNodeRowChange(label, nodePayload, 0, now);
    const StoryTransactionBody<> body = [&](DatabaseTransaction &tx) -> QCoro::Task<> {
        const SqlValue workKey(workId);
        co_await _database->storyWorks().updateByKey(tx, work, workKey);
        const SqlValue nodeKey(nodeId);
        co_await _database->storyGraphNodes().updateByKey(tx, node, nodeKey);
    };
    co_await executor.transaction(body);
}

// Both id lists come from the caller and are not checked against each other: a block whose id is
// missing from blockIds stays even when its node goes.
QCoro::Task<> StoryRepository::deleteRhythmNodes(DatabaseExecutor &executor, QString graphId, QStringList nodeIds,
                                                 QStringList blockIds) {
    const QString inGraph = QStringLiteral("\"graph_id\" = ?");
    const SqlArgs graphArgs{SqlValue(graphId)};
    const QString fromColumn = QStringLiteral("from_node_id");
    const QString toColumn = QStringLiteral("to_node_id");
    const QString idColumn = QStringLiteral("id");
    const StoryTransactionBody<> body = [&](DatabaseTransaction &tx) -> QCoro::Task<> {
        // Edges are removed from both ends before their nodes. When only B of an edge A to B is
        // deleted, this pass finds nothing, and the next one, on the target column, removes the
        // edge.
        co_await _database->storyGraphEdges().deleteWhereIn(tx, fromColumn, nodeIds, inGraph, graphArgs);
        co_await _database->storyGraphEdges().deleteWhereIn(tx, toColumn, nodeIds, inGraph, graphArgs);
        // Nodes and blocks are matched by id alone; the graph condition above applies just to the
        // edges. Nodes go before blocks because they hold the block ids.
        co_await _database->storyGraphNodes().deleteWhereIn(tx, idColumn, nodeIds);
        co_await _database->storyBlocks().deleteWhereIn(tx, idColumn, blockIds);
    };
    co_await executor.transaction(body);
}

} // namespace inkvale
