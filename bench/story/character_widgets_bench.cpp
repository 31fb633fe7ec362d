// The character widgets on real files: a grid of 200 characters with local 256 x 256 PNG
// avatars (first paint, then a rebuilt grid that must read no file and paint from the cache),
// and the chapter editor's character menu for 500 characters and a 300-name mention map on a
// real database, from building it to the first paint of its cells.
#include "app/platform/app_paths.h"
#include "data/database/story_blocks_table.h"
#include "features/story/data/character_avatar_binary.h"
#include "features/story/presentation/character_list_items.h"
#include "features/story/presentation/story_character_avatar.h"
#include "features/story/presentation/story_character_quick_insert_menu.h"
#include "support/bench_story_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <atomic>

using namespace inkvale;

namespace {

std::atomic<int> avatarReads{0};

struct GridSetup {
    QTemporaryDir root{QDir::currentPath() + QStringLiteral("/avatar-bench-XXXXXX")};
    QList<StoryCharacterProfile> profiles;

    GridSetup() {
        AppPaths::setDataRoot(root.path());
        QDir().mkpath(characterAvatarDirectory());
        for (int i = 0; i < 200; ++i) {
            const QString path = characterAvatarDirectory() + QStringLiteral("/avatar_%1.png").arg(i);
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(bench::solidPng(QColor::fromHsv(i % 360, 140, 210), 256, 256));
            StoryCharacterProfile profile;
            profile.characterBlockId = QStringLiteral("c%1").arg(i);
            profile.characterName = QStringLiteral("角色%1").arg(i);
            profile.avatarUri = path;
            profiles << profile;
        }
        StoryCharacterAvatar::setLocalReader([](const QString &path) -> std::optional<QByteArray> {
            ++avatarReads;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
            return file.readAll();
        });
    }
    ~GridSetup() { StoryCharacterAvatar::setLocalReader({}); }
};

bool allSettled(const QWidget &grid) {
    const auto avatars = grid.findChildren<StoryCharacterAvatar *>();
    return std::all_of(avatars.begin(), avatars.end(), [](auto *a) { return a->isSettled(); });
}

// Build, lay out and paint the grid until every avatar shows its picture (cold cache).
void BM_CharacterGridFirstPaint(benchmark::State &state) {
    GridSetup setup;
    for (auto _ : state) {
        StoryCharacterAvatarCache::shared().clear();
        QElapsedTimer timer;
        timer.start();
        CharacterGridList grid(setup.profiles, {}, {}, {}, 56);
        grid.resize(760, grid.heightForWidth(760));
        grid.grab();
        while (!allSettled(grid)) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        grid.grab();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_CharacterGridFirstPaint)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The grid painted again once its pictures are in: no file read (goal: under 16 ms).
void BM_CharacterGridSecondPaint(benchmark::State &state) {
    GridSetup setup;
    CharacterGridList grid(setup.profiles, {}, {}, {}, 56);
    grid.resize(760, grid.heightForWidth(760));
    while (!allSettled(grid)) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    grid.grab();
    const int readsBefore = avatarReads;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        grid.grab();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    state.counters["file_reads"] = avatarReads - readsBefore;
    if (avatarReads != readsBefore) state.SkipWithError("a second paint read an avatar file");
}
BENCHMARK(BM_CharacterGridSecondPaint)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

// A new grid of the same characters, built and painted with every picture from the cache
// (reported).
void BM_CharacterGridRebuildFromCache(benchmark::State &state) {
    GridSetup setup;
    {
        CharacterGridList warm(setup.profiles, {}, {}, {}, 56);
        while (!allSettled(warm)) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    const int readsBefore = avatarReads;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        CharacterGridList grid(setup.profiles, {}, {}, {}, 56);
        grid.resize(760, grid.heightForWidth(760));
        grid.grab();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (!allSettled(grid)) state.SkipWithError("a cached avatar was not drawn at once");
    }
    state.counters["file_reads"] = avatarReads - readsBefore;
    if (avatarReads != readsBefore) state.SkipWithError("a rebuilt grid read an avatar file");
}
BENCHMARK(BM_CharacterGridRebuildFromCache)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

// The menu for 500 characters and 300 mentioned names, read from a real database file, to the
// first paint of its grid (goal: under 100 ms).
void BM_QuickInsertMenuFirstPaint(benchmark::State &state) {
    bench::BenchStoryStore store(QDir::currentPath() + QStringLiteral("/quick-insert-bench-XXXXXX"));
    const StoryWork work = store.newLongNovel(QStringLiteral("Bench"));
    StoryCharacterMentionCounts counts;
    for (int i = 0; i < 500; ++i) {
        StoryCharacterDraft draft;
        draft.characterName = QStringLiteral("角色%1").arg(i);
        draft.roleTier = i % 3 == 0 ? StoryCharacterRoleTier::lead : StoryCharacterRoleTier::supporting;
        blockingWait(store.repository->saveCharacter(draft, work.id));
        if (i < 200) counts.append({draft.characterName, (i * 7) % 130});
    }
    for (int i = 0; i < 100; ++i) counts.append({QStringLiteral("路人%1").arg(i), i % 5});
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        StoryCharacterQuickInsertMenu menu(store.repository, work.id, QStringLiteral("chapter"), {}, counts);
        menu.resize(420, 196);
        while (menu.shown() == StoryCharacterQuickInsertMenu::Shown::loading) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        menu.grab();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        state.counters["cells"] = double(menu.entries().size());
    }
}
BENCHMARK(BM_QuickInsertMenuFirstPaint)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

} // namespace
