// The chapter page on fixture F6 (a 50,000-character ebook chapter with headings, lists, images
// and tables) in a real database and folder: from the page's construction, as the route builds
// it, to the first paint of the editor with the document drawing.
#include "shared/domain/open_editor_registry.h"
#include "features/editor/presentation/block_editor_view.h"
#include "features/editor/presentation/slatework_editor_shell.h"
#include "features/library/presentation/library_chapter_editor_page.h"
#include "features/story/data/story_chapter_draft.h"
#include "features/story/data/story_workspace_repository.h"
#include "support/bench_story_store.h"
#include "support/paint_probe.h"
#include "support/document_chapter_f6.h"

#include <QDir>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

using namespace inkvale;

namespace {

// Times how long a chapter editor page takes from its construction until its editor viewport
// receives a paint. The setup stores one work with one chapter and saves the Markdown before any
// page exists; each iteration then builds a new page over the same workspace and destroys it
// again. Only the span handed to SetIterationTime counts, so filling the store and tearing down a
// page stay out of the figure.
struct DocumentPageBenchSetup : bench::BenchStoryStore {
    std::shared_ptr<StoryWorkspaceRepository> workspace;
    StoryWork work;
    QString chapterId;

    DocumentPageBenchSetup() : BenchStoryStore(QDir::currentPath() + QStringLiteral("/document-page-bench-XXXXXX")) {
        workspace = std::make_shared<StoryWorkspaceRepository>(database, repository);
        StoryWorkDraft draft;
        draft.title = QStringLiteral("Guide");
        draft.primaryGenre = QStringLiteral("ebook");
        draft.sourceType = QStringLiteral("user");
        work = blockingWait(repository->createWork(draft));
        StoryChapterDraft chapterDraft{QStringLiteral("Guide"), PlumetChapterKind::chapter};
        chapterId = blockingWait(repository->addChapter(chapterDraft, work.id)).id;
        blockingWait(repository->saveChapterMarkdown(chapterId, bench::documentChapterF6()));
    }

    std::unique_ptr<LibraryChapterEditorPage> page() const {
        LibraryChapterRouteArguments arguments;
        arguments.repository = workspace;
        arguments.workId = work.id;
        arguments.chapterId = chapterId;
        // Each page gets its own registry, so none starts with entries that an earlier iteration's
        // page left behind.
        arguments.openEditorRegistry = std::make_shared<OpenEditorRegistry>();
        arguments.isDesktop = true;
        arguments.initialSearchQuery = QString();
        auto page = std::make_unique<LibraryChapterEditorPage>(arguments);
        page->resize(1100, 760);
        return page;
    }
};

void BM_DocumentChapterRouteToFirstPaintF6(benchmark::State &state) {
    DocumentPageBenchSetup setup;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        std::unique_ptr<LibraryChapterEditorPage> page = setup.page();
        page->show();
        bench::PaintProbe probe;
        bool watching = false;
        const bool painted = bench::waitUntil([&] {
            // The shell may not exist yet when show() returns, so the predicate looks for it on
            // every poll and hooks the probe in once, guarded by watching.
            if (!watching && page->editorShell()) {
                page->editorShell()->editorView()->viewport()->installEventFilter(&probe);
                // Asks for a paint after the filter is in place. A paint that came before the
                // filter went uncounted, and without this request the wait could run out on an
                // editor that is already drawn.
                page->editorShell()->editorView()->viewport()->update();
                watching = true;
            }
            return probe.paints > 0;
        });
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (!painted) state.SkipWithError("the editor was not painted");
        page.reset();
        // Runs events still queued after the page is gone, so that they don't fall into the next
        // iteration's timed span.
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_DocumentChapterRouteToFirstPaintF6)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

} // namespace
