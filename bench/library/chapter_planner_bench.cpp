// The chapter planner drawer for a beat of 200 chapters in a work of 2,000 on a real database
// and chapter files: open to every slot painted, a repaint that reads nothing again, and the
// rebuild of the slots for a changed beat text. Goals on this machine class: open under 150 ms,
// repaint under 16 ms; the counters give the chapter list and status reads per open.
#include "features/library/presentation/rhythm_tree_chapter_planner_drawer.h"
#include "features/story/data/story_chapter_draft.h"
#include "support/bench_story_store.h"
#include "support/paint_probe.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

using namespace inkvale;

namespace {

// Benchmarks share one lazily built setup: a filled story database plus a shown panel. Each
// benchmark opens its own drawer in that panel, times its step by hand and deletes the drawer
// before it ends, so the next one starts with an empty panel. Time is reported through
// SetIterationTime, which keeps the import and the teardown out of the results. The repaint and
// redraw runs also compare the drawer's read counters before and after the loop, and fail when
// they grew.
constexpr int plannerBenchChapters = 2000;
constexpr qint64 plannerBenchStart = 901;
// Both ends belong to the beat: 1100 - 901 + 1 = 200 chapters.
constexpr qint64 plannerBenchEnd = 1100;

struct PlannerBenchSetup : bench::BenchStoryStore {
    StoryWork work;
    // Declared after the work and outside the base class, so it is destroyed first: widgets still
    // inside the panel go before the store they read from.
    QWidget panel;

    PlannerBenchSetup() : BenchStoryStore(QDir::currentPath() + QStringLiteral("/chapter-planner-bench-XXXXXX")) {
        work = newLongNovel(QStringLiteral("Harbour"));
        QList<StoryChapterImport> chapters;
        for (int i = 0; i < plannerBenchChapters; ++i) {
            chapters << StoryChapterImport{QStringLiteral("第%1章").arg(i + 1),
                                           QStringLiteral("林舟推开城门，走进了临川城。第%1章。").arg(i + 1)};
        }
        blockingWait(repository->importChapters(work.id, chapters));
        const QList<StoryChapter> stored = blockingWait(repository->listChapters(work.id));
        // Every second stored chapter gets an outline, 1,000 of 2,000, so the beat's slots mix
        // chapters with and without one.
        for (int i = 0; i < stored.size(); i += 2) {
            blockingWait(repository->updateChapterOutline(stored[i].id, QStringLiteral("林舟进城，发现信物被调包。"),
                                                          stored[i].title));
        }
        new QVBoxLayout(&panel);
        panel.layout()->setContentsMargins(0, 0, 0, 0);
        panel.resize(372, 800);
        // The panel must be visible, since repaint() does nothing on a hidden widget and the
        // timings would then leave out the painting.
        panel.show();
    }

    RhythmTreeMinorBeatSelection beat() const {
        RhythmTreeMinorBeatSelection selection;
        selection.workId = work.id;
        selection.nodeId = QStringLiteral("bench-node");
        selection.blockId = QStringLiteral("bench-block");
        selection.title = QStringLiteral("入城");
        selection.summary = QStringLiteral("林舟进城。");
        selection.startChapter = plannerBenchStart;
        selection.endChapter = plannerBenchEnd;
        selection.chapterCount = plannerBenchEnd - plannerBenchStart + 1;
        return selection;
    }

    // Returns once loading has ended, a status read has happened and the card of the last chapter,
    // 1100, exists; the synchronous repaint then puts the painting inside the caller's timing. The
    // panel is the drawer's parent, but callers delete the drawer themselves, or it would share
    // the layout with the next one.
    RhythmTreeChapterPlannerDrawer *open() {
        RhythmTreeChapterPlannerParams params;
        params.repository = repository;
        params.selection = beat();
        // Answers at once, so no settings lookup enters the measured time.
        params.loadAiEnabled = []() -> QCoro::Task<bool> { co_return true; };
        auto *drawer = new RhythmTreeChapterPlannerDrawer(std::move(params), &panel);
        panel.layout()->addWidget(drawer);
        bench::waitUntil([drawer] { return !drawer->loading() && drawer->statusReads() > 0 && drawer->card(plannerBenchEnd); });
        panel.repaint();
        return drawer;
    }
};

PlannerBenchSetup *plannerBenchInstance = nullptr;

// Its widgets and database go while the application still runs, not among the statics after it.
void dropPlannerBenchSetup() {
    delete plannerBenchInstance;
    // Cleared so that a later plannerBenchSetup() would build a new setup instead of returning a
    // deleted one.
    plannerBenchInstance = nullptr;
}

PlannerBenchSetup &plannerBenchSetup() {
    if (!plannerBenchInstance) {
        plannerBenchInstance = new PlannerBenchSetup;
        // Registered only when an instance is created; Qt runs the routine while the application
        // object is being destroyed.
        qAddPostRoutine(dropPlannerBenchSetup);
    }
    return *plannerBenchInstance;
}

void BM_PlannerOpenToSlotsPainted(benchmark::State &state) {
    PlannerBenchSetup &setup = plannerBenchSetup();
    int lists = 0;
    int statuses = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        RhythmTreeChapterPlannerDrawer *drawer = setup.open();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        lists += drawer->listReads();
        statuses += drawer->statusReads();
        delete drawer;
        // Handles events still queued after the deletion here, outside the timed part, so they
        // don't slow the next open.
        QCoreApplication::processEvents();
    }
    // Each drawer counts its own reads, so the sums are divided by the iterations: 20 list reads
    // over 10 opens give 2.
    state.counters["listReadsPerOpen"] = double(lists) / double(state.iterations());
    state.counters["statusReadsPerOpen"] = double(statuses) / double(state.iterations());
}
BENCHMARK(BM_PlannerOpenToSlotsPainted)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_PlannerRepaint(benchmark::State &state) {
    PlannerBenchSetup &setup = plannerBenchSetup();
    RhythmTreeChapterPlannerDrawer *drawer = setup.open();
    // Taken after open() has finished loading, so any later growth comes from the repaints.
    const int reads = drawer->listReads() + drawer->statusReads();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // Renders the whole panel, drawer included, into a pixmap before it returns.
        setup.panel.grab();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    if (drawer->listReads() + drawer->statusReads() != reads) state.SkipWithError("a repaint read again");
    delete drawer;
}
BENCHMARK(BM_PlannerRepaint)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);

void BM_PlannerRedrawWithoutReload(benchmark::State &state) {
    PlannerBenchSetup &setup = plannerBenchSetup();
    RhythmTreeChapterPlannerDrawer *drawer = setup.open();
    const int lists = drawer->listReads();
    int i = 0;
    for (auto _ : state) {
        RhythmTreeMinorBeatSelection changed = setup.beat();
        // The running number makes each summary differ from the last and from the one the drawer
        // opened with, so setSelection() gets a real change in every round.
        changed.summary = QStringLiteral("林舟进城 %1。").arg(i++);
        QElapsedTimer timer;
        timer.start();
        drawer->setSelection(changed);
        setup.panel.repaint();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    // Only the chapter list reads are checked here; status reads may grow without failing the run.
    if (drawer->listReads() != lists) state.SkipWithError("the redraw read the chapters again");
    delete drawer;
}
BENCHMARK(BM_PlannerRedrawWithoutReload)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

} // namespace
