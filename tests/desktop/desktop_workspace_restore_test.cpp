#include "app/desktop/desktop_tabs_controller.h"
#include "app/desktop/desktop_workspace_shell.h"
#include "app/desktop/desktop_workspace_store.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "desktop_workspace_test_support.h"
#include "features/story/data/story_workspace_repository.h"

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// Stored tabs come back only for works that may still be edited, each at a place that exists.
TEST(DesktopWorkspaceRestoreTest, RestoredTabsAreCheckedAgainstTheWorksAsTheyAreNow) {
    DesktopWorkspaceFixture f;
    const PlumetWork alpha = f.makeWork(QStringLiteral("Alpha"), {{"A1", PlumetChapterKind::chapter},
                                                                 {"A2", PlumetChapterKind::chapter}});
    const PlumetWork delta = f.makeWork(QStringLiteral("Delta"), {{"D1", PlumetChapterKind::chapter},
                                                                 {"D2", PlumetChapterKind::chapter},
                                                                 {"Notes", PlumetChapterKind::appendix}});
    const PlumetWork archived = f.makeWork(QStringLiteral("Shelved"));
    const PlumetWork trashed = f.makeWork(QStringLiteral("Binned"));
    blockingWait(f.repository()->archiveWork(archived.id));
    blockingWait(f.repository()->deleteWork(trashed.id));
    PlumetWorkDraft sampleDraft;
    sampleDraft.title = QStringLiteral("Sample");
    sampleDraft.sourceType = QStringLiteral("model_essay");
    const PlumetWork sample = blockingWait(f.repository()->createWork(sampleDraft));
    const QString alphaTwo = chapterLocation(alpha.id, f.chapterId(alpha.id, 1));
    const QString deltaTwo = chapterLocation(delta.id, f.chapterId(delta.id, 1));

    const DesktopWorkspaceSnapshot snapshot{
        {{QStringLiteral("ghost"), QStringLiteral("Ghost"), workLocation(QStringLiteral("ghost"))},
         {archived.id, QStringLiteral("Shelved"), workLocation(archived.id)},
         {alpha.id, QStringLiteral("Old title"), alphaTwo},
         {trashed.id, QStringLiteral("Binned"), workLocation(trashed.id)},
         {sample.id, QStringLiteral("Sample"), workLocation(sample.id)},
         {delta.id, QStringLiteral("Delta"), chapterLocation(delta.id, QStringLiteral("deleted-chapter"))}},
        alpha.id};

    const struct {
        const char *name;
        QString launch;
        QStringList navigations;
        std::optional<QString> active;
    } rows[] = {
        {"launched at home: the last active work reopens", QStringLiteral("/home"), {alphaTwo}, alpha.id},
        {"launched elsewhere: the location stays", QStringLiteral("/settings"), {}, alpha.id},
    };
    for (const auto &row : rows) {
        auto preferences = std::make_shared<MemoryAppPreferences>();
        DesktopWorkspaceStore store(preferences);
        blockingWait(store.write(snapshot));
        QStringList navigations;
        DesktopWorkspaceShellConfig config;
        config.currentLocation = row.launch;
        config.goToLocation = [&](const QString &location) { navigations << location; };
        config.workspaceRepository = f.repository();
        config.workspacePreferences = preferences;
        DesktopWorkspaceShell shell(config);
        ASSERT_TRUE(waitUntil([&] { return shell.workspaceRestored(); })) << row.name;

        const QList<DesktopWorkTab> expected = {{alpha.id, QStringLiteral("Alpha"), alphaTwo},
                                                {delta.id, QStringLiteral("Delta"), deltaTwo}};
        EXPECT_EQ(shell.tabs()->tabs(), expected) << row.name;
        EXPECT_EQ(navigations, row.navigations) << row.name;
        EXPECT_EQ(shell.tabs()->activeWorkId(), row.active) << row.name;
        // Stored once the restore has finished, not before.
        const auto stored = blockingWait(DesktopWorkspaceStore(preferences).read());
        ASSERT_TRUE(stored) << row.name;
        EXPECT_EQ(stored->tabs, expected) << row.name;
    }
}

TEST(DesktopWorkspaceRestoreTest, WithoutAStoredSnapshotNothingOpensAndTheEmptyWorkspaceIsStored) {
    DesktopWorkspaceFixture f;
    auto preferences = std::make_shared<MemoryAppPreferences>();
    DesktopWorkspaceShellConfig config;
    config.currentLocation = QStringLiteral("/home");
    config.goToLocation = [](const QString &) { FAIL() << "no navigation expected"; };
    config.workspaceRepository = f.repository();
    config.workspacePreferences = preferences;
    DesktopWorkspaceShell shell(config);
    ASSERT_TRUE(waitUntil([&] { return shell.workspaceRestored(); }));
    EXPECT_TRUE(shell.tabs()->tabs().isEmpty());
    const auto stored = blockingWait(DesktopWorkspaceStore(preferences).read());
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->tabs.isEmpty());
}

} // namespace
