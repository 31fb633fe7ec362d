// The chapter page on a 300,000-character chapter in a real database and folder: from the
// page's construction (as the route builds it) to the first paint of the editor, and to the
// caret back at the stored writing position near the end of the chapter; typing there, from
// each key press to the next paint of the text; selecting all and deselecting; and with the
// find bar open on 10,624 matches, replacing all, undoing that, and typing.
#include "data/database/story_works_table.h"
#include "shared/domain/open_editor_registry.h"
#include "features/editor/presentation/block_editor_view.h"
#include "features/editor/presentation/editor_find_replace_bar.h"
#include "features/editor/presentation/slatework_editor_shell.h"
#include "features/library/application/chapter_editor_content.h"
#include "features/story/data/writing_session_store.h"
#include "features/library/presentation/library_chapter_editor_page.h"
#include "features/library/presentation/reader_editor_drawer.h"
#include "features/story/data/story_chapter_draft.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_workspace_repository.h"
#include "support/bench_story_store.h"
#include "support/paint_probe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <functional>
#include <vector>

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
        arguments.openEditorRegistry = std::make_shared<OpenEditorRegistry>();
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

// Opens the page at the stored writing position; none when it never came up there.
std::unique_ptr<LibraryChapterEditorPage> openAtWritingPosition(const ChapterPageBenchSetup &setup) {
    std::unique_ptr<LibraryChapterEditorPage> page = setup.page(true);
    page->show();
    const bool ready = bench::waitUntil([&] {
        ChapterEditorContent *content = page->content();
        EditorState *editor = content ? content->editorState() : nullptr;
        const std::optional<TextSelection> selection = editor ? editor->selection() : std::nullopt;
        return page->editorShell() && selection && !selection->start.path.isEmpty() &&
               selection->start.path.first() == setup.lastBlock;
    });
    if (!ready) return nullptr;
    page->editorShell()->editorView()->setFocus();
    // The load's own follow-up work (counts, first save checks) settles first.
    bench::waitUntil([] { return false; }, 500);
    return page;
}

// The page's last save runs as it closes, before the database does.
void closePage(std::unique_ptr<LibraryChapterEditorPage> &page) {
    page.reset();
    bench::waitUntil([] { return false; }, 1500);
}

// Runs `act` and the event loop until the viewport has painted; the elapsed milliseconds.
double millisecondsToPaint(BlockEditorView *view, bench::PaintProbe &probe, const std::function<void()> &act) {
    QElapsedTimer timer;
    timer.start();
    probe.paints = 0;
    act();
    while (probe.paints == 0 && timer.elapsed() < 20'000) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return double(timer.nsecsElapsed()) / 1e6;
}

void sendKey(QWidget *target, int key, Qt::KeyboardModifiers modifiers, const QString &text = QString()) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &release);
}

void clickAt(QWidget *target, const QPoint &point) {
    const QPointF local(point);
    const QPointF global(target->mapToGlobal(point));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

double quantileOf(std::vector<double> values, double q) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(q * double(values.size() - 1) + 0.5))];
}

// Keys arrive at a writer's pace (one per 40 ms) whatever the page is doing; each counts
// from the moment it was due, so a save or a count that holds the loop up shows in the delay.
// Between runs of 150 keys a pause of a second lets the autosave and the word count run.
// busy_pct: the process's processor time over the wall time of the run.
void typeAtWritersPace(benchmark::State &state, BlockEditorView *view, int keys) {
    constexpr qint64 keyIntervalNs = 40'000'000;
    bench::PaintProbe probe;
    view->viewport()->installEventFilter(&probe);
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
            probe.paints = 0;
            sendKey(view, space ? Qt::Key_Space : Qt::Key_A + k % 26, Qt::NoModifier, text);
            while (probe.paints == 0 && clock.nsecsElapsed() - due < 5'000'000'000) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            }
            delays.push_back(double(clock.nsecsElapsed() - due) / 1e6);
        }
        wallNs = double(clock.nsecsElapsed());
        processorSpentNs = processorNs() - processorStart;
    }
    state.counters["median_ms"] = quantileOf(delays, 0.5);
    state.counters["p99_ms"] = quantileOf(delays, 0.99);
    state.counters["max_ms"] = *std::max_element(delays.begin(), delays.end());
    state.counters["busy_pct"] = 100.0 * processorSpentNs / wallNs;
    view->viewport()->removeEventFilter(&probe);
}

void BM_ChapterPageKeyToPaint300k(benchmark::State &state) {
    ChapterPageBenchSetup setup;
    std::unique_ptr<LibraryChapterEditorPage> page = openAtWritingPosition(setup);
    if (!page) {
        state.SkipWithError("the page never came up at the writing position");
        return;
    }
    typeAtWritersPace(state, page->editorShell()->editorView(), 600);
    closePage(page);
}
BENCHMARK(BM_ChapterPageKeyToPaint300k)->Unit(benchmark::kMillisecond)->Iterations(1);

// Ctrl+A over the whole chapter, then a click that leaves a caret, each to the next paint.
void BM_ChapterPageSelectAllAndDeselect300k(benchmark::State &state) {
    ChapterPageBenchSetup setup;
    std::unique_ptr<LibraryChapterEditorPage> page = openAtWritingPosition(setup);
    if (!page) {
        state.SkipWithError("the page never came up at the writing position");
        return;
    }
    BlockEditorView *view = page->editorShell()->editorView();
    EditorState *editor = page->content()->editorState();
    bench::PaintProbe probe;
    view->viewport()->installEventFilter(&probe);
    std::vector<double> selects;
    std::vector<double> deselects;
    for (auto _ : state) {
        selects.push_back(millisecondsToPaint(view, probe, [&] { sendKey(view, Qt::Key_A, Qt::ControlModifier); }));
        if (!editor->selection() || editor->selection()->isCollapsed()) state.SkipWithError("nothing was selected");
        deselects.push_back(
            millisecondsToPaint(view, probe, [&] { clickAt(view->viewport(), view->viewport()->rect().center()); }));
        if (!editor->selection() || !editor->selection()->isCollapsed()) state.SkipWithError("the selection stayed");
        state.SetIterationTime((selects.back() + deselects.back()) / 1e3);
    }
    state.counters["select_all_ms"] = quantileOf(selects, 0.5);
    state.counters["deselect_ms"] = quantileOf(deselects, 0.5);
    view->viewport()->removeEventFilter(&probe);
    closePage(page);
}
BENCHMARK(BM_ChapterPageSelectAllAndDeselect300k)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The find and replace bar open on "窗", one in every sentence: 10,624 matches.
EditorFindReplaceBar *openFindBar(LibraryChapterEditorPage &page, const QString &replacement) {
    EditorFindReplaceBar *bar = page.findReplaceBar();
    bar->showFindAndReplace();
    bar->findField()->setText(QStringLiteral("窗"));
    bar->replaceField()->setText(replacement);
    QCoreApplication::processEvents();
    return bar;
}

// Replace all, then its undo, each to the next paint; the page is opened anew for each run.
void BM_ChapterPageReplaceAllAndUndo300k(benchmark::State &state) {
    ChapterPageBenchSetup setup;
    std::vector<double> replaces;
    std::vector<double> undos;
    int matches = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<LibraryChapterEditorPage> page = openAtWritingPosition(setup);
        if (!page) {
            state.SkipWithError("the page never came up at the writing position");
            return;
        }
        BlockEditorView *view = page->editorShell()->editorView();
        EditorState *editor = page->content()->editorState();
        EditorFindReplaceBar *bar = openFindBar(*page, QStringLiteral("门"));
        matches = int(bar->matches().size());
        bench::PaintProbe probe;
        view->viewport()->installEventFilter(&probe);
        state.ResumeTiming();
        replaces.push_back(millisecondsToPaint(view, probe, [&] { bar->replaceAll(); }));
        if (!bar->matches().isEmpty()) state.SkipWithError("matches were left");
        undos.push_back(millisecondsToPaint(view, probe, [&] { editor->undo(); }));
        if (bar->matches().size() != matches) state.SkipWithError("the undo did not bring the matches back");
        state.SetIterationTime((replaces.back() + undos.back()) / 1e3);
        state.PauseTiming();
        view->viewport()->removeEventFilter(&probe);
        // Nothing of the run is kept: the stored chapter stays as it was.
        bar->dismiss();
        closePage(page);
        state.ResumeTiming();
    }
    state.counters["matches"] = matches;
    state.counters["replace_all_ms"] = quantileOf(replaces, 0.5);
    state.counters["undo_ms"] = quantileOf(undos, 0.5);
}
BENCHMARK(BM_ChapterPageReplaceAllAndUndo300k)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// Typing in the text while the find bar shows its 10,624 matches.
void BM_ChapterPageKeyToPaintWithFindBar300k(benchmark::State &state) {
    ChapterPageBenchSetup setup;
    std::unique_ptr<LibraryChapterEditorPage> page = openAtWritingPosition(setup);
    if (!page) {
        state.SkipWithError("the page never came up at the writing position");
        return;
    }
    BlockEditorView *view = page->editorShell()->editorView();
    EditorFindReplaceBar *bar = openFindBar(*page, QString());
    view->setFocus();
    bench::waitUntil([] { return false; }, 300);
    typeAtWritersPace(state, view, 300);
    state.counters["matches"] = double(bar->matches().size());
    bar->dismiss();
    closePage(page);
}
BENCHMARK(BM_ChapterPageKeyToPaintWithFindBar300k)->Unit(benchmark::kMillisecond)->Iterations(1);

// The drawer's search over a work of 3,000 chapters of 3,000 characters, for a word only the
// last one holds: every chapter is read and scanned. ui_thread_cpu_ms: the processor time of
// the UI thread over the search, which is what the author feels as a frozen window.
void BM_DrawerSearch3000Chapters(benchmark::State &state) {
    bench::BenchStoryStore store(QDir::currentPath() + QStringLiteral("/drawer-search-bench-XXXXXX"));
    auto workspace = std::make_shared<StoryWorkspaceRepository>(store.database, store.repository);
    const StoryWork work = store.newLongNovel(QStringLiteral("Many"));
    QList<StoryChapterImport> chapters;
    const QString body = chapterPageBenchText().left(3000);
    for (int k = 0; k < 3000; ++k) {
        chapters << StoryChapterImport{QStringLiteral("第%1章").arg(k + 1), k == 2999 ? body + QStringLiteral("İstanbul") : body};
    }
    blockingWait(store.repository->importChapters(work.id, chapters));
    const auto threadNs = [] {
        timespec now{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e9 + double(now.tv_nsec);
    };
    double uiThreadNs = 0;
    int results = 0;
    for (auto _ : state) {
        const double before = threadNs();
        const ReaderEditorSearchOutcome outcome =
            blockingWait(runReaderEditorSearch(workspace, work.id, QString(), std::nullopt, QStringLiteral("İstanbul"),
                                               true, ChapterNumberStyle::chapterArabic, QStringLiteral("zh")));
        uiThreadNs += threadNs() - before;
        results = int(outcome.results.size());
    }
    state.counters["results"] = results;
    state.counters["ui_thread_cpu_ms"] = uiThreadNs / 1e6 / double(state.iterations());
}
BENCHMARK(BM_DrawerSearch3000Chapters)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
