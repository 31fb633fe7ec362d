/*
 * Turns stored story data into plain text so that a test can compare a whole outline, or whole
 * tables, with a single string. outlineDump picks a work's rhythm_tree graphs, finds their roots
 * and hands each root to render, which follows the edges downwards and asks rangeOf for the
 * chapter range kept in a node's block. storyTables ignores that shape and prints raw rows, so two
 * calls around an action show whether it wrote anything.
 */
#include "outline_apply_test_support.h"

#include "data/database/story_blocks_table.h"
#include "data/database/story_graph_edges_table.h"
#include "data/database/story_graphs_table.h"
#include "features/story/domain/story_graph_bundle.h"

#include <QSet>

namespace inkvale::test {

namespace {

// "?" stands for a node that has no block id or whose block is not found. A payload key that is
// absent prints as null, so {"endChapter":3} gives "null-3".
QString rangeOf(StoryRepository &repository, const StoryGraphNode &node) {
    if (!node.blockId) return QStringLiteral("?");
    const std::optional<StoryBlock> block = blockingWait(repository.getBlock(*node.blockId));
    if (!block) return QStringLiteral("?");
    const Json payload = Json::parse(block->payloadJson.toStdString());
    return QStringLiteral("%1-%2")
        .arg(QString::fromStdString(payload.value("startChapter", Json()).dump()),
             QString::fromStdString(payload.value("endChapter", Json()).dump()));
}

QString render(StoryRepository &repository, const StoryGraphBundle &bundle, const StoryGraphNode &node,
               QSet<QString> &seen) {
    // The node is marked before its children are visited, so a cycle of edges ends, and a node
    // with two parents is printed once, under the parent that reaches it first. Edges count here
    // whatever their type.
    seen.insert(node.id);
    static const QHash<QString, QString> levels = {{QStringLiteral("rhythm_book"), QStringLiteral("book")},
                                                   {QStringLiteral("rhythm_major"), QStringLiteral("stage")},
                                                   {QStringLiteral("rhythm_minor"), QStringLiteral("beat")}};
    QString text = levels.value(node.nodeType, node.nodeType) + QLatin1Char(' ') + node.label + QLatin1Char(' ') +
                   rangeOf(repository, node);
    QStringList children;
    for (const StoryGraphNode &child : bundle.nodes) {
        if (seen.contains(child.id)) continue;
        const bool linked = std::any_of(bundle.edges.begin(), bundle.edges.end(), [&](const StoryGraphEdge &edge) {
            return edge.fromNodeId == node.id && edge.toNodeId == child.id;
        });
        if (linked) children << render(repository, bundle, child, seen);
    }
    if (!children.isEmpty()) text += QStringLiteral(" { ") + children.join(QStringLiteral("; ")) + QStringLiteral(" }");
    return text;
}

} // namespace

QString outlineDump(StoryRepository &repository, const QString &workId) {
    QStringList graphs;
    for (const StoryGraph &graph : blockingWait(repository.listGraphs(workId))) {
        if (graph.kind != QLatin1String("rhythm_tree")) continue;
        const StoryGraphBundle bundle = blockingWait(repository.getGraphBundle(graph.id));
        QSet<QString> targets;
        for (const StoryGraphEdge &edge : bundle.edges) targets.insert(edge.toNodeId);
        QSet<QString> seen;
        QStringList roots;
        for (const StoryGraphNode &node : bundle.nodes) {
            if (!targets.contains(node.id) && !seen.contains(node.id)) roots << render(repository, bundle, node, seen);
        }
        graphs << roots.join(QStringLiteral("; "));
    }
    return graphs.join(QStringLiteral(" | "));
}

QString storyTables(AppDatabase &database) {
    QString dump;
    for (const char *table : {"story_graphs", "story_graph_nodes", "story_graph_edges", "story_blocks",
                              "story_suggestions"}) {
        // ORDER BY id fixes the row order, so two dumps of the same data are equal. SELECT *
        // brings in every column, which makes a change to a single field show up too.
        const SqlRows rows =
            blockingWait(database.select(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(QLatin1String(table))));
        for (int r = 0; r < rows.size(); ++r) {
            for (int c = 0; c < rows.columnCount(); ++c) dump += rows.at(r, c).toDisplayString() + QLatin1Char('|');
            dump += QLatin1Char('\n');
        }
    }
    return dump;
}

StoryGraphNode storedNode(AppDatabase &database, const QString &nodeId) {
    const SqlValue key(nodeId);
    return blockingWait(database.storyGraphNodes().getByKeyOrThrow(database, key));
}

} // namespace inkvale::test
