// The chapter content on a 300,000-character chapter: opening it into the editor model (read,
// clean-up, decode, editor state), and what one autosave of it costs the UI thread (plain
// text, Markdown, hash and word count, and the hand-over to the database and file threads),
// measured as the UI thread's own CPU time while the write itself runs elsewhere.
#include "app/platform/app_preferences.h"
#include "data/database/story_works_table.h"
#include "features/story/data/story_chapter_draft.h"
#include "support/bench_story_store.h"
#include "features/library/application/chapter_editor_content.h"
#include "features/story/data/story_workspace_repository.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <ctime>

using namespace inkvale;

namespace {

double contentBenchThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// About 300,000 characters in paragraphs of a few hundred, with dialogue and scene lines.
QString contentBenchChapter() {
    const QString sentence = QStringLiteral("她推开窗，看见远处的灯火一盏盏亮起，风里带着海水的味道。");
    QString text;
    text.reserve(310'000);
    int paragraph = 0;
    while (text.size() < 300'000) {
        if (paragraph % 20 == 7) {
            text += QStringLiteral("@林舟（低声）：“我们该走了。”");
        } else if (paragraph % 50 == 13) {
            text += QStringLiteral("#雨夜，#码头");
        } else {
            for (int k = 0; k < 8; ++k) text += sentence;
        }
        text += QStringLiteral("\n\n");
        ++paragraph;
    }
    return text;
}

struct ContentBenchSetup : bench::BenchStoryStore {
    std::shared_ptr<ChapterEditorRepository> editorRepository;
    std::optional<ChapterEditorWorkSetup> setup;
    QString chapterId;

    ContentBenchSetup() : BenchStoryStore(QDir::currentPath() + QStringLiteral("/content-bench-XXXXXX")) {
        auto workspace = std::make_shared<StoryWorkspaceRepository>(database, repository);
        editorRepository = std::make_shared<ChapterEditorRepository>(workspace);
        const StoryWork work = newLongNovel(QStringLiteral("Long"));
        setup = ChapterEditorWorkSetup::fromWork(work);
        StoryChapterDraft chapterDraft{QStringLiteral("第一章"), PlumetChapterKind::chapter};
        chapterId = blockingWait(repository->addChapter(chapterDraft, work.id)).id;
        blockingWait(repository->saveChapterMarkdown(chapterId, contentBenchChapter()));
    }
    ~ContentBenchSetup() { editorRepository.reset(); }

    std::unique_ptr<ChapterEditorContent> content() const {
        ChapterEditorContentOptions options;
        options.restoreLastPosition = false;
        options.languageCode = QStringLiteral("zh");
        return std::make_unique<ChapterEditorContent>(editorRepository, *setup, chapterId, options);
    }
};

void BM_OpenChapter300k(benchmark::State &state) {
    ContentBenchSetup setup;
    for (auto _ : state) {
        std::unique_ptr<ChapterEditorContent> content = setup.content();
        QElapsedTimer timer;
        timer.start();
        blockingWait(content->load());
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (!content->editorState()) state.SkipWithError("the chapter did not open");
        state.counters["blocks"] = double(content->editorState()->document().root().children.size());
    }
}
BENCHMARK(BM_OpenChapter300k)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

// One edit, then the save it leads to; the UI thread's CPU time from the start of the save
// until it has been reported saved.
void BM_AutosaveUiThreadCost300k(benchmark::State &state) {
    ContentBenchSetup setup;
    std::unique_ptr<ChapterEditorContent> content = setup.content();
    blockingWait(content->load());
    double wallSeconds = 0;
    for (auto _ : state) {
        EditorTransaction edit;
        edit.insertText(NodePath{0}, 0, QStringLiteral("字"));
        content->editorState()->apply(std::move(edit));
        QElapsedTimer wall;
        wall.start();
        const double cpuStart = contentBenchThreadCpuSeconds();
        content->saveDocument();
        while (content->isDirty() || content->isSaving()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        state.SetIterationTime(contentBenchThreadCpuSeconds() - cpuStart);
        wallSeconds += double(wall.nsecsElapsed()) / 1e9;
        if (content->reportedUnsaved()) state.SkipWithError("the save failed");
    }
    state.counters["wall_ms"] = wallSeconds * 1000.0 / double(state.iterations());
    blockingWait(content->close());
}
BENCHMARK(BM_AutosaveUiThreadCost300k)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    AppPreferences::setShared(std::make_shared<MemoryAppPreferences>());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
