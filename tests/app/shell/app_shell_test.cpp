/*
 * Drives the application shell through a router and checks the result in locations and widgets:
 * the desktop workspace, the phone toolbar, the utility panels' own navigator, the sign-in page
 * and the drag from the left edge. Most cases bootstrap a runtime from a module list, take its
 * router, move it with go, push, pop or goBranch, and then read the state back. The shell is
 * looked up inside the router's view, so the runtime stays in scope as long as either is used. A
 * few cases check a plain function or a single object without a router.
 */
#include "../navigation/router_fixture.h"
#include "app/app_background.h"
#include "app/desktop/desktop_bookmark_bar.h"
#include "app/desktop/desktop_utility_panel.h"
#include "app/desktop/desktop_work_page_stack.h"
#include "app/desktop/desktop_work_route_cache.h"
#include "app/desktop/desktop_workspace_shell.h"
#include "app/navigation/app_route_observer.h"
#include "app/navigation/app_auth_navigation.h"
#include "app/shell/app_edge_back_gesture.h"
#include "app/shell/app_shell.h"
#include "app/shell/desktop_mobile_utility_navigator.h"
#include "features/social_core/domain/user_session_controller.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include <QApplication>
#include <QMouseEvent>

#include <cmath>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::routerfixture;

namespace {

// Searches the widget tree under the router's view and gives null when it holds no shell, so
// callers assert the result before using it.
AppShell *shellOf(AppRouter &router) { return router.view()->findChild<AppShell *>(); }

TEST(AppShellTest, DesktopHandsEveryBranchToTheWorkspace) {
    auto session = std::make_shared<Session>();
    const auto runtime = bootstrap(standardModules(session), linuxDesktop());
    AppRouter &router = *runtime->router();
    AppShell *shell = shellOf(router);
    ASSERT_TRUE(shell);
    EXPECT_TRUE(shell->isDesktopFrame());
    EXPECT_FALSE(shell->toolbar());
    ASSERT_TRUE(shell->desktopWorkspace());
    // The workspace config follows the router: it reads /home straight after bootstrap and /mine
    // right after go, with no event loop run in between.
    EXPECT_EQ(shell->desktopWorkspace()->config().currentLocation, QStringLiteral("/home"));
    // Built before the router had a location, laid out for the one it started at.
    EXPECT_TRUE(shell->desktopWorkspace()->bar()->state().homeActive);
    EXPECT_EQ(shell->desktopWorkspace()->shownContent(), router.navigationShell());
    router.go(QStringLiteral("/mine"));
    EXPECT_EQ(shell->desktopWorkspace()->config().currentLocation, QStringLiteral("/mine"));
    // The workspace shows the active branch's pages.
    EXPECT_TRUE(shell->desktopWorkspace()->findChild<QWidget *>(QStringLiteral("mine")));
    // With no bottom toolbar on the desktop frame nothing covers the page, so the overlap is 0
    // where the phone case below gets 48.
    EXPECT_EQ(ShellChromeScope::bottomOverlapOf(router.currentPage()), 0);

    // The test takes ownership of the panel here, so it is deleted at the end of the scope.
    std::unique_ptr<QWidget> panel(shell->buildUtilityPanel(DesktopUtilityPanel::settings));
    EXPECT_EQ(panel->objectName(), QStringLiteral("desktop-mobile-route-stack-settings"));
    EXPECT_TRUE(DesktopUtilityDialogScope::isInside(panel->findChild<QWidget *>(QStringLiteral("settings"))));
}

// Follows one work through its whole life in the workspace: opened, deepened by a chapter, popped,
// left for another location and closed. The page stack, the route cache and the observer's push
// and pop reports have to agree at each stage.
TEST(AppShellTest, DesktopShowsTheCachedPagesOfTheWorkAtTheLocation) {
    auto session = std::make_shared<Session>();
    const auto runtime = bootstrap(standardModules(session), linuxDesktop());
    AppRouter &router = *runtime->router();
    AppShell *shell = shellOf(router);
    ASSERT_TRUE(shell && shell->desktopWorkspace());
    DesktopWorkspaceShell *workspace = shell->desktopWorkspace();
    const auto cache = runtime->services().get<DesktopWorkRouteCache>();
    QStringList observed;
    // Unwraps a page to the text of the label inside its background. Any other widget, and a null
    // one, gives "-", which is how the first page of a work is reported as having no work page
    // below it.
    const auto labelOf = [](QWidget *page) {
        auto *background = qobject_cast<AppRootBackground *>(page);
        auto *label = background ? qobject_cast<QLabel *>(background->child()) : nullptr;
        return label ? label->text() : QStringLiteral("-");
    };
    // Only the upper page is tested for the background type; the page below may be anything, since
    // labelOf copes with it. The workspace is the connection's context, so the connection ends
    // with it.
    QObject::connect(appRouteObserver(), &AppRouteObserver::didPush, workspace, [&](QWidget *page, QWidget *below) {
        if (qobject_cast<AppRootBackground *>(page)) observed << "push " + labelOf(page) + " over " + labelOf(below);
    });
    QObject::connect(appRouteObserver(), &AppRouteObserver::didPop, workspace, [&](QWidget *page, QWidget *below) {
        if (qobject_cast<AppRootBackground *>(page)) observed << "pop " + labelOf(page) + " to " + labelOf(below);
    });

    router.go(QStringLiteral("/library/work/w1"));
    // Stacks are looked up by work id, not by location, so w1 keeps this same stack when the
    // chapter page is pushed onto it.
    DesktopWorkPageStack *stack = workspace->workStack(QStringLiteral("w1"));
    ASSERT_TRUE(stack);
    EXPECT_TRUE(stack->isVisibleTo(workspace));
    // The work's stack and the branches take turns: while one is visible in the workspace the
    // other is not. The check after going to /mine is the reverse of this one.
    EXPECT_FALSE(router.navigationShell()->isVisibleTo(workspace));
    router.push(QStringLiteral("/library/work/w1/chapter/c1"));
    ASSERT_EQ(stack->pages().size(), 2);
    EXPECT_EQ(stack->currentWidget(), stack->pages().last());
    // A QPointer turns null when its widget is destroyed, which lets the test tell removal from
    // the stack, seen at once, from the deletion that follows later.
    QPointer<QWidget> chapterPage = stack->pages().last();

    // Going back drops the chapter page from the work's stack; it is deleted afterwards.
    router.pop();
    EXPECT_EQ(stack->pages().size(), 1);
    ASSERT_TRUE(test::waitUntil([&] { return chapterPage.isNull(); }));
    EXPECT_EQ(observed, QStringList({"push /library/work/w1 over -", "push /library/work/w1/chapter/c1 over /library/work/w1",
                                     "pop /library/work/w1/chapter/c1 to /library/work/w1"}));

    // Elsewhere the branches are shown; the work keeps its stack.
    router.go(QStringLiteral("/mine"));
    EXPECT_TRUE(router.navigationShell()->isVisibleTo(workspace));
    EXPECT_FALSE(stack->isVisibleTo(workspace));
    // Two pages were opened and one popped, so a single entry is left: the page of the work
    // itself.
    EXPECT_EQ(cache->entriesOf(QStringLiteral("w1")).size(), 1);
    // Closing its tab lets the work's pages go.
    blockingWait(workspace->_closeWork(QStringLiteral("w1")));
    EXPECT_TRUE(cache->entriesOf(QStringLiteral("w1")).isEmpty());
    // The cache is already empty when the closing task finishes, but the stack may take some turns
    // of the event loop to go, so it is polled for.
    ASSERT_TRUE(test::waitUntil([&] { return !workspace->workStack(QStringLiteral("w1")); }));
}

// Covers when the phone's toolbar is visible, how much of the page it covers, and how its tabs map
// to router branches that each keep their own page stack.
TEST(AppShellTest, PhoneToolbarShowsOnTabRootsOnly) {
    auto session = std::make_shared<Session>();
    const auto runtime = bootstrap(standardModules(session), androidPhone());
    AppRouter &router = *runtime->router();
    AppShell *shell = shellOf(router);
    ASSERT_TRUE(shell);
    ShellBottomToolbar *toolbar = shell->toolbar();
    ASSERT_TRUE(toolbar);
    QStringList keys;
    for (auto *button : toolbar->buttons()) keys << button->objectName();
    // The number in a name is the branch, not the position in the bar. The button at position 1 is
    // shell-bottom-tab-2 and opens branch 2, whose root is /home; position 0 stands for branch 1.
    // There is no button for branch 3.
    EXPECT_EQ(keys, QStringList({"shell-bottom-tab-1", "shell-bottom-tab-2", "shell-bottom-tab-4"}));
    EXPECT_FALSE(toolbar->isHidden());
    EXPECT_TRUE(toolbar->buttons().at(1)->isSelected());
    // A tab root is told how much of its bottom the toolbar covers, 48 here; the detail page
    // further down, where the toolbar is hidden, gets 0.
    EXPECT_EQ(ShellChromeScope::bottomOverlapOf(router.currentPage()), 48);

    // A detail page hides it; going back to the root shows it again.
    router.go(QStringLiteral("/community-home"));
    router.push(QStringLiteral("/community/c1"));
    EXPECT_TRUE(toolbar->isHidden());
    EXPECT_EQ(ShellChromeScope::bottomOverlapOf(router.currentPage()), 0);
    router.pop();
    EXPECT_FALSE(toolbar->isHidden());

    // Tapping the active tab keeps the branch where it is; another tab opens its root.
    router.push(QStringLiteral("/community/c2"));
    // Sets up two branches that are both off their roots: branch 1 is left on /community/c2 and
    // branch 2 gets /settings on top of /home. Coming back to branch 1 by goBranch finds its stack
    // as it was.
    router.goBranch(2);
    router.push(QStringLiteral("/settings"));
    router.goBranch(1);
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/community/c2"));
    // The signal carries the position in the bar. Position 0 is the branch already active, so the
    // location stays.
    emit toolbar->tabSelected(0);
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/community/c2"));
    emit toolbar->tabSelected(1);
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/home"));
    // The /settings page pushed earlier is gone from branch 2: selecting its tab cut the stack
    // back to the root, unlike goBranch, which keeps it.
    EXPECT_EQ(router.branchStack(2), QStringList({"/home"}));
}

// An empty string and a null optional are different answers. With a count of 0 the flag decides
// between them: true gives a value that is empty, false gives no value. The number is written out
// up to 99, and 100 becomes "99+".
TEST(AppShellTest, MineBadge) {
    EXPECT_EQ(mineBadgeText(99, false), QStringLiteral("99"));
    EXPECT_EQ(mineBadgeText(100, true), QStringLiteral("99+"));
    EXPECT_EQ(mineBadgeText(0, true), QString());
    EXPECT_EQ(mineBadgeText(0, false), std::nullopt);
}

TEST(AppShellTest, ShellIconsAreDrawnInTheGivenColour) {
    for (const char *name : {"academy", "creation", "profile"}) {
        const QImage image = shellNavigationIcon(QString::fromLatin1(name), 24, QColor(Qt::red)).toImage();
        int painted = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Fully transparent pixels carry no ink, so their colour is left out. For the rest
                // rgb() ignores alpha, so half-transparent pixels at a softened edge still have to
                // match.
                if (pixel.alpha() == 0) continue;
                ++painted;
                EXPECT_EQ(pixel.rgb(), QColor(Qt::red).rgb()) << name;
            }
        }
        // Without a minimum an icon that drew nothing would pass, as there would be no pixel to
        // compare.
        EXPECT_GT(painted, 20) << name;
    }
}

// Setting 0 over the initial 0 is silent and 48 is a change. NaN is unequal to everything, itself
// included, so both NaN calls count as changes, which makes three notices.
TEST(AppShellTest, ChromeScopeNotifiesOnlyOnChange) {
    ShellChromeScope scope(0, nullptr);
    int notified = 0;
    QObject::connect(&scope, &ShellChromeScope::bottomOverlapChanged, [&] { ++notified; });
    scope.setBottomOverlap(0);
    scope.setBottomOverlap(48);
    scope.setBottomOverlap(NAN);
    scope.setBottomOverlap(NAN);
    EXPECT_EQ(notified, 3);
}

TEST(AppShellTest, UtilityNavigatorStartsAtItsPanelAndHasItsOwnErrorPage) {
    auto session = std::make_shared<Session>();
    AppRegistry registry(standardModules(session), QStringLiteral("library"));
    // The factory has to be in place before bootstrap runs, because that is when the shell's
    // services are made.
    registry.shellServicesFactory = shellFor(linuxDesktop());
    const auto runtime = blockingWait(registry.bootstrap());

    // The navigator shares the registry and the services with the runtime but has a router of its
    // own, starting at /mine instead of the application's start page.
    DesktopMobileUtilityNavigator navigator(registry, runtime->servicesPointer(), QStringLiteral("/mine"));
    AppRouter &router = *navigator.router();
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/mine"));
    // Pushing the root location ends at the panel's own start page, so a panel cannot leave for
    // the application's home this way.
    router.push(QStringLiteral("/"));
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/mine"));
    // Its own guards apply, but no dialog: every page is ordinary here.
    router.push(QStringLiteral("/user/security"));
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/login?from=%2Fuser%2Fsecurity"));
    EXPECT_FALSE(router.currentPage()->findChild<QWidget *>(QStringLiteral("desktop-auth-modal")));

    {
        // The locale holds until the end of the block, so the page must be built and read inside
        // it.
        const test::LocaleScope english(QStringLiteral("en"));
        router.push(QStringLiteral("/nowhere"));
        auto *error = router.currentPage()->findChild<QLabel *>(QStringLiteral("desktopUtilityErrorPage"));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->text(), QStringLiteral("Page unavailable"));
    }
    {
        const test::LocaleScope chinese(QStringLiteral("zh"));
        EXPECT_EQ(DesktopMobileUtilityNavigator::unavailableText(), QStringLiteral("页面暂不可用"));
    }
    // The application's router is not touched.
    EXPECT_EQ(runtime->router()->branchStack(4), QStringList());
}

// A session controller whose state is a plain field, so a test can turn a guest into a signed-in
// user by assigning it. The remaining overrides do nothing, and expireSession is a coroutine that
// finishes without waiting.
class SettableSession : public UserSessionController {
public:
    UserSessionState state() const override { return current; }
    bool startBackgroundRestore() override { return false; }
    void applyTokenRefresh(const QString &, const Json &) override {}
    QCoro::Task<> expireSession() override { co_return; }
    UserSessionState current;
};

TEST(AppShellTest, LoginRequiredPushesSignInOnlyForGuests) {
    auto session = std::make_shared<Session>();
    auto controller = std::make_shared<SettableSession>();
    auto modules = standardModules(session);
    // The controller is registered through a hook on the first module, set before bootstrap so
    // that it is found there. The cast is unchecked: the first standard module must be a
    // RouteModule.
    static_cast<RouteModule &>(*modules.first()).onRegister = [controller](AppServiceRegistry &registry) {
        registry.registerSingleton<UserSessionController>(controller);
    };
    const auto runtime = bootstrap(modules, androidPhone());
    AppRouter &router = *runtime->router();
    router.go(QStringLiteral("/settings?x=1"));
    EXPECT_TRUE(blockingWait(openLoginRequiredPage(router.currentPage())));
    // The whole location is encoded into "from". Its ? and = become %3F and %3D, so x=1 stays part
    // of that value instead of becoming a parameter of the sign-in page; reading the query decodes
    // it again.
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/user/login?from=%2Fsettings%3Fx%3D1"));
    EXPECT_EQ(router.currentState().queryParameters.value(QStringLiteral("from")), QStringLiteral("/settings?x=1"));

    router.pop();
    controller->current = {UserSessionStatus::authenticated,
                           UserIdentity{UserIdentityKind::authenticated, QStringLiteral("u1")},
                           QStringLiteral("token")};
    // The result tells whether sign-in was opened. For the authenticated user it is false and the
    // location keeps its query.
    EXPECT_FALSE(blockingWait(openLoginRequiredPage(router.currentPage())));
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/settings?x=1"));
}

// Mouse events with explicit timestamps, as the window system would send them.
struct EdgeDrag {
    QWidget *target;
    ulong time = 1000;
    // Positions are in the target's own coordinates, at a fixed height of 100. The clock advances
    // before the event is stamped, so the first event is at 1016 and later ones follow by their
    // step, whatever the real time is. Delivery is direct and synchronous, without a hit test by
    // the window.
    void send(QEvent::Type type, double x, Qt::MouseButton button, Qt::MouseButtons buttons, ulong step = 16) {
        const QPointF local(x, 100);
        QMouseEvent event(type, local, target->mapToGlobal(local), button, buttons, Qt::NoModifier);
        time += step;
        event.setTimestamp(time);
        QApplication::sendEvent(target, &event);
    }
    // Presses, moves through the points 16 ms apart and releases at the last one 4 ms later. The
    // short rest keeps the speed of the last move relevant at release; with no moves it is a plain
    // click. As in Qt's own events, a move names no button but reports the left one as held, and
    // the release is the reverse.
    void drag(double from, QList<double> moves, ulong restBeforeRelease = 4) {
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        for (double x : moves) send(QEvent::MouseMove, x, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, moves.isEmpty() ? from : moves.last(), Qt::LeftButton, Qt::NoButton,
             restBeforeRelease);
    }
};

struct EdgeCase {
    // Becomes the suffix of the generated test's name, so it must be unique and made of letters,
    // digits or underscores.
    const char *name;
    double from;
    QList<double> moves;
    bool fires;
};

class EdgeBackGestureTest : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(EdgeBackGestureTest, FiresOnlyFromTheEdgeFarEnoughForward) {
    const EdgeCase c = GetParam();
    auto session = std::make_shared<Session>();
    const auto runtime = bootstrap(standardModules(session));
    AppRouter &router = *runtime->router();
    QWidget *view = router.view();
    view->resize(800, 600);
    view->show();
    // Pushed on top of /home, so a gesture that fires pops back there and one that doesn't leaves
    // /settings; the location alone tells the outcome.
    router.push(QStringLiteral("/settings"));
    auto *page = router.currentPage()->findChild<QWidget *>(QStringLiteral("settings"));
    ASSERT_TRUE(page);
    EdgeDrag{page}.drag(c.from, c.moves);
    EXPECT_EQ(router.currentLocation(), c.fires ? QStringLiteral("/home") : QStringLiteral("/settings"));
}

// The cases sit on either side of the limits. From 28 to 100 is 72 and fires, while 28 to 99 is 71
// and does not. Starting at 29 fails even with a travel of 100. The last case also ends 100 to the
// right of its start, but its final move runs from 150 back to 110 within 16 ms, and that leftward
// speed cancels it.
INSTANTIATE_TEST_SUITE_P(
    Drags, EdgeBackGestureTest,
    ::testing::Values(EdgeCase{"FromTheEdgeFarEnough", 28, {50, 100}, true},
                      EdgeCase{"OnePixelTooFarRight", 29, {60, 129}, false},
                      EdgeCase{"OnePixelTooShort", 28, {50, 99}, false},
                      EdgeCase{"EndingWithALeftwardFling", 10, {150, 110}, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(EdgeBackFallbackTest, GoesToTheFallbackWhenNothingIsBelow) {
    auto session = std::make_shared<Session>();
    const auto runtime = bootstrap(standardModules(session));
    AppRouter &router = *runtime->router();
    QWidget *view = router.view();
    view->resize(800, 600);
    view->show();
    // go, unlike push, leaves no page below, so the drag of 85 has nothing to pop and reaches
    // /home through the fallback.
    router.go(QStringLiteral("/settings"));
    auto *page = router.currentPage()->findChild<QWidget *>(QStringLiteral("settings"));
    EdgeDrag{page}.drag(5, {40, 90});
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/home"));

    // The first page of a branch without a fallback never starts tracking.
    auto *home = router.currentPage()->findChild<AppEdgeBackGesture *>();
    ASSERT_TRUE(home);
    EXPECT_EQ(home->fallbackLocation(), std::nullopt);
    EdgeDrag drag{router.currentPage()->findChild<QWidget *>(QStringLiteral("library"))};
    drag.send(QEvent::MouseButtonPress, 5, Qt::LeftButton, Qt::LeftButton);
    drag.send(QEvent::MouseMove, 120, Qt::NoButton, Qt::LeftButton);
    // Read while the button is still down, as the release would end tracking in any case. The
    // press at 5 and the travel of 115 would be enough to fire if there were somewhere to go.
    EXPECT_FALSE(home->isTracking());
    drag.send(QEvent::MouseButtonRelease, 120, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/home"));
}

} // namespace
