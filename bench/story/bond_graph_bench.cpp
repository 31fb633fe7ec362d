// A relationship graph of 100 lanes x 100 events on a real database file: building the
// outline every relationship screen reads (target: median under 20 ms) and moving the last
// lane first, which renumbers every lane's events in one transaction (target: under 1 s).
#include "support/bench_bond_graph.h"

#include "features/story/domain/story_graph_bundle.h"
#include "features/story/domain/bond_relationship_outline.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace inkvale;
using inkvale::bench::BondBenchSetup;

namespace {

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
