/*
 * Starts whole runtimes, drives their routers through addresses and checks where each navigation
 * ends. A test builds modules around a shared session, bootstraps them and, in nearly every case,
 * calls view() to start the router at its first page. It then navigates with go, push, pop or
 * goBranch and compares the location, the branch stacks, the root stack or the page widgets.
 * Changes to the session, the modules or the registry come before bootstrap, which reads them. The
 * page counter builtPages and the route observer outlive a single runtime, so tests compare counts
 * with an earlier reading and drop their connections when done.
 */
#include "app/app_background.h"
#include "app/desktop/desktop_work_route_cache.h"
#include "app/navigation/app_route_observer.h"
#include "app/navigation/app_route_transitions.h"
#include "app/shell/app_deep_link_navigation.h"
#include "features/migration/application/legacy_direct_upgrade_coordinator.h"
#include "router_fixture.h"
#include "test_support.h"

#include <QApplication>
#include <QLineEdit>
#include <QScopeGuard>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::routerfixture;

namespace {

// One address opened on a freshly started router. The name becomes the suffix of the generated
// test, so it must be unique and made of letters, digits or underscores.
struct RedirectCase {
    const char *name;
    QString location;
    bool signedIn;
    QString expected;      // the router's location afterwards
    bool errorPage = false; // the expected location is then the address on the error page
};

class RouterRedirectTest : public ::testing::TestWithParam<RedirectCase> {};

// Both outcomes are told apart by errorText, which is empty unless the error page is showing. For
// "/nowhere/" the error text must be "routeNotFound: /nowhere", so this also checks that the
// trailing slash was dropped before the address was reported.
TEST_P(RouterRedirectTest, EndsWhereExpected) {
    const RedirectCase c = GetParam();
    auto session = std::make_shared<Session>();
    session->signedIn = c.signedIn;
    // The session's flag is set before this, so guards see the right sign-in state from the first
    // navigation on.
    const auto runtime = bootstrap(standardModules(session));
    AppRouter &router = *runtime->router();
    router.view();
    router.go(c.location);
    const std::optional<QString> error = errorText(router);
    if (c.errorPage) {
        // This has to be an ASSERT because the next check dereferences the optional.
        ASSERT_TRUE(error.has_value()) << router.currentLocation().toStdString();
        EXPECT_EQ(*error, QStringLiteral("routeNotFound: ") + c.expected);
    } else {
        EXPECT_FALSE(error.has_value()) << error.value_or(QString()).toStdString();
        EXPECT_EQ(router.currentLocation(), c.expected);
    }
}

// The redirect limit is pinned from both sides: "/hop1" reaches "/home" with five redirects, while
// "/hop0" needs a sixth and ends on the error page. That page names the address first asked for,
// not the hop where the chain stopped. A guest's target travels in the query percent-encoded, so
// "/user/security" becomes "from=%2Fuser%2Fsecurity". "//" shrinks to the root and goes home, but
// "//x" keeps its empty segment and matches no route.
INSTANTIATE_TEST_SUITE_P(
    Locations, RouterRedirectTest,
    ::testing::Values(
        RedirectCase{"Home", QStringLiteral("/home"), false, QStringLiteral("/home")},
        RedirectCase{"TrailingSlash", QStringLiteral("/home/"), false, QStringLiteral("/home")},
        RedirectCase{"DoubleSlashViaRoot", QStringLiteral("//"), false, QStringLiteral("/home")},
        RedirectCase{"Root", QStringLiteral("/"), false, QStringLiteral("/home")},
        RedirectCase{"Empty", QString(), false, QStringLiteral("/home")},
        // Disabled tab roots go home before any guard is asked (the sign-in guard would
        // send them to the sign-in page).
        RedirectCase{"DisabledReadingRoot", QStringLiteral("/reading-home"), false, QStringLiteral("/home")},
        RedirectCase{"DisabledCallsRoot", QStringLiteral("/calls"), false, QStringLiteral("/home")},
        RedirectCase{"TrailingSlashKeepsQuery", QStringLiteral("/invite/entry/?invite=CODE"), false,
                     QStringLiteral("/invite/entry?invite=CODE")},
        RedirectCase{"GuardSendsGuestToSignIn", QStringLiteral("/user/security"), false,
                     QStringLiteral("/login?from=%2Fuser%2Fsecurity")},
        RedirectCase{"GuardLetsMemberPass", QStringLiteral("/user/security"), true, QStringLiteral("/user/security")},
        RedirectCase{"EchoingGuardCountsAsNoAnswer", QStringLiteral("/mine"), false, QStringLiteral("/mine")},
        RedirectCase{"FiveRedirectsAreAllowed", QStringLiteral("/hop1"), false, QStringLiteral("/home")},
        RedirectCase{"SixRedirectsEndOnTheErrorPage", QStringLiteral("/hop0"), false, QStringLiteral("/hop0"), true},
        RedirectCase{"LoopEndsOnTheErrorPage", QStringLiteral("/loop-a"), true, QStringLiteral("/loop-a"), true},
        RedirectCase{"UnknownPath", QStringLiteral("/nowhere?x=1"), false, QStringLiteral("/nowhere?x=1"), true},
        RedirectCase{"UnknownPathLosesItsSlash", QStringLiteral("/nowhere/"), false, QStringLiteral("/nowhere"), true},
        RedirectCase{"EmptySegmentMatchesNothing", QStringLiteral("//x"), false, QStringLiteral("//x"), true}),
    [](const auto &info) { return std::string(info.param.name); });

// Decoding differs by place: "%20" in the path and "+" in the query both become a space.
// namedLocation goes the other way, and it must escape the slash in "a b/c" as "%2F", or the id
// would split into two path segments and no longer match the route.
TEST(RouterTest, PathParametersAreDecodedAndQueriesParsed) {
    auto session = std::make_shared<Session>();
    const auto runtime = bootstrap(standardModules(session));
    AppRouter &router = *runtime->router();
    router.go(QStringLiteral("/community/a%20b?tab=works&q=x+y"));
    const AppRouterState state = router.currentState();
    EXPECT_EQ(state.name, QStringLiteral("community-detail"));
    EXPECT_EQ(state.pathParameters.value(QStringLiteral("id")), QStringLiteral("a b"));
    EXPECT_EQ(state.queryParameters.value(QStringLiteral("q")), QStringLiteral("x y"));
    EXPECT_EQ(router.namedLocation(QStringLiteral("community-detail"), {{QStringLiteral("id"), QStringLiteral("a b/c")}},
                                   {{QStringLiteral("from"), QStringLiteral("/home x")}}),
              QStringLiteral("/community/a%20b%2Fc?from=%2Fhome+x"));
    // A missing path parameter and an unknown route name both throw, so a caller never gets an
    // address with a hole in it.
    EXPECT_THROW(router.namedLocation(QStringLiteral("community-detail")), StateError);
    EXPECT_THROW(router.namedLocation(QStringLiteral("no-such-route")), StateError);
}

// Each branch has its own stack: 1 is the community, 2 is home and 4 is "/mine". The steps build
// on each other, since later checks rely on the pages that earlier ones left in the stacks.
TEST(RouterTest, BranchesKeepTheirPagesAndCrossBranchPushReturns) {
    auto session = std::make_shared<Session>();
    session->signedIn = true;
    const auto runtime = bootstrap(standardModules(session), androidPhone());
    AppRouter &router = *runtime->router();
    router.view();
    ASSERT_EQ(router.currentLocation(), QStringLiteral("/home"));
    router.push(QStringLiteral("/settings"));
    // Going to the root of another branch switches to branch 4 and must leave "/settings" lying on
    // branch 2, which the stack checks below confirm.
    router.go(QStringLiteral("/mine"));
    router.push(QStringLiteral("/user/security"));
    EXPECT_EQ(router.branchStack(2), QStringList({"/home", "/settings"}));
    EXPECT_EQ(router.branchStack(4), QStringList({"/mine", "/user/security"}));

    // Switching back shows the branch as it was left.
    router.goBranch(2);
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/settings"));
    EXPECT_TRUE(router.canPop());

    // A route of another branch switches to it and is pushed there; popping it comes back.
    router.push(QStringLiteral("/community/c1"));
    EXPECT_EQ(router.activeBranch(), 1);
    // Branch 1 was not visited before, and the push does not put its root underneath: the pushed
    // page is alone in the stack. canPop is still true because the way back leads to branch 2.
    EXPECT_EQ(router.branchStack(1), QStringList({"/community/c1"}));
    EXPECT_TRUE(router.canPop());
    router.pop();
    EXPECT_EQ(router.activeBranch(), 2);
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/settings"));
    router.pop();
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/home"));
    // Branch 4 still holds two pages here, so canPop does not count what lies in branches that are
    // not active.
    EXPECT_FALSE(router.canPop());

    // An empty branch starts at its root.
    router.goBranch(1);
    // The earlier pop took the last page of branch 1, so there is nothing to show as it was left
    // and the root "/community-home" is opened.
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/community-home"));
}

// The order of the signals is part of the check: a push is announced before the page below is
// covered, and a pop before that page is uncovered. Connecting after view() keeps the start's own
// signals out of the list.
TEST(RouterTest, ObserverHearsPushCoverPopAndUncover) {
    auto session = std::make_shared<Session>();
    const auto runtime = bootstrap(standardModules(session));
    AppRouter &router = *runtime->router();
    router.view();
    QStringList events;
    AppRouteObserver *observer = appRouteObserver();
    // The cast is unchecked, so pages given to the observer must be AppRoutePage objects. A null
    // page is written as "-" instead of being read.
    auto name = [](QWidget *page) { return page ? static_cast<AppRoutePage *>(page)->state().uri : QStringLiteral("-"); };
    const auto c1 = QObject::connect(observer, &AppRouteObserver::didPush, [&](QWidget *p, QWidget *b) { events << "push " + name(p) + " on " + name(b); });
    const auto c2 = QObject::connect(observer, &AppRouteObserver::didPop, [&](QWidget *p, QWidget *b) { events << "pop " + name(p) + " to " + name(b); });
    const auto c3 = QObject::connect(observer, &AppRouteObserver::covered, [&](QWidget *p) { events << "covered " + name(p); });
    const auto c4 = QObject::connect(observer, &AppRouteObserver::uncovered, [&](QWidget *p) { events << "uncovered " + name(p); });
    router.push(QStringLiteral("/settings"));
    router.pop();
    // The observer outlives this test and the lambdas hold references to its locals. A connection
    // left in place would write into a dead list at the next navigation of a later test.
    QObject::disconnect(c1);
    QObject::disconnect(c2);
    QObject::disconnect(c3);
    QObject::disconnect(c4);
    EXPECT_EQ(events, QStringList({"push /settings on /home", "covered /home", "pop /settings to /home", "uncovered /home"}));
}

struct PlacementCase {
    const char *name;
    bool desktop;
    QString location;
    int branch; // -1: above every branch
};

class RoutePlacementTest : public ::testing::TestWithParam<PlacementCase> {};

// Pushes one address from the start page, "/home" on branch 2. A page above every branch must
// appear in the root stack and leave the active branch at 2; any other must leave the root stack
// empty, make its branch active and lie on top there.
TEST_P(RoutePlacementTest, PushedPageLandsOnItsNavigator) {
    const PlacementCase c = GetParam();
    auto session = std::make_shared<Session>();
    const auto runtime = bootstrap(standardModules(session), c.desktop ? linuxDesktop() : androidPhone());
    AppRouter &router = *runtime->router();
    router.view();
    router.push(c.location);
    if (c.branch < 0) {
        EXPECT_EQ(router.rootStack(), QStringList({c.location}));
        EXPECT_EQ(router.activeBranch(), 2); // the page under the dialog stays
        EXPECT_TRUE(router.currentPage()->findChild<QWidget *>(QStringLiteral("desktop-auth-modal")));
    } else {
        EXPECT_TRUE(router.rootStack().isEmpty());
        EXPECT_EQ(router.activeBranch(), c.branch);
        EXPECT_EQ(router.branchStack(c.branch).last(), c.location);
        EXPECT_FALSE(router.currentPage()->findChild<QWidget *>(QStringLiteral("desktop-auth-modal")));
    }
}

// "/user/login" is listed for both platforms because the platform alone decides its place: a
// dialog above the branches on the desktop, a page of branch 4 on the phone. "/mine" on the
// desktop shows that the dialog rule does not catch other pages of that branch.
INSTANTIATE_TEST_SUITE_P(
    Routes, RoutePlacementTest,
    ::testing::Values(PlacementCase{"DesktopSignInIsADialog", true, QStringLiteral("/user/login"), -1},
                      PlacementCase{"DesktopLoginIsADialog", true, QStringLiteral("/login"), -1},
                      PlacementCase{"PhoneSignInIsAPage", false, QStringLiteral("/user/login"), 4},
                      PlacementCase{"DesktopOtherPageStaysInItsBranch", true, QStringLiteral("/mine"), 4},
                      PlacementCase{"CommunityPageGoesToItsBranch", true, QStringLiteral("/community/x"), 1}),
    [](const auto &info) { return std::string(info.param.name); });

// The sizes fit one rule: each side is the window's side less 32, held between 320 and 560 for the
// width and between 360 and 680 for the height.
TEST(RouterTest, SignInDialogSizeFollowsTheWindowWithinBounds) {
    // Less 32 this window gives 308 by 268, and both sides are raised to their lower bounds.
    EXPECT_EQ(AppDesktopAuthModalPage::boxSizeFor({340, 300}), QSize(320, 360));
    // The width of 568 is cut to 560, while the height of 468 lies within its bounds and stays.
    EXPECT_EQ(AppDesktopAuthModalPage::boxSizeFor({600, 500}), QSize(560, 468));
    // Both sides, 1368 and 868, exceed their upper bounds.
    EXPECT_EQ(AppDesktopAuthModalPage::boxSizeFor({1400, 900}), QSize(560, 680));

    auto session = std::make_shared<Session>();
    const auto runtime = bootstrap(standardModules(session));
    AppRouter &router = *runtime->router();
    QWidget *view = router.view();
    // The view gets its size before the push, so the dialog is laid out against 500 by 600 and
    // comes out as 468 by 568, with neither side at a bound.
    view->resize(500, 600);
    view->show();
    router.push(QStringLiteral("/user/login"));
    auto *dialog = router.currentPage()->findChild<QWidget *>(QStringLiteral("desktop-auth-modal"));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->size(), QSize(468, 568));
    // The page below the dialog is still shown.
    EXPECT_TRUE(view->findChild<QWidget *>(QStringLiteral("appShellPage"))->isVisible());
    router.pop();
    EXPECT_TRUE(router.rootStack().isEmpty());
}

// Counts style changes per widget while it is installed on the application, which lets it see
// widgets that do not exist yet when counting begins. The pointers in the hash serve as keys and
// are not dereferenced here.
class StyleChangeCounter : public QObject {
public:
    QHash<const QObject *, int> counts;

protected:
    // Returning false lets the event go on to its receiver, so counting does not change how
    // widgets are styled. Receivers that are not widgets are skipped.
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::StyleChange && watched->isWidgetType()) ++counts[watched];
        return false;
    }
};

// Started inside a window already shown, the view and its first page show in the same call:
// the frame painted next is the page, not an empty window. Under an application style sheet
// each move of a widget into another parent restyles every widget under it, so the shell and
// the first pages are built where they stay and a start styles each widget once.
TEST(RouterTest, AViewStartedInAShownHostShowsItsFirstPageAtOnce) {
    // The style sheet belongs to the whole application. The scope guard puts the old one back even
    // when an ASSERT leaves the test early, so later tests are not styled by this one.
    const QString previousSheet = qApp->styleSheet();
    qApp->setStyleSheet(QStringLiteral("QLabel { padding: 1px; }"));
    const auto restoreSheet = qScopeGuard([&] { qApp->setStyleSheet(previousSheet); });
    auto session = std::make_shared<Session>();
    const auto runtime = bootstrap(standardModules(session));
    AppRouter &router = *runtime->router();
    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    host.resize(800, 600);
    // The host must be visible before startViewIn, since the test is about a view that joins a
    // window already on screen.
    host.show();
    StyleChangeCounter counter;
    qApp->installEventFilter(&counter);
    QWidget *view = router.startViewIn(layout);
    // The filter covers the start alone. No event loop is run before the checks below, so
    // visibility and counts are what that one call achieved by itself.
    qApp->removeEventFilter(&counter);
    EXPECT_EQ(view->parentWidget(), &host);
    EXPECT_TRUE(view->isVisible());
    auto *shell = view->findChild<QWidget *>(QStringLiteral("appShellPage"));
    ASSERT_TRUE(shell);
    EXPECT_TRUE(shell->isVisible());
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/home"));
    // Asked again, it is the same view, not a second start.
    EXPECT_EQ(router.view(), view);

    const QList<QWidget *> widgets = shell->findChildren<QWidget *>();
    // Guards the loop below against passing on a nearly empty tree, where there would be hardly
    // any widget to restyle.
    ASSERT_GT(widgets.size(), 20);
    EXPECT_LE(counter.counts.value(shell), 1);
    for (const QWidget *widget : widgets) {
        // The router's navigation shell is made before the frame around it and is moved into
        // that frame once, while it is still empty.
        const bool navigation =
            qobject_cast<const AppNavigationShell *>(widget) || qobject_cast<const AppNavigatorView *>(widget);
        // A widget that received no style change is not in the hash and counts as 0, which is
        // within the limit. A count above it means the widget, or a parent with it inside, was
        // moved again after it was built.
        EXPECT_LE(counter.counts.value(widget), navigation ? 2 : 1)
            << widget->metaObject()->className() << " " << widget->objectName().toStdString();
    }
    // The first page of a branch is built inside the page that stands for it.
    const auto *firstPage = view->findChild<QLabel *>(QStringLiteral("library"));
    ASSERT_TRUE(firstPage);
    EXPECT_TRUE(firstPage->isVisible());
    // Exactly one is asked for here, not at most one: 0 would mean that the page was not styled
    // during the start at all.
    EXPECT_EQ(counter.counts.value(firstPage), 1);
}

// Counts shortcut events that get as far as the shortcut's own filter. Qt asks application-wide
// filters first and then the object's filters, latest first, so an event stopped by a filter in
// front does not reach this one.
class ShortcutCounter : public QObject {
public:
    explicit ShortcutCounter(int *count) : _count(count) {}

protected:
    // Counts without consuming, so the shortcut still receives the event.
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Shortcut) ++*_count;
        return false;
    }

private:
    // Not owned; the integer must outlive the counter.
    int *_count;
};

// The sign-in dialog behaves like a sheet: focus goes in and stays in, the workspace's
// shortcuts wait, and focus comes back when it closes; it fades in and out.
TEST(RouterTest, SignInDialogHoldsFocusAndBlocksTheWorkspace) {
    auto session = std::make_shared<Session>();
    const auto runtime = bootstrap(standardModules(session));
    AppRouter &router = *runtime->router();
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *workspaceField = new QLineEdit(&window);
    layout->addWidget(workspaceField);
    layout->addWidget(router.view());
    window.resize(900, 700);
    window.show();
    window.activateWindow();
    // Widgets hold keyboard focus only in an active window, so every hasFocus check below depends
    // on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // What reaches the workspace's shortcut: the dialog's filter sits in front of it.
    auto *save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), workspaceField);
    int saves = 0;
    ShortcutCounter counter(&saves);
    save->installEventFilter(&counter);
    const auto pressSave = [&] {
        // The event is sent straight to the shortcut, past Qt's matching of keys and focus. That
        // leaves the event filters alone to decide whether the press is counted.
        QShortcutEvent event(save->key(), 0);
        QCoreApplication::sendEvent(save, &event);
    };
    workspaceField->setFocus();
    pressSave();
    // Proves that the press is counted without a dialog; otherwise the unchanged count further
    // down would show nothing.
    ASSERT_EQ(saves, 1);

    router.push(QStringLiteral("/user/login"));
    auto *dialog = router.currentPage()->findChild<QWidget *>(QStringLiteral("desktop-auth-modal"));
    ASSERT_TRUE(dialog);
    auto *modal = qobject_cast<AppDesktopAuthModalPage *>(dialog->parentWidget());
    ASSERT_TRUE(modal);
    // Read before the event loop runs again, so the fade in has not finished yet.
    EXPECT_LT(modal->opacity(), 1.0);
    auto *first = new QLineEdit(dialog);
    auto *second = new QLineEdit(dialog);
    dialog->layout()->addWidget(first);
    dialog->layout()->addWidget(second);
    first->show();
    second->show();
    // The fields were added after the dialog opened, and focus arrives through the event loop,
    // hence the wait instead of a direct check.
    ASSERT_TRUE(waitUntil([&] { return first->hasFocus(); }));
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_TRUE(second->hasFocus());
    QTest::keyClick(second, Qt::Key_Tab);
    EXPECT_TRUE(first->hasFocus()) << "Tab stays inside the dialog";
    pressSave();
    // Still 1: the press made while the dialog is open was stopped before it reached the counter.
    EXPECT_EQ(saves, 1);
    workspaceField->setFocus();
    ASSERT_TRUE(waitUntil([&] { return first->hasFocus(); })) << "focus that leaves for the page below comes back";
    ASSERT_TRUE(waitUntil([&] { return modal->opacity() == 1.0; }));

    router.pop();
    // Focus returns within pop() itself, without waiting for the fade out.
    EXPECT_TRUE(workspaceField->hasFocus());
    QWidget *ghost = router.view()->findChild<QWidget *>(QStringLiteral("appAuthModalGhost"));
    ASSERT_TRUE(ghost);
    // The ghost that stands in for the closing dialog is looked up by name each time, because the
    // pointer found above dangles once the ghost has been deleted.
    ASSERT_TRUE(waitUntil([&] { return !router.view()->findChild<QWidget *>(QStringLiteral("appAuthModalGhost")); }));
    pressSave();
    // One press before the dialog and one after it make 2, so the block ends with the dialog.
    EXPECT_EQ(saves, 2);
}

// Both faults of a module list must stop bootstrap with a StateError whose text names the branch
// or module concerned. FAIL() after each bootstrap catches the case where nothing is thrown.
TEST(RouterTest, BranchChecksFailWithTheirTexts) {
    auto session = std::make_shared<Session>();
    QList<std::shared_ptr<AppModule>> modules = standardModules(session);
    modules.removeAt(3); // the calls module: branch 3 is left empty
    try {
        bootstrap(modules);
        FAIL();
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(),
                  QStringLiteral("Shell branch 3 (/calls) has no routes; every branch needs at least one module route."));
    }

    // The list is built anew because the one above lacks the calls module and would fail for its
    // empty branch 3 as well.
    modules = standardModules(session);
    // The module has no routes, so the branch number itself is what gets refused: 5 is one past
    // the last valid branch.
    modules << std::make_shared<RouteModule>(QStringLiteral("stray"), 5, QList<Route>{});
    try {
        bootstrap(modules);
        FAIL();
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Module stray declares unknown shellBranch 5; expected 0..4."));
    }
}

// go and push treat an unknown address differently: go leaves nothing to pop, while push puts the
// error page on top of "/mine" and pop returns there.
TEST(RouterTest, ErrorPageCoversTheBranchesUntilTheNextNavigation) {
    auto session = std::make_shared<Session>();
    const auto runtime = bootstrap(standardModules(session));
    AppRouter &router = *runtime->router();
    QWidget *view = router.view();
    view->resize(400, 300);
    view->show();
    QWidget *shellPage = view->findChild<QWidget *>(QStringLiteral("appShellPage"));
    router.go(QStringLiteral("/nowhere"));
    // The shell is hidden, not destroyed: the same widget is visible again after the next valid
    // navigation.
    EXPECT_FALSE(shellPage->isVisible());
    EXPECT_FALSE(router.canPop());
    router.go(QStringLiteral("/mine"));
    EXPECT_TRUE(shellPage->isVisible());
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/mine"));
    // A pushed address that leads nowhere can be popped.
    router.push(QStringLiteral("/nowhere"));
    EXPECT_EQ(errorText(router), QStringLiteral("routeNotFound: /nowhere"));
    router.pop();
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/mine"));
    EXPECT_TRUE(shellPage->isVisible());
}

// The registry is made directly here because the flag has to be set before bootstrap runs its
// branch checks. With it, a lone module without routes gets through, and the start address "/home"
// then finds no route.
TEST(RouterTest, EmptyBranchesAllowedShowTheErrorPage) {
    AppRegistry registry({std::make_shared<RouteModule>(QStringLiteral("library"), 2, QList<Route>{})},
                         QStringLiteral("library"));
    registry.allowEmptyShellBranches = true;
    const auto runtime = blockingWait(registry.bootstrap());
    AppRouter &router = *runtime->router();
    router.view();
    EXPECT_EQ(errorText(router), QStringLiteral("routeNotFound: /home"));
}

// The router holds a placeholder while the real page lives in the cache, filed under the path
// without its query. Two addresses that differ only in "tab" therefore share one page.
TEST(RouterTest, WorkPagesAreBuiltOnceIntoTheDesktopCache) {
    auto session = std::make_shared<Session>();
    const auto runtime = bootstrap(standardModules(session));
    ASSERT_TRUE(runtime->services().contains<DesktopWorkRouteCache>());
    const auto cache = runtime->services().get<DesktopWorkRouteCache>();
    AppRouter &router = *runtime->router();
    router.view();
    // The counter goes on across tests, so only the difference from this reading is meaningful.
    const int before = builtPages.value(QStringLiteral("library-work"));

    router.go(QStringLiteral("/library/work/w1?tab=chapters"));
    EXPECT_EQ(router.currentPage()->objectName(), QStringLiteral("appWorkCachePlaceholder"));
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/library/work/w1?tab=chapters"));
    ASSERT_EQ(cache->entriesOf(QStringLiteral("w1")).size(), 1);
    // A copy taken now, so that its page can be compared with the cache's entry after the later
    // navigations.
    const DesktopWorkRouteEntry entry = cache->entriesOf(QStringLiteral("w1")).first();
    EXPECT_EQ(entry.path, QStringLiteral("/library/work/w1"));
    EXPECT_EQ(entry.location, QStringLiteral("/library/work/w1?tab=chapters"));
    // The cached page is the built view on the root background.
    auto *background = qobject_cast<AppRootBackground *>(entry.page.data());
    ASSERT_TRUE(background);
    auto *label = qobject_cast<QLabel *>(background->child());
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), QStringLiteral("/library/work/w1?tab=chapters"));
    EXPECT_EQ(builtPages.value(QStringLiteral("library-work")), before + 1);

    // Coming back builds nothing; a change of the query keeps the page.
    router.go(QStringLiteral("/home"));
    router.go(QStringLiteral("/library/work/w1?tab=chapters"));
    router.go(QStringLiteral("/library/work/w1?tab=plot"));
    EXPECT_EQ(builtPages.value(QStringLiteral("library-work")), before + 1);
    ASSERT_EQ(cache->entriesOf(QStringLiteral("w1")).size(), 1);
    // The same widget is kept and only the stored location moves on, from "tab=chapters" to
    // "tab=plot".
    EXPECT_EQ(cache->entriesOf(QStringLiteral("w1")).first().page, entry.page);
    EXPECT_EQ(cache->entriesOf(QStringLiteral("w1")).first().location, QStringLiteral("/library/work/w1?tab=plot"));

    // The registry's disposal disposes the cache.
    blockingWait(runtime->dispose());
    // The test's own shared pointer keeps the cache alive past the disposal, so its state can
    // still be read.
    EXPECT_TRUE(cache->isDisposed());
    EXPECT_TRUE(cache->workIds().isEmpty());
}

// On the desktop the first page, "/home", lies under the bookshelf home: it is built when first
// shown or when asked, once; every later navigation builds its page at once, as off the desktop.
TEST(RouterTest, TheCoveredFirstPageIsBuiltWhenShownOrAsked) {
    auto session = std::make_shared<Session>();
    const auto desktop = bootstrap(standardModules(session));
    AppRouter &router = *desktop->router();
    const int before = builtPages.value(QStringLiteral("library"));
    // The view has no parent here, so the test owns it and must delete it.
    std::unique_ptr<QWidget> view(router.view());
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/home"));
    auto *first = qobject_cast<AppDeferredRoutePage *>(router.currentPage());
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->isBuilt());
    EXPECT_EQ(builtPages.value(QStringLiteral("library")), before);

    router.buildDeferredPages();
    // The second call finds nothing left to build, which is why the count rises by 1 and not by 2.
    router.buildDeferredPages();
    EXPECT_EQ(builtPages.value(QStringLiteral("library")), before + 1);
    EXPECT_TRUE(first->isBuilt());
    EXPECT_EQ(qobject_cast<AppRoutePage *>(first->content())->state().uri, QStringLiteral("/home"));
    EXPECT_TRUE(first->findChild<QLabel *>(QStringLiteral("library")));

    router.push(QStringLiteral("/settings"));
    router.go(QStringLiteral("/home"));
    // This "/home" is a new page built at once, the second since the reading. Deferral applies to
    // the first page alone, as the failed cast below confirms.
    EXPECT_EQ(builtPages.value(QStringLiteral("library")), before + 2);
    EXPECT_FALSE(qobject_cast<AppDeferredRoutePage *>(router.currentPage()));

    const auto phone = bootstrap(standardModules(session), androidPhone());
    std::unique_ptr<QWidget> phoneView(phone->router()->view());
    // The counter is shared by both runtimes. The phone adds the third build already in view(),
    // without a call to buildDeferredPages.
    EXPECT_EQ(builtPages.value(QStringLiteral("library")), before + 3);
    EXPECT_FALSE(qobject_cast<AppDeferredRoutePage *>(phone->router()->currentPage()));
    blockingWait(desktop->dispose());
    blockingWait(phone->dispose());
}

// A deferred page shown builds its page in time for that frame, shown with it.
TEST(RouterTest, ADeferredPageIsBuiltAsItIsShown) {
    int builds = 0;
    QWidget window;
    AppRouterState state;
    state.uri = QStringLiteral("/home");
    QWidget *host = nullptr;
    // The builder receives the deferred page as the widget to build into and must return the
    // finished page. It notes the call and the host by reference, and keeps its own copy of the
    // state.
    auto *page = new AppDeferredRoutePage(state, [&builds, &host, state](QWidget *given) {
        ++builds;
        host = given;
        return new AppRoutePage(state, new QLabel(QStringLiteral("start list")));
    }, &window);
    // Without this explicit hide, showing the window would show its child too and build the page
    // before the first check.
    page->hide();
    window.show();
    EXPECT_EQ(builds, 0);
    page->show();
    EXPECT_EQ(builds, 1);
    // The page is built directly under the widget where it stays, so it need not be moved to
    // another parent afterwards.
    EXPECT_EQ(host, page);
    ASSERT_TRUE(page->content());
    EXPECT_TRUE(page->content()->isVisible());
    page->hide();
    page->show();
    // Showing again reuses the content; the builder runs once in the life of the page.
    EXPECT_EQ(builds, 1);
}

// The counterpart on the phone: no cache service is registered, and the router's current page
// holds the work's label itself instead of a placeholder.
TEST(RouterTest, WorkPagesAreOrdinaryPagesOffTheDesktop) {
    auto session = std::make_shared<Session>();
    const auto runtime = bootstrap(standardModules(session), androidPhone());
    EXPECT_FALSE(runtime->services().contains<DesktopWorkRouteCache>());
    AppRouter &router = *runtime->router();
    router.view();
    router.go(QStringLiteral("/library/work/w1"));
    EXPECT_NE(router.currentPage()->objectName(), QStringLiteral("appWorkCachePlaceholder"));
    EXPECT_TRUE(router.currentPage()->findChild<QLabel *>(QStringLiteral("library-work")));
}

// Stands in for the upgrade so that a test decides when it should start. Its tasks finish at once
// and its state stays at the default.
class FixedUpgradeCoordinator : public LegacyDirectUpgradeCoordinator {
public:
    explicit FixedUpgradeCoordinator(bool start) : start(start) {}
    bool shouldStart() const override { return start; }
    LegacyDirectUpgradeState state() const override { return {}; }
    QCoro::Task<> run() override { co_return; }
    QCoro::Task<> continueAfterLoginSetup() override { co_return; }
    QCoro::Task<> skipAccountUpgrade() override { co_return; }
    // Changing this announces nothing; a test that wants the router to react without a navigation
    // must also emit changed().
    bool start;
};

TEST(RouterTest, LegacyUpgradeTakesOverHomeOnly) {
    auto session = std::make_shared<Session>();
    auto coordinator = std::make_shared<FixedUpgradeCoordinator>(true);
    auto modules = standardModules(session);
    // The hook is set before bootstrap because services are registered there. Set later, the
    // router would start without a coordinator and open "/home".
    static_cast<RouteModule &>(*modules.first()).onRegister = [coordinator](AppServiceRegistry &registry) {
        registry.registerSingleton<LegacyDirectUpgradeCoordinator>(coordinator);
    };
    const auto runtime = bootstrap(modules);
    AppRouter &router = *runtime->router();
    router.view();
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/migration/legacy/direct-upgrade"));
    router.go(QStringLiteral("/settings"));
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/settings"));
    // A guard that answers first wins over the upgrade.
    router.go(QStringLiteral("/hop5"));
    // "/hop5" is not home itself. Its guard redirects first, and the address it leads to is then
    // taken over by the upgrade.
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/migration/legacy/direct-upgrade"));
    // The flag is asked again on each navigation, so clearing it is enough to let "/home" open
    // without a restart.
    coordinator->start = false;
    router.go(QStringLiteral("/home"));
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/home"));
}

// Covers an upgrade that becomes due while the app is running. The coordinator starts with false
// so that view() opens normally, and the flag is raised before changed() so that the router finds
// it set when it asks.
TEST(RouterTest, LegacyUpgradeOpensOnceItShouldStart) {
    auto session = std::make_shared<Session>();
    auto coordinator = std::make_shared<FixedUpgradeCoordinator>(false);
    auto modules = standardModules(session);
    static_cast<RouteModule &>(*modules.first()).onRegister = [coordinator](AppServiceRegistry &registry) {
        registry.registerSingleton<LegacyDirectUpgradeCoordinator>(coordinator);
    };
    const auto runtime = bootstrap(modules);
    AppRouter &router = *runtime->router();
    router.view();
    router.go(QStringLiteral("/mine"));
    coordinator->start = true;
    emit coordinator->changed();
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/mine")); // not before the next frame
    ASSERT_TRUE(test::waitUntil([&] { return router.currentLocation() == QLatin1String("/migration/legacy/direct-upgrade"); }));
    router.go(QStringLiteral("/mine"));
    emit coordinator->changed();
    // Gives a postponed navigation the chance to run. Without it the next check would pass even if
    // a second opening were waiting in the queue.
    QCoreApplication::processEvents();
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/mine")); // only the first time
}

// A page opened without anything beneath it goes back to the root of its area, so "/work/abc"
// leads to "/community-home". A root such as "/home" gives no fallback, since there is nothing
// further back.
TEST(RouterTest, BackFallbacks) {
    EXPECT_EQ(AppRouteTransitions::_fallbackForRoute(QStringLiteral("/growth")), QStringLiteral("/mine"));
    EXPECT_EQ(AppRouteTransitions::_fallbackForRoute(QStringLiteral("/community/abc")), QStringLiteral("/community-home"));
    EXPECT_EQ(AppRouteTransitions::_fallbackForRoute(QStringLiteral("/work/abc")), QStringLiteral("/community-home"));
    EXPECT_EQ(AppRouteTransitions::_fallbackForRoute(QStringLiteral("/invite/entry")), QStringLiteral("/community-home"));
    EXPECT_EQ(AppRouteTransitions::_fallbackForRoute(QStringLiteral("/settings")), QStringLiteral("/home"));
    EXPECT_EQ(AppRouteTransitions::_fallbackForRoute(QStringLiteral("/home")), std::nullopt);
    EXPECT_EQ(AppRouteTransitions::_fallbackForRoute(QStringLiteral("/community-home")), std::nullopt);
}

// A location from outside would otherwise open with no page to return to. The community home is
// therefore laid under it, and pop ends there.
TEST(RouterTest, ExternalLocationsOpenAboveTheCommunityHome) {
    auto session = std::make_shared<Session>();
    const auto runtime = bootstrap(standardModules(session));
    AppRouter &router = *runtime->router();
    router.view();
    openExternalAppLocation(router, QStringLiteral("/writing-handoff/abc"));
    // The stack of branch 1 holds the home alone, so the handoff page lies above the branch and
    // not in it.
    EXPECT_EQ(router.branchStack(1), QStringList({"/community-home"}));
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/writing-handoff/abc"));
    router.pop();
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/community-home"));

    // When the address is the community home itself it is not pushed a second time: the stack
    // keeps one page and there is nothing to pop.
    openExternalAppLocation(router, QStringLiteral("/community-home"));
    EXPECT_EQ(router.branchStack(1), QStringList({"/community-home"}));
    EXPECT_FALSE(router.canPop());
}

} // namespace

