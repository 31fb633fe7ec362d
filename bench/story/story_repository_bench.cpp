// The story repository's hot paths on a large work: the autosave of a 100,000-character
// chapter in a work of 3,000 chapters (unchanged text: one row read, a hash, a count and a
// file check; changed text: the atomic file write with its flushes and one transaction),
// and adding chapters one by one, which must stay linear in the number of chapters.
#include "support/bench_story_store.h"

#include "data/database/story_chapters_table.h"
#include "features/story/data/story_chapter_draft.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace inkvale;

namespace {

struct StoryBenchSetup : bench::BenchStoryStore {
    StoryBenchSetup() : BenchStoryStore(QDir::currentPath() + QStringLiteral("/story-bench-XXXXXX")) {}
    StoryWork newWork(const QString &title) { return newLongNovel(title); }

    // Rows of earlier chapters written in one batch, as an import would leave them.
    void fillChapters(const QString &workId, int count) {
        QList<StoryChaptersCompanion> changes;
        changes.reserve(count);
        for (int i = 0; i < count; ++i) {
            auto change = StoryChaptersCompanion::insert(QStringLiteral("%1-c%2").arg(workId).arg(i), workId,
                                                         QStringLiteral("第%1章").arg(i + 1), i, 1, 1);
            change.contentPath = QStringLiteral("works/%1/chapters/%1-c%2.md").arg(workId).arg(i);
            change.contentFormat = QStringLiteral("markdown");
            change.contentHash = QStringLiteral("811c9dc5");
            change.wordCount = 3000;
            changes.append(change);
        }
        blockingWait(database->storyChapters().insertAll(*database, changes));
    }
};

QString storyBenchText(int variant) {
    QString text;
    text.reserve(100'000);
    const QString sentence = QStringLiteral("她推开窗，看见远处的灯火一盏盏亮起。Alice said \"don't wait\". ");
    while (text.size() < 100'000) text += sentence;
    text.truncate(100'000 - 1);
    text += QChar(u'0' + variant % 10);
    return text;
}

void storyBenchReport(benchmark::State &state, std::vector<double> &millis) {
    std::sort(millis.begin(), millis.end());
    state.counters["median_ms"] = millis[millis.size() / 2];
    state.counters["p95_ms"] = millis[millis.size() * 95 / 100];
}

// A work of 3,000 chapters (and another work beside it) with one chapter whose body is saved.
void storyBenchSave(benchmark::State &state, bool changed) {
    StoryBenchSetup setup;
    const StoryWork other = setup.newWork(QStringLiteral("Other"));
    setup.fillChapters(other.id, 1000);
    const StoryWork work = setup.newWork(QStringLiteral("Long"));
    setup.fillChapters(work.id, 2999);
    StoryChapterDraft draft{QStringLiteral("Last"), PlumetChapterKind::chapter};
    const StoryChapter chapter = blockingWait(setup.repository->addChapter(draft, work.id));
    const QString texts[] = {storyBenchText(0), storyBenchText(1)};
    blockingWait(setup.repository->saveChapterMarkdown(chapter.id, texts[0]));
    std::vector<double> millis;
    int round = 0;
    for (auto _ : state) {
        const QString &text = texts[changed ? ++round % 2 : 0];
        const auto start = std::chrono::steady_clock::now();
        blockingWait(setup.repository->saveChapterMarkdown(chapter.id, text));
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    const StoryChapter after = blockingWait(setup.repository->getChapterOrThrow(chapter.id));
    if ((after.revision > 2) != changed) state.SkipWithError("the save did not behave as expected");
    storyBenchReport(state, millis);
}

void BM_SaveUnchangedChapterIn3000(benchmark::State &state) { storyBenchSave(state, false); }
BENCHMARK(BM_SaveUnchangedChapterIn3000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveChangedChapterIn3000(benchmark::State &state) { storyBenchSave(state, true); }
BENCHMARK(BM_SaveChangedChapterIn3000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(100);

// Adding n body chapters one after another to a new work (each with its empty body file),
// beside a work of 3,000 chapters. Compare the times of 300 and 3,000: linear means about 10x.
void BM_AddChaptersOneByOne(benchmark::State &state) {
    const int count = int(state.range(0));
    for (auto _ : state) {
        StoryBenchSetup setup;
        const StoryWork other = setup.newWork(QStringLiteral("Other"));
        setup.fillChapters(other.id, 3000);
        const StoryWork work = setup.newWork(QStringLiteral("Imported"));
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i) {
            StoryChapterDraft draft{QStringLiteral("第%1章").arg(i + 1), PlumetChapterKind::chapter};
            blockingWait(setup.repository->addChapter(draft, work.id));
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        state.counters["ms_per_chapter"] = seconds * 1000.0 / count;
        if (blockingWait(setup.repository->getWorkOrThrow(work.id)).chapterCount != count) {
            state.SkipWithError("wrong chapter count");
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_AddChaptersOneByOne)
    ->Arg(300)
    ->Arg(3000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace
