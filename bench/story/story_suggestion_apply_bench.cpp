// An open chapter being autosaved while AI patches are applied to it: 1,000 rounds of a body
// save and a "chapter_patch" apply (one line appended), started together on one chapter of a
// real file. Reported: the time per round, what the save and the apply each took, and the
// deepest queue on the chapter's lock. The queue must not grow with the rounds, and an apply
// (a row read, the lock, one transaction with a body read, the prior file kept and the
// write) should cost at most about twice a save.
#include "support/bench_story_store.h"

#include "data/database/story_suggestions_table.h"
#include "features/story/data/story_chapter_draft.h"
#include "features/story/data/story_suggestion_draft.h"

#include <QDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace inkvale;

namespace {

using BenchClock = std::chrono::steady_clock;

double benchMillis(BenchClock::time_point from, BenchClock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double benchMedian(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QCoro::Task<> benchTimed(QCoro::Task<> task, BenchClock::time_point *end, bool *failed) {
    try {
        co_await std::move(task);
    } catch (...) {
        *failed = true;
    }
    *end = BenchClock::now();
}

void BM_SaveAndPatchRounds(benchmark::State &state) {
    bench::BenchStoryStore store(QDir::currentPath() + QStringLiteral("/suggestion-bench-XXXXXX"));
    StoryRepository &repository = *store.repository;
    const StoryWork work = store.newLongNovel(QStringLiteral("Bench"));
    StoryChapterDraft draft{QStringLiteral("第一章"), PlumetChapterKind::chapter};
    const StoryChapter chapter = blockingWait(repository.addChapter(draft, work.id));
    QString base;
    while (base.size() < 20'000) base += QStringLiteral("她推开窗，看见远处的灯火一盏盏亮起。\n");
    constexpr int rounds = 1000;

    QStringList ids;
    for (int i = 0; i < rounds; ++i) {
        StorySuggestionDraft suggestion;
        suggestion.workId = work.id;
        suggestion.chapterId = chapter.id;
        suggestion.kind = QStringLiteral("ai_continueWriting");
        suggestion.targetType = QStringLiteral("chapter");
        suggestion.targetId = chapter.id;
        suggestion.payload = {{"mode", "chapter_patch"}, {"text", json::toStd(QStringLiteral("第%1行。").arg(i))}};
        ids << blockingWait(repository.createSuggestion(suggestion)).id;
    }
    blockingWait(store.database->execute(QStringLiteral("UPDATE story_suggestions SET status = 'accepted'")));

    std::vector<double> pairs, saves, applies;
    std::size_t deepest = 0;
    std::size_t deepestLate = 0;
    bool failed = false;
    for (auto _ : state) {
        for (int i = 0; i < rounds; ++i) {
            BenchClock::time_point saved, applied;
            bool saveDone = false, applyDone = false;
            const auto start = BenchClock::now();
            detachTask([](QCoro::Task<> task, BenchClock::time_point *end, bool *failed, bool *done) -> QCoro::Task<> {
                co_await benchTimed(std::move(task), end, failed);
                *done = true;
            }(repository.saveChapterMarkdown(chapter.id, base + QString::number(i)), &saved, &failed, &saveDone));
            detachTask([](QCoro::Task<> task, BenchClock::time_point *end, bool *failed, bool *done) -> QCoro::Task<> {
                co_await benchTimed(std::move(task), end, failed);
                *done = true;
            }(repository.applySuggestion(ids[i]), &applied, &failed, &applyDone));
            const auto mutex = repository.chapterSourceMutex(chapter.id);
            while (!saveDone || !applyDone) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                deepest = std::max(deepest, mutex->waiting());
                if (i >= rounds - 100) deepestLate = std::max(deepestLate, mutex->waiting());
            }
            pairs.push_back(benchMillis(start, std::max(saved, applied)));
            saves.push_back(benchMillis(start, saved));
            // The apply queued behind the save: its own cost starts when the save ended.
            applies.push_back(benchMillis(std::min(saved, applied), std::max(saved, applied)));
        }
    }
    if (failed) state.SkipWithError("a save or an apply failed");
    state.counters["pair_median_ms"] = benchMedian(pairs);
    state.counters["save_median_ms"] = benchMedian(saves);
    state.counters["apply_median_ms"] = benchMedian(applies);
    state.counters["apply_over_save"] = benchMedian(applies) / std::max(benchMedian(saves), 1e-9);
    state.counters["deepest_queue"] = double(deepest);
    state.counters["deepest_queue_last_100"] = double(deepestLate);
}
BENCHMARK(BM_SaveAndPatchRounds)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
