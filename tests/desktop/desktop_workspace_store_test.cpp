/*
 * Checks how open tabs and layout settings become JSON, pass through a preferences object and come
 * back. The snapshot and layout tests first call the encoders and decoders directly, with tables
 * of damaged or odd text. The fixture tests then run DesktopWorkspaceStore, mostly over a file in
 * a temporary folder, and open a second store on the same path where persistence matters. Many
 * writes are started without being awaited, because the order of reads and writes is itself under
 * test. The last test stands apart and covers DesktopOwnerGuard.
 */
#include "app/desktop/desktop_owner_guard.h"
#include "app/desktop/desktop_workspace_store.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Tabs keep the order of ids. The active id is stored unchecked, so it may name no tab. For "a"
// the tab is titled 《a》 and points to /library/work/a.
DesktopWorkspaceSnapshot snapshotOf(const QStringList &ids, std::optional<QString> active) {
    DesktopWorkspaceSnapshot snapshot;
    for (const QString &id : ids) snapshot.tabs.append({id, "《" + id + "》", DesktopTabsController::workLocation(id)});
    snapshot.activeWorkId = std::move(active);
    return snapshot;
}

// The whole text is compared, so a moved or renamed key fails even if the JSON means the same. An
// empty snapshot still writes its keys, with null for the active id.
TEST(DesktopWorkspaceSnapshotTest, EncodesItsKeysInOrder) {
    EXPECT_EQ(json::dump(snapshotOf({"a"}, "a").toJson()),
              QStringLiteral(R"({"version":1,"activeWorkId":"a","tabs":[{"workId":"a","title":"《a》","location":"/library/work/a"}]})"));
    EXPECT_EQ(json::dump(DesktopWorkspaceSnapshot{}.toJson()), QStringLiteral(R"({"version":1,"activeWorkId":null,"tabs":[]})"));
}

// The version must be the number 1 and tabs must be a list, or there is no snapshot; a bad tab
// entry is merely skipped. In the mixed row " b " is trimmed to b, its blank title becomes 作品, its
// numeric location is rebuilt from the id, and the second b is dropped. The active id " b " of
// that row gives none, since it is not matched to the trimmed tab id.
TEST(DesktopWorkspaceSnapshotTest, DecodeTable) {
    const struct {
        const char *text;
        std::optional<QStringList> tabs; // "<id>|<title>|<location>"; none: no snapshot
        std::optional<QString> active;
    } cases[] = {
        {"not json", std::nullopt, std::nullopt},
        {"[]", std::nullopt, std::nullopt},
        {R"({"version":2,"activeWorkId":"a","tabs":[{"workId":"a"}]})", std::nullopt, std::nullopt},
        {R"({"version":"1","tabs":[]})", std::nullopt, std::nullopt},
        {R"({"activeWorkId":null,"tabs":[]})", std::nullopt, std::nullopt},
        {R"({"version":1,"tabs":{"workId":"a"}})", std::nullopt, std::nullopt},
        {R"({"version":1,"activeWorkId":"a","tabs":[]})", QStringList(), std::nullopt},
        {R"({"version":1,"activeWorkId":" b ","tabs":[
            7, "a", {"workId":5}, {"workId":"  "}, {"title":"no id"},
            {"workId":" b ","title":"  ","location":7},
            {"workId":"b","title":"Again"},
            {"workId":"c","title":" C ","location":" /library/work/c?tab=plot "}]})",
         QStringList({"b|作品|/library/work/b", "c|C|/library/work/c?tab=plot"}), std::nullopt},
        {R"({"version":1,"activeWorkId":"c","tabs":[{"workId":"b"},{"workId":"c"},{"workId":"d"},{"workId":"e"}]})",
         QStringList({"b|作品|/library/work/b", "c|作品|/library/work/c", "d|作品|/library/work/d", "e|作品|/library/work/e"}),
         "c"},
    };
    for (const auto &c : cases) {
        const auto decoded = DesktopWorkspaceSnapshot::decode(QString::fromUtf8(c.text));
        // ASSERT leaves the test on a mismatch, so past the next line both optionals are known to
        // hold a value and can be dereferenced.
        ASSERT_EQ(decoded.has_value(), c.tabs.has_value()) << c.text;
        if (!decoded) continue;
        QStringList tabs;
        for (const auto &tab : decoded->tabs) tabs << tab.workId + '|' + tab.title + '|' + tab.location;
        EXPECT_EQ(tabs, *c.tabs) << c.text;
        EXPECT_EQ(decoded->activeWorkId, c.active) << c.text;
    }
}

// Fields fall back one by one: with editorWidth "700" and outlineWidth 312.5, the first keeps its
// default and the second is taken. The inspectorWidth field also needs an integer version of at
// least 2, so a missing version, 1, "2" and 2.0 all leave it at its default.
TEST(DesktopWorkLayoutPreferencesTest, DecodeTableAndStoredForm) {
    using Layout = DesktopWorkLayoutPreferences;
    const Layout defaults;
    // Starts from the defaults, so a row names only the fields it expects to differ.
    const auto with = [](auto change) {
        Layout layout;
        change(layout);
        return layout;
    };
    const struct {
        std::optional<QString> text;
        Layout expected;
    } cases[] = {
        {std::nullopt, defaults},
        {"not json", defaults},
        {"[260]", defaults},
        {R"({"version":1,"inspectorWidth":470})", defaults},
        {R"({"inspectorWidth":470})", defaults},
        {R"({"version":"2","inspectorWidth":470})", defaults},
        {R"({"version":2.0,"inspectorWidth":470})", defaults},
        {R"({"version":2,"inspectorWidth":470})", with([](Layout &l) { l.inspectorWidth = 470; })},
        {R"({"version":3,"inspectorWidth":100})", with([](Layout &l) { l.inspectorWidth = 360; })},
        {R"({"outlineCollapsed":"true","rightRailCollapsed":1})", defaults},
        {R"({"outlineCollapsed":true,"rightRailCollapsed":true})", with([](Layout &l) {
             l.outlineCollapsed = true;
             l.rightRailCollapsed = true;
         })},
        {R"({"editorWidth":2000,"outlineWidth":100})", with([](Layout &l) {
             // Widths beyond a limit are clamped, not dropped: 2000 comes down to 1040 and 100
             // goes up to 180.
             l.editorWidth = 1040;
             l.outlineWidth = 180;
         })},
        {R"({"editorWidth":"700","outlineWidth":312.5})", with([](Layout &l) { l.outlineWidth = 312.5; })},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Layout::decode(c.text), c.expected) << c.text.value_or("<none>").toStdString();
    }
    const Layout stored = with([](Layout &l) {
        l.outlineWidth = 300;
        l.rightRailCollapsed = true;
        l.editorWidth = 812.5;
    });
    // The version has to be dumped as 2, not 2.0, or decode would ignore inspectorWidth. The round
    // trip below could not show that, because stored keeps the default width of 400; the text
    // comparison does.
    const QString text = json::dump(stored.toJson());
    EXPECT_EQ(text, QStringLiteral(R"({"version":2,"outlineWidth":300.0,"outlineCollapsed":false,"inspectorWidth":400.0,)"
                                   R"("rightRailCollapsed":true,"editorWidth":812.5})"));
    EXPECT_EQ(Layout::decode(text), stored);
}

// Preferences whose writes of one key fail, for the chain's failure rules.
class FailingKeyPreferences : public AppPreferences {
public:
    explicit FailingKeyPreferences(std::shared_ptr<AppPreferences> inner) : _inner(std::move(inner)) {}
    std::optional<QVariant> value(const QString &key) const override {
        // Thrown before the wrapped object is asked, so stored values stay intact and can be read
        // again once the flag is cleared.
        if (failReads) throw AppException("preferences_read_failed", "unreadable");
        return _inner->value(key);
    }
    void setValue(const QString &key, const QVariant &value) override {
        // Each attempt uses up one failure, whatever its key. With a count of 1 the first write
        // throws and the second reaches the wrapped object.
        if (failingWrites > 0) {
            --failingWrites;
            throw AppException("preferences_write_failed", "disk full");
        }
        _inner->setValue(key, value);
    }
    void remove(const QString &key) override { _inner->remove(key); }
    QStringList keys() const override { return _inner->keys(); }

    int failingWrites = 0;
    // Affects value() alone; writes, remove() and keys() still go to the wrapped object.
    bool failReads = false;

private:
    std::shared_ptr<AppPreferences> _inner;
};

class DesktopWorkspaceStoreTest : public ::testing::Test {
protected:
    QString iniPath() const { return dir.filePath("preferences.ini"); }
    // Gives a new object over the same path on each call, so a second store shares no preferences
    // object with the first. The path is good only while dir lives.
    std::shared_ptr<AppPreferences> openPreferences() const { return std::make_shared<FileAppPreferences>(iniPath()); }

    QTemporaryDir dir;
};

// Casting to void drops the returned task, not the work: a QCoro task starts when it is called and
// runs on without its handle. The preferences pointer is kept so that the last step can put text
// under the snapshot key without going through the store.
TEST_F(DesktopWorkspaceStoreTest, ReadsSeeEveryWriteStartedBeforeThem) {
    auto preferences = openPreferences();
    DesktopWorkspaceStore store(preferences);
    EXPECT_FALSE(blockingWait(store.read()).has_value());

    // Neither write is awaited: the read waits for both, the later one wins.
    (void)store.write(snapshotOf({"a"}, "a"));
    (void)store.write(snapshotOf({"a", "b"}, "b"));
    EXPECT_EQ(blockingWait(store.read()), snapshotOf({"a", "b"}, "b"));

    // Malformed or other-version text counts as none.
    preferences->setValue(DesktopWorkspaceStore::snapshotKey, R"({"version":2,"tabs":[]})");
    EXPECT_FALSE(blockingWait(store.read()).has_value());
}

TEST_F(DesktopWorkspaceStoreTest, StoreDroppedWithPendingWritesStillStoresThem) {
    {
        // Destroyed at the end of this block, right after two writes nobody waits for, so
        // finishing them must not depend on the store being alive.
        DesktopWorkspaceStore store(openPreferences());
        (void)store.write(snapshotOf({"a", "b", "c"}, "c"));
        (void)store.writeLayout("a", DesktopWorkLayoutPreferences{300, true, 420, false, 900});
    }
    // A new process reads the file.
    DesktopWorkspaceStore later(openPreferences());
    EXPECT_EQ(blockingWait(later.read()), snapshotOf({"a", "b", "c"}, "c"));
    EXPECT_EQ(blockingWait(later.readLayout("a")), (DesktopWorkLayoutPreferences{300, true, 420, false, 900}));
}

TEST_F(DesktopWorkspaceStoreTest, FailedWriteFailsItsCallerOnlyAndTheNextRuns) {
    auto failing = std::make_shared<FailingKeyPreferences>(std::make_shared<MemoryAppPreferences>());
    DesktopWorkspaceStore store(failing);
    failing->failingWrites = 1;
    // Both tasks are kept so that each caller's own outcome can be checked. They start in this
    // order, so the first meets the single failure and the second goes through.
    QCoro::Task<> first = store.write(snapshotOf({"a"}, "a"));
    QCoro::Task<> second = store.write(snapshotOf({"b"}, "b"));
    EXPECT_THROW(blockingWait(std::move(first)), AppException);
    EXPECT_NO_THROW(blockingWait(std::move(second)));
    // The first write's exception has already gone to its caller, so waiting for the queue must
    // not raise it again.
    EXPECT_NO_THROW(blockingWait(store._waitForPendingWrites()));
    EXPECT_EQ(blockingWait(store.read()), snapshotOf({"b"}, "b"));

    // A failing read gives none for the snapshot and the built-in defaults for a layout.
    failing->setValue(DesktopWorkspaceStore::defaultLayoutKey, R"({"version":2,"editorWidth":900})");
    // The width of 900 is stored before reads begin to fail; getting the built-in layout therefore
    // shows a failed read, not an empty store.
    failing->failReads = true;
    EXPECT_FALSE(blockingWait(store.read()).has_value());
    EXPECT_EQ(blockingWait(store.readLayout("b")), DesktopWorkLayoutPreferences{});
}

// A layout is looked up as the work's own, then the saved default, then the built-in values.
TEST_F(DesktopWorkspaceStoreTest, LayoutsPerWorkFallBackToTheDefault) {
    DesktopWorkspaceStore store(openPreferences());
    const DesktopWorkLayoutPreferences builtIn;
    EXPECT_EQ(blockingWait(store.readDefaultLayout()), builtIn);
    EXPECT_EQ(blockingWait(store.readLayout("w1")), builtIn);

    DesktopWorkLayoutPreferences chosen;
    chosen.editorWidth = 1000;
    chosen.outlineCollapsed = true;
    (void)store.writeDefaultLayout(chosen);
    // Nothing is stored for w1 yet, so it follows the saved default.
    EXPECT_EQ(blockingWait(store.readLayout("w1")), chosen);

    DesktopWorkLayoutPreferences own;
    own.outlineWidth = 200;
    (void)store.writeLayout("w1", own);
    (void)store.writeDefaultLayout(builtIn);
    EXPECT_EQ(blockingWait(store.readLayout("w1")), own); // a saved default leaves it alone
    // The built-in values have just replaced chosen as the saved default, and w2 has no layout of
    // its own.
    EXPECT_EQ(blockingWait(store.readLayout("w2")), builtIn);

    // Stored text that is not an object falls back to the default layout.
    openPreferences()->setValue(DesktopWorkspaceStore::_layoutKey("w3"), "[1,2]");
    (void)store.writeDefaultLayout(chosen);
    // The temporary store lives to the end of the full expression, so it outlasts the blocking
    // wait.
    EXPECT_EQ(blockingWait(DesktopWorkspaceStore(openPreferences()).readLayout("w3")), chosen);
}

TEST_F(DesktopWorkspaceStoreTest, LayoutKeysOfAnyIdRoundTripThroughTheIniFile) {
    // A slash is escaped because QSettings takes it as a group separator. The percent sign must be
    // escaped too: otherwise "a/b" and "a%2Fb" would share the key ending in a%2Fb, while now the
    // second ends in a%252Fb.
    EXPECT_EQ(DesktopWorkspaceStore::_layoutKey("a/b c%"), QStringLiteral("desktop.workspace.layout.v1.a%2Fb%20c%25"));
    const QStringList ids = {"50%", "a/b", "with space", "作品一", "a%2Fb"};
    {
        DesktopWorkspaceStore store(openPreferences());
        for (int i = 0; i < ids.size(); ++i) {
            DesktopWorkLayoutPreferences layout;
            // Widths run from 200 to 204, one per id, so two ids sharing a key would show up as a
            // wrong width.
            layout.outlineWidth = 200 + i;
            (void)store.writeLayout(ids.at(i), layout);
        }
        blockingWait(store._waitForPendingWrites());
    }
    DesktopWorkspaceStore reopened(openPreferences());
    for (int i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(blockingWait(reopened.readLayout(ids.at(i))).outlineWidth, 200 + i) << ids.at(i).toStdString();
    }
}

TEST_F(DesktopWorkspaceStoreTest, WaitingForWritesReportsAFileThatCannotBeWritten) {
    // The preferences "file" is a folder: QSettings cannot replace it.
    ASSERT_TRUE(QDir(dir.path()).mkpath("blocked.ini"));
    auto blocked = std::make_shared<FileAppPreferences>(dir.filePath("blocked.ini"));
    DesktopWorkspaceStore store(blocked);
    (void)store.write(snapshotOf({"a"}, "a"));
    // Caught by hand because the error code matters as well as the type. Unlike a failed setValue,
    // a failed sync has no single caller, so the wait itself reports it.
    try {
        blockingWait(store._waitForPendingWrites());
        FAIL() << "the sync failure was not reported";
    } catch (const AppException &error) {
        EXPECT_EQ(error.code(), QStringLiteral("preferences_sync_failed"));
    }
    // Preferences held in memory have no file to fail on, so their sync must pass.
    EXPECT_NO_THROW(MemoryAppPreferences().sync());
}

TEST(DesktopOwnerGuardTest, StaleWhenTheOwnerGoesOrMovesOn) {
    struct Owner : QObject {
        quint64 revision = 4;
    };
    // A raw pointer, because the test deletes the owner midway to see the guard react.
    auto *owner = new Owner;
    const DesktopOwnerGuard guard(owner, owner->revision);
    EXPECT_TRUE(guard.isCurrent());
    // The revision goes from 4 to 5: the first guard turns stale for good, and a guard made
    // afterwards starts from 5.
    ++owner->revision;
    EXPECT_FALSE(guard.isCurrent());
    const DesktopOwnerGuard later(owner, owner->revision);
    EXPECT_TRUE(later.isCurrent());
    delete owner;
    // The revision field died with the owner, so the guard has to notice the missing owner before
    // it looks at the revision.
    EXPECT_FALSE(later.isCurrent());
    EXPECT_FALSE(later.ownerAlive());
}

} // namespace
