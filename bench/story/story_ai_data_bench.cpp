// The AI-facing story data on realistic sizes: the context projection of a 100,000-character
// chapter built again and again (each build stores the whole chapter; only the newest few per
// chapter are kept, so the database stays small), and freezing a work of 300 chapters into a
// published revision, then comparing it with the work.
#include "support/bench_story_store.h"

#include "data/database/story_chapters_table.h"
#include "data/database/story_projections_table.h"
#include "data/database/story_works_table.h"
#include "features/story/data/story_chapter_draft.h"
#include "features/story/data/story_published_revision_created.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace inkvale;

namespace {

struct StoryAiBenchSetup : bench::BenchStoryStore {
    StoryWork work;

    StoryAiBenchSetup() : BenchStoryStore(QDir::currentPath() + QStringLiteral("/story-ai-bench-XXXXXX")) {
        work = newLongNovel(QStringLiteral("Long"));
    }

    StoryChapter addChapter(int number, const QString &body) {
        StoryChapterDraft draft{QStringLiteral("第%1章").arg(number), PlumetChapterKind::chapter};
        const StoryChapter chapter = blockingWait(repository->addChapter(draft, work.id));
        blockingWait(repository->saveChapterMarkdown(chapter.id, body));
        return chapter;
    }
    // The database with its write-ahead log, in megabytes.
    double databaseMegabytes() const {
        const QString path = dir.filePath(QStringLiteral("app_loom.sqlite"));
        return double(QFileInfo(path).size() + QFileInfo(path + QStringLiteral("-wal")).size()) / (1024.0 * 1024.0);
    }
};

QString storyAiBenchText(int length) {
    QString text;
    text.reserve(length);
    const QString sentence = QStringLiteral("她推开窗，看见远处的灯火一盏盏亮起。Alice said \"don't wait\".\n\n");
    while (text.size() < length) text += sentence;
    text.truncate(length);
    return text;
}

void storyAiBenchReport(benchmark::State &state, std::vector<double> &millis) {
    std::sort(millis.begin(), millis.end());
    state.counters["median_ms"] = millis[millis.size() / 2];
    state.counters["p95_ms"] = millis[millis.size() * 95 / 100];
}

// 1,000 builds of one chapter's projection.
void BM_BuildProjectionOf100KChapter(benchmark::State &state) {
    StoryAiBenchSetup setup;
    const StoryChapter chapter = setup.addChapter(1, storyAiBenchText(100'000));
    std::vector<double> millis;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        blockingWait(setup.repository->buildChapterProjection(chapter.id));
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    storyAiBenchReport(state, millis);
    state.counters["database_mb"] = setup.databaseMegabytes();
}
BENCHMARK(BM_BuildProjectionOf100KChapter)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1000);

// A revision of 300 chapters of 10,000 characters each, then the check against the work
// (every body read and compared, since nothing changed).
void BM_PublishAndCompare300Chapters(benchmark::State &state) {
    StoryAiBenchSetup setup;
    for (int i = 0; i < 300; ++i) setup.addChapter(i + 1, storyAiBenchText(10'000) + QString::number(i));
    std::vector<double> publishMillis;
    std::vector<double> compareMillis;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        const StoryPublishedRevisionCreated created = blockingWait(setup.repository->createPublishedRevision(setup.work.id));
        publishMillis.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        start = std::chrono::steady_clock::now();
        const bool changed = blockingWait(setup.repository->hasReadingContentChanged(created.bundle, setup.work.id));
        compareMillis.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (changed || created.bundle.units.size() != 300) state.SkipWithError("unexpected revision");
    }
    std::sort(publishMillis.begin(), publishMillis.end());
    std::sort(compareMillis.begin(), compareMillis.end());
    state.counters["publish_median_ms"] = publishMillis[publishMillis.size() / 2];
    state.counters["compare_median_ms"] = compareMillis[compareMillis.size() / 2];
}
BENCHMARK(BM_PublishAndCompare300Chapters)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace
