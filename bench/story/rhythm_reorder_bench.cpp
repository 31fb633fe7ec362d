// Moving a stage among its siblings, laying beats end to end in a new sequence, and seeding a
// tree from the default template. Targets on the development machine: the move under 1 s
// at 10,000 chapters, growing linearly; the layout under 200 ms at 100,000 planned
// chapters; a seed under 300 ms.
#include "support/bench_story_store.h"

#include "data/database/story_chapters_table.h"
#include "features/story/application/rhythm_tree_mutation_service.h"
#include "features/story/domain/story_block_draft.h"
#include "features/story/domain/story_graph_bundle.h"
#include "features/story/domain/rhythm_chapter_range_policy.h"
#include "features/story/domain/rhythm_range_allocation.h"

#include <QDir>

#include <benchmark/benchmark.h>

using namespace inkvale;

namespace {

// Both the stored tree and the in-memory layout use 20 × 30 = 600 beats, whatever the chapter
// count, so only the number of chapters changes between runs.
constexpr int benchStages = 20;
constexpr int benchBeatsPerStage = 30;

struct ReorderBenchSetup : bench::BenchStoryStore {
    StoryWork work;
    // Stage node ids in their current order.
    QStringList stageNodes;

    // The work comes first because its id goes into every row and block. The chapter rows are then
    // written in one batch through the table, and the tree last.
    explicit ReorderBenchSetup(int chapters)
        : BenchStoryStore(QDir::currentPath() + QStringLiteral("/rhythm-reorder-bench-XXXXXX")) {
        work = newLongNovel(QStringLiteral("Long"));
        QList<StoryChaptersCompanion> rows;
        // Order counts from 0 while ids and titles differ by one: i = 0 is stored as c0 with order
        // 0 but titled as chapter 1.
        for (int i = 0; i < chapters; ++i) {
            auto row = StoryChaptersCompanion::insert(QStringLiteral("c%1").arg(i), work.id,
                                                      QStringLiteral("第%1章").arg(i + 1), i, 1, 1);
            row.contentFormat = QStringLiteral("markdown");
            rows.append(row);
        }
        blockingWait(database->storyChapters().insertAll(*database, rows));
        writeTree(chapters);
    }

    // Writes the tree from the top down, because a child's payload names its parent's stored block
    // id, which exists only once the parent has been created.
    void writeTree(int chapters) {
        const StoryGraph graph = blockingWait(repository->createGraph(StoryGraphDraft{
            work.id, QStringLiteral("rhythm_tree"), QStringLiteral("节奏树"), QStringLiteral("draft"), Json::object()}));
        // Stores one tree entry as a block, which carries parent, order and chapter range, and a
        // graph node pointing at that block. Block first, since the node needs its id.
        const auto add = [&](const QString &kind, const QString &title, const QString &parent, qint64 order,
                             RhythmTreeChapterRange range) {
            StoryBlockDraft block;
            block.workId = work.id;
            block.kind = kind;
            block.title = title;
            block.sourceType = QStringLiteral("template");
            block.payload = Json{{"graphId", json::toStd(graph.id)}, {"order", order},
                                 {"startChapter", range.startChapter}, {"endChapter", range.endChapter}};
            // The book is added with an empty parent, so its payload has no parentBlockId key at
            // all.
            if (!parent.isEmpty()) block.payload["parentBlockId"] = json::toStd(parent);
            const StoryBlock stored = blockingWait(repository->createBlock(block));
            const StoryGraphNode node = blockingWait(
                repository->createGraphNode(StoryGraphNodeDraft{graph.id, stored.id, kind, title, Json::object(), order}));
            // Two ids for two uses: children link to the block id, while moving a stage takes the
            // node id.
            return std::pair{stored.id, node.id};
        };
        const QString book = add(QStringLiteral("rhythm_book"), QStringLiteral("Book"), {}, 0, {1, chapters}).first;
        // One weight of 1 per beat, in tree order, so beat b of stage s is entry s * 30 + b: beat
        // 5 of stage 2 is entry 65.
        const QList<RhythmTreeChapterRange> beats =
            allocateRhythmChapterRanges(1, chapters, QList<qint64>(benchStages * benchBeatsPerStage, 1));
        for (int s = 0; s < benchStages; ++s) {
            // A stage reaches from the start of its first beat to the end of its last one; stage 1
            // spans entries 30 to 59.
            const RhythmTreeChapterRange span{beats[s * benchBeatsPerStage].startChapter,
                                              beats[(s + 1) * benchBeatsPerStage - 1].endChapter};
            const auto [stage, stageNode] = add(QStringLiteral("rhythm_major"), QStringLiteral("S%1").arg(s), book, s, span);
            stageNodes << stageNode;
            for (int b = 0; b < benchBeatsPerStage; ++b) {
                add(QStringLiteral("rhythm_minor"), QStringLiteral("B%1.%2").arg(s).arg(b), stage, b,
                    beats[s * benchBeatsPerStage + b]);
            }
        }
    }
};

// The store and tree are built once, outside the timed loop, and each iteration works on the order
// the one before it left.
void BM_MoveFirstStageToTheEnd(benchmark::State &state) {
    ReorderBenchSetup setup(int(state.range(0)));
    RhythmTreeMutationService service(setup.repository);
    for (auto _ : state) {
        blockingWait(service.moveSiblingToIndex(setup.stageNodes.first(), benchStages - 1));
        // Rotates the local list the way the stored siblings just moved. Without it the next
        // iteration would move the stage that is already at index 19.
        setup.stageNodes.append(setup.stageNodes.takeFirst());
    }
}
// Wall-clock time is used because the thread's own CPU time leaves out the time it spends blocked
// in blockingWait. Five iterations move five different stages out of 20.
BENCHMARK(BM_MoveFirstStageToTheEnd)->ArgName("chapters")->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond)
    ->UseRealTime()->Iterations(5);

// Works on ranges in memory only; no store is opened, and the input sequence is prepared before
// timing starts.
void BM_LayBeatsInSequence(benchmark::State &state) {
    const qint64 planned = state.range(0);
    const QList<RhythmTreeChapterRange> ranges =
        allocateRhythmChapterRanges(1, planned, QList<qint64>(benchStages * benchBeatsPerStage, 1));
    QList<RhythmChapterNumberRange> sequence;
    // The sequence after moving the first stage's beats to the end.
    for (qsizetype i = 0; i < ranges.size(); ++i) {
        // Rotates by one stage: position 0 takes range 30, and position 570 takes (570 + 30) % 600
        // = range 0. The ranges therefore reach the policy out of chapter order.
        const qsizetype from = (i + benchBeatsPerStage) % ranges.size();
        sequence << RhythmChapterNumberRange{ranges[from].startChapter, ranges[from].endChapter};
    }
    for (auto _ : state) benchmark::DoNotOptimize(RhythmChapterRangePolicy::laySiblingsInSequence(1, sequence));
}
BENCHMARK(BM_LayBeatsInSequence)->ArgName("planned")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_SeedDefaultTemplate(benchmark::State &state) {
    bench::BenchStoryStore store(QDir::currentPath() + QStringLiteral("/rhythm-seed-bench-XXXXXX"));
    for (auto _ : state) {
        // Each seed gets a work of its own, created while the clock is stopped. The store is
        // shared, so later iterations run on a database that already holds the earlier works.
        state.PauseTiming();
        const StoryWork work = store.newLongNovel(QStringLiteral("Seeded"));
        state.ResumeTiming();
        blockingWait(store.repository->createRhythmGraphSeed(QStringLiteral("territory-xianxia"), work.id,
                                                             state.range(0)));
    }
}
BENCHMARK(BM_SeedDefaultTemplate)->ArgName("chapters")->Arg(250)->Arg(10000)->Unit(benchmark::kMillisecond)
    ->UseRealTime()->Iterations(10);

} // namespace
