// The rhythm tree on a long work: adding a chapter to a work of 3,000 chapters with and
// without a tree of 20 stages of 30 beats (the sync should add at most 20 ms), and reading
// the whole hierarchy (load under 200 ms; the outline's build on its own).
#include "support/bench_story_store.h"

#include "data/database/story_chapters_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "data/database/story_graphs_table.h"
#include "features/ai/data/rhythm_hierarchy_reader.h"
#include "features/story/domain/story_block_draft.h"
#include "features/story/data/story_chapter_draft.h"
#include "features/story/domain/story_graph_bundle.h"

#include <QDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace inkvale;

namespace {

// Measures what a rhythm tree costs on a work of 3,000 chapters. RhythmBenchSetup fills the work
// and, if asked, lays a tree of 20 stages and 600 beats over it. One benchmark adds chapters with
// and without the tree, one loads the hierarchy from the database, and one builds the outline from
// data read beforehand. The first two report the median and maximum of their own samples.
constexpr int rhythmBenchChapters = 3000;

struct RhythmBenchSetup : bench::BenchStoryStore {
    StoryWork work;

    // The chapters are inserted in one call and the tree comes last, so filling the work is not a
    // series of chapter additions to a work that already has a tree.
    explicit RhythmBenchSetup(bool withTree)
        : BenchStoryStore(QDir::currentPath() + QStringLiteral("/rhythm-bench-XXXXXX")) {
        work = newLongNovel(QStringLiteral("Long"));
        QList<StoryChaptersCompanion> changes;
        for (int i = 0; i < rhythmBenchChapters; ++i) {
            // Ids and sort positions count from 0 and titles from 1: c0 is the first chapter and
            // c2999 the last.
            auto change = StoryChaptersCompanion::insert(QStringLiteral("c%1").arg(i), work.id,
                                                         QStringLiteral("第%1章").arg(i + 1), i, 1, 1);
            change.contentFormat = QStringLiteral("markdown");
            changes.append(change);
        }
        blockingWait(database->storyChapters().insertAll(*database, changes));
        if (withTree) writeTree();
    }

    // 20 stages of 30 beats, five chapters a beat.
    void writeTree() {
        const StoryGraph graph = blockingWait(repository->createGraph(
            StoryGraphDraft{work.id, QStringLiteral("rhythm_tree"), QStringLiteral("节奏树"), QStringLiteral("draft"), Json::object()}));
        // Stores one block and one node through the repository and returns the id the stored block
        // was given. Children need that id for parentBlockId, so the book is made before its
        // stages and each stage before its beats. The parent link is kept in the block payload; no
        // edges are written.
        const auto add = [&](const QString &kind, const QString &level, const QString &title, const QString &parent,
                             int order, int start, int end) {
            StoryBlockDraft block;
            block.workId = work.id;
            block.kind = kind;
            block.title = title;
            block.summary = title + QStringLiteral(" 的摘要");
            block.sourceType = QStringLiteral("template");
            block.payload = Json{{"level", json::toStd(level)}, {"graphId", json::toStd(graph.id)}, {"order", order},
                                 {"startChapter", start}, {"endChapter", end}, {"chapterCount", end - start + 1}};
            if (!parent.isEmpty()) block.payload["parentBlockId"] = json::toStd(parent);
            const StoryBlock stored = blockingWait(repository->createBlock(block));
            StoryGraphNodeDraft node{graph.id, stored.id, kind, title, Json{{"source", "block"}}, order};
            blockingWait(repository->createGraphNode(node));
            return stored.id;
        };
        const QString book = add(QStringLiteral("rhythm_book"), QStringLiteral("book"), QStringLiteral("Book"), {}, 0,
                                 1, rhythmBenchChapters);
        for (int s = 0; s < 20; ++s) {
            // A stage is 30 beats x 5 chapters = 150. The last one starts at 19 x 150 + 1 = 2851
            // and ends at 3000, so these fixed numbers must change together with
            // rhythmBenchChapters for the tree to cover the work exactly.
            const int first = s * 150 + 1;
            const QString stage = add(QStringLiteral("rhythm_major"), QStringLiteral("major"),
                                      QStringLiteral("Stage %1").arg(s + 1), book, s, first, first + 149);
            for (int b = 0; b < 30; ++b) {
                add(QStringLiteral("rhythm_minor"), QStringLiteral("minor"), QStringLiteral("Beat %1.%2").arg(s + 1).arg(b + 1),
                    stage, b, first + b * 5, first + b * 5 + 4);
            }
        }
    }
};

// Needs at least one sample. For an even count the median is the upper middle one: the 16th of 30,
// or the 6th of 10.
void rhythmBenchReport(benchmark::State &state, std::vector<double> &millis) {
    std::sort(millis.begin(), millis.end());
    state.counters["median_ms"] = millis[millis.size() / 2];
    state.counters["max_ms"] = millis.back();
}

// The argument 0 or 1 decides whether the tree exists, and the gap between the two results is the
// cost of the sync. The added chapters stay, so the last of the 30 runs adds to a work of 3,029.
void BM_AddChapterToA3000ChapterWork(benchmark::State &state) {
    RhythmBenchSetup setup(state.range(0) != 0);
    std::vector<double> millis;
    int n = 0;
    for (auto _ : state) {
        StoryChapterDraft draft{QStringLiteral("New %1").arg(++n), PlumetChapterKind::chapter};
        const auto start = std::chrono::steady_clock::now();
        blockingWait(setup.repository->addChapter(draft, setup.work.id));
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    rhythmBenchReport(state, millis);
}
BENCHMARK(BM_AddChapterToA3000ChapterWork)->ArgName("tree")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

// Times the load from the database with one reader for all runs. The tree is never changed between
// them.
void BM_LoadRhythmHierarchy(benchmark::State &state) {
    RhythmBenchSetup setup(true);
    RhythmHierarchyReader reader(setup.repository);
    std::vector<double> millis;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const RhythmHierarchy hierarchy = blockingWait(reader.load(setup.work.id));
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        // Checked after the sample is taken, so it does not count towards it. 20 stages x 30 beats
        // make 600; any other number means that the time belongs to a different tree.
        if (hierarchy.beatCount() != 600) state.SkipWithError("wrong beat count");
    }
    rhythmBenchReport(state, millis);
}
BENCHMARK(BM_LoadRhythmHierarchy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// All reading is done before the loop, so the time is that of building the outline and its derived
// parts from lists in memory.
void BM_BuildOutlineWithDerivedAncillary(benchmark::State &state) {
    RhythmBenchSetup setup(true);
    const std::optional<StoryGraph> graph = blockingWait(setup.repository->findRhythmGraph(setup.work.id));
    // The graph is used without a check because the setup was asked for a tree and has just
    // created it.
    const StoryGraphBundle bundle = blockingWait(setup.repository->getGraphBundle(graph->id));
    const QList<StoryBlock> blocks = blockingWait(setup.repository->listGraphBlocks(graph->id));
    const QList<StoryChapter> chapters = blockingWait(setup.repository->listChapters(setup.work.id));
    for (auto _ : state) {
        // DoNotOptimize keeps the compiler from dropping an outline that nothing else uses.
        benchmark::DoNotOptimize(RhythmTreeOutline::fromData(blocks, bundle, setup.work).withDerivedAncillary(chapters));
    }
}
// No iteration count is set, so the library picks one; the loop leaves its input unchanged and can
// repeat freely.
BENCHMARK(BM_BuildOutlineWithDerivedAncillary)->Unit(benchmark::kMillisecond);

} // namespace
