#include "app/app_appearance.h"
#include "app/app_background.h"
#include "app/navigation/app_router.h"
#include "app/theme_service.h"
#include "features/library/presentation/library_mine_page.h"
#include "features/invite/data/inkvale_invite_repository.h"
#include "features/invite/data/pending_personal_invite_store.h"
#include "features/invite/domain/invite_session.h"
#include "features/invite/presentation/invite_reward_sheet.h"
#include "shared/domain/text_rules.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_runtime.h"
#include "features/user/application/user_session_notifier.h"
#include "features/user/presentation/user_password_pages.h"
#include "features/user/presentation/user_register_page.h"
#include "features/user/presentation/user_sign_in_page.h"
#include "session_fixture.h"
#include "shared_kit_test_support.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>
#include <QVBoxLayout>

using namespace inkvale;
using namespace inkvale::test;

namespace {

class FixedInviteBaseUrl final : public InviteAuthConfig {
public:
    explicit FixedInviteBaseUrl(QString base) : _base(std::move(base)) {}
    std::optional<QString> apiBaseUrl() const override { return _base; }

private:
    QString _base;
};

// A small router over the account pages, the way the user module builds them: "/home",
// "/mine" and the profile are plain pages.
class AuthPagesTest : public SessionFixture {
protected:
    void SetUp() override {
        SessionFixture::SetUp();
        locale = std::make_unique<LocaleScope>(QStringLiteral("en"));
        notifier->init(session);
    }
    void TearDown() override {
        delete window;
        locale.reset();
        SessionFixture::TearDown();
    }

    UserSignInPage::Options signInOptions(PlatformProfile platform = linux()) {
        UserSignInPage::Options options;
        options.clock = clock;
        options.platform = platform;
        options.loginPlatform = UserLoginPlatform::desktop;
        return options;
    }
    static PlatformProfile linux() {
        PlatformProfile profile;
        profile.isLinux = true;
        return profile;
    }
    static PlatformProfile android() {
        PlatformProfile profile;
        profile.isAndroid = true;
        return profile;
    }

    // Builds the router with `start` shown; pages of the sign-in routes come from `signIn`
    // and `registerPage`.
    AppRouter &router(const QString &start) {
        AppRouterConfig routes;
        const auto plain = [](const char *name, const char *path) {
            AppRouterRoute route;
            route.name = QLatin1String(name);
            route.path = QLatin1String(path);
            route.pageBuilder = [](QWidget *, const AppRouterState &state) {
                auto *label = new QLabel(state.path);
                label->setObjectName(QStringLiteral("plainPage"));
                return new AppRoutePage(state, label);
            };
            return route;
        };
        routes.rootRoutes << plain("home", "/home") << plain("library-mine", "/mine") << plain("user-profile", "/user/profile");
        AppRouterRoute login;
        login.name = QStringLiteral("login");
        login.path = QStringLiteral("/login");
        login.pageBuilder = [this](QWidget *, const AppRouterState &state) {
            std::optional<QString> from;
            if (state.queryParameters.contains(QStringLiteral("from"))) from = state.queryParameters.value(QStringLiteral("from"));
            return new AppRoutePage(state, new UserSignInPage(config, notifier, from, signInOptions()));
        };
        AppRouterRoute registration;
        registration.name = QStringLiteral("user-register");
        registration.path = QStringLiteral("/user/register");
        registration.pageBuilder = [this](QWidget *, const AppRouterState &state) {
            UserRegisterPage::Inputs inputs = registerInputs;
            if (state.queryParameters.contains(QStringLiteral("from"))) inputs.from = state.queryParameters.value(QStringLiteral("from"));
            return new AppRoutePage(state, new UserRegisterPage(notifier, inputs));
        };
        routes.rootRoutes << login << registration;
        routes.initialLocation = start;
        window = new QWidget;
        window->resize(900, 760);
        _router = new AppRouter(std::move(routes), window);
        auto *layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(_router->view());
        window->show();
        QApplication::setActiveWindow(window);
        return *_router;
    }

    template <typename T> T *find(const QString &name) {
        return window ? window->findChild<T *>(name) : nullptr;
    }
    // The texts of the snack bars shown so far.
    QStringList snackBars() const {
        QStringList texts;
        for (QLabel *label : window->findChildren<QLabel *>(QStringLiteral("appSnackBar"))) texts << label->text();
        return texts;
    }
    void type(const QString &field, const QString &text) {
        auto *edit = find<QLineEdit>(field);
        ASSERT_TRUE(edit) << field.toStdString();
        edit->setText(text);
    }
    bool enabled(const QString &button) {
        auto *widget = find<QWidget>(button);
        return widget && widget->isEnabled();
    }
    // Holds the session busy with a sign-in the server never answers; releaseBusy ends it.
    void holdBusy() {
        backEnd.script(QStringLiteral("POST"), QStringLiteral("/auth/login"), {LoopbackHttpServer::Reply::noAnswer()});
        const qsizetype sent = backEnd.requests(QStringLiteral("POST"), QStringLiteral("/auth/login")).size();
        busy = startDetached(notifier->signInWithPassword(QStringLiteral("writer@example.org"), QStringLiteral("x")));
        ASSERT_TRUE(waitUntil([&] { return notifier->state().status == UserSessionStatus::busy; }));
        // The time-out must find the request at the server, which holds it.
        ASSERT_TRUE(waitUntil(
            [&] { return backEnd.requests(QStringLiteral("POST"), QStringLiteral("/auth/login")).size() > sent; }));
    }
    void releaseBusy() {
        clock->advance(15000);
        ASSERT_TRUE(waitUntil([&] { return busy->has_value(); }));
    }

    std::unique_ptr<LocaleScope> locale;
    std::shared_ptr<UserSessionNotifier> notifier = std::make_shared<UserSessionNotifier>();
    UserRegisterPage::Inputs registerInputs = [this] {
        UserRegisterPage::Inputs inputs;
        inputs.clock = clock;
        inputs.platform = linux();
        inputs.restorePendingInvite = false;
        return inputs;
    }();
    std::shared_ptr<std::optional<bool>> busy;
    QWidget *window = nullptr;
    AppRouter *_router = nullptr;
};

TEST(UserAuthReturnTest, OnlyInAppAddressesOutsideTheSignInPagesAreFollowed) {
    const struct {
        std::optional<QString> from;
        std::optional<QString> expected;
    } cases[] = {
        {QStringLiteral("/mine"), QStringLiteral("/mine")},
        {QStringLiteral(" /wallet?tab=1 "), QStringLiteral("/wallet?tab=1")},
        {QStringLiteral("/login?x=1"), std::nullopt},
        {QStringLiteral("/user/login"), std::nullopt},
        {QStringLiteral("/user/register"), std::nullopt},
        {QStringLiteral("/user/register/?invite=A"), std::nullopt},
        {QStringLiteral("/user/forgot-password"), std::nullopt},
        {QStringLiteral("/user/dev-auth-entry"), std::nullopt},
        {QStringLiteral("//evil.example.org/x"), std::nullopt},
        {QStringLiteral("https://evil.example.org"), std::nullopt},
        {QStringLiteral("   "), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.from.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(UserAuthReturn::followable(c.from), c.expected);
    }
}

// A password sign-in against the back end ends on the page it was asked for: back when that is
// the page below, on to a followable "from" above the page below (a row of My that needs an
// account), else at that "from", else on the profile.
TEST_F(AuthPagesTest, SignInFinishesAtTheRightPlace) {
    const struct {
        const char *start;
        bool push;
        const char *expected;
        // Where Back goes from there; none when nothing is below.
        const char *below = nullptr;
    } cases[] = {
        {"/login?from=%2Fmine", true, "/mine", "/home"},
        {"/login?from=%2Fhome", true, "/home"},
        {"/login?from=%2Fmine", false, "/mine"},
        {"/login?from=%2Flogin%3Fx%3D1", false, "/user/profile"},
        {"/login?from=%2Fuser%2Fregister", false, "/user/profile"},
        {"/login", false, "/user/profile"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.start) + (c.push ? " pushed" : ""));
        run(session->signOut());
        AppRouter &r = router(c.push ? QStringLiteral("/home") : QString::fromLatin1(c.start));
        if (c.push) r.push(QString::fromLatin1(c.start));
        type(QStringLiteral("user-login-email"), QStringLiteral(" writer@example.org "));
        type(QStringLiteral("user-login-password"), QStringLiteral("inkvale-demo"));
        ASSERT_TRUE(enabled(QStringLiteral("user-login-submit")));
        find<QPushButton>(QStringLiteral("user-login-submit"))->click();
        ASSERT_TRUE(waitUntil([&] { return r.currentLocation() != QString::fromLatin1(c.start); }));
        EXPECT_EQ(r.currentLocation(), QString::fromLatin1(c.expected));
        EXPECT_TRUE(session->state().isAuthenticated());
        if (c.below) {
            ASSERT_TRUE(r.canPop());
            r.pop();
            EXPECT_EQ(r.currentLocation(), QString::fromLatin1(c.below));
        } else if (c.push) {
            EXPECT_FALSE(r.canPop()) << "the page below was opened again";
        }
        delete window;
        window = nullptr;
    }
}

TEST_F(AuthPagesTest, FailedSignInShowsTheSessionMessageAndABlankOneNothing) {
    AppRouter &r = router(QStringLiteral("/login"));
    type(QStringLiteral("user-login-email"), QStringLiteral("writer@example.org"));
    type(QStringLiteral("user-login-password"), QStringLiteral("wrong-password"));
    find<QPushButton>(QStringLiteral("user-login-submit"))->click();
    ASSERT_TRUE(waitUntil([&] { return !snackBars().isEmpty(); }));
    EXPECT_EQ(snackBars(), QStringList{*session->state().errorMessage});
    EXPECT_EQ(r.currentLocation(), QStringLiteral("/login"));

    // A server that gives no reason: the session carries no message and nothing is shown.
    for (QLabel *label : window->findChildren<QLabel *>(QStringLiteral("appSnackBar"))) delete label;
    backEnd.script(QStringLiteral("POST"), QStringLiteral("/auth/login"), {LoopbackHttpServer::Reply::json(401, Json::object())});
    find<QPushButton>(QStringLiteral("user-login-submit"))->click();
    ASSERT_TRUE(waitUntil([&] { return notifier->state().status != UserSessionStatus::busy && backEnd.requests().size() >= 2; }));
    QTest::qWait(50);
    if (!notifier->state().errorMessage || TextRules::isBlank(*notifier->state().errorMessage)) {
        EXPECT_TRUE(snackBars().isEmpty());
    } else {
        EXPECT_EQ(snackBars(), QStringList{*notifier->state().errorMessage});
    }
}

// inputs × busy → enabled, for both sign-in forms.
TEST_F(AuthPagesTest, SignInButtonsFollowTheirInputs) {
    AppLanguage::setOverride(QLocale(QLocale::Chinese, QLocale::China));
    router(QStringLiteral("/login"));
    const struct {
        const char *email, *password;
        bool busy, enabled;
    } account[] = {
        {"writer@example.org", "p", false, true},   {" writer@example.org ", " ", false, true},
        {"writer@example", "p", false, false},      {"writer@example.org", "", false, false},
        {"", "p", false, false},                    {"writer@example.org", "p", true, false},
    };
    const struct {
        const char *phone, *code;
        bool busy, enabled;
    } phone[] = {
        {"13800000000", "123456", false, true}, {" 13800000000 ", " 1 ", false, true}, {"  ", "123456", false, false},
        {"13800000000", " ", false, false},     {"13800000000", "123456", true, false},
    };
    for (const auto &c : account) {
        SCOPED_TRACE(std::string(c.email) + "|" + c.password + (c.busy ? " busy" : ""));
        if (c.busy) holdBusy();
        type(QStringLiteral("user-login-email"), QString::fromUtf8(c.email));
        type(QStringLiteral("user-login-password"), QString::fromUtf8(c.password));
        EXPECT_EQ(enabled(QStringLiteral("user-login-submit")), c.enabled);
        if (c.busy) {
            EXPECT_FALSE(enabled(QStringLiteral("user-login-register")));
            EXPECT_FALSE(enabled(QStringLiteral("user-login-legacy-account")));
            releaseBusy();
        }
    }
    find<QPushButton>(QStringLiteral("user-login-tab-fast"))->click();
    EXPECT_TRUE(find<QWidget>(QStringLiteral("user-login-phone"))->isVisible());
    for (const auto &c : phone) {
        SCOPED_TRACE(std::string(c.phone) + "|" + c.code + (c.busy ? " busy" : ""));
        if (c.busy) holdBusy();
        type(QStringLiteral("user-login-phone"), QString::fromUtf8(c.phone));
        type(QStringLiteral("user-login-code"), QString::fromUtf8(c.code));
        EXPECT_EQ(enabled(QStringLiteral("user-login-phone-submit")), c.enabled);
        EXPECT_EQ(enabled(QStringLiteral("user-login-send-code")), !c.busy);
        if (c.busy) releaseBusy();
    }
    AppLanguage::setOverride(QLocale(QLocale::English));
}

TEST_F(AuthPagesTest, MethodsFollowTheLanguage) {
    const struct {
        QLocale locale;
        bool tabs;
        QStringList providers;
    } cases[] = {
        {QLocale(QLocale::Chinese, QLocale::China), true, {QStringLiteral("wechat")}},
        {QLocale(QLocale::English), false, {QStringLiteral("google")}},
    };
    for (const auto &c : cases) {
        AppLanguage::setOverride(c.locale);
        UserSignInPage page(config, notifier, std::nullopt, signInOptions());
        page.show();
        EXPECT_EQ(page.findChild<QWidget *>(QStringLiteral("user-login-tab-fast"))->isVisible(), c.tabs);
        QStringList providers;
        for (UserLoginMethod method : page.providerMethods()) providers << UserLoginMethodPresentation::wireName(method);
        EXPECT_EQ(providers, c.providers);
        for (const QString &provider : c.providers) {
            auto *button = page.findChild<QToolButton *>(QStringLiteral("user-login-provider-") + provider);
            ASSERT_TRUE(button);
            EXPECT_FALSE(button->accessibleName().isEmpty());
            EXPECT_FALSE(button->icon().isNull());
        }
        EXPECT_FALSE(page.requiresAgreement());
    }
    AppLanguage::setOverride(QLocale(QLocale::English));
}

// The code request: the sent text (with the debug code of a development server), then 60
// seconds on the page's clock before another request.
TEST_F(AuthPagesTest, PhoneCodeHintAndCountdown) {
    AppLanguage::setOverride(QLocale(QLocale::Chinese, QLocale::China));
    config = makeConfig(UserBackendEnvironment::remoteDev);
    forwarding->inner = std::shared_ptr<UserAuthRepository>(makeRepository(config));
    backEnd.accounts().sendDebugCodes = true;
    router(QStringLiteral("/login"));
    find<QPushButton>(QStringLiteral("user-login-tab-fast"))->click();
    type(QStringLiteral("user-login-phone"), QStringLiteral(" 13800000000 "));
    auto *send = find<QPushButton>(QStringLiteral("user-login-send-code"));
    send->click();
    auto *hint = find<QLabel>(QStringLiteral("user-login-code-note"));
    ASSERT_TRUE(waitUntil([&] { return hint->isVisible(); }));
    const QString code = backEnd.accounts().phoneCodes.value(QStringLiteral("login:13800000000"));
    EXPECT_EQ(hint->text(), appText(QStringLiteral("userPhoneCodeSent")) + QStringLiteral("\n") +
                                appText(QStringLiteral("userPhoneCodeLabel")) + QStringLiteral(": ") + code);
    const AppLocalizations t(LocalizationRuntime::current());
    EXPECT_EQ(send->text(), t.userPhoneResendCodeIn(60));
    EXPECT_FALSE(send->isEnabled());
    clock->advance(1000);
    EXPECT_EQ(send->text(), t.userPhoneResendCodeIn(59));
    clock->advance(58'000);
    EXPECT_EQ(send->text(), t.userPhoneResendCodeIn(1));
    EXPECT_FALSE(send->isEnabled());
    clock->advance(1000);
    EXPECT_EQ(send->text(), t.userPhoneSendCode());
    EXPECT_TRUE(send->isEnabled());
    EXPECT_EQ(clock->pendingTimers(), 0);
    AppLanguage::setOverride(QLocale(QLocale::English));
}

// Android asks for the agreement before a phone sign-in; the dialog's cancel ends the attempt.
TEST_F(AuthPagesTest, AgreementGateOnlyOnPhones) {
    UserSignInPage desktop(config, notifier, std::nullopt, signInOptions(linux()));
    EXPECT_FALSE(desktop.requiresAgreement());
    EXPECT_FALSE(desktop.findChild<QWidget *>(QStringLiteral("user-login-agreement")));

    window = new QWidget;
    window->resize(900, 760);
    auto *layout = new QVBoxLayout(window);
    auto *page = new UserSignInPage(config, notifier, std::nullopt, signInOptions(android()));
    layout->addWidget(page);
    window->show();
    EXPECT_TRUE(page->requiresAgreement());
    EXPECT_TRUE(page->findChild<QWidget *>(QStringLiteral("user-login-agreement")));
    AppLanguage::setOverride(QLocale(QLocale::Chinese, QLocale::China));
    page->findChild<QPushButton *>(QStringLiteral("user-login-tab-fast"))->click();
    type(QStringLiteral("user-login-phone"), QStringLiteral("13800000000"));
    type(QStringLiteral("user-login-code"), QStringLiteral("000000"));
    find<QPushButton>(QStringLiteral("user-login-phone-submit"))->click();
    ASSERT_TRUE(waitUntil([&] { return find<QPushButton>(QStringLiteral("user-login-agreement-cancel")); }));
    find<QPushButton>(QStringLiteral("user-login-agreement-cancel"))->click();
    QTest::qWait(50);
    EXPECT_TRUE(backEnd.requests(QStringLiteral("POST"), QStringLiteral("/auth/phone/login")).isEmpty());
    find<QPushButton>(QStringLiteral("user-login-phone-submit"))->click();
    ASSERT_TRUE(waitUntil([&] {
        auto *confirm = find<QPushButton>(QStringLiteral("user-login-agreement-confirm"));
        return confirm && confirm->isVisible();
    }));
    find<QPushButton>(QStringLiteral("user-login-agreement-confirm"))->click();
    ASSERT_TRUE(waitUntil([&] { return !backEnd.requests(QStringLiteral("POST"), QStringLiteral("/auth/phone/login")).isEmpty(); }));
    AppLanguage::setOverride(QLocale(QLocale::English));
}

// The browser sign-in can be given up from the page, or by closing it; its port closes each
// time and the buttons come back.
TEST_F(AuthPagesTest, BrowserSignInEndsEveryWay) {
    const auto portOf = [&] {
        return quint16(QUrlQuery(QUrl(browser->opened.last())).queryItemValue(QStringLiteral("port")).toUInt());
    };
    const auto refused = [](quint16 port) {
        return sendRawHttp(port, "GET /callback HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n").refused;
    };
    enum class End { signedIn, cancelled, timedOut, pageClosed };
    for (End end : {End::signedIn, End::cancelled, End::timedOut, End::pageClosed}) {
        SCOPED_TRACE(int(end));
        run(session->signOut());
        browser->silent = end != End::signedIn;
        browser->opened.clear();
        AppRouter &r = router(QStringLiteral("/login?from=%2Fmine"));
        auto *google = find<QToolButton>(QStringLiteral("user-login-provider-google"));
        ASSERT_TRUE(google);
        google->click();
        ASSERT_TRUE(waitUntil([&] { return !browser->opened.isEmpty(); }));
        const quint16 port = portOf();
        auto *page = find<UserSignInPage>(QStringLiteral("userSignInPage"));
        if (end == End::signedIn) {
            ASSERT_TRUE(waitUntil([&] { return r.currentLocation() == QStringLiteral("/mine"); }));
            EXPECT_TRUE(session->state().isAuthenticated());
        } else {
            auto *cancel = find<QPushButton>(QStringLiteral("user-login-browser-cancel"));
            ASSERT_TRUE(waitUntil([&] { return cancel->isVisible(); }));
            EXPECT_FALSE(google->isEnabled());
            if (end == End::cancelled) cancel->click();
            if (end == End::timedOut) clock->advance(180'000);
            if (end == End::pageClosed) {
                delete window;
                window = nullptr;
            } else {
                ASSERT_TRUE(waitUntil([&] { return !page->isWaitingForBrowser(); }));
                EXPECT_FALSE(cancel->isVisible());
                EXPECT_TRUE(google->isEnabled());
                EXPECT_EQ(r.currentLocation(), QStringLiteral("/login?from=%2Fmine"));
            }
            ASSERT_TRUE(waitUntil([&] { return session->state().status != UserSessionStatus::busy; }));
            EXPECT_FALSE(session->state().isAuthenticated());
        }
        EXPECT_TRUE(waitUntil([&] { return refused(port); }));
        delete window;
        window = nullptr;
    }
}

TEST_F(AuthPagesTest, ForgotPasswordSendsTheTrimmedAddress) {
    window = new QWidget;
    auto *layout = new QVBoxLayout(window);
    auto *page = new UserForgotPasswordPage(notifier, true);
    layout->addWidget(page);
    window->show();
    const struct {
        const char *email;
        bool enabled;
    } cases[] = {{"writer@example.org", true}, {"  writer@example.org  ", true}, {"writer@", false}, {"", false}};
    for (const auto &c : cases) {
        type(QStringLiteral("user-forgot-email"), QString::fromLatin1(c.email));
        EXPECT_EQ(enabled(QStringLiteral("user-forgot-submit")), c.enabled) << c.email;
        const bool noted = !find<QLabel>(QStringLiteral("user-forgot-email-note"))->text().isEmpty();
        EXPECT_EQ(noted, !c.enabled && *c.email) << c.email;
    }
    type(QStringLiteral("user-forgot-email"), QStringLiteral("  writer@example.org  "));
    find<QPushButton>(QStringLiteral("user-forgot-submit"))->click();
    auto *result = find<QLabel>(QStringLiteral("user-forgot-result"));
    ASSERT_TRUE(waitUntil([&] { return result->isVisible(); }));
    EXPECT_FALSE(result->text().isEmpty());
    EXPECT_EQ(backEnd.last(QStringLiteral("POST"), QStringLiteral("/auth/forgot-password")).text("email"),
              QStringLiteral("writer@example.org"));
    EXPECT_FALSE(find<QWidget>(QStringLiteral("desktop-auth-close"))->accessibleName().isEmpty());
}

TEST_F(AuthPagesTest, ChangePasswordRules) {
    signInWriter();
    window = new QWidget;
    auto *layout = new QVBoxLayout(window);
    layout->addWidget(new UserChangePasswordPage(notifier, true));
    window->show();
    const struct {
        const char *current, *next, *confirm;
        bool enabled;
        bool lengthError;
    } cases[] = {
        {"inkvale-demo", "1234567", "1234567", false, true},
        {"inkvale-demo", "12345678", "12345678", true, false},
        {"inkvale-demo", "12345678", "12345678 ", false, false},
        {"", "12345678", "12345678", false, false},
        {"inkvale-demo", "", "", false, false},
    };
    const QString lengthText = appText(QStringLiteral("userPasswordLengthInvalid"));
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.next) + "|" + c.confirm);
        type(QStringLiteral("user-change-password-current"), QString::fromLatin1(c.current));
        type(QStringLiteral("user-change-password-new"), QString::fromLatin1(c.next));
        type(QStringLiteral("user-change-password-confirm"), QString::fromLatin1(c.confirm));
        EXPECT_EQ(enabled(QStringLiteral("user-change-password-submit")), c.enabled);
        EXPECT_EQ(find<QLabel>(QStringLiteral("user-change-password-new-note"))->text() == lengthText, c.lengthError);
    }
    holdBusy();
    type(QStringLiteral("user-change-password-confirm"), QStringLiteral("12345678"));
    EXPECT_FALSE(enabled(QStringLiteral("user-change-password-submit")));
    releaseBusy();
    signInWriter();
    type(QStringLiteral("user-change-password-current"), QStringLiteral("inkvale-demo"));
    type(QStringLiteral("user-change-password-new"), QStringLiteral("12345678"));
    type(QStringLiteral("user-change-password-confirm"), QStringLiteral("12345678"));
    const UserIdentity before = *session->state().identity;
    find<QPushButton>(QStringLiteral("user-change-password-submit"))->click();
    ASSERT_TRUE(waitUntil([&] { return find<QLineEdit>(QStringLiteral("user-change-password-new"))->text().isEmpty(); }));
    EXPECT_TRUE(find<QLineEdit>(QStringLiteral("user-change-password-current"))->text().isEmpty());
    EXPECT_EQ(snackBars(), QStringList{appText(QStringLiteral("userPasswordChangedSuccess"))});
    EXPECT_EQ(session->state().identity->id, before.id);

    // A wrong current password: the session's message under the button.
    type(QStringLiteral("user-change-password-current"), QStringLiteral("not-it"));
    type(QStringLiteral("user-change-password-new"), QStringLiteral("abcdefgh"));
    type(QStringLiteral("user-change-password-confirm"), QStringLiteral("abcdefgh"));
    find<QPushButton>(QStringLiteral("user-change-password-submit"))->click();
    auto *error = find<QLabel>(QStringLiteral("user-change-password-session-error"));
    ASSERT_TRUE(waitUntil([&] { return error->isVisible(); }));
    EXPECT_EQ(error->textFormat(), Qt::PlainText);
    EXPECT_EQ(error->text(), *session->state().errorMessage);
}

TEST_F(AuthPagesTest, RegisterFormRules) {
    registerInputs.platform = android();
    router(QStringLiteral("/user/register"));
    auto *page = find<UserRegisterPage>(QStringLiteral("userRegisterPage"));
    ASSERT_TRUE(page);
    const QString thirty = QString(29, QLatin1Char('a')) + QStringLiteral("👍🏽");
    const QString thirtyOne = thirty + QStringLiteral("b");
    const auto fill = [&](const QString &email, const QString &password, const QString &confirm, const QString &name) {
        type(QStringLiteral("user-register-email"), email);
        type(QStringLiteral("user-register-password"), password);
        type(QStringLiteral("user-register-confirm"), confirm);
        type(QStringLiteral("user-register-pen-name"), name);
    };
    fill(QStringLiteral("new@example.org"), QStringLiteral("12345678"), QStringLiteral("12345678"), thirty);
    EXPECT_FALSE(enabled(QStringLiteral("user-register-submit"))) << "the agreement is not ticked";
    find<QWidget>(QStringLiteral("user-register-agreement"))->setFocus();
    QTest::mouseClick(find<QWidget>(QStringLiteral("user-register-agreement")), Qt::LeftButton);
    EXPECT_TRUE(enabled(QStringLiteral("user-register-submit")));
    fill(QStringLiteral("new@example.org"), QStringLiteral("12345678"), QStringLiteral("12345678"), thirtyOne);
    EXPECT_FALSE(enabled(QStringLiteral("user-register-submit")));
    fill(QStringLiteral("new@example.org"), QStringLiteral("1234567"), QStringLiteral("1234567"), thirty);
    EXPECT_FALSE(enabled(QStringLiteral("user-register-submit")));
    EXPECT_EQ(find<QLabel>(QStringLiteral("user-register-password-note"))->text(),
              appText(QStringLiteral("userPasswordLengthInvalid")));
    fill(QStringLiteral("new@example.org"), QStringLiteral("12345678"), QStringLiteral("12345678"), QString());
    EXPECT_FALSE(enabled(QStringLiteral("user-register-submit")));
    EXPECT_EQ(find<QLabel>(QStringLiteral("user-register-pen-name-note"))->text(), appText(QStringLiteral("userDisplayNameHint")));

    // A taken address, once the field loses focus, blocks the button until it is edited.
    fill(QStringLiteral("writer@example.org"), QStringLiteral("12345678"), QStringLiteral("12345678"), thirty);
    find<QLineEdit>(QStringLiteral("user-register-email"))->setFocus();
    find<QLineEdit>(QStringLiteral("user-register-password"))->setFocus();
    ASSERT_TRUE(waitUntil([&] { return page->availability() == UserRegisterPage::EmailAvailability::taken; }));
    EXPECT_EQ(find<QLabel>(QStringLiteral("user-register-email-note"))->text(), appText(QStringLiteral("userRegisterEmailTaken")));
    EXPECT_FALSE(enabled(QStringLiteral("user-register-submit")));
    QTest::keyClick(find<QLineEdit>(QStringLiteral("user-register-email")), Qt::Key_M);
    EXPECT_EQ(page->availability(), UserRegisterPage::EmailAvailability::unknown);
    EXPECT_TRUE(enabled(QStringLiteral("user-register-submit")));
}

TEST_F(AuthPagesTest, RegisterThroughVerificationAndOnToTheProfile) {
    backEnd.accounts().registrationPending = true;
    registerInputs.invite = QStringLiteral(" abc123 ");
    registerInputs.inviteRepository = std::make_shared<InkvaleInviteRepository>(
        std::make_shared<FixedInviteBaseUrl>(backEnd.baseUrl()), clock);
    backEnd.invites().codes.insert(QStringLiteral("u-1001"), QStringLiteral("ABC123"));
    AppRouter &r = router(QStringLiteral("/user/register"));
    auto *page = find<UserRegisterPage>(QStringLiteral("userRegisterPage"));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("user-register-invite"))->text(), QStringLiteral("ABC123"));
    type(QStringLiteral("user-register-email"), QStringLiteral("new@example.org"));
    type(QStringLiteral("user-register-password"), QStringLiteral("12345678"));
    type(QStringLiteral("user-register-confirm"), QStringLiteral("12345678"));
    type(QStringLiteral("user-register-pen-name"), QStringLiteral("新人"));
    find<QPushButton>(QStringLiteral("user-register-submit"))->click();
    ASSERT_TRUE(waitUntil([&] { return page->stage() == UserRegisterPage::RegisterStage::verify; }));
    EXPECT_EQ(backEnd.last(QStringLiteral("POST"), QStringLiteral("/auth/register")).text("inviteCode"), QStringLiteral("ABC123"));
    EXPECT_TRUE(find<QWidget>(QStringLiteral("user-register-verify-invite-hint"))->isVisible());

    const AppLocalizations t(LocalizationRuntime::current());
    auto *resend = find<QPushButton>(QStringLiteral("user-register-resend"));
    EXPECT_EQ(resend->text(), t.userRegisterVerifyResendIn(60));
    clock->advance(1000);
    EXPECT_EQ(resend->text(), t.userRegisterVerifyResendIn(59));
    clock->advance(58'000);
    EXPECT_FALSE(resend->isEnabled());
    clock->advance(1000);
    EXPECT_EQ(resend->text(), t.userRegisterVerifyResend());
    EXPECT_TRUE(resend->isEnabled());

    // Six characters with a letter: enabled, refused locally.
    type(QStringLiteral("user-register-code"), QStringLiteral("24681a"));
    EXPECT_TRUE(enabled(QStringLiteral("user-register-verify")));
    find<QPushButton>(QStringLiteral("user-register-verify"))->click();
    EXPECT_EQ(snackBars().last(), t.userRegisterVerifyInvalidCode());
    EXPECT_TRUE(backEnd.requests(QStringLiteral("POST"), QStringLiteral("/auth/verify-code")).isEmpty());
    type(QStringLiteral("user-register-code"), QStringLiteral("24681"));
    EXPECT_FALSE(enabled(QStringLiteral("user-register-verify")));

    type(QStringLiteral("user-register-code"), QStringLiteral("246810"));
    find<QPushButton>(QStringLiteral("user-register-verify"))->click();
    ASSERT_TRUE(waitUntil([&] { return r.currentLocation() == QStringLiteral("/user/profile"); }));
    EXPECT_TRUE(session->state().isAuthenticated());
    r.pop();
    EXPECT_EQ(r.currentLocation(), QStringLiteral("/home"));
}

// The invite-reward entry opens the public reward rules in the window's sheet.
TEST_F(AuthPagesTest, RegisterInviteRewardsOpenTheRulesSheet) {
    backEnd.invites().rewardPolicy = {{"enabled", true}, {"events", {{"register", {{"inviterAmount", 10}, {"inviteeAmount", 5}}}}}};
    registerInputs.inviteRepository = std::make_shared<InkvaleInviteRepository>(
        std::make_shared<FixedInviteBaseUrl>(backEnd.baseUrl()), clock);
    router(QStringLiteral("/user/register"));
    find<QPushButton>(QStringLiteral("user-register-invite-reward"))->click();
    ASSERT_TRUE(waitUntil([&] { return find<InviteRewardSheetContent>(QStringLiteral("invite-reward-sheet")) != nullptr; }));
    auto *content = find<InviteRewardSheetContent>(QStringLiteral("invite-reward-sheet"));
    ASSERT_TRUE(waitUntil([&] { return content->state() == InviteRewardSheetContent::State::rules; }));
    const AppLocalizations t(LocalizationRuntime::current());
    QStringList rows;
    for (auto *row : content->findChildren<InviteRewardRuleRow *>()) rows << row->text();
    EXPECT_EQ(rows, (QStringList{t.inviteRewardInviterRow(t.inviteRewardEventRegister(), QStringLiteral("10")),
                                 t.inviteRewardInviteeRow(t.inviteRewardEventRegister(), QStringLiteral("5"))}));
    EXPECT_TRUE(find<QWidget>(QStringLiteral("user-register-invite-reward-sheet")));
}

// Back from the code keeps the form; a refused registration shows the server's code as text.
TEST_F(AuthPagesTest, RegisterBackKeepsTheFormAndServerCodesAreShown) {
    backEnd.accounts().registrationPending = true;
    router(QStringLiteral("/user/register"));
    auto *page = find<UserRegisterPage>(QStringLiteral("userRegisterPage"));
    type(QStringLiteral("user-register-email"), QStringLiteral("first@example.org"));
    type(QStringLiteral("user-register-password"), QStringLiteral("12345678"));
    type(QStringLiteral("user-register-confirm"), QStringLiteral("12345678"));
    type(QStringLiteral("user-register-pen-name"), QStringLiteral("Quill"));
    find<QPushButton>(QStringLiteral("user-register-submit"))->click();
    ASSERT_TRUE(waitUntil([&] { return page->stage() == UserRegisterPage::RegisterStage::verify; }));
    EXPECT_FALSE(find<QWidget>(QStringLiteral("user-register-verify-invite-hint"))->isVisible());
    find<QPushButton>(QStringLiteral("user-register-verify-back"))->click();
    EXPECT_EQ(page->stage(), UserRegisterPage::RegisterStage::form);
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("user-register-pen-name"))->text(), QStringLiteral("Quill"));

    type(QStringLiteral("user-register-email"), QStringLiteral("second@example.org"));
    backEnd.script(QStringLiteral("POST"), QStringLiteral("/auth/register"),
                   {LoopbackHttpServer::Reply::json(409, {{"error", "user.pen_name_exists"}})});
    find<QPushButton>(QStringLiteral("user-register-submit"))->click();
    const QString expected = AppLocalizations(LocalizationRuntime::current()).authErrorPenNameExists();
    ASSERT_TRUE(waitUntil([&] { return snackBars().contains(expected); })) << snackBars().join('|').toStdString();
    EXPECT_EQ(page->stage(), UserRegisterPage::RegisterStage::form);
}

TEST_F(AuthPagesTest, RegisterWithFromAndCommunityContext) {
    registerInputs.communityCode = QStringLiteral("club9");
    registerInputs.communityName = QStringLiteral("夜航社");
    AppRouter &r = router(QStringLiteral("/user/register?from=%2Fmine"));
    type(QStringLiteral("user-register-email"), QStringLiteral("club@example.org"));
    type(QStringLiteral("user-register-password"), QStringLiteral("12345678"));
    type(QStringLiteral("user-register-confirm"), QStringLiteral("12345678"));
    type(QStringLiteral("user-register-pen-name"), QStringLiteral("航"));
    find<QPushButton>(QStringLiteral("user-register-submit"))->click();
    ASSERT_TRUE(waitUntil([&] { return r.currentLocation() == QStringLiteral("/mine"); }));
    const FakeRequest sent = backEnd.last(QStringLiteral("POST"), QStringLiteral("/auth/register"));
    const Json context = sent.json->at("inviteContext");
    EXPECT_EQ(context["targetType"], "community");
    EXPECT_EQ(context["targetCode"], "CLUB9");
    EXPECT_EQ(context["targetTitle"], "夜航社");
}

TEST(UserRegisterPageTest, SessionErrorsAreMapped) {
    LocaleScope locale(QStringLiteral("en"));
    const AppLocalizations t(LocalizationRuntime::current());
    const struct {
        QString message, shown;
    } cases[] = {
        {QStringLiteral("user.email_exists"), t.authErrorEmailExists()},
        {QStringLiteral(" user.pen_name_exists "), t.authErrorPenNameExists()},
        {QStringLiteral("pen_name_exists"), t.authErrorPenNameExists()},
        {QStringLiteral("auth.password_too_short"), t.authErrorPasswordTooShort()},
        {QStringLiteral("auth.register_rate_limited"), t.authErrorRegisterRateLimited()},
        {QStringLiteral("invite_required"), t.authErrorInviteRequired()},
        {QStringLiteral("invalid_invite_code"), t.authErrorInvalidInviteCode()},
        {QStringLiteral("  <b>Server</b> says no  "), QStringLiteral("<b>Server</b> says no")},
    };
    for (const auto &c : cases) EXPECT_EQ(UserRegisterPage::resolveAuthError(c.message), c.shown) << c.message.toStdString();
}

// A stored pending invite fills the field; a server's "not valid" removes it, an unanswered
// check keeps it, and without the invite repository it stays unvalidated.
TEST_F(AuthPagesTest, PendingInviteRestore) {
    auto preferences = PendingPersonalInviteStore::preferences();
    enum class Answer { valid, refused, unanswered, noRepository };
    for (Answer answer : {Answer::valid, Answer::refused, Answer::unanswered, Answer::noRepository}) {
        SCOPED_TRACE(int(answer));
        run(PendingPersonalInviteStore::save(QStringLiteral(" frnd42 ")));
        UserRegisterPage::Inputs inputs = registerInputs;
        inputs.restorePendingInvite = true;
        if (answer != Answer::noRepository) {
            const QString base = answer == Answer::unanswered ? QStringLiteral("http://127.0.0.1:1/api/inkvale") : backEnd.baseUrl();
            inputs.inviteRepository =
                std::make_shared<InkvaleInviteRepository>(std::make_shared<FixedInviteBaseUrl>(base), clock);
        }
        if (answer == Answer::valid) backEnd.invites().codes.insert(QStringLiteral("u-1001"), QStringLiteral("FRND42"));
        if (answer == Answer::refused) backEnd.invites().codes.remove(QStringLiteral("u-1001"));
        UserRegisterPage page(notifier, inputs);
        ASSERT_TRUE(waitUntil([&] { return page.pendingInviteSettled(); }));
        const bool kept = answer != Answer::refused;
        EXPECT_EQ(page.findChild<QLineEdit *>(QStringLiteral("user-register-invite"))->text(),
                  kept ? QStringLiteral("FRND42") : QString());
        EXPECT_EQ(run(PendingPersonalInviteStore::read()).has_value(), kept);
        run(PendingPersonalInviteStore::clearIfMatches(QStringLiteral("FRND42")));
    }
}

} // namespace

namespace {

// Every page in both themes and languages; labels fit their buttons.
TEST_F(AuthPagesTest, PagesRenderInEveryThemeAndLanguage) {
    signInWriter();
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh")}) {
        LocaleScope scope(language);
        AppLanguage::setOverride(QLocale(language == QLatin1String("zh") ? QLocale::Chinese : QLocale::English));
        for (const QString &preset : {QStringLiteral("warm_paper"), QStringLiteral("night_voyage")}) {
            ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith(
                {.presetId = preset, .background = AppBackgroundSpec::noBackground()}));
            const QString suffix = language + QLatin1Char('-') + preset;
            QList<std::pair<QString, QWidget *>> pages;
            pages << std::pair{QStringLiteral("sign-in"), new UserSignInPage(config, notifier, std::nullopt, signInOptions())};
            auto *fast = new UserSignInPage(config, notifier, std::nullopt, signInOptions());
            if (auto *tab = fast->findChild<QPushButton *>(QStringLiteral("user-login-tab-fast"))) tab->click();
            pages << std::pair{QStringLiteral("sign-in-fast"), fast};
            pages << std::pair{QStringLiteral("register"), new UserRegisterPage(notifier, registerInputs)};
            pages << std::pair{QStringLiteral("forgot"), new UserForgotPasswordPage(notifier, true)};
            pages << std::pair{QStringLiteral("change-password"), new UserChangePasswordPage(notifier, true)};
            pages << std::pair{QStringLiteral("mine"), new LibraryMinePage({.session = notifier})};
            for (const auto &[name, page] : pages) {
                page->resize(520, 760);
                page->setAutoFillBackground(true);
                page->show();
                waitUntil([] { return false; }, 20);
                const QImage image = screenshot(*page, QStringLiteral("user-%1-%2").arg(name, suffix));
                EXPECT_FALSE(image.isNull());
                for (QPushButton *button : page->findChildren<QPushButton *>()) {
                    if (!button->isVisible() || button->text().isEmpty() || button->text().contains(QLatin1Char('\n'))) continue;
                    EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text()))
                        << name.toStdString() << " " << button->objectName().toStdString();
                    EXPECT_FALSE(button->accessibleName().isEmpty()) << button->objectName().toStdString();
                }
                delete page;
            }
        }
    }
    ThemeService::instance()->apply(AppAppearanceState::defaults());
    AppLanguage::setOverride(QLocale(QLocale::English));
}

} // namespace

namespace {

// Without a server every request ends at once with that plain sentence.
TEST_F(AuthPagesTest, NoServerIsSaidAtOnce) {
    auto unconfigured = std::make_shared<UserAuthFeatureConfig>(UserBackendEnvironment::remoteProd, UserBackendAddresses{},
                                                                QLocale(QLocale::English));
    forwarding->inner = std::shared_ptr<UserAuthRepository>(makeRepository(unconfigured));
    router(QStringLiteral("/login"));
    type(QStringLiteral("user-login-email"), QStringLiteral("writer@example.org"));
    type(QStringLiteral("user-login-password"), QStringLiteral("inkvale-demo"));
    find<QPushButton>(QStringLiteral("user-login-submit"))->click();
    ASSERT_TRUE(waitUntil([&] { return !snackBars().isEmpty(); }));
    EXPECT_EQ(snackBars(), QStringList{QStringLiteral("No server is configured.")});
    EXPECT_TRUE(backEnd.requests().isEmpty());
}

} // namespace
