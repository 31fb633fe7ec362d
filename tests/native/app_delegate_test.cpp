/*
 * Checks how AppDelegate stores the contents of the dock and tray menu and how it decides to end
 * the process. Menu data arrives as loosely typed maps in updateDockMenu, is filtered into
 * recentWorks and the titles, and leaves as a list of menu items. A quit leaves as a "requestQuit"
 * call on the lifecycle channel, and the answer decides whether the terminate callback runs.
 * ScriptedApplication plays the far end of that channel on the same messenger. Tests that quit put
 * a counter in place of the terminate callback, so the test process survives a yes.
 */
#include "app_delegate.h"
#include "host_quit_sources.h"
#include "host_tray_icon.h"
#include "main_loom_window.h"

#include "app/platform/app_tasks.h"
#include "app/platform/method_channel.h"
#include "app/startup/app_engine.h"
#include "test_support.h"

#include <QAccessible>
#include <QAction>
#include <QMenu>

#include <qcoro/qcorosignal.h>

#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;
using inkvale::test::waitUntil;

namespace {

using Work = AppDelegate::DockRecentWork;

// Both values are QVariants so that a row can pass an id of the wrong type, such as the number 7,
// or a null title.
QVariantMap workEntry(const QVariant &id, const QVariant &title) {
    return {{QStringLiteral("id"), id}, {QStringLiteral("title"), title}};
}

// Ids and titles count from 1, so validWorks(2) holds w1 "Work 1" and w2 "Work 2". A count of 0
// gives an empty list, which is not the same as a missing key.
QVariantList validWorks(int count) {
    QVariantList works;
    for (int i = 1; i <= count; ++i) {
        works.append(workEntry(QStringLiteral("w%1").arg(i), QStringLiteral("Work %1").arg(i)));
    }
    return works;
}

// The typed twin of validWorks: both must build the same ids and titles in the same order, or the
// comparisons with recentWorks fail.
QList<Work> firstWorks(int count) {
    QList<Work> works;
    for (int i = 1; i <= count; ++i) works.append({QStringLiteral("w%1").arg(i), QStringLiteral("Work %1").arg(i)});
    return works;
}

// Each row starts from two known works and the default titles.
TEST(AppDelegateTest, UpdateDockMenuKeepsOnlyWellFormedWorksAndStringLabels) {
    struct Row {
        const char *name;
        QVariantMap menu;
        QList<Work> works;
        // Rows that leave out the last two fields expect the default titles, so an update of the
        // works that disturbs a title fails.
        QString openBookshelf = QStringLiteral("Open Bookshelf");
        QString newWork = QStringLiteral("New Work");
    };
    // Equal to what the first update in the loop leaves behind, so a row expecting it shows that
    // its own update left the works alone.
    const QList<Work> before = firstWorks(2);
    // A map with a bad id or title costs only that entry: of the five, "a" has an empty title, 7
    // is not a string and "b" has no title, so the id of three spaces and "c" remain. An entry
    // that is not a map costs the whole list, so the well-formed "x" is refused along with "y".
    const std::vector<Row> rows = {
        {"seven valid works are all kept", {{QStringLiteral("works"), validWorks(7)}}, firstWorks(7)},
        {"entries without a usable id or title are dropped one by one",
         {{QStringLiteral("works"),
           QVariantList{workEntry(QStringLiteral("a"), QString()), workEntry(7, QStringLiteral("Seven")),
                        workEntry(QStringLiteral("   "), QStringLiteral("Blank id")), QVariantMap{{QStringLiteral("id"), QStringLiteral("b")}},
                        workEntry(QStringLiteral("c"), QStringLiteral("Kept"))}}},
         {{QStringLiteral("   "), QStringLiteral("Blank id")}, {QStringLiteral("c"), QStringLiteral("Kept")}}},
        {"a list holding a string keeps the previous works",
         {{QStringLiteral("works"), QVariantList{workEntry(QStringLiteral("x"), QStringLiteral("X")), QStringLiteral("y")}}},
         before},
        {"works that are not a list keep the previous works", {{QStringLiteral("works"), QStringLiteral("w1")}}, before},
        {"no works key keeps the previous works", {}, before},
        {"an empty list empties them", {{QStringLiteral("works"), QVariantList{}}}, {}},
        {"an empty label is taken, a number is not",
         {{QStringLiteral("openBookshelfLabel"), QString()}, {QStringLiteral("newWorkLabel"), 3}},
         before,
         QString(),
         QStringLiteral("New Work")},
        {"labels replace the titles",
         {{QStringLiteral("openBookshelfLabel"), QStringLiteral("打开创作")}, {QStringLiteral("newWorkLabel"), QStringLiteral("新建作品")}},
         before,
         QStringLiteral("打开创作"),
         QStringLiteral("新建作品")},
    };
    for (const Row &row : rows) {
        AppDelegate delegate;
        delegate.updateDockMenu({{QStringLiteral("works"), validWorks(2)}});
        // The row's update meets a delegate that already has works, which is what tells keeping
        // the old list from emptying it.
        delegate.updateDockMenu(row.menu);
        EXPECT_EQ(delegate.recentWorks, row.works) << row.name;
        EXPECT_EQ(delegate.openBookshelfTitle, row.openBookshelf) << row.name;
        EXPECT_EQ(delegate.newWorkTitle, row.newWork) << row.name;
        // No row sends a label for these two, so they must hold their defaults throughout.
        EXPECT_EQ(delegate.recentWorksTitle, QStringLiteral("Recent Works")) << row.name;
        EXPECT_EQ(delegate.emptyRecentWorksTitle, QStringLiteral("No recent works")) << row.name;
    }
}

TEST(AppDelegateTest, DockMenuShowsAtMostFiveWorksOrTheEmptyItem) {
    using Kind = DockMenuItem::Kind;
    using Action = DockMenuItem::Action;
    // 0 brings the placeholder item, 5 fills the menu exactly and 7 goes past the limit.
    for (int count : {0, 1, 5, 7}) {
        SCOPED_TRACE(count);
        AppDelegate delegate;
        delegate.updateDockMenu({{QStringLiteral("works"), validWorks(count)}});
        // The heading above the works is a plain item that is disabled and has no action, so it
        // cannot be chosen.
        QList<DockMenuItem> expected = {{Kind::item, QStringLiteral("Open Bookshelf"), true, Action::openBookshelf, {}},
                                        {Kind::separator, {}, false, Action::none, {}},
                                        {Kind::item, QStringLiteral("Recent Works"), false, Action::none, {}}};
        if (count == 0) expected.append({Kind::item, QStringLiteral("No recent works"), false, Action::none, {}});
        // With 7 works min(7, 5) is 5, so w1 to w5 appear. The delegate still stores all seven;
        // the cut is made when the menu is built.
        for (const Work &work : firstWorks(std::min(count, 5))) {
            expected.append({Kind::item, work.title, true, Action::openRecentWork, work.id});
        }
        expected.append({Kind::separator, {}, false, Action::none, {}});
        expected.append({Kind::item, QStringLiteral("New Work"), true, Action::newWork, {}});
        EXPECT_EQ(delegate.applicationDockMenu(), expected);
    }
}

// The application's end of the channel, answering "requestQuit" as each case scripts it.
class ScriptedApplication : public QObject {
    Q_OBJECT
public:
    // The messenger has to outlive this object, because the destructor still uses the channel on
    // it.
    explicit ScriptedApplication(MethodChannelMessenger *messenger)
        : channel(MainLoomWindow::lifecycleChannelName, messenger, MethodChannelMessenger::Side::application) {
        channel.setMethodCallHandler([this](const MethodCall &call) -> QCoro::Task<MethodResult> {
            // Recorded before the wait, so a test can see that the call has arrived while its
            // answer is still held back.
            calls.append({call.method, call.arguments});
            // The answer is read after this wait, so it may still be changed while a call is held.
            if (holding) co_await qCoro(this, &ScriptedApplication::released);
            // A copy: QCoro moves from what co_return is given.
            MethodResult reply = answer;
            co_return reply;
        });
    }
    // The handler captures this; clearing it keeps the messenger from calling into a destroyed
    // object.
    ~ScriptedApplication() override { channel.setMethodCallHandler(nullptr); }

    // The flag is cleared before the signal, so calls that arrive later are answered at once
    // instead of waiting for a signal that has already passed.
    void release() {
        holding = false;
        emit released();
    }

    MethodChannel channel;
    // In order of arrival; a call made without arguments shows a null QVariant.
    QList<std::pair<QString, QVariant>> calls;
    MethodResult answer = MethodResult::success(true);
    bool holding = false;

signals:
    void released();
};

TEST(AppDelegateTest, QuitHandshakeEndsTheProcessOnlyOnAYes) {
    struct Row {
        const char *name;
        std::optional<MethodResult> answer; // none: no handler on the application's side
        bool terminates;
    };
    // The number 1 counts as a yes, but the text "true" does not: strings are not converted. Null
    // and an error both keep the process running.
    const std::vector<Row> rows = {
        {"true", MethodResult::success(true), true},
        {"a non-zero number", MethodResult::success(1), true},
        {"false", MethodResult::success(false), false},
        {"null", MethodResult::success(), false},
        {"a string", MethodResult::success(QStringLiteral("true")), false},
        {"an error", MethodResult::error(QStringLiteral("error"), QStringLiteral("disk full")), false},
        // No handler means no workspace and no open editor.
        {"not implemented", std::nullopt, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        MethodChannelMessenger messenger;
        AppDelegate delegate;
        int terminations = 0;
        delegate.setTerminate([&] { ++terminations; });
        delegate.desktopLifecycleChannel = std::make_shared<MethodChannel>(MainLoomWindow::lifecycleChannelName, &messenger,
                                                                           MethodChannelMessenger::Side::host);
        // Stays null in the "not implemented" row, so nothing answers on the application's side.
        std::unique_ptr<ScriptedApplication> application;
        if (row.answer) {
            application = std::make_unique<ScriptedApplication>(&messenger);
            application->answer = *row.answer;
            // Holding the answer keeps the first request open while the second quit is made below.
            application->holding = true;
        }
        QList<bool> replies;
        QObject::connect(&delegate, &AppDelegate::terminationReplied, [&](bool terminate) { replies.append(terminate); });

        // terminateLater promises an answer through terminationReplied; until that comes the flag
        // marks the request as open.
        EXPECT_EQ(delegate.applicationShouldTerminate(), AppDelegate::TerminateReply::terminateLater);
        EXPECT_TRUE(delegate.terminationRequestInFlight);
        // A second quit while waiting sends nothing more.
        EXPECT_EQ(delegate.applicationShouldTerminate(), AppDelegate::TerminateReply::terminateLater);
        if (application) {
            // The call is recorded just before the handler starts to wait, so once it is seen the
            // release finds a held answer.
            ASSERT_TRUE(waitUntil([&] { return application->calls.size() == 1; }));
            application->release();
        }
        ASSERT_TRUE(waitUntil([&] { return !replies.isEmpty(); }));
        // Two quits were asked for, but they share one request and so get one reply.
        EXPECT_EQ(replies, QList<bool>{row.terminates});
        EXPECT_EQ(terminations, row.terminates ? 1 : 0);
        EXPECT_FALSE(delegate.terminationRequestInFlight);
        if (application) {
            EXPECT_EQ(application->calls.size(), 1);
            EXPECT_EQ(application->calls.first(), std::make_pair(QStringLiteral("requestQuit"), QVariant()));
            // The next quit asks again.
            delegate.requestTermination();
            ASSERT_TRUE(waitUntil([&] { return application->calls.size() == 2; }));
            // The earlier release left holding false, so this call is answered without help.
            // Waiting for the reply completes the handshake before the row's objects are
            // destroyed.
            ASSERT_TRUE(waitUntil([&] { return replies.size() == 2; }));
        }
    }

    // Without a channel the process ends at once.
    AppDelegate alone;
    int terminations = 0;
    alone.setTerminate([&] { ++terminations; });
    // terminateNow leaves the ending to the caller, while requestTermination runs the callback
    // itself. If both ran it, the count would be 2.
    EXPECT_EQ(alone.applicationShouldTerminate(), AppDelegate::TerminateReply::terminateNow);
    alone.requestTermination();
    EXPECT_EQ(terminations, 1);
}

TEST(AppDelegateTest, ASessionEndWaitsForTheSaveWithinItsLimitAndNeverEndsTheProcessItself) {
    MethodChannelMessenger messenger;
    AppDelegate delegate;
    int terminations = 0;
    delegate.setTerminate([&] { ++terminations; });
    delegate.desktopLifecycleChannel = std::make_shared<MethodChannel>(MainLoomWindow::lifecycleChannelName, &messenger,
                                                                       MethodChannelMessenger::Side::host);
    ScriptedApplication application(&messenger);
    // The application's answer comes back as the return value, yes as true and no as false. The 20
    // seconds are an upper limit, not a delay.
    EXPECT_TRUE(delegate.saveBeforeSessionEnd(std::chrono::milliseconds(20000)));
    application.answer = MethodResult::success(false);
    EXPECT_FALSE(delegate.saveBeforeSessionEnd(std::chrono::milliseconds(20000)));

    // A save that does not answer in time cancels; a quit meanwhile shares that request.
    application.answer = MethodResult::success(true);
    application.holding = true;
    // The answer is held, so the 50 ms run out and the result is false. Only the waiting ends: the
    // request stays open, as the flag shows.
    EXPECT_FALSE(delegate.saveBeforeSessionEnd(std::chrono::milliseconds(50)));
    EXPECT_TRUE(delegate.terminationRequestInFlight);
    delegate.requestTermination();
    application.release();
    ASSERT_TRUE(waitUntil([&] { return terminations == 1; }));
    // The three calls are the yes, the no and the held one. The quit added none, since it joined
    // the held request, whose late yes then ended the process.
    EXPECT_EQ(application.calls.size(), 3);
}

// A quit event, from the platform or an application quit, is turned into the handshake.
TEST(AppDelegateTest, AQuitEventAsksTheApplicationFirst) {
    MethodChannelMessenger messenger;
    AppDelegate delegate;
    int terminations = 0;
    delegate.setTerminate([&] { ++terminations; });
    delegate.desktopLifecycleChannel = std::make_shared<MethodChannel>(MainLoomWindow::lifecycleChannelName, &messenger,
                                                                       MethodChannelMessenger::Side::host);
    ScriptedApplication application(&messenger);
    application.answer = MethodResult::success(false);
    // With this object in place, a Quit event sent to qApp becomes a request to the application.
    HostQuitSources sources(&delegate);
    QEvent quit(QEvent::Quit);
    EXPECT_TRUE(QCoreApplication::sendEvent(qApp, &quit));
    // The call count alone is not enough, because a call is recorded before its answer is back.
    // The cleared flag shows that the no has been handled, so the counter can be read and the
    // answer changed.
    ASSERT_TRUE(waitUntil([&] { return application.calls.size() == 1 && !delegate.terminationRequestInFlight; }));
    EXPECT_EQ(terminations, 0);
    application.answer = MethodResult::success(true);
    // A session end that gets a yes reports true and leaves the terminate callback alone, so the
    // counter stays at 0.
    EXPECT_TRUE(sources.saveForSessionEnd(true));
    EXPECT_EQ(terminations, 0);
}

TEST(AppDelegateTest, TheWindowForwardsDockMapsToTheDelegateOnly) {
    AppDelegate delegate;
    MainLoomWindow window(&delegate);
    // The window hands its own channel to the delegate, so this test sets none by hand.
    EXPECT_EQ(delegate.desktopLifecycleChannel.get(), window.lifecycleChannel());
    MethodChannel application(MainLoomWindow::lifecycleChannelName, window.engine()->messenger(),
                              MethodChannelMessenger::Side::application);
    const QVariantMap menu{{QStringLiteral("works"), validWorks(1)}, {QStringLiteral("newWorkLabel"), QStringLiteral("新建作品")}};
    EXPECT_EQ(blockingWait(application.invokeMethod(QStringLiteral("updateDockMenu"), menu)), MethodResult::success());
    EXPECT_EQ(delegate.recentWorks, firstWorks(1));
    EXPECT_EQ(delegate.newWorkTitle, QStringLiteral("新建作品"));
    // The argument itself must be a map. A bare list, even of three valid works, is answered as
    // not implemented, and the one work stored before stays.
    for (const QVariant &argument : {QVariant(validWorks(3)), QVariant(QStringLiteral("x")), QVariant()}) {
        const MethodResult result = blockingWait(application.invokeMethod(QStringLiteral("updateDockMenu"), argument));
        EXPECT_EQ(result.kind, MethodResult::Kind::notImplemented);
    }
    EXPECT_EQ(delegate.recentWorks, firstWorks(1));
}

// The platform's Quit keys (Ctrl+Q) on the window ask the application first, as every quit does.
TEST(AppDelegateTest, TheQuitShortcutAsksTheApplicationFirst) {
    AppDelegate delegate;
    int terminations = 0;
    delegate.setTerminate([&] { ++terminations; });
    // The window is given a pointer to the delegate, so the delegate is declared first and
    // destroyed last.
    MainLoomWindow window(&delegate);
    ScriptedApplication application(window.engine()->messenger());
    application.answer = MethodResult::success(false);
    window.show();
    window.activateWindow();
    // Qt matches shortcuts in the active window, so a key pressed before activation could go
    // unnoticed.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return application.calls.size() == 1 && !delegate.terminationRequestInFlight; }));
    EXPECT_EQ(application.calls.first(), std::make_pair(QStringLiteral("requestQuit"), QVariant()));
    EXPECT_EQ(terminations, 0) << "the application said no";
    application.answer = MethodResult::success(true);
    // The refused request is closed by now, so the same keys start a new one, and this time the
    // yes ends the process.
    QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return terminations == 1; }));
}

TEST(AppDelegateTest, TrayMenuItemsCallTheApplicationAndQuitAsksFirst) {
    MethodChannelMessenger messenger;
    AppDelegate delegate;
    int terminations = 0;
    delegate.setTerminate([&] { ++terminations; });
    delegate.desktopLifecycleChannel = std::make_shared<MethodChannel>(MainLoomWindow::lifecycleChannelName, &messenger,
                                                                       MethodChannelMessenger::Side::host);
    ScriptedApplication application(&messenger);
    // Made before the works arrive, so the texts below show that an update reaches a tray menu
    // that already exists.
    HostTrayIcon tray(&delegate);
    delegate.updateDockMenu({{QStringLiteral("works"), validWorks(2)}});

    QMenu *menu = tray.menu();
    QStringList texts;
    // A dash marks each separator, so the list checks the layout as well as the texts.
    for (QAction *action : menu->actions()) texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Open Bookshelf"), QStringLiteral("-"), QStringLiteral("Recent Works"),
                                  QStringLiteral("Work 1"), QStringLiteral("Work 2"), QStringLiteral("-"),
                                  QStringLiteral("New Work"), QStringLiteral("-"), HostTrayIcon::quitTitle()}));
    EXPECT_FALSE(menu->actions().at(2)->isEnabled());
    // Every item is read out by its text.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(menu);
    ASSERT_NE(accessible, nullptr);
    // Child i is taken to stand for action i, separators included, so both lists must keep the
    // same order.
    for (int i = 0; i < accessible->childCount(); ++i) {
        QAction *action = menu->actions().at(i);
        if (!action->isSeparator()) {
            EXPECT_EQ(accessible->child(i)->text(QAccessible::Name), action->text());
        }
    }

    // Positions follow the texts above: 0 is Open Bookshelf, 3 and 4 are the works and 6 is New
    // Work. Item 4 therefore has to send the id w2.
    menu->actions().at(4)->trigger();
    menu->actions().at(0)->trigger();
    menu->actions().at(6)->trigger();
    ASSERT_TRUE(waitUntil([&] { return application.calls.size() == 3; }));
    EXPECT_EQ(application.calls.at(0), std::make_pair(QStringLiteral("openWork"), QVariant(QStringLiteral("w2"))));
    EXPECT_EQ(application.calls.at(1), std::make_pair(QStringLiteral("openBookshelf"), QVariant()));
    EXPECT_EQ(application.calls.at(2), std::make_pair(QStringLiteral("newWork"), QVariant()));

    // An update builds the menu again.
    delegate.updateDockMenu({{QStringLiteral("works"), QVariantList{}}});
    // The QMenu stays the same object while its actions change, so they are fetched again by
    // position. The placeholder now stands at 3, where Work 1 was.
    EXPECT_EQ(menu->actions().at(3)->text(), QStringLiteral("No recent works"));
    EXPECT_FALSE(menu->actions().at(3)->isEnabled());

    // Quit is the last item however many works are listed. The scripted answer is still the
    // default yes, so the handshake ends in the callback.
    menu->actions().last()->trigger();
    ASSERT_TRUE(waitUntil([&] { return terminations == 1; }));
    EXPECT_EQ(application.calls.last().first, QStringLiteral("requestQuit"));
}

} // namespace

#include "app_delegate_test.moc"
