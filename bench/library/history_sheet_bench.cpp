// The chapter history sheet over 50 stored snapshots of 10,000 characters each (retention
// raised to keep them all): the time from opening the sheet until its list is shown (the
// first tile painted, every body read for its preview line), the time until the last tile is
// in, and the longest stretch the UI thread was busy meanwhile.
#include "data/database/story_chapters_table.h"
#include "features/library/presentation/reader_editor_history_sheets.h"
#include "features/reader/domain/reader_style_state.h"
#include "features/story/data/story_chapter_draft.h"
#include "features/story/data/story_workspace_repository.h"
#include "support/bench_story_store.h"
#include "support/paint_probe.h"

#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>

using namespace inkvale;

namespace {

qint64 threadCpuNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

struct HistoryBenchSetup : bench::BenchStoryStore {
    std::shared_ptr<StoryWorkspaceRepository> workspace;
    QString chapterId;

    HistoryBenchSetup() : BenchStoryStore(QDir::currentPath() + QStringLiteral("/history-bench-XXXXXX")) {
        workspace = std::make_shared<StoryWorkspaceRepository>(database, repository);
        const StoryWork work = newLongNovel(QStringLiteral("长夜"));
        StoryChapterDraft draft;
        draft.title = QStringLiteral("第一章");
        chapterId = blockingWait(repository->addChapter(draft, work.id)).id;
        blockingWait(database->execute(
            QStringLiteral("INSERT INTO app_settings_entries (key, value_json, updated_at) VALUES (?, ?, 0)"),
            {SqlValue(QStringLiteral("settings.editor.snapshot_retention_count")), SqlValue(QStringLiteral("60"))}));
        const QString paragraph = QStringLiteral("雪落在码头的木板上，她把信折好放回口袋。\n\n");
        for (int k = 0; k < 50; ++k) {
            QString text = QStringLiteral("版本 %1\n\n").arg(k);
            while (text.size() < 10000) text += paragraph;
            blockingWait(workspace->saveChapterSnapshot(chapterId, text.left(10000), QStringLiteral("autosave")));
        }
    }
    ~HistoryBenchSetup() { workspace.reset(); }
};

void BM_HistorySheetShown(benchmark::State &state) {
    HistoryBenchSetup setup;
    // The sheet opens inside a window already on screen, as it does over the chapter page.
    QWidget host;
    host.resize(560, 800);
    host.show();
    bench::waitUntil([&] { return host.isVisible(); });
    double longestStretchMs = 0;
    double allTilesMs = 0;
    double longestCpuMs = 0;
    // The first sheet of a process also sets up its fonts, styles and icons once; it is
    // reported apart from the sheets opened after it.
    double firstCpuMs = -1;
    for (auto _ : state) {
        // A 1 ms ticker: the gap between two ticks is how long the UI thread was held. On a
        // loaded machine that wall time includes the time the thread waited for a core, so the
        // thread's own processor time over the same gap is kept beside it.
        QElapsedTimer sinceTick;
        qint64 longest = 0;
        qint64 longestCpu = 0;
        qint64 cpuAtTick = threadCpuNanoseconds();
        QTimer ticker;
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 cpu = threadCpuNanoseconds();
            longest = std::max(longest, sinceTick.nsecsElapsed());
            longestCpu = std::max(longestCpu, cpu - cpuAtTick);
            cpuAtTick = cpu;
            sinceTick.restart();
        });
        QElapsedTimer timer;
        timer.start();
        sinceTick.start();
        cpuAtTick = threadCpuNanoseconds();
        ticker.start();
        std::shared_ptr<StoryWorkspaceRepository> workspace = setup.workspace;
        const QString chapterId = setup.chapterId;
        ReaderEditorHistorySheet sheet(ReaderEditorPalette::resolve(ReaderStyleState()),
                                       [workspace, chapterId] {
                                           return loadReaderEditorSnapshotHistoryBundle(workspace, chapterId);
                                       },
                                       nullptr, &host);
        sheet.setGeometry(host.rect());
        sheet.show();
        // Shown: the first tile has been painted. Then the rest are added turn by turn.
        bench::PaintProbe probe;
        bool probing = false;
        qint64 shownAt = -1;
        const bool done = bench::waitUntil([&] {
            if (!probing && !sheet.tiles().isEmpty()) {
                sheet.tiles().first()->installEventFilter(&probe);
                probing = true;
            }
            if (shownAt < 0 && probe.paints > 0) shownAt = timer.nsecsElapsed();
            return shownAt >= 0 && !sheet.isLoading();
        });
        const qint64 allTilesAt = timer.nsecsElapsed();
        ticker.stop();
        if (!done || sheet.tiles().size() != 50) {
            state.SkipWithError("not every snapshot was listed");
            break;
        }
        state.SetIterationTime(double(shownAt) / 1e9);
        allTilesMs = std::max(allTilesMs, double(allTilesAt) / 1e6);
        if (firstCpuMs < 0) {
            firstCpuMs = double(longestCpu) / 1e6;
            continue;
        }
        longestStretchMs = std::max(longestStretchMs, double(longest) / 1e6);
        longestCpuMs = std::max(longestCpuMs, double(longestCpu) / 1e6);
    }
    state.counters["longest_ui_stretch_ms"] = longestStretchMs;
    state.counters["longest_ui_cpu_ms"] = longestCpuMs;
    state.counters["all_tiles_ms"] = allTilesMs;
    state.counters["first_sheet_longest_ui_cpu_ms"] = firstCpuMs;
}
BENCHMARK(BM_HistorySheetShown)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

} // namespace
