/*
 * These tests seed a story repository and a stored workspace snapshot, build a shell on both, and
 * check what the shell makes of them. Each shell gets its own preferences object, so a snapshot
 * written there through the store is the one its restore reads. Restoring is asynchronous: a test
 * must wait for workspaceRestored() before it looks at the tabs. The results are then compared in
 * up to three places: the tabs in the shell, the navigations it asked for, and the snapshot read
 * back. A counting preferences class adds how often a key was written, which the stored value
 * alone cannot show.
 */
#include "app/desktop/desktop_tabs_controller.h"
#include "app/desktop/desktop_workspace_shell.h"
#include "app/desktop/desktop_workspace_store.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "desktop_workspace_test_support.h"
#include "features/story/data/story_workspace_repository.h"

#include <QCoreApplication>
#include <QPointer>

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
    // This work and the next are made like normal ones and then archived or deleted through the
    // repository, so their ids are real and only their state keeps them from coming back.
    const PlumetWork archived = f.makeWork(QStringLiteral("Shelved"));
    const PlumetWork trashed = f.makeWork(QStringLiteral("Binned"));
    blockingWait(f.repository()->archiveWork(archived.id));
    blockingWait(f.repository()->deleteWork(trashed.id));
    PlumetWorkDraft sampleDraft;
    sampleDraft.title = QStringLiteral("Sample");
    // The source type is what sets this work apart: it is neither archived nor deleted, yet its
    // tab is missing from the expected ones.
    sampleDraft.sourceType = QStringLiteral("model_essay");
    const PlumetWork sample = blockingWait(f.repository()->createWork(sampleDraft));
    const QString alphaTwo = chapterLocation(alpha.id, f.chapterId(alpha.id, 1));
    // Index 1 is D2. The snapshot names a chapter of Delta that does not exist, and the restore
    // must fall back to D2: the last chapter of kind chapter, not the appendix after it.
    const QString deltaTwo = chapterLocation(delta.id, f.chapterId(delta.id, 1));

    // Six tabs go in and two come out, in their stored order: the ghost, the archived, the trashed
    // and the sample work are dropped. The two that stay each need a repair: Alpha has an outdated
    // title and Delta a chapter that does not exist.
    const DesktopWorkspaceSnapshot snapshot{
        {{QStringLiteral("ghost"), QStringLiteral("Ghost"), workLocation(QStringLiteral("ghost"))},
         {archived.id, QStringLiteral("Shelved"), workLocation(archived.id)},
         {alpha.id, QStringLiteral("Old title"), alphaTwo},
         {trashed.id, QStringLiteral("Binned"), workLocation(trashed.id)},
         {sample.id, QStringLiteral("Sample"), workLocation(sample.id)},
         {delta.id, QStringLiteral("Delta"), chapterLocation(delta.id, QStringLiteral("deleted-chapter"))}},
        alpha.id};

    // The router of the program names its first location only after the shell exists: home
    // may come while the snapshot is read or once the restore has finished.
    enum class Home { atStart, whileReading, afterRestore };
    // Only the first two rows name a launch location. The other two start with a null one and get
    // home from the test, before or after the wait for the restore.
    const struct {
        const char *name;
        QString launch;
        QStringList navigations;
        std::optional<QString> active;
        Home home = Home::atStart;
    } rows[] = {
        {"launched at home: the last active work reopens", QStringLiteral("/home"), {alphaTwo}, alpha.id},
        {"launched elsewhere: the location stays", QStringLiteral("/settings"), {}, alpha.id},
        {"home named while the snapshot is read", QString(), {alphaTwo}, alpha.id, Home::whileReading},
        {"home named after the restore", QString(), {alphaTwo}, alpha.id, Home::afterRestore},
    };
    for (const auto &row : rows) {
        // New preferences for each row, so that what one shell stores at the end of its restore is
        // not what the next one starts from.
        auto preferences = std::make_shared<MemoryAppPreferences>();
        DesktopWorkspaceStore store(preferences);
        blockingWait(store.write(snapshot));
        QStringList navigations;
        QPointer<DesktopWorkspaceShell> routed;
        DesktopWorkspaceShellConfig config;
        config.currentLocation = row.launch;
        // As the router does: the location it goes to comes back to the shell.
        config.goToLocation = [&](const QString &location) {
            navigations << location;
            // The pointer is null until the constructor has returned, so a navigation asked for
            // during construction is recorded but not passed back.
            if (routed) routed->setCurrentLocation(location);
        };
        config.workspaceRepository = f.repository();
        config.workspacePreferences = preferences;
        DesktopWorkspaceShell shell(config);
        routed = &shell;
        // Called straight after construction, before the test starts to wait for the restore.
        if (row.home == Home::whileReading) shell.setCurrentLocation(QStringLiteral("/home"));
        ASSERT_TRUE(waitUntil([&] { return shell.workspaceRestored(); })) << row.name;
        if (row.home == Home::afterRestore) shell.setCurrentLocation(QStringLiteral("/home"));
        // The result is not checked here, as the comparison of the lists below reports a missing
        // navigation with its row. With no navigation expected the condition holds at once, since
        // 0 >= 0.
        waitUntil([&] { return navigations.size() >= row.navigations.size(); }, 1000);

        // Alpha carries the title from the repository, not the stored "Old title", and Delta
        // points at D2 instead of "deleted-chapter".
        const QList<DesktopWorkTab> expected = {{alpha.id, QStringLiteral("Alpha"), alphaTwo},
                                                {delta.id, QStringLiteral("Delta"), deltaTwo}};
        EXPECT_EQ(shell.tabs()->tabs(), expected) << row.name;
        EXPECT_EQ(navigations, row.navigations) << row.name;
        // Alpha is the active work even in the row launched at /settings, where no navigation to
        // it takes place.
        EXPECT_EQ(shell.tabs()->activeWorkId(), row.active) << row.name;
        // Stored once the restore has finished, not before.
        const auto stored = blockingWait(DesktopWorkspaceStore(preferences).read());
        ASSERT_TRUE(stored) << row.name;
        EXPECT_EQ(stored->tabs, expected) << row.name;
        EXPECT_EQ(stored->activeWorkId, row.active) << row.name;
    }
}

// Preferences that count the writes of each key.
class RestoreCountingPreferences final : public AppPreferences {
public:
    std::optional<QVariant> value(const QString &key) const override { return _values.value(key); }
    void setValue(const QString &key, const QVariant &value) override {
        // The count starts at 0 for a new key and rises with every call, also when the value is
        // the one already held. Removing a key is not counted.
        ++writes[key];
        _values.setValue(key, value);
    }
    void remove(const QString &key) override { _values.remove(key); }
    QStringList keys() const override { return _values.keys(); }
    // A key that was never written has no entry, so contains() tells whether there was a write.
    // Reading with value() gives 0 for such a key and adds nothing.
    QHash<QString, int> writes;

private:
    MemoryAppPreferences _values;
};

TEST(DesktopWorkspaceRestoreTest, WithoutAStoredSnapshotNothingOpensAndTheEmptyWorkspaceIsStoredOnceShown) {
    DesktopWorkspaceFixture f;
    auto preferences = std::make_shared<RestoreCountingPreferences>();
    DesktopWorkspaceShellConfig config;
    config.currentLocation = QStringLiteral("/home");
    // FAIL() returns from the function it stands in, which must therefore return void, as this
    // callback does.
    config.goToLocation = [](const QString &) { FAIL() << "no navigation expected"; };
    config.workspaceRepository = f.repository();
    config.workspacePreferences = preferences;
    DesktopWorkspaceShell shell(config);
    ASSERT_TRUE(waitUntil([&] { return shell.workspaceRestored(); }));
    EXPECT_TRUE(shell.tabs()->tabs().isEmpty());
    // The write syncs a file on the window thread: not before the first paint.
    EXPECT_FALSE(preferences->writes.contains(DesktopWorkspaceStore::snapshotKey));
    shell.resize(900, 600);
    // Showing the window brings the first paint, which the write has been waiting for. Without it
    // the wait below would time out.
    shell.show();
    ASSERT_TRUE(waitUntil([&] { return preferences->writes.contains(DesktopWorkspaceStore::snapshotKey); }));
    EXPECT_TRUE(shell.firstPaintDone());
    const auto stored = blockingWait(DesktopWorkspaceStore(preferences).read());
    ASSERT_TRUE(stored);
    // The snapshot exists and is empty, which differs from the start of the test, when there was
    // none.
    EXPECT_TRUE(stored->tabs.isEmpty());
}

// What a start finds unchanged is not stored again; what it changes is stored at once.
TEST(DesktopWorkspaceRestoreTest, ARestoreStoresTheWorkspaceOnlyWhenItChanged) {
    DesktopWorkspaceFixture f;
    const PlumetWork alpha = f.makeWork(QStringLiteral("Alpha"));
    // This is both the first row's input and the expected end of both rows, so title, location and
    // active work must match what the repository gives for Alpha.
    const DesktopWorkspaceSnapshot unchanged{{{alpha.id, QStringLiteral("Alpha"), workLocation(alpha.id)}}, alpha.id};
    DesktopWorkspaceSnapshot renamed = unchanged;
    renamed.tabs[0].title = QStringLiteral("Old title");
    const struct {
        const char *name;
        DesktopWorkspaceSnapshot stored;
        int writes;
    } rows[] = {
        {"unchanged", unchanged, 0},
        {"a title changed meanwhile", renamed, 1},
    };
    for (const auto &row : rows) {
        auto preferences = std::make_shared<RestoreCountingPreferences>();
        blockingWait(DesktopWorkspaceStore(preferences).write(row.stored));
        // Writing the snapshot above went through the same counter. Clearing it leaves only the
        // writes of the shell: 0 for the unchanged row, 1 for the renamed one.
        preferences->writes.clear();
        DesktopWorkspaceShellConfig config;
        config.currentLocation = QStringLiteral("/home");
        config.goToLocation = [](const QString &) {};
        config.workspaceRepository = f.repository();
        config.workspacePreferences = preferences;
        DesktopWorkspaceShell shell(config);
        ASSERT_TRUE(waitUntil([&] { return shell.workspaceRestored(); })) << row.name;
        // A write would be under way by now; let it land.
        QCoreApplication::processEvents();
        // A key without an entry reads as 0, which is what the unchanged row expects.
        EXPECT_EQ(preferences->writes.value(DesktopWorkspaceStore::snapshotKey), row.writes) << row.name;
        EXPECT_EQ(blockingWait(DesktopWorkspaceStore(preferences).read()), unchanged) << row.name;
    }
}

} // namespace
