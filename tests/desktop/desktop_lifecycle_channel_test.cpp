/*
 * Plays the host's side of the lifecycle channel against a running workspace and checks both
 * directions of traffic. Calls such as openWork, openBookshelf and newWork go in, and the tests
 * look at the answer, the route, the open tabs and the state of the window. Coming out are
 * updateDockMenu calls, which a recording handler keeps so that their works, labels and number can
 * be compared. The host's messenger has to be registered before the workspace is built, which
 * fixes the order in which the objects are declared. The last tests build a window or a shell by
 * hand, because they depend on when, or whether, the first paint happens.
 */
#include "app/desktop/desktop_bookshelf_home.h"
#include "app/desktop/desktop_tabs_controller.h"
#include "app/desktop/desktop_workspace_commands.h"
#include "app/desktop/desktop_workspace_shell.h"
#include "app/desktop/desktop_writing_mode_controller_impl.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_host.h"
#include "app/platform/app_tasks.h"
#include "app/platform/method_channel.h"
#include "app/platform/platform_profile.h"
#include "desktop_workspace_test_support.h"
#include "features/cloud_backup/cloud_backup_app_module.h"
#include "features/library/library_app_module.h"
#include "library_test_support.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/localization_runtime.h"
#include "app/platform/app_preferences.h"
#include "manual_clock.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

const QString channelName = QStringLiteral("com.inkvale/desktop_lifecycle");

// The host's end of the lifecycle channel: the workspace installs its handler on the host's
// messenger, and every dock menu it sends is kept.
class LifecycleHost {
public:
    // The handler captures this, so the object has to stay where it was built. A menu is recorded
    // before failUpdates is looked at, which means a send that is answered with an error still
    // counts in menus.
    LifecycleHost() {
        AppHost::setMessenger(&messenger);
        channel.setMethodCallHandler([this](const MethodCall &call) -> QCoro::Task<MethodResult> {
            if (call.method != QLatin1String("updateDockMenu")) co_return MethodResult::notImplemented();
            menus.append(call.arguments.toMap());
            if (failUpdates) co_return MethodResult::error(QStringLiteral("error"), QStringLiteral("dock gone"));
            co_return MethodResult::success();
        });
    }
    // The messenger is a member and dies with this object, so the host's global pointer to it is
    // cleared first.
    ~LifecycleHost() { AppHost::setMessenger(nullptr); }

    // Blocks until the workspace has answered. That rules it out for newWork, whose answer waits
    // for a dialog the test itself must close; that test awaits the channel directly. An invalid
    // QVariant stands for a call without an argument.
    MethodResult call(const QString &method, const QVariant &argument = {}) {
        return blockingWait(channel.invokeMethod(method, argument));
    }
    // Keeps the order in which the works were sent, since the tests compare order as well as
    // content. At least one menu must have arrived, because last() needs a list that is not empty.
    QStringList lastTitles() const {
        QStringList titles;
        for (const QVariant &work : menus.last().value(QStringLiteral("works")).toList()) {
            titles << work.toMap().value(QStringLiteral("title")).toString();
        }
        return titles;
    }

    MethodChannelMessenger messenger;
    // Takes the address of messenger, so it has to be declared after it: it is then built later
    // and destroyed earlier.
    MethodChannel channel{channelName, &messenger, MethodChannelMessenger::Side::host};
    QList<QVariantMap> menus;
    bool failUpdates = false;
};

class DesktopLifecycleChannelTest : public ::testing::Test {
protected:
    // Must stay above the workspace fixture. Members are built in order and destroyed in reverse,
    // so the messenger is registered before the workspace looks for it and outlives the workspace.
    LifecycleHost host;
    DesktopWorkspaceFixture f;

    // The source type is what sets this work apart from those of makeWork: the tests expect it to
    // stay out of the dock menu and to send openWork to the home instead of a tab.
    PlumetWork sample(const QString &title) {
        PlumetWorkDraft draft;
        draft.title = title;
        draft.sourceType = QStringLiteral("model_essay");
        return blockingWait(f.repository()->createWork(draft));
    }
};

TEST_F(DesktopLifecycleChannelTest, HostCallsOpenTheWindowWhereTheyAsk) {
    DesktopWorkspaceShell *shell = f.shell();
    const PlumetWork alpha = f.makeWork(QStringLiteral("Alpha"), {{"One", PlumetChapterKind::chapter}});
    const PlumetWork shelved = f.makeWork(QStringLiteral("Shelved"), {{"One", PlumetChapterKind::chapter}});
    const PlumetWork binned = f.makeWork(QStringLiteral("Binned"), {{"One", PlumetChapterKind::chapter}});
    const PlumetWork essay = sample(QStringLiteral("Essay"));
    // Both works keep their ids after this, so the rows below ask for works that were once there,
    // unlike the row with an id that never existed.
    blockingWait(f.repository()->archiveWork(shelved.id));
    blockingWait(f.repository()->deleteWork(binned.id));
    const QString alphaChapter = chapterLocation(alpha.id, f.chapterId(alpha.id, 0));

    struct Row {
        const char *name;
        QString method;
        QVariant argument;
        // Compared as a whole, so an error message that differs fails the row just as a wrong kind
        // does.
        MethodResult answer;
        QString location; // after the call, starting from Alpha's chapter
        QStringList tabs;
    };
    const MethodResult yes = MethodResult::success(true);
    const MethodResult no = MethodResult::success(false);
    // The bare notImplemented() result would not compare equal: the workspace also names the
    // refused method in the message, so the expected value has to carry it.
    MethodResult unsupported = MethodResult::notImplemented();
    unsupported.errorMessage = QStringLiteral("Unsupported Inkvale macOS lifecycle action: exportAll");
    // Three outcomes are covered: a malformed argument answers false and changes nothing, a
    // well-formed request answers true even if it can only end at the home, and an unknown method
    // is not implemented. The blank id mixes ordinary spaces with the ideographic space U+3000, so
    // blankness has to be judged by Unicode whitespace.
    const std::vector<Row> rows = {
        {"a number is refused", QStringLiteral("openWork"), 7, no, alphaChapter, {alpha.id}},
        {"no argument is refused", QStringLiteral("openWork"), QVariant(), no, alphaChapter, {alpha.id}},
        {"a blank id is refused", QStringLiteral("openWork"), QStringLiteral(" \u3000 "), no, alphaChapter, {alpha.id}},
        {"the bookshelf goes home", QStringLiteral("openBookshelf"), QVariant(), yes, QStringLiteral("/home"), {alpha.id}},
        {"a missing work goes home", QStringLiteral("openWork"), QStringLiteral("no-such-work"), yes, QStringLiteral("/home"), {alpha.id}},
        {"an archived work goes home", QStringLiteral("openWork"), shelved.id, yes, QStringLiteral("/home"), {alpha.id}},
        {"a work in the trash goes home", QStringLiteral("openWork"), binned.id, yes, QStringLiteral("/home"), {alpha.id}},
        {"a sample work goes home", QStringLiteral("openWork"), essay.id, yes, QStringLiteral("/home"), {alpha.id}},
        {"any other method is not implemented", QStringLiteral("exportAll"), QVariant(), unsupported, alphaChapter, {alpha.id}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Puts each row back at the same start. Alpha already has a tab from the second row on,
        // and opening it again must not add another.
        blockingWait(shell->_openWork(alpha));
        ASSERT_TRUE(f.waitForLocation(alphaChapter));
        // Hidden only after the route has settled, so that a visible window further down can be
        // put down to the host's call.
        f.window.hide();
        EXPECT_EQ(host.call(row.method, row.argument), row.answer);
        EXPECT_TRUE(f.waitForLocation(row.location)) << f.location().toStdString();
        EXPECT_EQ(f.tabIds(), row.tabs);
        // Every dock action brings a hidden window back; a refused one leaves it.
        EXPECT_EQ(f.window.isVisible(), row.answer == yes);
        // Refused calls leave the window hidden, so it is shown again before the next row and
        // before the checks after the loop.
        f.window.show();
    }

    // An id among blanks opens that work.
    f.runtime->router()->go(QStringLiteral("/home"));
    ASSERT_TRUE(f.waitForLocation(QStringLiteral("/home")));
    // The blanks around the id are stripped before the lookup. The call names just the work, yet
    // it ends at Alpha's chapter.
    EXPECT_EQ(host.call(QStringLiteral("openWork"), QStringLiteral("  ") + alpha.id + QStringLiteral("\n")), yes);
    EXPECT_TRUE(f.waitForLocation(alphaChapter));

    // A fourth work while three are open: the window and the limit message.
    const PlumetWork bravo = f.makeWork(QStringLiteral("Bravo"));
    const PlumetWork charlie = f.makeWork(QStringLiteral("Charlie"));
    const PlumetWork delta = f.makeWork(QStringLiteral("Delta"));
    blockingWait(shell->_openWork(bravo));
    blockingWait(shell->_openWork(charlie));
    // Alpha's tab survived the trip to the home, so with Bravo and Charlie the limit of three is
    // reached exactly.
    ASSERT_EQ(f.tabIds().size(), 3);
    f.window.showMinimized();
    // The answer is true although Delta gets no tab: it reports that the request was dealt with,
    // not that the work was opened.
    EXPECT_EQ(host.call(QStringLiteral("openWork"), delta.id), yes);
    EXPECT_FALSE(f.window.isMinimized());
    EXPECT_EQ(f.message(), QStringLiteral("Up to 3 works can be open at once. Close a work tab first."));
    EXPECT_EQ(f.tabIds(), (QStringList{alpha.id, bravo.id, charlie.id}));
}

// The dock's new work answers once the new-work dialog has closed; closing it leaves the
// workspace where it was.
TEST_F(DesktopLifecycleChannelTest, NewWorkOpensTheDialogAndAnswersWhenItCloses) {
    const QString before = f.location();
    std::optional<MethodResult> answer;
    // A coroutine lambda reaches its captures through the closure object, so the closure is given
    // a name and outlives the suspended call. A temporary one would be gone by the time the answer
    // arrives.
    const auto ask = [&]() -> QCoro::Task<> { answer = co_await host.channel.invokeMethod(QStringLiteral("newWork"), {}); };
    QCoro::Task<> call = ask();
    ASSERT_TRUE(waitUntil([&] { return f.window.findChild<QWidget *>(QStringLiteral("desktop-create-work-content")) != nullptr; }));
    QWidget *dialog = f.window.findChild<QWidget *>(QStringLiteral("desktop-create-work-dialog"));
    ASSERT_TRUE(dialog);
    // The dialog's place follows from the window's size alone, so the same function gives the
    // expected rectangle.
    EXPECT_EQ(dialog->geometry(), DesktopWorkspaceCommands::workDialogGeometry(f.window.size()));
    // With the dialog open the call must still be pending; an answer here would mean that it did
    // not wait for the dialog.
    EXPECT_FALSE(answer);
    auto *close = dialog->findChild<QToolButton *>(QStringLiteral("new-work-desktop-close"));
    ASSERT_TRUE(close);
    close->click();
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    // Closing the dialog without creating a work still counts as success.
    EXPECT_EQ(*answer, MethodResult::success(true));
    EXPECT_EQ(f.location(), before);
}

TEST_F(DesktopLifecycleChannelTest, TheDockGetsTheFiveNewestActiveWorksInTheLanguageOfTheWindow) {
    // With no works the menu is still sent.
    ASSERT_TRUE(waitUntil([&] { return !host.menus.isEmpty(); }));
    const QVariantMap empty = host.menus.last();
    EXPECT_EQ(empty.value(QStringLiteral("works")).toList(), QVariantList{});
    EXPECT_EQ(empty.value(QStringLiteral("openBookshelfLabel")), QStringLiteral("Open Bookshelf"));
    EXPECT_EQ(empty.value(QStringLiteral("recentWorksLabel")), QStringLiteral("Recent Works"));
    EXPECT_EQ(empty.value(QStringLiteral("emptyRecentWorksLabel")), QStringLiteral("No recent works"));
    EXPECT_EQ(empty.value(QStringLiteral("newWorkLabel")), QStringLiteral("New Work"));

    // Seven active works, two of them samples, and one archived: the other five, newest first.
    QStringList created;
    for (const char *title : {"One", "Two", "Three"}) created << f.makeWork(QString::fromLatin1(title)).title;
    sample(QStringLiteral("Sample A"));
    for (const char *title : {"Four", "Five"}) created << f.makeWork(QString::fromLatin1(title)).title;
    sample(QStringLiteral("Sample B"));
    blockingWait(f.repository()->archiveWork(f.makeWork(QStringLiteral("Shelved")).id));
    // Samples and archived works have to be dropped before the list is cut to five. Newest first,
    // the works are Shelved, Sample B, Five, Four, Sample A, Three, Two, One; cutting first would
    // keep the first five of these and leave only Five and Four.
    const QStringList fiveNewest{QStringLiteral("Five"), QStringLiteral("Four"), QStringLiteral("Three"),
                                 QStringLiteral("Two"), QStringLiteral("One")};
    // Earlier creations may send menus of their own, so the wait runs until the latest menu
    // matches instead of counting them.
    ASSERT_TRUE(waitUntil([&] { return host.lastTitles() == fiveNewest; })) << host.lastTitles().join(',').toStdString();
    const QVariantMap entry = host.menus.last().value(QStringLiteral("works")).toList().first().toMap();
    // An entry carries these two keys and nothing else. QVariantMap keeps its keys sorted, which
    // fixes the order of this list.
    EXPECT_EQ(entry.keys(), (QStringList{QStringLiteral("id"), QStringLiteral("title")}));

    // Eight works that are not samples: the five most recently updated.
    for (const char *title : {"Six", "Seven", "Eight"}) f.makeWork(QString::fromLatin1(title));
    const QStringList newest{QStringLiteral("Eight"), QStringLiteral("Seven"), QStringLiteral("Six"),
                             QStringLiteral("Five"), QStringLiteral("Four")};
    ASSERT_TRUE(waitUntil([&] { return host.lastTitles() == newest; })) << host.lastTitles().join(',').toStdString();

    // English to Chinese sends the same works again with Chinese labels.
    const qsizetype sent = host.menus.size();
    AppLanguage::setOverride(QLocale(QStringLiteral("zh")));
    blockingWait(LocalizationRuntime::current()->setLocale(QStringLiteral("zh")));
    ASSERT_TRUE(waitUntil([&] { return host.menus.size() == sent + 1; }));
    EXPECT_EQ(host.lastTitles(), newest);
    const QVariantMap chinese = host.menus.last();
    EXPECT_EQ(chinese.value(QStringLiteral("openBookshelfLabel")), QStringLiteral("打开创作"));
    EXPECT_EQ(chinese.value(QStringLiteral("recentWorksLabel")), QStringLiteral("最近作品"));
    EXPECT_EQ(chinese.value(QStringLiteral("emptyRecentWorksLabel")), QStringLiteral("暂无最近作品"));
    EXPECT_EQ(chinese.value(QStringLiteral("newWorkLabel")), QStringLiteral("新建作品"));

    // Between two languages other than English nothing is sent.
    AppLanguage::setOverride(QLocale(QStringLiteral("ja")));
    // The signal is emitted by hand without setLocale, so the runtime keeps its Chinese texts;
    // that is why the label checked below is still Chinese.
    emit LocalizationRuntime::current()->localeChanged(QStringLiteral("ja"));
    f.makeWork(QStringLiteral("Nine"));
    ASSERT_TRUE(waitUntil([&] { return host.lastTitles().value(0) == QStringLiteral("Nine"); }));
    // One menu came from the change to Chinese and one from Nine, hence sent + 2. A menu sent for
    // the change to Japanese would have made it sent + 3. Creating Nine gives the test something
    // to wait for, as a menu that is not sent cannot be awaited.
    EXPECT_EQ(host.menus.size(), sent + 2);
    EXPECT_EQ(host.menus.last().value(QStringLiteral("newWorkLabel")), QStringLiteral("新建作品"));

    // A send that fails is only written to the debug console.
    ConsoleCapture console;
    // Set only now, so the earlier sends all succeeded and the single console line belongs to the
    // update for Ten.
    host.failUpdates = true;
    f.makeWork(QStringLiteral("Ten"));
    ASSERT_TRUE(waitUntil([&] { return !console.lines().isEmpty(); }));
    EXPECT_EQ(console.lines(), QStringList{QStringLiteral("Inkvale Dock menu update failed: error: dock gone")});
}

// The dock's menu is not on screen: it is read and sent only once the window has painted the
// home with its works, however early the works are known.
TEST(DesktopLifecycleDockTest, TheMenuComesAfterTheHomeIsPaintedWithItsWorks) {
    LifecycleHost host;
    TempDataRoot root;
    LocaleScope locale{QStringLiteral("en")};
    // The runtime and window are put together here, without the fixture, so that the test itself
    // decides when the window is first shown.
    const auto runtime = bootstrapModules({std::make_shared<LibraryAppModule>(), std::make_shared<CloudBackupAppModule>()});
    QMainWindow window;
    window.setCentralWidget(runtime->router()->view());
    window.resize(1280, 820);
    auto *shell = window.findChild<DesktopWorkspaceShell *>();
    ASSERT_TRUE(shell);
    const auto *home = qobject_cast<const DesktopBookshelfHome *>(shell->homePage());
    ASSERT_TRUE(home);
    QList<bool> paintedWhenSent;
    // Takes the place of the handler that LifecycleHost installed. It still fills menus, but also
    // notes at the moment of arrival whether the home had been painted with its works, which could
    // not be told afterwards.
    host.channel.setMethodCallHandler([&](const MethodCall &call) -> QCoro::Task<MethodResult> {
        paintedWhenSent << (shell->firstPaintDone() && home->works().has_value());
        host.menus.append(call.arguments.toMap());
        co_return MethodResult::success();
    });

    // The works are read while the window is not yet shown: nothing goes to the dock.
    ASSERT_TRUE(waitUntil([&] { return home->works().has_value() && shell->workspaceRestored(); }));
    // A full trip through the repository and a pass of the event loop give a menu sent too early
    // the chance to arrive, so the empty list below means something.
    blockingWait(runtime->services().get<StoryWorkspaceRepository>()->getWork(QStringLiteral("none")));
    QCoreApplication::processEvents();
    EXPECT_TRUE(host.menus.isEmpty());

    window.show();
    ASSERT_TRUE(waitUntil([&] { return !host.menus.isEmpty(); }));
    // Comparing the whole list checks two things: exactly one menu has come, and it came after the
    // paint.
    EXPECT_EQ(paintedWhenSent, QList<bool>{true});
    // Disposed while the window, the data root and the host are still alive, since these locals
    // are destroyed only when the test returns.
    blockingWait(runtime->dispose());
}

// A shell that paints nothing (its window hidden at start) still runs what waits for the
// first paint, a moment later; once done, a new job runs at once.
TEST(DesktopLifecycleDockTest, AHiddenShellRunsWhatWaitsForThePaint) {
    DesktopWorkspaceShellConfig config;
    config.currentLocation = QStringLiteral("/home");
    config.writingModes = std::make_shared<DesktopWritingModeControllerImpl>(std::make_shared<MemoryAppPreferences>(),
                                                                             std::make_shared<ManualClock>());
    // Never shown, so no paint event can reach it and only the delayed fallback can run the job.
    // The manual clock is not advanced, so that delay does not depend on it.
    DesktopWorkspaceShell shell(config);
    int runs = 0;
    shell.afterFirstPaint([&] { ++runs; });
    EXPECT_FALSE(shell.firstPaintDone());
    // The job is queued, not run inside afterFirstPaint, as long as the first paint is
    // outstanding.
    EXPECT_EQ(runs, 0);
    ASSERT_TRUE(waitUntil([&] { return runs == 1; }));
    EXPECT_TRUE(shell.firstPaintDone());
    shell.afterFirstPaint([&] { ++runs; });
    // Checked without running the event loop in between, which proves that the second job ran
    // inside the call.
    EXPECT_EQ(runs, 2);
}

TEST_F(DesktopLifecycleChannelTest, TheHandlerIsRemovedWithTheWorkspace) {
    // Shows that a handler is there at first, so the refusal after the delete can only come from
    // its removal.
    EXPECT_EQ(host.call(QStringLiteral("requestQuit")), MethodResult::success(true));
    delete f.shell();
    EXPECT_EQ(host.call(QStringLiteral("requestQuit")).kind, MethodResult::Kind::notImplemented);
}

} // namespace
