/*
 * Exercises the statistics dialog over the bookshelf in a whole workspace window, with check-in
 * requests answered by a fake back end. The fixture wires that back end and a controllable session
 * into the application through a small module, and its helpers look the dialog up afresh on every
 * call, so they also report when it has gone. The tests follow its placement and focus, the detour
 * through signing in, and a claim still pending when the dialog closes.
 */
#include "app/desktop/desktop_bookshelf_home.h"
#include "app/desktop/desktop_modal_layer.h"
#include "app/desktop/desktop_workspace_shell.h"
#include "app/modular/app_module.h"
#include "app/modular/app_service_registry.h"
#include "app/navigation/app_route_page.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_tasks.h"
#include "desktop_workspace_test_support.h"
#include "features/stats/presentation/stats_page.h"
#include "features/stats/stats_app_module.h"
#include "features/social_core/domain/user_session_controller.h"
#include "features/user/data/user_checkin_repository.h"
#include "features/social_core/domain/user_auth_feature_config.h"

#include "fake_back_end.h"
#include "token_session.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;
using Reply = FakeBackEnd::Reply;

namespace {

// The check-in service over the fake back end, the session, and a sign-in page that only
// shows its address.
class CheckinTestModule final : public AppModule {
public:
    CheckinTestModule(QString baseUrl, std::shared_ptr<test::TokenSession> session) : _baseUrl(std::move(baseUrl)), _session(std::move(session)) {}
    AppManifest manifest() const override { return {QStringLiteral("checkin-test"), QStringLiteral("checkin-test"), QString(), QString()}; }
    int shellBranch() const override { return 2; }
    QCoro::Task<> registerServices(AppServiceRegistry &registry) override {
        // Both addresses point at the fake server, so requests reach it whichever of the two the
        // configuration picks.
        UserBackendAddresses addresses;
        addresses.apiBaseUrl = _baseUrl;
        addresses.devApiBaseUrl = _baseUrl;
        registry.registerSingleton<CheckinRepository>(std::make_shared<InkvaleCheckinRepository>(
            std::make_shared<UserAuthFeatureConfig>(UserBackendEnvironment::remoteProd, addresses, QLocale(QLocale::English))));
        // Registered under the base type while the test keeps the same object, so signing in from
        // a test is seen by the page.
        registry.registerSingleton<UserSessionController>(_session);
        co_return;
    }
    QList<AppRouteSpec> buildRoutes(AppServiceRegistry &) override {
        return {AppRouteSpec{QStringLiteral("user-login"), QStringLiteral("/login"),
                             [](QWidget *, AppServiceRegistry &, const AppRouterState &state) -> QWidget * {
                                 // The label carries the full address, which keeps the page
                                 // independent of any real sign-in form.
                                 return new AppRoutePage(state, new QLabel(state.uri));
                             }}};
    }

private:
    QString _baseUrl;
    std::shared_ptr<test::TokenSession> _session;
};

// A day not yet claimed whose reward parts add up: 1 base and 2 for the streak make 3, the total
// that the claim reply also reports.
Json claimable() {
    return {{"checkedIn", false}, {"canClaim", true}, {"streakDays", 2}, {"reward", 0},
            {"rewardDetail", {{"baseReward", 1}, {"streakReward", 2}, {"totalReward", 3}}}};
}

class DesktopStatsDialogTest : public ::testing::Test {
protected:
    DesktopStatsDialogTest() {
        // The status reply is fixed and stays claimable even after a claim, so tests here judge by
        // the requests made and not by a changed status.
        backEnd.handle(QStringLiteral("GET"), QStringLiteral("/checkin/status"), [](FakeRequest &) { return Reply::json(200, claimable()); });
        backEnd.handle(QStringLiteral("POST"), QStringLiteral("/checkin/claim"), [](FakeRequest &) {
            return Reply::json(200, {{"ok", true}, {"reward", {{"totalReward", 3}}}, {"balanceAfter", 123}});
        });
    }
    DesktopBookshelfHome *home() const { return qobject_cast<DesktopBookshelfHome *>(f->shell()->homePage()); }
    // Searched by object name in the window's whole tree. It finds a hidden dialog too and gives
    // null once the dialog is destroyed, and the tests rely on both.
    QWidget *dialog() const { return f->window.findChild<QWidget *>(QStringLiteral("desktop-stats-dialog")); }
    StatsPage *page() const { return dialog() ? dialog()->findChild<StatsPage *>() : nullptr; }
    // The layer is reached as the dialog's parent, so it is null whenever the dialog is.
    DesktopModalLayer *layer() const { return dialog() ? qobject_cast<DesktopModalLayer *>(dialog()->parentWidget()) : nullptr; }
    // Waits for the statistics and for any check-in request to finish, then lets queued events run
    // so the widgets are up to date. The expectation does not stop the test on a timeout and the
    // result may then be null, which is why callers assert it.
    StatsPage *openDialog() {
        home()->_openStatsDialog();
        EXPECT_TRUE(waitUntil([&] { return page() && page()->hasLoaded() && !page()->isCheckinLoading(); }));
        QCoreApplication::processEvents();
        return page();
    }
    // Returns the first match that would show if the page itself were shown, skipping those hidden
    // inside it. The dialog must be open, since the page is used without a null check.
    template <typename T = QWidget> T *find(const char *name) const {
        for (T *widget : page()->findChildren<T *>(QLatin1String(name))) {
            if (widget->isVisibleTo(page())) return widget;
        }
        return nullptr;
    }
    // Searches the whole window, not the dialog, so a message is found even after the dialog has
    // closed.
    QStringList snacks() const {
        QStringList texts;
        for (QLabel *label : f->window.findChildren<QLabel *>(QStringLiteral("appSnackBar"))) texts << label->text();
        return texts;
    }

    // The order of these three members matters: the workspace is built from the server's address
    // and the session, so it comes last, and it is destroyed first, while both still exist.
    FakeBackEnd backEnd;
    std::shared_ptr<test::TokenSession> session = std::make_shared<test::TokenSession>();
    std::unique_ptr<DesktopWorkspaceFixture> f = std::make_unique<DesktopWorkspaceFixture>(
        QList<std::shared_ptr<AppModule>>{std::make_shared<CheckinTestModule>(backEnd.baseUrl(), session),
                                          std::make_shared<StatsAppModule>()});
};

TEST_F(DesktopStatsDialogTest, TheDialogHoldsThePageCentredAndItsCloseButtonClosesIt) {
    ASSERT_TRUE(home());
    // A widget gains keyboard focus only in an active window, so this precedes setFocus, and the
    // focus is then awaited.
    f->window.activateWindow();
    home()->carousel()->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(waitUntil([&] { return home()->carousel()->hasFocus(); }));
    StatsPage *stats = openDialog();
    EXPECT_FALSE(home()->carousel()->hasFocus());
    ASSERT_TRUE(stats);
    EXPECT_TRUE(stats->inDialog());
    // Centred in the 1280 by 820 window: left (1280 - 640) / 2 = 320, top (820 - 640) / 2 = 90.
    EXPECT_EQ(dialog()->geometry(), QRect((1280 - 640) / 2, (820 - 640) / 2, 640, 640));
    EXPECT_FALSE(stats->findChild<QToolButton *>(QStringLiteral("stats-back")));
    auto *close = find<QToolButton>("desktop-stats-close");
    ASSERT_TRUE(close);
    EXPECT_EQ(close->accessibleName(), QStringLiteral("Close"));

    // Too small for 640 by 640, so the dialog shrinks to leave 16 on every side: 500 - 32 = 468
    // wide and 420 - 32 = 388 high.
    f->window.resize(500, 420);
    ASSERT_TRUE(waitUntil([&] { return dialog()->width() == 468; }));
    EXPECT_EQ(dialog()->geometry(), QRect(16, 16, 468, 388));
    close->click();
    ASSERT_TRUE(waitUntil([&] { return !dialog(); }));
    // The keyboard goes back to the shelf.
    EXPECT_TRUE(waitUntil([&] { return home()->carousel()->hasFocus(); }, 2000));
    // Nobody has signed in here, so the check-in status must not have been requested at all.
    EXPECT_EQ(backEnd.requests(QStringLiteral("GET"), QStringLiteral("/checkin/status")).size(), 0);
}

TEST_F(DesktopStatsDialogTest, SigningInFromTheDialogStepsAsideForTheSignInPageAndReloadsTheCheckIn) {
    StatsPage *stats = openDialog();
    ASSERT_TRUE(stats);
    find<QPushButton>("stats-checkin-sign-in")->click();
    ASSERT_TRUE(waitUntil([&] { return f->location().startsWith(QStringLiteral("/login")); }));
    // The dialog has no address of its own, so the way back names the page beneath it, /home, with
    // its slash percent-encoded.
    EXPECT_EQ(f->location(), QStringLiteral("/login?from=%2Fhome"));
    // The layer is hidden but still exists; a destroyed one would be null here.
    EXPECT_FALSE(layer()->isVisible());
    // Signing in before leaving the page means a valid session is present when the dialog returns,
    // which is what lets the status load.
    session->signIn(QStringLiteral("token-1"));
    f->runtime->router()->pop();
    ASSERT_TRUE(waitUntil([&] { return layer()->isVisible() && stats->checkinStatus().has_value(); }));
    // Exactly one request: none while signed out, and no repeated load on return.
    EXPECT_EQ(backEnd.requests(QStringLiteral("GET"), QStringLiteral("/checkin/status")).size(), 1);
    // The same page object as before, so the dialog was shown again and not rebuilt.
    EXPECT_EQ(page(), stats);
}

TEST_F(DesktopStatsDialogTest, AClaimHeldWhileTheDialogClosesShowsNothing) {
    // The claim button needs a loaded status, so the session has to exist before the dialog opens.
    session->signIn(QStringLiteral("token-1"));
    StatsPage *stats = openDialog();
    ASSERT_TRUE(stats && stats->checkinStatus());
    // The hold must be set before the click, or the reply could arrive while the dialog is still
    // open. It takes the full server path, unlike the handlers above.
    backEnd.server().setHeld(QStringLiteral("/api/inkvale/checkin/claim"), true);
    find<QPushButton>("stats-checkin-claim")->click();
    ASSERT_TRUE(waitUntil([&] { return backEnd.server().heldCount() == 1; }));
    find<QToolButton>("desktop-stats-close")->click();
    ASSERT_TRUE(waitUntil([&] { return !dialog(); }));
    // The reply is let go only after the dialog is gone, so it arrives with no page left to
    // receive it.
    backEnd.server().releaseAll();
    // That nothing appears cannot be waited for as a condition, so a fixed time is allowed for a
    // late message.
    QTest::qWait(300);
    EXPECT_TRUE(snacks().isEmpty()) << snacks().join(QLatin1Char('|')).toStdString();
    // Proves that the claim did reach the server, so the missing message is not due to a click
    // that did nothing.
    EXPECT_EQ(backEnd.requests(QStringLiteral("POST"), QStringLiteral("/checkin/claim")).size(), 1);
}

} // namespace
