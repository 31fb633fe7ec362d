/*
 * Fills a story store with a star of stars: one protagonist linked to each lane, and each lane
 * linked to its own events. The constructor first has the repository create the work and the empty
 * graph, since their ids go into the rows. It then gathers blocks, nodes and edges in memory and
 * inserts the three lists together. Benchmarks read the finished work, graph and lanes members.
 */
#pragma once
// A relationship graph of the given size on a real database file: the protagonist, the lanes
// and their events, written as the repository would store them.
#include "support/bench_story_store.h"

#include "data/database/story_blocks_table.h"
#include "data/database/story_graph_edges_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "data/database/story_graphs_table.h"

#include <QDir>
#include <QStringList>

namespace inkvale::bench {

struct BondBenchSetup : bench::BenchStoryStore {
    StoryWork work;
    StoryGraph graph;
    // Node ids of the characters, in the order they were added, not their block ids.
    QStringList lanes;

    // L lanes of E events give 1 + L + L × E blocks, as many nodes and one edge fewer. With 3
    // lanes of 2 events that is 10, 10 and 9.
    BondBenchSetup(int laneCount, int eventsPerLane)
        : BenchStoryStore(QDir::currentPath() + QStringLiteral("/bond-bench-XXXXXX")) {
        work = newLongNovel(QStringLiteral("Long"));
        graph = blockingWait(repository->createEmptyBondGraph(work.id));
        // Written in one transaction as the repository would store them, without the cost
        // of a round trip per row.
        QList<StoryBlocksCompanion> blocks;
        QList<StoryGraphNodesCompanion> nodes;
        QList<StoryGraphEdgesCompanion> edges;
        int counter = 0;
        const auto add = [&](const QString &type, const QString &label, const Json &payload, qint64 sortOrder,
                             const QString &from) {
            // One number is shared by the rows of an entry: b2, n2 and e2 belong together. The
            // protagonist is number 1 and has no incoming edge, so there is no e1.
            const QString id = QString::number(++counter);
            auto block = StoryBlocksCompanion::insert(QStringLiteral("b") + id, work.id, type, 1, 1);
            block.title = label;
            block.summary = QString();
            block.sourceType = QStringLiteral("manual");
            block.sourceRefJson = QStringLiteral("[]");
            block.payloadJson = json::dump(payload);
            blocks << block;
            auto node = StoryGraphNodesCompanion::insert(QStringLiteral("n") + id, graph.id, type, label, 1, 1);
            node.blockId = QStringLiteral("b") + id;
            node.payloadJson = json::dump(payload);
            node.sortOrder = sortOrder;
            nodes << node;
            // An edge runs from the parent's node id to the new node, and its type follows from
            // the child's type.
            if (!from.isEmpty()) {
                const QString edgeType = type == QLatin1String("bond_event") ? QStringLiteral("has_event")
                                                                              : QStringLiteral("has_character");
                auto edge = StoryGraphEdgesCompanion::insert(QStringLiteral("e") + id, graph.id, from,
                                                             QStringLiteral("n") + id, edgeType, 1, 1);
                edge.label = QString();
                edge.payloadJson = QStringLiteral("{}");
                edges << edge;
            }
            return QStringLiteral("n") + id;
        };
        const QString hero = add(QStringLiteral("bond_protagonist"), QStringLiteral("主角"),
                                 Json{{"characterName", "主角"}, {"color", 0xFF4F7AF0u}, {"role", "protagonist"}}, 0, {});
        for (int l = 0; l < laneCount; ++l) {
            const Json lanePayload{{"characterName", "角色"},       {"color", 0xFF5B8DEFu},     {"role", nullptr},
                                   {"roleTier", "secondary_lead"}, {"characterBlockId", "c"}, {"summary", "一段人物简介"},
                                   {"avatarUri", nullptr},         {"tags", Json::array()},   {"mentionCount", 12},
                                   {"origin", "manual"},           {"relationshipType", "师徒"}, {"currentState", "信任"}};
            // Lanes sort from 2 upwards, after the protagonist at 0.
            const QString lane = add(QStringLiteral("bond_character"), QStringLiteral("角色%1").arg(l), lanePayload,
                                     l + 2, hero);
            lanes << lane;
            for (int e = 0; e < eventsPerLane; ++e) {
                const Json eventPayload{
                    {"characterGraphNodeId", json::toStd(lane)}, {"characterName", "角色"}, {"characterBlockId", "c"},
                    {"color", 0xFF5B8DEFu}, {"description", "一次改变两人关系的事件，写了几句话。"},
                    {"location", "渡口"}, {"rhythmGraphId", nullptr}, {"relationshipChange", "信任→怀疑"},
                    {"chapterRange", "第1-10章"}, {"origin", "manual"}};
                // Lane 0 numbers its events from 201, lane 1 from 301. The ranges stay apart up to
                // 100 events per lane; the 101st of lane 0 would share 301 with the first of lane
                // 1.
                add(QStringLiteral("bond_event"), QStringLiteral("事件%1").arg(e), eventPayload,
                    qint64(l + 2) * 100 + e + 1, lane);
            }
        }
        // Blocks go in before the nodes that name them, and nodes before the edges that join them.
        // The coroutine reaches its captures through the lambda object, so body is a named local
        // that outlives the wait.
        const StoryTransactionBody<> body = [&](DatabaseTransaction &tx) -> QCoro::Task<> {
            co_await database->storyBlocks().insertAll(tx, blocks);
            co_await database->storyGraphNodes().insertAll(tx, nodes);
            co_await database->storyGraphEdges().insertAll(tx, edges);
        };
        blockingWait(database->transaction(body));
    }
};

} // namespace inkvale::bench
