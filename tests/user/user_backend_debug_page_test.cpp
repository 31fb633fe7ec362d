/*
 * Shows the debug page for the user back end inside a real router and checks what it displays and
 * where its buttons lead. A fake session controller, registered as the session service, feeds the
 * page: a test publishes a state, the signal fires, and the labels are read back by object name.
 * The other account screens are plain labels, since only the router's location matters there. A
 * test first calls router() to build the window and then waits for page() before it reads or
 * clicks anything. The last test draws the page in combinations of language, theme and session
 * state.
 */
#include "app/app_appearance.h"
#include "app/app_background.h"
#include "app/modular/app_service_registry.h"
#include "app/navigation/app_router.h"
#include "app/platform/platform_profile.h"
#include "app/theme_service.h"
#include "features/social_core/domain/user_session_controller.h"
#include "features/user/presentation/user_backend_debug_page.h"
#include "l10n/app_localizations.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// A session whose state changes through publish() alone: restore, token refresh and expiry do
// nothing, so no background work can alter what the page shows.
class FakeSessionController final : public UserSessionController {
public:
    UserSessionState state() const override { return current; }
    bool startBackgroundRestore() override { return false; }
    void applyTokenRefresh(const QString &, const Json &) override {}
    QCoro::Task<> expireSession() override { co_return; }
    void publish(UserSessionState next) {
        // The state is stored before the signal goes out, because a listener reads it back through
        // state() and would otherwise see the old one.
        current = std::move(next);
        emit stateChanged();
    }
    UserSessionState current{UserSessionStatus::anonymous, guest()};

    // Leaves the kind at its default and the email unset, which is why the page shows a dash for
    // the email of a guest.
    static UserIdentity guest() {
        UserIdentity identity;
        identity.id = QStringLiteral("0b6f3a1e-58c4-4e6b-a1f2-9d3c7e5b4a21");
        identity.displayName = QStringLiteral("anonymous");
        return identity;
    }
    static UserIdentity account() {
        UserIdentity identity;
        identity.kind = UserIdentityKind::authenticated;
        identity.id = QStringLiteral("u-31");
        identity.displayName = QStringLiteral("林夕 Lin");
        identity.email = QStringLiteral("lin@example.org");
        return identity;
    }
};

// The page behind its route, as the desktop shows it: a sign-in dialog above the page below.
class UserBackendDebugPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The page finds its services through the registry. The test keeps the same controller
        // object, so what it publishes reaches the page directly.
        registry->registerSingleton<UserSessionController>(controller);
        registry->registerSingleton<PlatformProfile>(std::make_shared<PlatformProfile>(PlatformProfile::current()));
    }
    // The theme service is shared by the whole process, so a preset applied in one test would
    // carry over into the next.
    void TearDown() override { ThemeService::instance()->apply(AppAppearanceState::defaults()); }

    // Builds a new router and window each time it is called. The returned reference is valid until
    // the next call, which destroys the router behind it.
    AppRouter &router(const QString &initialLocation) {
        AppRouterConfig config;
        config.initialLocation = initialLocation;
        // Passing true brings the route in whatever the build type, so these tests also run where
        // the page is normally left out.
        const auto spec = UserBackendDebugPage::routeSpec(true);
        config.rootRoutes << spec->toRouterRoute(registry, true);
        for (const auto &[name, path] : QList<std::pair<QString, QString>>{
                 {QStringLiteral("home"), QStringLiteral("/")},
                 {QStringLiteral("user-login"), QStringLiteral("/user/login")},
                 {QStringLiteral("user-register"), QStringLiteral("/user/register")},
                 {QStringLiteral("user-forgot-password"), QStringLiteral("/user/forgot-password")},
                 {QStringLiteral("user-profile"), QStringLiteral("/user/profile")}}) {
            // The names and paths are the targets of the page's buttons. Each stub shows its own
            // address in place of the real screen.
            config.rootRoutes << AppRouterRoute{name, path, false, [](QWidget *, const AppRouterState &state) {
                                                    return new AppRoutePage(state, new QLabel(state.uri));
                                                }};
        }
        config.services = registry;
        // The old window was built around the old router's view, so it goes first. The members are
        // declared router before host for the same reason: destruction runs in reverse.
        _host.reset();
        _router = std::make_unique<AppRouter>(std::move(config));
        _host = std::make_unique<AppRootBackground>(_router->view());
        _host->resize(1100, 760);
        _host->show();
        return *_router;
    }

    // Null until the route has been built. text() and click() use the result directly, so tests
    // wait for a page before calling them.
    UserBackendDebugPage *page() const { return _host->findChild<UserBackendDebugPage *>(); }
    QString text(const char *name) const { return page()->findChild<QLabel *>(QLatin1String(name))->text(); }
    void click(const char *name) const { page()->findChild<QAbstractButton *>(QLatin1String(name))->click(); }

    std::shared_ptr<AppServiceRegistry> registry = std::make_shared<AppServiceRegistry>();
    std::shared_ptr<FakeSessionController> controller = std::make_shared<FakeSessionController>();
    std::unique_ptr<AppRouter> _router;
    std::unique_ptr<AppRootBackground> _host;
};

TEST_F(UserBackendDebugPageTest, ReleaseBuildsLeaveTheRouteOut) {
    // Without an argument the route follows the build; the explicit values below force it out or
    // in.
    EXPECT_EQ(UserBackendDebugPage::routeSpec().has_value(), UserBackendDebugPage::includedInBuild());
    EXPECT_FALSE(UserBackendDebugPage::routeSpec(false));
    ASSERT_TRUE(UserBackendDebugPage::routeSpec(true));
    EXPECT_EQ(UserBackendDebugPage::routeSpec(true)->name, QStringLiteral("user-backend-debug"));
    EXPECT_EQ(UserBackendDebugPage::routeSpec(true)->path, QStringLiteral("/user/dev-auth-entry"));
}

TEST_F(UserBackendDebugPageTest, ShowsTheSessionAndFollowsIt) {
    test::LocaleScope english(QStringLiteral("en"));
    // Looked up after the locale scope has opened, so the expected labels are the English ones.
    const auto l10n = *AppLocalizations::of();
    router(QStringLiteral("/user/dev-auth-entry"));
    ASSERT_TRUE(test::waitUntil([this] { return page() != nullptr; }));
    // Climbs from the page to the top window. The dialog may be several parents up, so one hit
    // anywhere on the way is enough.
    bool inDialog = false;
    for (QWidget *widget = page(); widget; widget = widget->parentWidget()) {
        inDialog = inDialog || qobject_cast<AppDesktopAuthModalPage *>(widget) != nullptr;
    }
    EXPECT_TRUE(inDialog);
    EXPECT_EQ(text("userBackendDebugTitle"), l10n.userAuthDebugTitle());
    EXPECT_EQ(text("userBackendDebugStatus"), l10n.userAuthDebugStatusLabel() + QStringLiteral(": anonymous"));
    EXPECT_EQ(text("userBackendDebugAuthenticated"), l10n.userAuthDebugAuthenticatedLabel() + QStringLiteral(": false"));
    EXPECT_EQ(text("userBackendDebugAnonymous"), l10n.userAuthDebugAnonymousLabel() + QStringLiteral(": true"));
    EXPECT_EQ(text("userBackendDebugEmail"), l10n.userAuthDebugEmailLabel() + QStringLiteral(": -"));
    EXPECT_TRUE(page()->findChild<QLabel *>(QStringLiteral("userBackendDebugError"))->isHidden());

    // A failed status together with a signed-in identity and a token: the page still reports it as
    // authenticated. The labels are read straight after publishing, so the page has to update
    // while the signal is being delivered.
    controller->publish({UserSessionStatus::failure, FakeSessionController::account(), QStringLiteral("jwt"),
                         QStringLiteral("Wrong password.")});
    EXPECT_EQ(text("userBackendDebugStatus"), l10n.userAuthDebugStatusLabel() + QStringLiteral(": failure"));
    EXPECT_EQ(text("userBackendDebugAuthenticated"), l10n.userAuthDebugAuthenticatedLabel() + QStringLiteral(": true"));
    EXPECT_EQ(text("userBackendDebugAnonymous"), l10n.userAuthDebugAnonymousLabel() + QStringLiteral(": false"));
    EXPECT_EQ(text("userBackendDebugDisplayName"), l10n.userAuthDebugDisplayNameLabel() + QStringLiteral(": 林夕 Lin"));
    EXPECT_EQ(text("userBackendDebugEmail"), l10n.userAuthDebugEmailLabel() + QStringLiteral(": lin@example.org"));
    EXPECT_EQ(text("userBackendDebugError"), QStringLiteral("Wrong password."));
    EXPECT_FALSE(page()->findChild<QLabel *>(QStringLiteral("userBackendDebugError"))->isHidden());

    // Every control is named for assistive technology.
    for (QAbstractButton *button : page()->findChildren<QAbstractButton *>()) {
        // An icon button has no text and passes through its accessible name; either of the two is
        // enough.
        EXPECT_FALSE(button->text().isEmpty() && button->accessibleName().isEmpty()) << button->objectName().toStdString();
    }
}

TEST_F(UserBackendDebugPageTest, ButtonsOpenTheAccountScreensAndBackLeaves) {
    test::LocaleScope english(QStringLiteral("en"));
    AppRouter &r = router(QStringLiteral("/"));
    // The from value is /library?x=1 in encoded form. Login and register must hand it on still
    // encoded, or its own question mark and equals sign would be read as part of the outer
    // address. The other two targets drop it.
    r.push(QStringLiteral("/user/dev-auth-entry?from=%2Flibrary%3Fx%3D1"));
    ASSERT_TRUE(test::waitUntil([this] { return page() != nullptr; }));

    const std::vector<std::pair<const char *, QString>> cases = {
        {"userBackendDebugLogin", QStringLiteral("/user/login?from=%2Flibrary%3Fx%3D1")},
        {"userBackendDebugRegister", QStringLiteral("/user/register?from=%2Flibrary%3Fx%3D1")},
        {"userBackendDebugForgotPassword", QStringLiteral("/user/forgot-password")},
        {"userBackendDebugProfile", QStringLiteral("/user/profile")},
    };
    for (const auto &[button, location] : cases) {
        SCOPED_TRACE(button);
        click(button);
        EXPECT_EQ(r.currentLocation(), location);
        r.pop();
        // Compares the path, not the full location, which still carries the from query. Being back
        // on the page is also what lets the next click find its button.
        EXPECT_EQ(r.currentState().path, QStringLiteral("/user/dev-auth-entry"));
    }
    click("userBackendDebugBack");
    EXPECT_EQ(r.currentLocation(), QStringLiteral("/"));

    // Opened directly, with nothing below it, back goes to the profile.
    AppRouter &direct = router(QStringLiteral("/user/dev-auth-entry"));
    ASSERT_TRUE(test::waitUntil([this] { return page() != nullptr; }));
    click("userBackendDebugLogin");
    EXPECT_EQ(direct.currentLocation(), QStringLiteral("/user/login"));
    direct.pop();
    click("userBackendDebugBack");
    EXPECT_EQ(direct.currentLocation(), QStringLiteral("/user/profile"));
}

// Pictures for looking at: set INKVALE_SCREENSHOT_DIR to keep them.
TEST_F(UserBackendDebugPageTest, RendersInEveryThemeAndLanguage) {
    const std::vector<std::pair<QString, UserSessionState>> states = {
        {QStringLiteral("guest"), {UserSessionStatus::anonymous, FakeSessionController::guest()}},
        {QStringLiteral("signed-in"), {UserSessionStatus::authenticated, FakeSessionController::account(), QStringLiteral("jwt")}},
        {QStringLiteral("failure"),
         {UserSessionStatus::failure, FakeSessionController::guest(), std::nullopt,
          QStringLiteral("Sign-in failed: the server could not be reached. 登录失败：无法连接服务器。")}},
    };
    // Two languages, two presets and three states give twelve pictures. The router is rebuilt for
    // each language so that the page is created with its texts in that language.
    for (const QString &locale : {QStringLiteral("en"), QStringLiteral("zh")}) {
        test::LocaleScope scope(locale);
        router(QStringLiteral("/user/dev-auth-entry"));
        ASSERT_TRUE(test::waitUntil([this] { return page() != nullptr; }));
        for (const QString &preset : {QStringLiteral("warm_paper"), QStringLiteral("night_voyage")}) {
            ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith(
                {.presetId = preset, .background = AppBackgroundSpec::noBackground()}));
            for (const auto &[name, state] : states) {
                controller->publish(state);
                // The condition never holds, which turns the wait into a short pause between
                // publishing the state and taking the picture.
                test::waitUntil([] { return false; }, 30);
                const QImage image = test::screenshot(*_host, QStringLiteral("debug-page-%1-%2-%3").arg(locale, preset, name));
                EXPECT_FALSE(image.isNull());
                // Nothing is cut off: the last button sits inside the dialog.
                auto *profile = page()->findChild<QPushButton *>(QStringLiteral("userBackendDebugProfile"));
                EXPECT_TRUE(profile->isVisible());
                // A button no wider than its own text would have to clip it, which is most likely
                // to show in the longer of the two languages.
                EXPECT_GT(profile->width(), profile->fontMetrics().horizontalAdvance(profile->text()));
            }
        }
    }
}

} // namespace
