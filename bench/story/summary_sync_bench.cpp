// The summary impact of a long work: 3,000 chapters under 20 stages of 30 beats. Previewing
// the impact of a chapter's change and preparing a downward sync from the book should each
// take under 100 ms: the graph's blocks are read in one query and each payload decoded once.
#include "support/bench_story_store.h"

#include "data/database/story_blocks_table.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "features/story/domain/story_block_draft.h"
#include "features/story/domain/story_graph_bundle.h"
#include "features/story/domain/summary_sync.h"

#include <QDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace inkvale;

namespace {

// Has to match the span of the tree built below, 20 stages of 150 chapters each. A smaller value
// would leave ranges pointing past the last chapter, a larger one chapters that no stage covers.
constexpr int summaryBenchChapters = 3000;

// Each benchmark builds its own setup ahead of its timed loop, so none of this work is in the
// figures. Chapters go in as one batch, then the graph, then 621 blocks (1 + 20 + 600) from the
// top down, because a child's payload needs the stored id of its parent.
struct SummaryBenchSetup : bench::BenchStoryStore {
    StoryWork work;
    QString graphId;
    QString bookNodeId;

    SummaryBenchSetup() : BenchStoryStore(QDir::currentPath() + QStringLiteral("/summary-bench-XXXXXX")) {
        work = newLongNovel(QStringLiteral("Long"));
        QList<StoryChaptersCompanion> changes;
        for (int i = 0; i < summaryBenchChapters; ++i) {
            // Ids count from 0 but titles from 1, so c1500 is titled 第1501章. The stage and beat
            // ranges further down count from 1 as well.
            auto change = StoryChaptersCompanion::insert(QStringLiteral("c%1").arg(i), work.id,
                                                         QStringLiteral("第%1章").arg(i + 1), i, 1, 1);
            change.contentFormat = QStringLiteral("markdown");
            change.summary = QStringLiteral("第%1章的概要").arg(i + 1);
            changes.append(change);
        }
        blockingWait(database->storyChapters().insertAll(*database, changes));

        graphId = blockingWait(repository->createGraph(StoryGraphDraft{work.id, QStringLiteral("rhythm_tree"),
                                                                       QStringLiteral("节奏树"), QStringLiteral("draft"),
                                                                       Json::object()}))
                      .id;
        // Stores a block, then the graph node that points at it, and returns the id of the block,
        // which callers pass on as the parent. The node's id leaves only through nodeId, which the
        // book alone asks for.
        const auto add = [&](const QString &kind, const QString &title, const QString &parent, int order, int start,
                             int end, QString *nodeId = nullptr) {
            StoryBlockDraft block;
            block.workId = work.id;
            block.kind = kind;
            block.title = title;
            block.summary = title + QStringLiteral(" 的摘要");
            block.sourceType = QStringLiteral("template");
            block.payload = Json{{"graphId", json::toStd(graphId)}, {"order", order}, {"startChapter", start},
                                 {"endChapter", end}, {"chapterCount", end - start + 1}};
            // This key is what links a child to its parent; the setup writes no graph edges. The
            // book passes an empty parent and gets no key.
            if (!parent.isEmpty()) block.payload["parentBlockId"] = json::toStd(parent);
            const StoryBlock stored = blockingWait(repository->createBlock(block));
            const StoryGraphNode node = blockingWait(
                repository->createGraphNode(StoryGraphNodeDraft{graphId, stored.id, kind, title, Json::object(), order}));
            if (nodeId) *nodeId = node.id;
            return stored.id;
        };
        const QString book =
            add(QStringLiteral("rhythm_book"), QStringLiteral("Book"), {}, 0, 1, summaryBenchChapters, &bookNodeId);
        for (int s = 0; s < 20; ++s) {
            // For s = 10 the stage covers chapters 1501 to 1650, and its beat b = 2 covers 1511 to
            // 1515. Thirty beats of five fill the stage exactly, so each chapter lies in one beat
            // and the last stage ends at 3000.
            const int first = s * 150 + 1;
            const QString stage =
                add(QStringLiteral("rhythm_major"), QStringLiteral("Stage %1").arg(s + 1), book, s + 1, first, first + 149);
            for (int b = 0; b < 30; ++b) {
                add(QStringLiteral("rhythm_minor"), QStringLiteral("Beat %1.%2").arg(s + 1).arg(b + 1), stage,
                    1000 + b, first + b * 5, first + b * 5 + 4);
            }
        }
    }
};

// Sorts the caller's samples in place and needs at least one. With the 20 samples taken here the
// median is the eleventh smallest, not the mean of the middle two.
void summaryBenchReport(benchmark::State &state, std::vector<double> &millis) {
    std::sort(millis.begin(), millis.end());
    state.counters["median_ms"] = millis[millis.size() / 2];
    state.counters["max_ms"] = millis.back();
}

void BM_PreviewSummaryImpactOfAChapter(benchmark::State &state) {
    SummaryBenchSetup setup;
    std::vector<double> millis;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const SummaryImpactPlan plan =
            blockingWait(setup.repository->previewRhythmSummaryImpact(QStringLiteral("c1500"), setup.graphId, setup.work.id));
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        // Checked after the sample is taken: one beat, one stage and the book make three.
        if (plan.ancestorIds.size() != 3) state.SkipWithError("wrong ancestors");
    }
    summaryBenchReport(state, millis);
}
BENCHMARK(BM_PreviewSummaryImpactOfAChapter)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void BM_PrepareDownwardSyncFromTheBook(benchmark::State &state) {
    SummaryBenchSetup setup;
    std::vector<double> millis;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const SummaryImpactPlan plan =
            blockingWait(setup.repository->previewRhythmSummaryImpact(setup.bookNodeId, setup.graphId, setup.work.id));
        // Runs inside the timed span, so a sample covers the preview and the preparation together.
        const SummarySyncBatch batch = prepareSummarySync({plan, SummaryPropagationIntent::reviseDownward});
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        // Everything beneath the book is a target but not the book itself: 20 stages, 600 beats
        // and 3,000 chapters, 3,620 in all.
        if (batch.targetIds.size() != 20 + 600 + summaryBenchChapters) state.SkipWithError("wrong target count");
    }
    summaryBenchReport(state, millis);
}
BENCHMARK(BM_PrepareDownwardSyncFromTheBook)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

} // namespace
