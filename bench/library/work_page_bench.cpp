// The work page over a 3,000-chapter work on a real database: a chapter change reaching the
// rebuilt first page of 200 tiles, the sort toggle, loading the next 200; and the Markdown
// export of a 3,000-unit revision of 3,000 characters a unit, as text and as the dialog.
#include "app/shell/app_sheet.h"
#include "data/database/story_published_revisions_table.h"
#include "features/cover/data/cover_file_storage.h"
#include "features/cover/presentation/cover_designer_work_cover_draft_facade.h"
#include "features/cover/application/work_cover_draft_facade.h"
#include "features/library/presentation/library_long_text_view.h"
#include "features/library/presentation/library_work_chapter_list.h"
#include "features/library/presentation/library_work_page.h"
#include "features/story/data/story_chapter_draft.h"
#include "features/story/data/story_published_revision_created.h"
#include "features/story/data/story_workspace_repository.h"
#include "support/bench_story_store.h"
#include "support/paint_probe.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <ctime>

using namespace inkvale;

namespace {

// Shared by the import and by the length checks of the export dialog, which expect at least 3,000
// * 3,000 = 9,000,000 characters.
constexpr int workPageBenchChapters = 3000;

// Processor time of the whole process (every thread) in milliseconds: on a loaded machine the
// wall time also counts waiting for a processor.
double workPageBenchCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    // Both parts are brought to milliseconds: 2 s and 500,000,000 ns give 2,000 + 500 = 2,500.
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

struct WorkPageBenchSetup : bench::BenchStoryStore {
    std::shared_ptr<StoryWorkspaceRepository> workspace;
    PlumetWork work;
    QList<PlumetChapter> chapters;

    // unitChars: the length of each chapter's text.
    explicit WorkPageBenchSetup(int unitChars)
        : BenchStoryStore(QDir::currentPath() + QStringLiteral("/work-page-bench-XXXXXX")) {
        const QString root = dir.filePath(QStringLiteral("plumet_workspace"));
        workspace = std::make_shared<StoryWorkspaceRepository>(database, repository,
                                                               std::make_shared<CoverFileStorage>([root] { return root; }));
        PlumetWorkDraft draft;
        draft.title = QStringLiteral("三千章");
        work = blockingWait(workspace->createWork(draft));
        // The sentence has 15 characters. Integer division rounds down, so one more repeat is
        // added before cutting: for 200 it is 13 + 1 = 14 repeats, 210 characters, cut to 200; for
        // 3,000 it is 201 repeats, 3,015 characters, cut to 3,000.
        const QString body = QString(QStringLiteral("雪夜里一封旧信改变了她的去向。")).repeated(unitChars / 15 + 1).left(unitChars);
        QList<StoryChapterImport> imports;
        imports.reserve(workPageBenchChapters);
        for (int i = 1; i <= workPageBenchChapters; ++i) imports << StoryChapterImport{QStringLiteral("第%1章 远行").arg(i), body};
        // All chapters go in with one call. The returned records are kept because the rename
        // benchmark needs the id of an existing chapter.
        chapters = blockingWait(workspace->importChapters(work.id, imports));
    }
    ~WorkPageBenchSetup() { workspace.reset(); }
};

// The list as the page shows it: inside a scroll view in a 1100 x 800 window.
struct BenchChapterList {
    // Owns the list once setWidget has run; the list pointer below is only a way to reach it and
    // is valid as long as this scroll area lives.
    QScrollArea scroll;
    LibraryWorkChapterList *list = nullptr;

    BenchChapterList(const WorkPageBenchSetup &setup) {
        LibraryWorkChapterListConfig config;
        config.descending = true;
        list = new LibraryWorkChapterList(setup.workspace, setup.work.id, config);
        scroll.setWidgetResizable(true);
        scroll.setWidget(list);
        scroll.resize(1100, 800);
        scroll.show();
        // The chapters are an empty optional until the first load arrives, so the event loop has
        // to run before there are tiles to paint.
        bench::waitUntil([this] { return list->chapters().has_value(); });
        // Paints the first page here, so that the timed sections that follow do not pay for the
        // first paint.
        scroll.grab();
    }
};

// A chapter renamed elsewhere: from the write to the first page of 200 tiles rebuilt and
// painted (the time includes the watch's query of 3,000 rows).
void BM_WorkChapterWatchToFirstPage(benchmark::State &state) {
    WorkPageBenchSetup setup(200);
    BenchChapterList view(setup);
    int round = 0;
    for (auto _ : state) {
        // Connected before the write, so the signal cannot slip by unseen. The slot writes to a
        // local of this pass through a reference, which is why the connection is cut again at the
        // end of the pass and not left for the next one.
        bool shown = false;
        const QMetaObject::Connection connection =
            QObject::connect(view.list, &LibraryWorkChapterList::chaptersShown, view.list, [&shown] { shown = true; });
        QElapsedTimer timer;
        timer.start();
        // The counter gives each pass a new title ("终章 1", "终章 2"), so every write is a real
        // change to the row. The write itself is inside the timed section.
        blockingWait(setup.workspace->renameChapter(setup.chapters.last().id, QStringLiteral("终章 %1").arg(++round)));
        if (!bench::waitUntil([&shown] { return shown; })) state.SkipWithError("the list never heard of the change");
        view.scroll.grab();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        QObject::disconnect(connection);
        // With 3,000 chapters the rebuilt list must hold exactly one page; a different size would
        // mean that the time belongs to another amount of tiles.
        if (view.list->visibleChapterIds().size() != LibraryWorkChapterList::pageSize) state.SkipWithError("not one page");
    }
}
BENCHMARK(BM_WorkChapterWatchToFirstPage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

void BM_WorkChapterSortToggle(benchmark::State &state) {
    WorkPageBenchSetup setup(200);
    BenchChapterList view(setup);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // Successive passes flip the order back and forth on the same list, so the average covers
        // both directions.
        view.list->toggleSort();
        view.scroll.grab();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_WorkChapterSortToggle)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

// From 200 tiles to 400, on a fresh list each round.
void BM_WorkChapterLoadMore(benchmark::State &state) {
    WorkPageBenchSetup setup(200);
    for (auto _ : state) {
        // Built anew in each pass, outside the timer, because loadMore makes the list longer: on a
        // reused list the second pass would go from 400 to 600 tiles.
        BenchChapterList view(setup);
        QElapsedTimer timer;
        timer.start();
        view.list->loadMore();
        view.scroll.grab();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        // Nothing waits for chapters after loadMore, so the second page has to be there by the
        // time of the grab for this check to hold.
        if (view.list->visibleChapterIds().size() != 2 * LibraryWorkChapterList::pageSize) state.SkipWithError("not 400 tiles");
    }
}
BENCHMARK(BM_WorkChapterLoadMore)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

struct ExportBenchSetup : WorkPageBenchSetup {
    QString revisionId;
    ExportBenchSetup() : WorkPageBenchSetup(3000) {
        // The revision is created once, after the base constructor has imported the chapters it is
        // made from, and both export benchmarks read it by this id.
        revisionId = blockingWait(repository->createPublishedRevision(work.id)).bundle.revision.id;
    }
};

void BM_PublishedRevisionMarkdownText(benchmark::State &state) {
    ExportBenchSetup setup;
    qsizetype length = 0;
    double cpuMs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        const double cpuStart = workPageBenchCpuMs();
        timer.start();
        length = blockingWait(setup.repository->exportPublishedRevisionMarkdown(setup.revisionId)).size();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        // Summed over the passes; kAvgIterations divides the sum by the iteration count when the
        // counter is reported.
        cpuMs += workPageBenchCpuMs() - cpuStart;
    }
    state.counters["chars"] = double(length);
    state.counters["cpu_ms"] = benchmark::Counter(cpuMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PublishedRevisionMarkdownText)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// From the export button to the dialog painted with its first screen of text; "filled_ms" is
// the time until the view's document holds the whole text.
void BM_PublishedRevisionExportDialog(benchmark::State &state) {
    ExportBenchSetup setup;
    QWidget window;
    window.resize(1100, 800);
    auto *layout = new QVBoxLayout(&window);
    LibraryWorkPageServices services;
    services.repository = setup.workspace;
    services.covers = std::make_shared<CoverDesignerWorkCoverDraftFacade>();
    auto *page = new LibraryWorkPage(services, setup.work.id, QStringLiteral("read"));
    layout->addWidget(page);
    window.show();
    // The page is loaded before the loop, so a pass measures only the export on a page that is
    // already open.
    blockingWait(page->whenLoaded());
    double cpuMs = 0;
    double filledMs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        const double cpuStart = workPageBenchCpuMs();
        timer.start();
        // The task stays pending while the dialog is open, so it is held here and awaited only
        // after reject(); waiting for it at this point would block on a dialog that nobody closes.
        auto exporting = page->exportPublishedRevision(setup.revisionId);
        LibraryLongTextView *text = nullptr;
        // The frame is looked up afresh on each poll, because neither it nor the text view exists
        // until the export has produced its text.
        if (!bench::waitUntil([&] {
                AppSheetFrame *frame = AppSheetFrame::topmostIn(&window);
                text = frame ? frame->findChild<LibraryLongTextView *>(QStringLiteral("published-export-text")) : nullptr;
                return text != nullptr;
            })) {
            state.SkipWithError("no dialog");
            // SkipWithError does not leave the loop by itself, and the lines below dereference
            // text, which is still null here.
            break;
        }
        window.grab();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        cpuMs += workPageBenchCpuMs() - cpuStart;
        // text() must be complete at first paint, while the document behind the view may still be
        // filling; that is why the length is checked here and again on the document after
        // isFilled().
        if (text->text().size() < workPageBenchChapters * 3000) state.SkipWithError("text cut short");
        if (!bench::waitUntil([text] { return text->isFilled(); })) state.SkipWithError("the view never took the whole text");
        // Read from the same timer, so it includes the time to the first paint.
        filledMs += double(timer.nsecsElapsed()) / 1e6;
        if (text->document()->characterCount() < workPageBenchChapters * 3000) state.SkipWithError("document cut short");
        // Turns null when the view is destroyed, which lets the wait at the end of the pass notice
        // the deletion without touching a dead object.
        const QPointer<LibraryLongTextView> shown(text);
        AppSheetFrame::topmostIn(&window)->reject();
        blockingWait(std::move(exporting));
        // The closed dialog's document goes before the next round, not during it.
        if (!bench::waitUntil([&shown] {
                // Plain event processing does not carry out deleteLater() here, as no event loop
                // started with exec() is running above it, so the deferred deletions are sent
                // explicitly. The null receiver means those of all objects.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return shown.isNull();
            })) {
            state.SkipWithError("the closed dialog stayed");
        }
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpuMs, benchmark::Counter::kAvgIterations);
    state.counters["filled_ms"] = benchmark::Counter(filledMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PublishedRevisionExportDialog)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace
