// A relationship graph of 100 lanes x 100 events on a real database file: building the
// outline every relationship screen reads (target: median under 20 ms) and moving the last
// lane first, which renumbers every lane's events in one transaction (target: under 1 s).
#include "support/bench_story_store.h"

#include "data/database/story_blocks_table.h"
#include "data/database/story_graph_edges_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "data/database/story_graphs_table.h"
#include "features/story/data/story_graph_bundle.h"
#include "features/story/domain/bond_relationship_outline.h"

#include <QDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace inkvale;

namespace {

struct BondBenchSetup : bench::BenchStoryStore {
    StoryWork work;
    StoryGraph graph;
    QStringList lanes;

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
            const QString lane = add(QStringLiteral("bond_character"), QStringLiteral("角色%1").arg(l), lanePayload,
                                     l + 2, hero);
            lanes << lane;
            for (int e = 0; e < eventsPerLane; ++e) {
                const Json eventPayload{
                    {"characterGraphNodeId", json::toStd(lane)}, {"characterName", "角色"}, {"characterBlockId", "c"},
                    {"color", 0xFF5B8DEFu}, {"description", "一次改变两人关系的事件，写了几句话。"},
                    {"location", "渡口"}, {"rhythmGraphId", nullptr}, {"relationshipChange", "信任→怀疑"},
                    {"chapterRange", "第1-10章"}, {"origin", "manual"}};
                add(QStringLiteral("bond_event"), QStringLiteral("事件%1").arg(e), eventPayload,
                    qint64(l + 2) * 100 + e + 1, lane);
            }
        }
        const StoryTransactionBody<> body = [&](DatabaseTransaction &tx) -> QCoro::Task<> {
            co_await database->storyBlocks().insertAll(tx, blocks);
            co_await database->storyGraphNodes().insertAll(tx, nodes);
            co_await database->storyGraphEdges().insertAll(tx, edges);
        };
        blockingWait(database->transaction(body));
    }
};

void report(benchmark::State &state, std::vector<double> &millis) {
    std::sort(millis.begin(), millis.end());
    state.counters["median_ms"] = millis[millis.size() / 2];
    state.counters["max_ms"] = millis.back();
}

void BM_BondOutlineFromBundle(benchmark::State &state) {
    BondBenchSetup setup(int(state.range(0)), int(state.range(1)));
    const StoryGraphBundle bundle = blockingWait(setup.repository->getGraphBundle(setup.graph.id));
    std::vector<double> millis;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const BondRelationshipOutline outline = BondRelationshipOutline::fromBundle(bundle, QStringLiteral("Long"));
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize(outline.root.eventCount);
    }
    report(state, millis);
}
BENCHMARK(BM_BondOutlineFromBundle)->ArgNames({"lanes", "events"})->Args({100, 100})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

void BM_BondMoveLastLaneFirst(benchmark::State &state) {
    BondBenchSetup setup(int(state.range(0)), int(state.range(1)));
    std::vector<double> millis;
    int n = 0;
    for (auto _ : state) {
        // The lane that is last now: the lanes rotate one place per move.
        const QString last = setup.lanes[(setup.lanes.size() - 1 - n++ % setup.lanes.size() + setup.lanes.size()) %
                                         setup.lanes.size()];
        const auto start = std::chrono::steady_clock::now();
        blockingWait(setup.repository->reorderBondRelation(last, 0));
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    report(state, millis);
}
BENCHMARK(BM_BondMoveLastLaneFirst)->ArgNames({"lanes", "events"})->Args({100, 100})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
