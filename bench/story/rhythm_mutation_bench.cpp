// Editing a rhythm tree: deleting a stage and widening a middle stage each re-fit every
// stage and beat inside one transaction. Trees of 20 stages x 30 beats (target: under
// 200 ms) and 50 x 50, five chapters a beat, to show how the cost grows.
#include "support/bench_story_store.h"

#include "data/database/story_blocks_table.h"
#include "data/database/story_graph_edges_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "data/database/story_graphs_table.h"
#include "features/story/application/rhythm_tree_mutation_service.h"
#include "features/story/domain/story_graph_bundle.h"

#include <QDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace inkvale;

namespace {

// Writes rhythm trees straight into the tables and times two edits of their middle stage through
// RhythmTreeMutationService. The setup owns one work and a running id counter; writeTree adds a
// whole tree and returns its stage node ids, from which the benchmarks pick the stage to edit.
// Deleting uses up a tree, so that benchmark writes a new one for each run, while updating goes on
// with a single tree. Both take their own wall-clock samples and hand them to report for the
// median and the maximum.
struct RhythmMutationBenchSetup : bench::BenchStoryStore {
    StoryWork work;
    // Shared by all trees of this setup and never reset, because BM_DeleteStage writes several
    // trees into one database and their block, node and edge ids must not collide.
    int counter = 0;

    RhythmMutationBenchSetup() : BenchStoryStore(QDir::currentPath() + QStringLiteral("/rhythm-mutation-bench-XXXXXX")) {
        work = newLongNovel(QStringLiteral("Long"));
    }

    // A fresh tree written in one transaction; the node ids of its stages in order.
    QStringList writeTree(int stages, int beats) {
        const StoryGraph graph = blockingWait(repository->createGraph(
            StoryGraphDraft{work.id, QStringLiteral("rhythm_tree"), QStringLiteral("节奏树"), QStringLiteral("draft"),
                            Json::object()}));
        QList<StoryBlocksCompanion> blocks;
        QList<StoryGraphNodesCompanion> nodes;
        QList<StoryGraphEdgesCompanion> edges;
        QStringList stageNodes;
        // Collects the rows in the three lists and writes nothing yet. One number names the block,
        // node and edge, as in b7, n7 and e7, so the returned number is enough for a child to
        // point at both its parent's block and its parent's node. A parent must therefore be added
        // before its children.
        const auto add = [&](const QString &kind, const char *level, const QString &parentBlock,
                             const QString &parentNode, qint64 order, qint64 start, qint64 end, qint64 sortOrder) {
            const QString id = QString::number(++counter);
            Json payload{{"level", level}, {"graphId", json::toStd(graph.id)}, {"order", order},
                         {"startChapter", start}, {"endChapter", end}, {"chapterCount", end - start + 1}};
            // The book has no parent, so it gets neither this field nor an edge. A tree of 20 x 30
            // thus has 621 blocks, 621 nodes and 620 edges.
            if (!parentBlock.isEmpty()) payload["parentBlockId"] = json::toStd(parentBlock);
            auto block = StoryBlocksCompanion::insert(QStringLiteral("b") + id, work.id, kind, 1, 1);
            block.title = kind + id;
            block.summary = QString();
            block.sourceType = QStringLiteral("template");
            block.sourceRefJson = QStringLiteral("[]");
            block.payloadJson = json::dump(payload);
            blocks << block;
            auto node = StoryGraphNodesCompanion::insert(QStringLiteral("n") + id, graph.id, kind, kind + id, 1, 1);
            node.blockId = QStringLiteral("b") + id;
            node.payloadJson = QStringLiteral(R"({"source":"block"})");
            node.sortOrder = sortOrder;
            nodes << node;
            if (!parentNode.isEmpty()) {
                auto edge = StoryGraphEdgesCompanion::insert(QStringLiteral("e") + id, graph.id, parentNode,
                                                             QStringLiteral("n") + id, QStringLiteral("contains"), 1, 1);
                edge.label = QString();
                edge.payloadJson = QStringLiteral("{}");
                edges << edge;
            }
            return id;
        };
        // The book spans 3,000 chapters for 20 x 30 and 12,500 for 50 x 50. These are numbers in
        // the payloads; no chapter rows are written here.
        const qint64 chapters = qint64(stages) * beats * 5;
        const QString book = add(QStringLiteral("rhythm_book"), "book", {}, {}, 0, 1, chapters, 0);
        for (int s = 0; s < stages; ++s) {
            // Stages follow each other without a gap: with 30 beats, stage 1 (counting from 0)
            // covers 151 to 300, and its last beat covers 296 to 300.
            const qint64 first = qint64(s) * beats * 5 + 1;
            const QString stage = add(QStringLiteral("rhythm_major"), "major", QStringLiteral("b") + book,
                                      QStringLiteral("n") + book, s, first, first + beats * 5 - 1, s + 1);
            stageNodes << QStringLiteral("n") + stage;
            for (int b = 0; b < beats; ++b) {
                // Beats sort from 1000 in every stage, which puts them after the book at 0 and the
                // stages at 1 to 50.
                add(QStringLiteral("rhythm_minor"), "minor", QStringLiteral("b") + stage, QStringLiteral("n") + stage, b,
                    first + b * 5, first + b * 5 + 4, b + 1000);
            }
        }
        // The body is a coroutine that reads its captures from the lambda object, so it is kept in
        // a named local that lives until the wait below returns. Blocks go in before the nodes
        // that name them, and nodes before the edges that join them.
        const StoryTransactionBody<> body = [&](DatabaseTransaction &tx) -> QCoro::Task<> {
            co_await database->storyBlocks().insertAll(tx, blocks);
            co_await database->storyGraphNodes().insertAll(tx, nodes);
            co_await database->storyGraphEdges().insertAll(tx, edges);
        };
        blockingWait(database->transaction(body));
        return stageNodes;
    }
};

// Sorts the samples in place and needs at least one. With five samples the median is the third; an
// even count would give the upper of the two middle ones.
void report(benchmark::State &state, std::vector<double> &millis) {
    std::sort(millis.begin(), millis.end());
    state.counters["median_ms"] = millis[millis.size() / 2];
    state.counters["max_ms"] = millis.back();
}

void BM_DeleteStage(benchmark::State &state) {
    RhythmMutationBenchSetup setup;
    RhythmTreeMutationService service(setup.repository);
    std::vector<double> millis;
    for (auto _ : state) {
        state.PauseTiming();
        // Writing the tree costs far more rows than the edit names, so it stays outside both the
        // library's timer and the samples.
        const QStringList stages = setup.writeTree(int(state.range(0)), int(state.range(1)));
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        // For 20 stages this is index 10, chapters 1501 to 1650 of a 20 x 30 tree, so there are
        // stages on both sides of the gap.
        blockingWait(service.deleteNode(stages[stages.size() / 2]));
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    report(state, millis);
}
BENCHMARK(BM_DeleteStage)->ArgNames({"stages", "beats"})->Args({20, 30})->Args({50, 50})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_UpdateMiddleStage(benchmark::State &state) {
    RhythmMutationBenchSetup setup;
    RhythmTreeMutationService service(setup.repository);
    const int stages = int(state.range(0));
    const int beats = int(state.range(1));
    const QStringList stageNodes = setup.writeTree(stages, beats);
    // The first chapter of the stage at index stages / 2, by the same formula as in writeTree:
    // 1501 for 20 x 30 and 6251 for 50 x 50. The two must agree, or the update would move the
    // stage somewhere else.
    const qint64 first = qint64(stages / 2) * beats * 5 + 1;
    std::vector<double> millis;
    int n = 0;
    for (auto _ : state) {
        // Alternately one chapter wider and back, so every run moves the neighbours.
        const qint64 widen = (n++ % 2 == 0) ? 1 : 0;
        const auto start = std::chrono::steady_clock::now();
        // For 20 x 30 the range goes from 1501-1650 to 1500-1651, taking one chapter from each
        // neighbour, and back on the next run. Sending the same range each time would leave
        // nothing to move after the first run.
        blockingWait(service.updateNode(stageNodes[stages / 2], QStringLiteral("Middle"), QString(), std::nullopt,
                                        first - widen, first + beats * 5 - 1 + widen));
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    report(state, millis);
}
// Real time is used because CPU time leaves out the time a thread spends waiting.
BENCHMARK(BM_UpdateMiddleStage)->ArgNames({"stages", "beats"})->Args({20, 30})->Args({50, 50})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
