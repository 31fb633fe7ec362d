// The chapter page on a 300,000-character chapter in a real database and folder: from the
// page's construction (as the route builds it) to the first paint of the editor, and to the
// caret back at the stored writing position near the end of the chapter; and typing there,
// from each key press to the next paint of the text.
#include "data/database/story_works_table.h"
#include "features/cloud_backup/application/cloud_backup_editor_registry.h"
#include "features/editor/presentation/block_editor_view.h"
#include "features/editor/presentation/slatework_editor_shell.h"
#include "features/library/application/chapter_editor_content.h"
#include "features/library/data/writing_session_store.h"
#include "features/library/presentation/library_chapter_editor_page.h"
#include "features/story/data/story_chapter_draft.h"
#include "features/story/data/story_workspace_repository.h"
#include "support/bench_story_store.h"
#include "support/paint_probe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>

#include <algorithm>
#include <ctime>

#include <benchmark/benchmark.h>

using namespace inkvale;

namespace {

// About 300,000 characters in paragraphs of a few hundred.
QString chapterPageBenchText() {
    const QString sentence = QStringLiteral("她推开窗，看见远处的灯火一盏盏亮起，风里带着海水的味道。");
    QString text;
    text.reserve(310'000);
    while (text.size() < 300'000) {
        for (int k = 0; k < 8; ++k) text += sentence;
        text += QStringLiteral("\n\n");
    }
    return text;
}

struct ChapterPageBenchSetup : bench::BenchStoryStore {
    std::shared_ptr<StoryWorkspaceRepository> workspace;
    StoryWork work;
    QString chapterId;
    int lastBlock = 0;

    ChapterPageBenchSetup() : BenchStoryStore(QDir::currentPath() + QStringLiteral("/chapter-page-bench-XXXXXX")) {
        workspace = std::make_shared<StoryWorkspaceRepository>(database, repository);
        work = newLongNovel(QStringLiteral("Long"));
        StoryChapterDraft chapterDraft{QStringLiteral("第一章"), PlumetChapterKind::chapter};
        chapterId = blockingWait(repository->addChapter(chapterDraft, work.id)).id;
        const QString text = chapterPageBenchText();
        blockingWait(repository->saveChapterMarkdown(chapterId, text));
        lastBlock = int(text.count(QStringLiteral("\n\n"))) - 2;
        WritingSession session;
        session.workId = work.id;
        session.chapterId = chapterId;
        session.nodePath = {lastBlock};
        session.cursorOffset = 4;
        session.paragraphAnchor = text.section(QStringLiteral("\n\n"), lastBlock, lastBlock).left(80);
        session.firstVisibleBlock = lastBlock;
        blockingWait(WritingSessionStore::write(session));
    }

    std::unique_ptr<LibraryChapterEditorPage> page(bool restorePosition) const {
        LibraryChapterRouteArguments arguments;
        arguments.repository = workspace;
        arguments.workId = work.id;
        arguments.chapterId = chapterId;
        arguments.cloudBackupEditorRegistry = std::make_shared<CloudBackupEditorRegistry>();
        arguments.isDesktop = true;
        if (!restorePosition) arguments.initialSearchQuery = QString();
        auto page = std::make_unique<LibraryChapterEditorPage>(arguments);
        page->resize(1100, 760);
        return page;
    }
};

void BM_ChapterPageFirstPaint300k(benchmark::State &state) {
    ChapterPageBenchSetup setup;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        std::unique_ptr<LibraryChapterEditorPage> page = setup.page(false);
        page->show();
        bench::PaintProbe probe;
        bool watching = false;
        const bool painted = bench::waitUntil([&] {
            if (!watching && page->editorShell()) {
                page->editorShell()->editorView()->viewport()->installEventFilter(&probe);
                page->editorShell()->editorView()->viewport()->update();
                watching = true;
            }
            return probe.paints > 0;
        });
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (!painted) state.SkipWithError("the editor was not painted");
        page.reset();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_ChapterPageFirstPaint300k)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_ChapterPageWritingPositionRestored300k(benchmark::State &state) {
    ChapterPageBenchSetup setup;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        std::unique_ptr<LibraryChapterEditorPage> page = setup.page(true);
        page->show();
        const bool restored = bench::waitUntil([&] {
            ChapterEditorContent *content = page->content();
            EditorState *editor = content ? content->editorState() : nullptr;
            const std::optional<TextSelection> selection = editor ? editor->selection() : std::nullopt;
            return selection && !selection->start.path.isEmpty() && selection->start.path.first() == setup.lastBlock;
        });
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (!restored) state.SkipWithError("the writing position was not restored");
        page.reset();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_ChapterPageWritingPositionRestored300k)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// Keys arrive at a writer's pace (one per 40 ms) whatever the page is doing; each counts
// from the moment it was due, so a save or a count that holds the loop up shows in the delay.
// Between runs of 150 keys a pause of a second lets the autosave and the word count run.
// busy_pct: the process's processor time over the wall time of the run.
void BM_ChapterPageKeyToPaint300k(benchmark::State &state) {
    constexpr int keys = 600;
    constexpr qint64 keyIntervalNs = 40'000'000;
    ChapterPageBenchSetup setup;
    std::unique_ptr<LibraryChapterEditorPage> page = setup.page(true);
    page->show();
    const bool ready = bench::waitUntil([&] {
        ChapterEditorContent *content = page->content();
        EditorState *editor = content ? content->editorState() : nullptr;
        const std::optional<TextSelection> selection = editor ? editor->selection() : std::nullopt;
        return page->editorShell() && selection && !selection->start.path.isEmpty() &&
               selection->start.path.first() == setup.lastBlock;
    });
    if (!ready) {
        state.SkipWithError("the page never came up at the writing position");
        return;
    }
    BlockEditorView *view = page->editorShell()->editorView();
    view->setFocus();
    bench::PaintProbe probe;
    view->viewport()->installEventFilter(&probe);
    bench::waitUntil([] { return false; }, 500);
    const auto processorNs = [] {
        timespec now{};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e9 + double(now.tv_nsec);
    };
    std::vector<double> delays;
    double wallNs = 0;
    double processorSpentNs = 0;
    for (auto _ : state) {
        delays.clear();
        QElapsedTimer clock;
        clock.start();
        const double processorStart = processorNs();
        qint64 due = 0;
        for (int k = 0; k < keys; ++k) {
            due += k > 0 && k % 150 == 0 ? 1'000'000'000 : keyIntervalNs;
            // Idle until the key is due, sleeping in the event loop as the program does.
            if (const qint64 leftMs = (due - clock.nsecsElapsed()) / 1'000'000; leftMs > 0) {
                QEventLoop idle;
                QTimer::singleShot(int(leftMs), Qt::PreciseTimer, &idle, &QEventLoop::quit);
                idle.exec();
            }
            while (clock.nsecsElapsed() < due) QCoreApplication::processEvents();
            const bool space = k % 6 == 5;
            const QString text = space ? QStringLiteral(" ") : QString(QChar(u'a' + k % 26));
            const int key = space ? Qt::Key_Space : Qt::Key_A + k % 26;
            probe.paints = 0;
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
            QApplication::sendEvent(view, &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
            QApplication::sendEvent(view, &release);
            while (probe.paints == 0 && clock.nsecsElapsed() - due < 5'000'000'000) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            }
            delays.push_back(double(clock.nsecsElapsed() - due) / 1e6);
        }
        wallNs = double(clock.nsecsElapsed());
        processorSpentNs = processorNs() - processorStart;
    }
    std::sort(delays.begin(), delays.end());
    const auto quantile = [&](double q) { return delays[std::min(delays.size() - 1, size_t(q * double(delays.size() - 1) + 0.5))]; };
    state.counters["median_ms"] = quantile(0.5);
    state.counters["p99_ms"] = quantile(0.99);
    state.counters["max_ms"] = delays.back();
    state.counters["busy_pct"] = 100.0 * processorSpentNs / wallNs;
    view->viewport()->removeEventFilter(&probe);
    // The page's last save runs as it closes, before the database does.
    page.reset();
    bench::waitUntil([] { return false; }, 1500);
}
BENCHMARK(BM_ChapterPageKeyToPaint300k)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
