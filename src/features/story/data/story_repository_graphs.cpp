/*
 * Creates, reads, changes, deletes and watches story graphs with their nodes and edges, and ties
 * nodes to the story blocks they stand for. Several methods come in pairs: the short form passes
 * the database itself as executor, the other lets a caller run the same work inside its own
 * transaction. Creating a row ends with reading it back by key, so the caller gets what the
 * database holds. Creating or deleting a node may also create or delete its block, and each does
 * so in one transaction. The watches pair a query with the tables it reads and a function that
 * maps its rows.
 */
#include "features/story/data/story_repository.h"

#include "data/database/app_database.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_graph_edges_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "data/database/story_graphs_table.h"
#include "data/database/story_suggestions_table.h"
#include "features/story/domain/story_block_draft.h"
#include "features/story/domain/story_graph_bundle.h"

#include <QSet>

#include <algorithm>

namespace inkvale {

namespace {

// A missing member and one of another type look the same to the caller: a "chapterId" of 7 gives
// no value, just as no "chapterId" does. An empty string is still a value.
std::optional<QString> storyGraphsTextMember(const Json &object, const char *key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return json::toQString(found->get<std::string>());
}

} // namespace

QCoro::Task<StoryGraph> StoryRepository::createGraph(StoryGraphDraft draft) {
    co_return co_await _createGraph(*_database, draft);
}

QCoro::Task<StoryGraph> StoryRepository::_createGraph(DatabaseExecutor &executor, StoryGraphDraft draft) {
    // One clock reading serves both time arguments of the insert, so they are equal on a new row.
    const qint64 now = _now();
    const QString graphId = newId();
    StoryGraphsCompanion change =
        StoryGraphsCompanion::insert(graphId, draft.workId, draft.kind, draft.title, now, now);
    change.status = QStringLiteral("draft");
    change.payloadJson = json::dump(draft.payload);
    change.activeSnapshotId = ColumnValue<QString>::null();
    co_await _database->storyGraphs().insert(executor, change);
    const SqlValue key(graphId);
    co_return co_await _database->storyGraphs().getByKeyOrThrow(executor, key);
}

QCoro::Task<StoryGraph> StoryRepository::createManualGraph(QString workId, QString kind, QString title) {
    StoryGraphDraft draft;
    draft.workId = workId;
    draft.kind = kind;
    draft.title = title;
    co_return co_await createGraph(draft);
}

QCoro::Task<QList<StoryGraph>> StoryRepository::listGraphs(QString workId) {
    co_return co_await _database->storyGraphs().listByWork(*_database, workId);
}

QCoro::Task<StoryGraphBundle> StoryRepository::getGraphBundle(QString graphId) {
    co_return co_await getGraphBundle(*_database, graphId);
}

// An unknown graph throws before nodes or edges are read. These are three separate reads, so pass
// a transaction when they must all show the same state.
QCoro::Task<StoryGraphBundle> StoryRepository::getGraphBundle(DatabaseExecutor &executor, QString graphId) {
    const SqlValue key(graphId);
    StoryGraphBundle bundle;
    bundle.graph = co_await _database->storyGraphs().getByKeyOrThrow(executor, key);
    bundle.nodes = co_await _database->storyGraphNodes().listByGraph(executor, graphId);
    bundle.edges = co_await _database->storyGraphEdges().listByGraph(executor, graphId);
    co_return bundle;
}

QString StoryRepository::_normalizeNodeSourceType(const QString &source) {
    static const QStringList known = {QStringLiteral("manual"),
                                      QStringLiteral("template"),
                                      QStringLiteral("ai_analysis"),
                                      QStringLiteral("imported"),
                                      QStringLiteral("accepted_suggestion"),
                                      QStringLiteral("derived")};
    // The comparison is exact and case-sensitive, so "Manual" is not in the list and comes out as
    // "manual" through the fallback, as any unknown word does.
    return known.contains(source) ? source : QStringLiteral("manual");
}

QCoro::Task<QString> StoryRepository::_createBlockForGraphNodeDraft(DatabaseExecutor &executor,
                                                                    StoryGraphNodeDraft draft, StoryGraph graph) {
    // The coerced copy is only for looking up members; the draft's own payload is what is stored
    // below, under "nodePayload".
    const Json payload = _coerceObjectMap(draft.payload);
    StoryBlockDraft block;
    block.workId = graph.workId;
    block.kind = draft.nodeType;
    block.title = draft.label;
    block.chapterId = storyGraphsTextMember(payload, "chapterId");
    block.summary = storyGraphsTextMember(payload, "summary").value_or(QString());
    const std::optional<QString> source = storyGraphsTextMember(payload, "source");
    block.sourceType = source ? _normalizeNodeSourceType(*source) : QStringLiteral("manual");
    block.payload = Json::object();
    // _graphIdOfBlock looks for this member first, so a block made here leads back to its graph
    // without a search through the nodes.
    block.payload["graphId"] = json::string(graph.id);
    block.payload["nodeType"] = json::string(draft.nodeType);
    block.payload["nodePayload"] = draft.payload;
    block.sourceRefs = {QStringLiteral("graph:") + graph.id};
    const StoryBlock created = co_await _createBlock(executor, block);
    co_return created.id;
}

QCoro::Task<StoryGraphNode> StoryRepository::createGraphNode(StoryGraphNodeDraft draft) {
    co_return co_await _createGraphNode(*_database, draft);
}

// The block comes first because the node needs its id, and a draft that already has a block id
// keeps _createGraphNode from making a second block. The block is written before that method opens
// its transaction, so the two are one unit only if the caller passes a transaction as executor.
QCoro::Task<StoryGraphNode> StoryRepository::_createBlockWithNode(DatabaseExecutor &executor, StoryBlockDraft block,
                                                                   QString graphId, qint64 sortOrder) {
    const StoryBlock created = co_await _createBlock(executor, block);
    StoryGraphNodeDraft node;
    node.graphId = graphId;
    node.blockId = created.id;
    node.nodeType = block.kind;
    node.label = block.title;
    node.payload = block.payload;
    node.sortOrder = sortOrder;
    co_return co_await _createGraphNode(executor, node);
}

QCoro::Task<StoryGraphNode> StoryRepository::_createGraphNode(DatabaseExecutor &executor, StoryGraphNodeDraft draft) {
    const qint64 now = _now();
    const QString nodeId = newId();
    // The block and the node are written together: a failing node leaves no orphan block.
    const StoryTransactionBody<StoryGraphNode> body = [&, now](DatabaseTransaction &tx) -> QCoro::Task<StoryGraphNode> {
        const SqlValue graphKey(draft.graphId);
        // Reading the graph does two jobs: an unknown graph id throws before anything is written,
        // and the row supplies the work id that a new block needs.
        const StoryGraph graph = co_await _database->storyGraphs().getByKeyOrThrow(tx, graphKey);
        std::optional<QString> blockId = draft.blockId;
        // A draft that names a block is linked to it as it is; that block is not read or changed
        // here.
        if (!blockId) blockId = co_await _createBlockForGraphNodeDraft(tx, draft, graph);
        StoryGraphNodesCompanion change =
            StoryGraphNodesCompanion::insert(nodeId, draft.graphId, draft.nodeType, draft.label, now, now);
        change.blockId = blockId;
        change.payloadJson = json::dump(draft.payload);
        change.sortOrder = draft.sortOrder;
        co_await _database->storyGraphNodes().insert(tx, change);
        const SqlValue key(nodeId);
        co_return co_await _database->storyGraphNodes().getByKeyOrThrow(tx, key);
    };
    co_return co_await executor.transaction(body);
}

// Inserts directly instead of going through _createGraphNode, which would add a block for a node
// that has none. The type, empty payload and sort order are fixed, and the graph is not looked up
// first.
QCoro::Task<StoryGraphNode> StoryRepository::createRawGraphNode(QString graphId, QString label) {
    const qint64 now = _now();
    const QString nodeId = newId();
    StoryGraphNodesCompanion change =
        StoryGraphNodesCompanion::insert(nodeId, graphId, QStringLiteral("bond_timeline"), label, now, now);
    change.blockId = ColumnValue<QString>::null();
    change.payloadJson = QStringLiteral("{}");
    change.sortOrder = qint64(1);
    co_await _database->storyGraphNodes().insert(*_database, change);
    const SqlValue key(nodeId);
    co_return co_await _database->storyGraphNodes().getByKeyOrThrow(*_database, key);
}

QCoro::Task<StoryGraphEdge> StoryRepository::createGraphEdge(StoryGraphEdgeDraft draft) {
    co_return co_await createGraphEdge(*_database, draft);
}

QCoro::Task<StoryGraphEdge> StoryRepository::createGraphEdge(DatabaseExecutor &executor, StoryGraphEdgeDraft draft) {
    const qint64 now = _now();
    const QString edgeId = newId();
    StoryGraphEdgesCompanion change = StoryGraphEdgesCompanion::insert(edgeId, draft.graphId, draft.fromNodeId,
                                                                       draft.toNodeId, draft.edgeType, now, now);
    change.label = draft.label;
    change.payloadJson = QStringLiteral("{}");
    co_await _database->storyGraphEdges().insert(executor, change);
    const SqlValue key(edgeId);
    co_return co_await _database->storyGraphEdges().getByKeyOrThrow(executor, key);
}

// Removes only edges of one type that arrive at the node. With edges a to n and n to b, a call for
// n deletes the first and leaves the second.
QCoro::Task<qint64> StoryRepository::_deleteGraphEdgesInto(DatabaseExecutor &executor, QString graphId, QString nodeId,
                                                           QString edgeType) {
    const QString where = QStringLiteral("\"graph_id\" = ? AND \"to_node_id\" = ? AND \"edge_type\" = ?");
    const SqlArgs args{SqlValue(graphId), SqlValue(nodeId), SqlValue(edgeType)};
    co_return co_await _database->storyGraphEdges().deleteWhere(executor, where, args);
}

QCoro::Task<StoryGraphNode> StoryRepository::updateGraphNode(QString nodeId, std::optional<QString> label,
                                                             std::optional<Json> payload,
                                                             std::optional<qint64> sortOrder) {
    co_return co_await updateGraphNode(*_database, nodeId, label, payload, sortOrder);
}

QCoro::Task<StoryGraphNode> StoryRepository::updateGraphNode(DatabaseExecutor &executor, QString nodeId,
                                                              std::optional<QString> label, std::optional<Json> payload,
                                                              std::optional<qint64> sortOrder) {
    // Only the arguments that are given enter the change. An empty label is a value and replaces
    // the old one, while an absent label is left out.
    StoryGraphNodesCompanion change;
    if (label) change.label = *label;
    if (payload) change.payloadJson = json::dump(*payload);
    if (sortOrder) change.sortOrder = *sortOrder;
    // The time moves forward even when no other field was given.
    change.updatedAt = _now();
    const SqlValue key(nodeId);
    co_await _database->storyGraphNodes().updateByKey(executor, change, key);
    // An id without a row has nothing to update, and reading it back is what turns that into an
    // error.
    co_return co_await _database->storyGraphNodes().getByKeyOrThrow(executor, key);
}

QCoro::Task<> StoryRepository::deleteGraphNode(QString nodeId) { co_await deleteGraphNode(*_database, nodeId); }

QCoro::Task<> StoryRepository::deleteGraphNode(DatabaseExecutor &executor, QString nodeId) {
    // Everything is read in the deleting transaction, so an edge or suggestion added in
    // between goes too instead of pointing at a node that is gone.
    const StoryTransactionBody<> body = [&](DatabaseTransaction &tx) -> QCoro::Task<> {
        const SqlValue key(nodeId);
        const std::optional<StoryGraphNode> node = co_await _database->storyGraphNodes().findByKey(tx, key);
        // Deleting a node that is already gone is no error, so a repeated call does nothing.
        if (!node) co_return;
        // Suggestions and edges that refer to the node go while its row is still there; the row
        // itself goes last.
        co_await _database->storySuggestions().deleteByTarget(tx, nodeId);
        co_await _database->storyGraphEdges().deleteTouchingNode(tx, nodeId);
        // Characters may be assigned to a power stage, so that link is cleared as well. The node
        // knows only its graph, and the work id has to come from the graph row; without that row
        // this step is skipped.
        if (node->nodeType == QLatin1String("power_stage")) {
            const SqlValue graphKey(node->graphId);
            if (const std::optional<StoryGraph> graph = co_await _database->storyGraphs().findByKey(tx, graphKey)) {
                co_await _clearPowerStageOfCharacters(tx, graph->workId, nodeId);
            }
        }
        if (node->blockId) {
            // Several nodes may stand for one block (a character in two graphs): the block
            // goes only with the last of them.
            const QString sql = QStringLiteral(
                "SELECT EXISTS (SELECT 1 FROM \"story_graph_nodes\" WHERE \"block_id\" = ? AND \"id\" <> ?)");
            // The node being deleted still has its row here, so its own id must be left out of the
            // search, or the block would always seem to be in use. With n1 and n2 on one block,
            // deleting n1 finds n2 and keeps the block; deleting n2 later finds none and removes
            // it.
            const SqlArgs args{SqlValue(*node->blockId), key};
            const SqlRows shared = co_await tx.select(sql, args);
            if (shared.at(0, 0).integer() == 0) {
                const SqlValue blockKey(*node->blockId);
                co_await _database->storyBlocks().deleteByKey(tx, blockKey);
            }
        }
        co_await _database->storyGraphNodes().deleteByKey(tx, key);
    };
    co_await executor.transaction(body);
}

QCoro::Task<QList<StoryBlock>> StoryRepository::listGraphBlocks(QString graphId) {
    co_return co_await _listGraphBlocks(*_database, graphId);
}

QCoro::Task<QList<StoryBlock>> StoryRepository::listGraphBlocks(DatabaseExecutor &executor, QString graphId) {
    co_return co_await _listGraphBlocks(executor, graphId);
}

QCoro::Task<QList<StoryGraphNode>> StoryRepository::listGraphNodesForChapter(QString chapterId) {
    co_return co_await _listGraphNodesForChapter(chapterId);
}

QCoro::Task<QList<StoryGraphNode>> StoryRepository::_listGraphNodesForChapter(QString chapterId) {
    co_return co_await listGraphNodesForChapter(*_database, chapterId);
}

// A node belongs to the chapter in one of two ways: its payload names the chapter id, or the
// chapter range of its block covers the chapter's number. The first needs no further read, so the
// nodes that fail it are collected and checked together afterwards. An unknown chapter or a work
// without graphs gives an empty list.
QCoro::Task<QList<StoryGraphNode>> StoryRepository::listGraphNodesForChapter(DatabaseExecutor &executor,
                                                                              QString chapterId) {
    const SqlValue chapterKey(chapterId);
    const std::optional<StoryChapter> chapter = co_await _database->storyChapters().findByKey(executor, chapterKey);
    if (!chapter) co_return QList<StoryGraphNode>();
    const QList<StoryGraph> graphs = co_await _database->storyGraphs().listByWork(executor, chapter->workId);
    if (graphs.isEmpty()) co_return QList<StoryGraphNode>();
    QStringList graphIds;
    for (const StoryGraph &graph : graphs) graphIds << graph.id;
    const QString graphColumn = QStringLiteral("graph_id");
    const QList<StoryGraphNode> nodes =
        co_await _database->storyGraphNodes().selectWhereIn(executor, graphColumn, graphIds);

    const Json chapterIdJson = json::string(chapterId);
    QList<StoryGraphNode> kept;
    QList<StoryGraphNode> byRange;
    QStringList blockIds;
    for (const StoryGraphNode &node : nodes) {
        const Json payload = _decodeObject(node.payloadJson);
        const auto named = payload.find("chapterId");
        // This compares JSON values, so only a string equal to the id matches. A node that names
        // another chapter is not ruled out yet: if it has a block, the range decides.
        if (named != payload.end() && *named == chapterIdJson) {
            kept << node;
        } else if (node.blockId) {
            byRange << node;
            blockIds << *node.blockId;
        }
    }
    if (!byRange.isEmpty()) {
        // One read for the blocks of every node that did not match by its payload.
        blockIds.removeDuplicates();
        const QList<StoryBlock> blocks = co_await _database->storyBlocks().listByIds(executor, blockIds);
        QHash<QString, StoryBlock> blockById;
        for (const StoryBlock &block : blocks) blockById.insert(block.id, block);
        // Sort orders count from 0 and ranges from 1. A chapter with sort order 4 is number 5,
        // which a range of 3 to 5 covers and one of 6 to 8 does not.
        const qint64 chapterNumber = chapter->sortOrder + 1;
        for (const StoryGraphNode &node : byRange) {
            const auto block = blockById.constFind(*node.blockId);
            // A block that was not found, or that belongs to another work, cannot place its node:
            // chapter numbers mean something only within one work.
            if (block == blockById.constEnd() || block->workId != chapter->workId) continue;
            const std::optional<RhythmTreeChapterRange> range = _rangeFromBlockPayload(*block);
            // Both ends of the range count, and a block without a range keeps its node out.
            if (range && range->startChapter <= chapterNumber && chapterNumber <= range->endChapter) kept << node;
        }
    }
    // Payload matches were added before range matches, and the stable sort keeps that order among
    // equal sort orders. Nodes from several graphs are mixed here, so equal values are to be
    // expected.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const StoryGraphNode &a, const StoryGraphNode &b) { return a.sortOrder < b.sortOrder; });
    co_return kept;
}

// The payload's own graph id wins, and an empty one counts as absent. Otherwise the graph of the
// first node on the block is used, so for a block shared by several graphs the answer is just one
// of them. A block with neither gives no value.
QCoro::Task<std::optional<QString>> StoryRepository::_graphIdOfBlock(StoryBlock block) {
    const Json payload = _decodeObject(block.payloadJson);
    const std::optional<QString> named = storyGraphsTextMember(payload, "graphId");
    if (named && !named->isEmpty()) co_return named;
    const QList<StoryGraphNode> nodes = co_await _database->storyGraphNodes().listByBlock(*_database, block.id);
    if (nodes.isEmpty()) co_return std::nullopt;
    co_return std::optional<QString>(nodes.first().graphId);
}

// A missing node gives no value, but a node whose graph row is missing makes getGraphBundle throw,
// so callers must allow for both.
QCoro::Task<std::optional<StoryGraphBundle>> StoryRepository::_loadGraphBundleForNode(QString nodeId) {
    const SqlValue key(nodeId);
    const std::optional<StoryGraphNode> node = co_await _database->storyGraphNodes().findByKey(*_database, key);
    if (!node) co_return std::nullopt;
    co_return co_await getGraphBundle(node->graphId);
}

// ---- Watches

std::unique_ptr<StoryListWatch<StoryGraph>> StoryRepository::watchGraphs(QString workId) {
    // The mapping function below holds a reference to this table, not a copy, so the table must
    // outlive the returned watch. The other watches here work in the same way.
    StoryGraphsTable &table = _database->storyGraphs();
    const QString sql = table.selectSql(QStringLiteral("\"work_id\" = ?"), QStringLiteral("\"created_at\""));
    auto source = _database->watch(sql, {SqlValue(workId)}, {table.entityName()});
    return std::make_unique<StoryListWatch<StoryGraph>>(std::move(source),
                                                        [&table](const SqlRows &rows) { return table.mapAll(rows); });
}

std::unique_ptr<StoryListWatch<StoryGraphNode>> StoryRepository::watchGraphNodes(QString graphId) {
    StoryGraphNodesTable &table = _database->storyGraphNodes();
    // Only the sort order is given, so nodes that share a value have no fixed order among
    // themselves.
    const QString sql = table.selectSql(QStringLiteral("\"graph_id\" = ?"), QStringLiteral("\"sort_order\""));
    auto source = _database->watch(sql, {SqlValue(graphId)}, {table.entityName()});
    return std::make_unique<StoryListWatch<StoryGraphNode>>(
        std::move(source), [&table](const SqlRows &rows) { return table.mapAll(rows); });
}

std::unique_ptr<StoryListWatch<StoryGraphEdge>> StoryRepository::watchGraphEdges(QString graphId) {
    StoryGraphEdgesTable &table = _database->storyGraphEdges();
    const QString sql = table.selectSql(QStringLiteral("\"graph_id\" = ?"), QStringLiteral("\"created_at\""));
    auto source = _database->watch(sql, {SqlValue(graphId)}, {table.entityName()});
    return std::make_unique<StoryListWatch<StoryGraphEdge>>(
        std::move(source), [&table](const SqlRows &rows) { return table.mapAll(rows); });
}

// A block appears once for each node of the graph that refers to it, so two nodes on one block
// give two equal entries. The query sets no order either; a caller that needs one has to sort.
std::unique_ptr<StoryListWatch<StoryBlock>> StoryRepository::watchGraphBlocks(QString graphId) {
    StoryBlocksTable &blocks = _database->storyBlocks();
    // Nodes without a block, or whose block is gone, give nothing.
    const QString sql = QStringLiteral("SELECT \"b\".* FROM \"story_graph_nodes\" AS \"n\" "
                                       "LEFT OUTER JOIN \"story_blocks\" AS \"b\" ON \"b\".\"id\" = \"n\".\"block_id\" "
                                       "WHERE \"n\".\"graph_id\" = ? AND \"b\".\"id\" IS NOT NULL");
    // Both tables are named because either can change the result: a node may be added, removed or
    // linked to another block, and a block may be edited while its node stays the same.
    auto source =
        _database->watch(sql, {SqlValue(graphId)}, {_database->storyGraphNodes().entityName(), blocks.entityName()});
    return std::make_unique<StoryListWatch<StoryBlock>>(std::move(source),
                                                        [&blocks](const SqlRows &rows) { return blocks.mapAll(rows); });
}

} // namespace inkvale
