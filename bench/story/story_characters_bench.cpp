// Reading a work's character list, which the pickers, the "@" menu and the AI context do on
// every opening: every payload is decoded and the list ranked. 200 and 2,000 characters of
// 8 tags and 50 chapter counts each, on a real database file. Goal: median at most 50 ms for
// 2,000, and the 2,000 / 200 ratio at most 12 (no worse than linear plus the sort).
#include "support/bench_story_store.h"

#include "data/database/story_blocks_table.h"
#include "features/story/domain/story_character_profile.h"

#include <QDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace inkvale;

namespace {

void BM_ListCharacterProfiles(benchmark::State &state) {
    const int count = int(state.range(0));
    bench::BenchStoryStore store(QDir::currentPath() + QStringLiteral("/characters-bench-XXXXXX"));
    const StoryWork work = store.newLongNovel(QStringLiteral("Characters"));
    QList<StoryCharacterDraft> drafts;
    drafts.reserve(count);
    for (int k = 0; k < count; ++k) {
        StoryCharacterDraft draft;
        draft.characterName = QStringLiteral("角色%1").arg(k);
        draft.roleTier = StoryCharacterRoleTier(k % 3);
        draft.gender = k % 2 ? QStringLiteral("male") : QStringLiteral("female");
        draft.story = QStringLiteral("背景故事").repeated(20);
        draft.mentionCount = k % 97;
        for (int t = 0; t < 8; ++t) draft.tags << QStringLiteral("标签%1-%2").arg(k % 50).arg(t);
        for (int c = 0; c < 50; ++c) draft.chapterMentionCounts.insert(QStringLiteral("chapter-%1").arg(c), (k + c) % 7);
        drafts.append(draft);
    }
    blockingWait(store.repository->batchSaveCharacters(drafts, work.id));
    std::vector<double> millis;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const QList<StoryCharacterProfile> profiles = blockingWait(store.repository->listCharacterProfiles(work.id));
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (profiles.size() != count) state.SkipWithError("wrong number of characters");
        benchmark::DoNotOptimize(profiles);
    }
    std::sort(millis.begin(), millis.end());
    state.counters["median_ms"] = millis[millis.size() / 2];
}
BENCHMARK(BM_ListCharacterProfiles)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

} // namespace
