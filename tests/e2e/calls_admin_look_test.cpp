// The calls administration in the running program against the fake back end: the writer finds
// no way in; the administrator goes from the person button's panel to the console, its review
// queue, its fetch sources and a source's run log, in each look.
#include "e2e_demo_session.h"
#include "context_story_fixture.h"
#include "e2e_window_driver.h"
#include "fake_back_end.h"
#include "main_loom_window.h"

#include "app/modular/app_service_registry.h"
#include "app/navigation/app_router.h"
#include "app/startup/app_engine.h"
#include "features/call_for_works/presentation/call_admin_console_page.h"
#include "features/call_for_works/presentation/call_admin_queue_tab.h"
#include "features/call_for_works/presentation/call_admin_run_log_sheet.h"
#include "features/call_for_works/presentation/call_admin_sources_tab.h"
#include "features/user/application/inkvale_user_session_controller.h"
#include "test_support.h"

#include <QPushButton>
#include <QTabBar>

#include <gtest/gtest.h>

using namespace inkvale;

namespace calls_admin_look_test {

using e2e::Look;

// The fixture holds no state. The look arrives as the test parameter, so each look runs the whole
// route again with its own story, back end and session.
class CallsAdminLookTest : public ::testing::TestWithParam<Look> {};

TEST_P(CallsAdminLookTest, FromTheMinePageThroughTheConsole) {
    const Look look = GetParam();
    // The tag goes into each picture's name, so looks don't share one: a tag of "a" would give
    // calls-admin-a-queue, calls-admin-a-sources and calls-admin-a-runs.
    const QString tag = e2e::lookTag(look);
    test::ContextStory story;
    const QString work = story.newWork(QStringLiteral("Lantern Harbour"));
    story.addChapter(work, QStringLiteral("The Letter"), QStringLiteral("She opened the letter by the lamp."));
    test::FakeBackEnd backEnd;
    // Locals are destroyed in reverse order, so the session ends before the back end it was given.
    // Keep it declared after backEnd.
    e2e::DemoSession demo(backEnd);
    ASSERT_TRUE(demo.start());
    MainLoomWindow *window = demo.window.get();
    demo.applyLook(look.preset, look.chinese);

    // The writer's Mine page asks, and offers no console.
    e2e::click(e2e::waitObject(window, QStringLiteral("desktop-top-user")));
    QWidget *panel = e2e::waitObject(window, QStringLiteral("desktop-utility-dialog-user"));
    ASSERT_TRUE(panel);
    ASSERT_TRUE(e2e::waitObject(panel, QStringLiteral("mine-wallet-entry")));
    // Until the program has asked who the actor is, a missing console row proves nothing. The
    // recorded request shows that it has asked.
    ASSERT_TRUE(test::waitUntil([&] { return !backEnd.requests(QStringLiteral("GET"), QStringLiteral("/social/actor-context")).isEmpty(); }, 20000));
    // The condition is never true, so this wait runs to its limit and its result is ignored. It
    // leaves time for the answer to reach the page, as the request alone does not show that it
    // has.
    test::waitUntil([] { return false; }, 300);
    EXPECT_EQ(panel->findChild<QWidget *>(QStringLiteral("mine-call-admin-entry")), nullptr);

    // The administrator signs in over the open panel: the row comes for her.
    const AppServiceRegistry &services = window->engine()->rootView()->runtime()->services();
    // The registry is asked by the interface type. The cast gives an empty pointer if another
    // implementation is registered, and the assertion stops the test before it is used.
    auto session = std::dynamic_pointer_cast<InkvaleUserSessionController>(services.get<UserSessionController>());
    ASSERT_TRUE(session);
    blockingWait(session->signOut());
    ASSERT_TRUE(blockingWait(session->signInWithPassword(QStringLiteral("staff@example.org"), QStringLiteral("inkvale-demo"))));
    QWidget *entry = e2e::waitObject(panel, QStringLiteral("mine-call-admin-entry"));
    ASSERT_TRUE(entry);
    e2e::click(entry);
    auto *console = qobject_cast<CallAdminConsolePage *>(e2e::waitObject(panel, QStringLiteral("call-admin-console-page")));
    ASSERT_TRUE(console);
    // The order of the tests matters: queueTab() can be null, as it is after signing out, so it is
    // checked before its own loading state is read.
    ASSERT_TRUE(test::waitUntil([&] { return !console->isLoading() && console->queueTab() && !console->queueTab()->isLoading(); }, 20000));
    ASSERT_TRUE(console->hasAccess());
    EXPECT_EQ(console->queueTab()->cards().size(), 5);
    test::waitUntil([] { return false; }, 800);
    e2e::windowPicture(*window, QStringLiteral("calls-admin-") + tag + QStringLiteral("-queue"));

    console->tabBar()->setCurrentIndex(1);
    ASSERT_TRUE(test::waitUntil([&] { return console->sourcesTab() && !console->sourcesTab()->isLoading(); }, 20000));
    // This has to be an assertion that stops the test, because the next steps call through the
    // card's pointer.
    ASSERT_NE(console->sourcesTab()->card(QStringLiteral("src-2")), nullptr);
    e2e::click(console->sourcesTab()->card(QStringLiteral("src-2"))->detailsButton());
    test::waitUntil([] { return false; }, 300);
    e2e::windowPicture(*window, QStringLiteral("calls-admin-") + tag + QStringLiteral("-sources"));

    // The search is confined to the card of src-2, so a button of the same name on another
    // source's card can't be picked.
    e2e::click(console->sourcesTab()->card(QStringLiteral("src-2"))->findChild<QPushButton *>(QStringLiteral("call-admin-source-runs")));
    auto *runs = qobject_cast<CallAdminRunLogSheet *>(e2e::waitObject(window, QStringLiteral("call-admin-runs")));
    ASSERT_TRUE(runs);
    ASSERT_TRUE(test::waitUntil([&] { return !runs->isLoading(); }, 20000));
    EXPECT_EQ(runs->runs().size(), 2);
    test::waitUntil([] { return false; }, 500);
    e2e::windowPicture(*window, QStringLiteral("calls-admin-") + tag + QStringLiteral("-runs"));
    ASSERT_TRUE(e2e::closeTopSheet(window));

    // Signed out, the console keeps nothing of hers and the Mine page drops the row.
    blockingWait(session->signOut());
    // The page is still on the navigator here, so console can be read. After the pop below it is
    // no longer used.
    ASSERT_TRUE(test::waitUntil([&] { return !console->isLoading(); }, 20000));
    EXPECT_EQ(console->queueTab(), nullptr);
    EXPECT_EQ(console->sourcesTab(), nullptr);
    EXPECT_FALSE(console->tabBar()->isVisible());
    auto *navigator = panel->findChild<AppNavigatorView *>();
    ASSERT_TRUE(navigator);
    navigator->router()->pop();
    ASSERT_TRUE(e2e::waitObject(panel, QStringLiteral("mine-wallet-entry")));
    // A row that is gone and a row that is merely hidden both count. It is looked up afresh on
    // each try, so no pointer to a deleted widget is kept.
    EXPECT_TRUE(test::waitUntil([&] {
        QWidget *row = panel->findChild<QWidget *>(QStringLiteral("mine-call-admin-entry"));
        return !row || !row->isVisible();
    }));
}

INSTANTIATE_TEST_SUITE_P(Looks, CallsAdminLookTest,
                         e2e::everyLook(), e2e::lookTestName);

} // namespace calls_admin_look_test
