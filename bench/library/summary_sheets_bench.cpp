// The summary flow of the outline on a work of 1,000 chapters and 300 beats (10 stages of 30):
// the impact sheet of the book opened with its plan and names (target: under 150 ms), and
// the results sheet of a sync with 300 changes to review (target: under 100 ms).
#include "support/bench_story_store.h"
#include "support/paint_probe.h"

#include "app/platform/app_tasks.h"
#include "app/shell/app_sheet.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_graph_edges_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "data/database/story_graphs_table.h"
#include "features/library/presentation/library_graph_detail_body.h"
#include "features/library/presentation/library_summary_sync_sheets.h"

#include <QDir>
#include <QElapsedTimer>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

using namespace inkvale;

namespace {

// The stages must divide the chapters evenly, or the last chapters would fall outside every stage:
// 1000 / 10 gives 100 each. The tree has 1 + 10 + 300 = 311 blocks.
constexpr int benchChapters = 1000;
constexpr int benchStages = 10;
constexpr int benchBeatsPerStage = 30;

// Holds the stored work and a live outline panel on it, both shared by all iterations. The panel
// owns body as its child; being a member, it is destroyed before the base store that body's
// repository came from.
struct SummarySheetsBenchSetup : bench::BenchStoryStore {
    StoryWork work;
    StoryGraph graph;
    QString bookNodeId;
    QWidget panel;
    LibraryGraphDetailBody *body = nullptr;

    SummarySheetsBenchSetup() : BenchStoryStore(QDir::currentPath() + QStringLiteral("/summary-sheets-bench-XXXXXX")) {
        work = newLongNovel(QStringLiteral("Long"));
        QList<StoryChaptersCompanion> chapters;
        for (int i = 0; i < benchChapters; ++i) {
            // Ids count from 0 and titles from 1, so c0 is 第1章.
            auto row = StoryChaptersCompanion::insert(QStringLiteral("c%1").arg(i), work.id,
                                                      QStringLiteral("第%1章").arg(i + 1), i, 1, 1);
            row.contentFormat = QStringLiteral("markdown");
            chapters << row;
        }
        blockingWait(database->storyChapters().insertAll(*database, chapters));
        // Must run before the body is made, because it sets the graph whose id goes into the
        // parameters.
        writeTree();
        LibraryGraphDetailBodyParams params;
        params.repository = repository;
        params.workId = work.id;
        params.graphId = graph.id;
        new QVBoxLayout(&panel);
        body = new LibraryGraphDetailBody(std::move(params), &panel);
        panel.layout()->addWidget(body);
        panel.resize(1200, 800);
        panel.show();
        // Waits until the outline is on screen, so its loading does not run into the first
        // measured sheet.
        bench::waitUntil([this] { return body->shown() == LibraryGraphDetailBody::Shown::rhythm; });
    }

    // Collects the blocks, nodes and edges in memory, parents first, then writes them together. It
    // also sets graph and bookNodeId, which the benchmarks use.
    void writeTree() {
        graph = blockingWait(repository->createGraph(StoryGraphDraft{work.id, QStringLiteral("rhythm_tree"),
                                                                     QStringLiteral("节奏树"), QStringLiteral("draft"),
                                                                     Json::object()}));
        QList<StoryBlocksCompanion> blocks;
        QList<StoryGraphNodesCompanion> nodes;
        QList<StoryGraphEdgesCompanion> edges;
        int counter = 0;
        // Adds one block with its node and, below the root, the edge from its parent. One counter
        // numbers all three, so number 2 gives b2, n2 and e2, and the bare number is returned for
        // use as a parent. The book is 1, the first stage 2, its beats 3 to 32, and the second
        // stage 33.
        const auto add = [&](const QString &kind, const char *level, const QString &parent, qint64 order, qint64 start,
                             qint64 end, qint64 sortOrder) {
            const QString id = QString::number(++counter);
            // Both chapter bounds are inclusive, hence the + 1: chapters 4 to 6 count as 3.
            Json payload{{"level", level}, {"graphId", json::toStd(graph.id)}, {"order", order},
                         {"startChapter", start}, {"endChapter", end}, {"chapterCount", end - start + 1}};
            // The parent is recorded twice, here by block id and below as a "contains" edge
            // between nodes. The two must agree. The book has neither.
            if (!parent.isEmpty()) payload["parentBlockId"] = json::toStd(QStringLiteral("b") + parent);
            auto block = StoryBlocksCompanion::insert(QStringLiteral("b") + id, work.id, kind, 1, 1);
            block.title = kind + id;
            block.summary = QStringLiteral("概要 ") + id;
            block.sourceType = QStringLiteral("template");
            block.sourceRefJson = QStringLiteral("[]");
            block.payloadJson = json::dump(payload);
            blocks << block;
            auto node = StoryGraphNodesCompanion::insert(QStringLiteral("n") + id, graph.id, kind, kind + id, 1, 1);
            node.blockId = QStringLiteral("b") + id;
            node.payloadJson = QStringLiteral(R"({"source":"block"})");
            node.sortOrder = sortOrder;
            nodes << node;
            if (!parent.isEmpty()) {
                auto edge = StoryGraphEdgesCompanion::insert(QStringLiteral("e") + id, graph.id, QStringLiteral("n") + parent,
                                                             QStringLiteral("n") + id, QStringLiteral("contains"), 1, 1);
                edge.label = QString();
                edge.payloadJson = QStringLiteral("{}");
                edges << edge;
            }
            return id;
        };
        const QString book = add(QStringLiteral("rhythm_book"), "book", {}, 0, 1, benchChapters, 0);
        bookNodeId = QStringLiteral("n") + book;
        const int perStage = benchChapters / benchStages;
        for (int s = 0; s < benchStages; ++s) {
            // Chapter numbers start at 1, so stage 0 covers 1 to 100 and stage 9 covers 901 to
            // 1000.
            const qint64 first = qint64(s) * perStage + 1;
            const QString stage = add(QStringLiteral("rhythm_major"), "major", book, s, first, first + perStage - 1, s + 1);
            for (int b = 0; b < benchBeatsPerStage; ++b) {
                // Multiplying before dividing spreads the remainder, as 100 chapters do not split
                // evenly into 30 beats. In the first stage the beats cover 1–3, 4–6, 7–10 and so
                // on to 97–100. Each end is the next start less one, so there are no gaps or
                // overlaps.
                const qint64 start = first + qint64(b) * perStage / benchBeatsPerStage;
                const qint64 end = first + qint64(b + 1) * perStage / benchBeatsPerStage - 1;
                // Beats sort from 1000 to 1029, after the stages' 1 to 10. The values repeat in
                // each stage, so they order beats only within one parent.
                add(QStringLiteral("rhythm_minor"), "minor", stage, b, start, end, b + 1000);
            }
        }
        // The order follows the references: nodes name blocks, and edges name nodes. A single
        // transaction keeps a half-written tree from being seen.
        const StoryTransactionBody<> write = [&](DatabaseTransaction &tx) -> QCoro::Task<> {
            co_await database->storyBlocks().insertAll(tx, blocks);
            co_await database->storyGraphNodes().insertAll(tx, nodes);
            co_await database->storyGraphEdges().insertAll(tx, edges);
        };
        blockingWait(database->transaction(write));
    }

    // Opens a sheet through `open`, paints it once and closes it; the time until painted.
    double openAndPaint(const std::function<QCoro::Task<>()> &open) {
        QElapsedTimer timer;
        timer.start();
        auto finished = std::make_shared<bool>(false);
        // The lambda captures nothing and takes its values as parameters, because a coroutine
        // copies parameters into its frame but not captures. A capturing temporary would be gone
        // while the coroutine is still suspended. The copy in run also keeps the caller's captures
        // alive until the sheet closes.
        detachTask([](std::function<QCoro::Task<>()> run, std::shared_ptr<bool> done) -> QCoro::Task<> {
            co_await run();
            *done = true;
        }(open, finished), QStringLiteral("bench"));
        bench::waitUntil([this] { return AppSheetFrame::topmostIn(&panel) != nullptr; });
        // Painting the panel includes the sheet, which is found as a frame inside it. The time is
        // taken right after, so closing is not counted.
        panel.grab();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        if (AppSheetFrame *frame = AppSheetFrame::topmostIn(&panel)) frame->reject();
        // Waiting for the task to finish keeps the next call from finding this sheet still open
        // and stopping its clock too early.
        bench::waitUntil([finished] { return *finished; });
        return seconds;
    }
};

// Built on first use and shared by both benchmarks, since filling the store is slow. The deletion
// is handed to the bench support's list because the setup holds a QWidget, which must not outlive
// the QApplication.
SummarySheetsBenchSetup &summaryBenchSetup() {
    static SummarySheetsBenchSetup *setup = [] {
        auto *made = new SummarySheetsBenchSetup;
        bench::beforeApplicationEnds().push_back([made] { delete made; });
        return made;
    }();
    return *setup;
}

void BM_SummaryImpactSheetOfTheBook(benchmark::State &state) {
    SummarySheetsBenchSetup &setup = summaryBenchSetup();
    for (auto _ : state) {
        const double seconds = setup.openAndPaint([&setup]() -> QCoro::Task<> {
            // The plan and the names are fetched inside the task, so the measured time covers both
            // queries as well as the sheet.
            const SummaryImpactPlan plan =
                co_await setup.repository->previewRhythmSummaryImpact(setup.bookNodeId, setup.graph.id, setup.work.id);
            const QHash<QString, QString> names = co_await setup.body->_summaryTargetNames();
            co_await showSummaryImpactSheet(&setup.panel, plan, names, true);
        });
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_SummaryImpactSheetOfTheBook)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_SummaryResultsSheetOf300Changes(benchmark::State &state) {
    SummarySheetsBenchSetup &setup = summaryBenchSetup();
    SummaryBatchResult result;
    SummarySyncResultsOptions options;
    // The targets c0 to c299 are real chapters of the work, and each has a name in the options.
    // All of them need review, so the sheet gets 300 pending changes.
    for (int i = 0; i < 300; ++i) {
        SummaryPreparedChange change;
        change.proposal.targetId = QStringLiteral("c%1").arg(i);
        change.proposal.summary = QStringLiteral("新的概要 %1").arg(i);
        change.state = SummaryProposalState::needsReview;
        result.pendingChanges << change;
        options.names.insert(change.proposal.targetId, QStringLiteral("第%1章").arg(i + 1));
    }
    for (auto _ : state) {
        const double seconds = setup.openAndPaint([&setup, result, options]() -> QCoro::Task<> {
            // These copies live in the coroutine's frame, so they last until the sheet has closed.
            const SummaryBatchResult shown = result;
            const SummarySyncResultsOptions named = options;
            // Left empty: openAndPaint rejects the sheet without choosing anything in it.
            const std::function<QCoro::Task<>(QString)> offer;
            co_await showSummarySyncResultsSheet(&setup.panel, setup.graph.id, offer, setup.repository, shown,
                                                 setup.work.id, named);
        });
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_SummaryResultsSheetOf300Changes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

} // namespace
