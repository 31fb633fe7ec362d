// The chapter history sheet over 50 stored snapshots of 10,000 characters each (retention
// raised to keep them all): the time from opening the sheet until its list is shown, every
// body read for its preview line, and the longest stretch the UI thread was busy meanwhile.
#include "data/database/story_chapters_table.h"
#include "features/library/presentation/reader_editor_history_sheets.h"
#include "features/reader/domain/reader_style_state.h"
#include "features/story/data/story_chapter_draft.h"
#include "features/story/data/story_workspace_repository.h"
#include "support/bench_story_store.h"

#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace inkvale;

namespace {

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
    double longestStretchMs = 0;
    for (auto _ : state) {
        // A 1 ms ticker: the gap between two ticks is how long the UI thread was held.
        QElapsedTimer sinceTick;
        qint64 longest = 0;
        QTimer ticker;
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longest = std::max(longest, sinceTick.nsecsElapsed());
            sinceTick.restart();
        });
        QElapsedTimer timer;
        timer.start();
        sinceTick.start();
        ticker.start();
        std::shared_ptr<StoryWorkspaceRepository> workspace = setup.workspace;
        const QString chapterId = setup.chapterId;
        ReaderEditorHistorySheet sheet(ReaderEditorPalette::resolve(ReaderStyleState()),
                                       [workspace, chapterId] {
                                           return loadReaderEditorSnapshotHistoryBundle(workspace, chapterId);
                                       },
                                       nullptr);
        sheet.resize(560, 800);
        while (sheet.isLoading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        sheet.grab();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        ticker.stop();
        longestStretchMs = std::max(longestStretchMs, double(longest) / 1e6);
        if (sheet.tiles().size() != 50) state.SkipWithError("not every snapshot was listed");
    }
    state.counters["longest_ui_stretch_ms"] = longestStretchMs;
}
BENCHMARK(BM_HistorySheetShown)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

} // namespace
