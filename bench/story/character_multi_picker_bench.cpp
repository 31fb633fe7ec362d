// The character multi-picker on a real database: from building it to its first paint, for a
// work of 200 and of 2,000 formal characters, each with its own local PNG avatar (goals: at
// most 300 ms for 2,000; 2,000 at most 12 times 200). The time until every row is built is
// reported beside it.
#include "app/platform/app_paths.h"
#include "data/database/story_blocks_table.h"
#include "features/story/data/character_avatar_binary.h"
#include "features/story/graph/character_multi_picker_sheet.h"
#include "features/story/presentation/story_character_avatar.h"
#include "support/bench_story_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <benchmark/benchmark.h>

using namespace inkvale;

namespace {

void BM_CharacterMultiPickerFirstPaint(benchmark::State &state) {
    const int characters = int(state.range(0));
    bench::BenchStoryStore store(QDir::currentPath() + QStringLiteral("/multi-picker-bench-XXXXXX"));
    AppPaths::setDataRoot(store.dir.path());
    QDir().mkpath(characterAvatarDirectory());
    const StoryWork work = store.newLongNovel(QStringLiteral("Bench"));
    QList<StoryCharacterDraft> drafts;
    for (int i = 0; i < characters; ++i) {
        const QString path = characterAvatarDirectory() + QStringLiteral("/avatar_%1.png").arg(i);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bench::solidPng(QColor::fromHsv(i % 360, 140, 210), 96, 96));
        StoryCharacterDraft draft;
        draft.characterName = QStringLiteral("角色%1").arg(i);
        draft.roleTier = StoryCharacterRoleTier(i % 3);
        draft.mentionCount = (i * 7) % 130;
        draft.avatarUri = path;
        drafts << draft;
    }
    blockingWait(store.repository->batchSaveCharacters(drafts, work.id));
    const QStringList initial{QStringLiteral("missing")};
    for (auto _ : state) {
        StoryCharacterAvatarCache::shared().clear();
        QElapsedTimer timer;
        timer.start();
        CharacterMultiPickerSheet picker(store.repository, work.id, initial, StoryCharacterReferenceScope::formal, {},
                                         std::nullopt, {});
        picker.resize(640, 560);
        while (picker.isLoading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        picker.grab();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        // The rows below the first screenful follow on later turns of the event loop.
        while (!picker.isFullyBuilt()) QCoreApplication::processEvents();
        state.counters["all_rows_ms"] = double(timer.nsecsElapsed()) / 1e6;
        state.counters["rows"] = double(picker.tiles().size());
    }
}
BENCHMARK(BM_CharacterMultiPickerFirstPaint)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace
