/*
 * Drives the account security page as a user would, clicking widgets by object name, and checks
 * the requests that reach the fake back end, the texts, the snack bars and the route. Two tests
 * without a page come first, for the functions that turn a binding summary into a card and an
 * unbind error into a text. In most page tests the order is the same: sign in and prepare the
 * accounts, open the page, wait for the bindings, then click. Page and server work asynchronously,
 * so a check on their outcome usually follows a waitUntil.
 */
#include "account_pages_fixture.h"
#include "features/social_core/domain/user_auth_error.h"
#include "features/user/presentation/user_account_security_page.h"
#include "l10n/localization_runtime.h"

#include <QTest>

using namespace inkvale;
using namespace inkvale::test;

namespace {

class AccountSecurityPageTest : public AccountPagesFixture {
protected:
    // The builder reads notifier and contributed from the fixture when the router makes the page,
    // so a test fills contributed before it calls this.
    AppRouter &open(const QString &start = QStringLiteral("/user/security")) {
        return router(start, {{QStringLiteral("user-security"), QStringLiteral("/user/security"),
                               [this](const AppRouterState &) {
                                   return new UserAccountSecurityPage(notifier, contributed, false);
                               }}});
    }
    // Null while there is no window or no such page, which lets a waiting condition call it early.
    UserAccountSecurityPage *page() { return window ? window->findChild<UserAccountSecurityPage *>() : nullptr; }
    // Waits until the page shows the bindings of the last load.
    void waitForBindings(qsizetype loads) {
        // Counts the requests and also asks for bindings on the page, because a request can reach
        // the server before its answer reaches the page. With loads at 2 the bindings of the first
        // load may satisfy the second part, so callers then wait for the new text as well.
        ASSERT_TRUE(waitUntil([&] { return sent("GET", "/auth/bindings") >= loads && page() && page()->bindings(); }));
    }
    // Waits for the dialog to open and to close again, so the caller goes on with the page
    // uncovered. A failed ASSERT leaves just this helper, not the test that called it.
    void answerDialog(bool yes) {
        ASSERT_TRUE(waitUntil([&] { return openFrame() != nullptr; }));
        click(yes ? QStringLiteral("user-confirm-accept") : QStringLiteral("user-confirm-cancel"));
        ASSERT_TRUE(waitUntil([&] { return openFrame() == nullptr; }));
    }

    QList<AccountSecurityContributionItem> contributed;
};

// Lets a call that is expected to fail run detached: the exception ends here, and the test reads
// the outcome from the session state. The task is taken by value so that it lives in this
// coroutine as long as it is awaited.
QCoro::Task<> discardFailure(QCoro::Task<bool> task) {
    try {
        co_await std::move(task);
    } catch (...) {
    }
}

// The verification state and the verified date are set apart from each other, so a row can leave
// the state unknown and still have a date.
UserAuthBindingSummary binding(const char *provider, bool bound, std::optional<QString> value,
                               BindingVerification verification, bool verified) {
    UserAuthBindingSummary summary;
    summary.provider = QLatin1String(provider);
    summary.bound = bound;
    summary.value = std::move(value);
    summary.verification = verification;
    if (verified) summary.verifiedAt = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
    return summary;
}

TEST(AccountSecurityBindingCardTest, TheCardFollowsTheProvidersFirstSummary) {
    LocaleScope locale(QStringLiteral("en"));
    const QString mail = QStringLiteral("a@b.org");
    // The main and status fields are keys of localized texts. A summary that is not bound gives
    // the unbound card even when it says verified. For an unknown state the date decides: with one
    // the card reads verified, without one pending.
    const struct {
        const char *name;
        const char *provider;
        std::optional<UserAuthBindingSummary> summary;
        const char *main;
        const char *status;
        // Resend belongs to an email that is bound but not verified. It stays visible but disabled
        // when the value is blank, since there is no address to send to, and a phone does not get
        // it at all.
        bool resend;
        bool resendEnabled;
        bool unbind;
    } cases[] = {
        {"no binding", "email", std::nullopt, "userSecurityBindAction", "userSecurityStatusUnbound", false, false, false},
        {"unbound", "email", binding("email", false, mail, BindingVerification::verified, true), "userSecurityBindAction",
         "userSecurityStatusUnbound", false, false, false},
        {"verified", "email", binding("email", true, mail, BindingVerification::verified, true),
         "userSecurityRebindAction", "userSecurityStatusVerified", false, false, true},
        {"pending", "email", binding("email", true, mail, BindingVerification::pending, false),
         "userSecurityRebindAction", "userSecurityStatusPending", true, true, true},
        {"unverified", "email", binding("email", true, mail, BindingVerification::unverified, false),
         "userSecurityRebindAction", "userSecurityStatusUnverified", true, true, true},
        {"unknown, verified at", "email", binding("email", true, mail, BindingVerification::unknown, true),
         "userSecurityRebindAction", "userSecurityStatusVerified", false, false, true},
        {"unknown, never verified", "email", binding("email", true, mail, BindingVerification::unknown, false),
         "userSecurityRebindAction", "userSecurityStatusPending", true, true, true},
        {"blank value", "email", binding("email", true, QStringLiteral("  "), BindingVerification::pending, false),
         "userSecurityRebindAction", "userSecurityStatusPending", true, false, true},
        {"phone never resends", "phone", binding("phone", true, QStringLiteral("138"), BindingVerification::unknown, false),
         "userSecurityRebindAction", "userSecurityStatusPending", false, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        UserAuthBindingsSnapshot snapshot;
        // Another provider's summary and a later one of the same provider change nothing.
        snapshot.bindings << binding("wechat", true, QStringLiteral("wx"), BindingVerification::verified, true);
        if (c.summary) snapshot.bindings << *c.summary;
        // In the row without a summary this entry is the provider's first one, and being unbound
        // it leads to the same card.
        snapshot.bindings << binding(c.provider, false, std::nullopt, BindingVerification::unknown, false);
        const UserAccountSecurityPage::BindingCard card = UserAccountSecurityPage::bindingCard(QLatin1String(c.provider), snapshot);
        EXPECT_EQ(card.mainLabel, appText(QLatin1String(c.main)));
        EXPECT_EQ(card.statusLabel, appText(QLatin1String(c.status)));
        EXPECT_EQ(card.showsResend, c.resend);
        EXPECT_EQ(card.resendEnabled, c.resendEnabled);
        EXPECT_EQ(card.showsUnbind, c.unbind);
        const bool hasValue = c.summary && c.summary->value && !c.summary->value->trimmed().isEmpty();
        EXPECT_EQ(card.value, hasValue ? *c.summary->value : QString());
    }
    // Before any load answers, both cards are unbound.
    EXPECT_EQ(UserAccountSecurityPage::bindingCard(QStringLiteral("phone"), std::nullopt).statusLabel,
              appText(QStringLiteral("userSecurityStatusUnbound")));
}

TEST(AccountSecurityUnbindErrorTest, ServerCodesInAnyCaseMapToTheirTexts) {
    LocaleScope locale(QStringLiteral("en"));
    const struct {
        const char *name;
        // An exception pointer keeps the thrown type, so UserAuthError and StateError can share
        // one table and reach the function as a catch block would pass them on.
        std::exception_ptr error;
        QString expected;
    } cases[] = {
        {"last method code", std::make_exception_ptr(UserAuthError(QStringLiteral("Bad request"),
                                                                   QStringLiteral("CANNOT_UNBIND_LAST_METHOD"), 400)),
         appText(QStringLiteral("userSecurityUnbindLastMethod"))},
        {"last method in the message",
         std::make_exception_ptr(UserAuthError(QStringLiteral("Cannot_Unbind_Last_Method: add another first"))),
         appText(QStringLiteral("userSecurityUnbindLastMethod"))},
        {"disabled", std::make_exception_ptr(UserAuthError(QStringLiteral("x"), QStringLiteral("bind_method_disabled"), 400)),
         appText(QStringLiteral("userSecurityUnbindDisabled"))},
        {"another text", std::make_exception_ptr(UserAuthError(QStringLiteral("<b>busy</b> server"))),
         QStringLiteral("<b>busy</b> server")},
        {"state error", std::make_exception_ptr(StateError(QStringLiteral("Missing access token."))),
         QStringLiteral("Missing access token.")},
    };
    // The last-method code is found in the code field or inside the message, in any case. A text
    // that matches nothing comes back letter by letter, tags included.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UserAccountSecurityPage::unbindErrorText(c.error), c.expected);
    }
}

TEST_F(AccountSecurityPageTest, TheBodyFollowsTheSession) {
    // Restoring: only the hint.
    const std::shared_ptr<InkvaleUserSessionController> restoring = makeController();
    // The new controller has not started its restore, so the session stays in the restoring state
    // until startBackgroundRestore below. That makes the hint testable without a race.
    notifier->init(restoring);
    open();
    EXPECT_EQ(text(QStringLiteral("user-security-restoring")), appText(QStringLiteral("userSessionRestoringHint")));
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("user-security-delete")));

    // A guest is sent to sign-in, told to come back here.
    ASSERT_TRUE(restoring->startBackgroundRestore());
    ASSERT_TRUE(waitUntil([&] { return notifier->state().status != UserSessionStatus::bootstrapping; }));
    ASSERT_TRUE(waitUntil([&] { return find<QPushButton>(QStringLiteral("user-security-go-to-login")) != nullptr; }));
    // A guest has no bindings, so the page must not ask for them.
    EXPECT_EQ(sent("GET", "/auth/bindings"), 0);
    click(QStringLiteral("user-security-go-to-login"));
    // The return path is percent-encoded because it travels as a query value: /user/security
    // becomes %2Fuser%2Fsecurity.
    EXPECT_EQ(_router->currentLocation(), QStringLiteral("/login?from=%2Fuser%2Fsecurity"));

    // Signed in from the sign-in page above it: back here, the account's bindings are loaded.
    ASSERT_TRUE(blockingWait(notifier->signInWithPassword(QStringLiteral("writer@example.org"), QStringLiteral("inkvale-demo"))));
    // The sign-in page was pushed above this one, so leaving it uncovers the same security page,
    // which must have noticed the new session.
    _router->pop();
    waitForBindings(1);
    ASSERT_TRUE(waitUntil([&] { return find<QPushButton>(QStringLiteral("user-security-unbind-phone")) != nullptr; }));
    EXPECT_EQ(sent("GET", "/auth/bindings"), 1);
}

TEST_F(AccountSecurityPageTest, ARestoreEndingWhileShownLoadsTheBindingsOnce) {
    // The phone is removed before signing in, so neither the session nor the bindings know one.
    // The info text then shows a dash for it.
    backEnd.accounts().users[0].phone.clear();
    signInWriter();
    // A new start: the stored session is restored while the page is open.
    const std::shared_ptr<InkvaleUserSessionController> restoring = makeController();
    notifier->init(restoring);
    open();
    ASSERT_TRUE(restoring->startBackgroundRestore());
    ASSERT_TRUE(waitUntil([&] { return notifier->state().isAuthenticated(); }));
    waitForBindings(1);
    // A second load would arrive late, so the test waits a little before it counts. Without the
    // pause a page that loads twice could pass.
    QTest::qWait(50);
    EXPECT_EQ(sent("GET", "/auth/bindings"), 1);

    EXPECT_EQ(text(QStringLiteral("user-security-info-body")), QStringLiteral("writer@example.org\n-"));
    EXPECT_EQ(text(QStringLiteral("user-security-value-email")), QStringLiteral("writer@example.org"));
    EXPECT_EQ(text(QStringLiteral("user-security-status-phone")), appText(QStringLiteral("userSecurityStatusUnbound")));
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("user-security-unbind-email")));
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("user-security-unbind-phone")));
    for (QPushButton *button : window->findChildren<QPushButton *>()) {
        // Buttons that are hidden inside the window are left out; those a user can reach need a
        // name for screen readers.
        if (!button->isVisibleTo(window)) continue;
        EXPECT_FALSE(button->accessibleName().isEmpty()) << button->objectName().toStdString();
    }
}

TEST_F(AccountSecurityPageTest, WhileTheSessionIsBusyEveryActionWaits) {
    signInWriter();
    // Added before open(), because the page receives the entries when it is built. The id becomes
    // the end of the button's object name, and the route name "home" is where the click at the end
    // leads.
    contributed << AccountSecurityContributionItem{QStringLiteral("call.publisher-organization"),
                                                   [](const AppLocalizations &) { return QStringLiteral("Publisher"); },
                                                   [](const AppLocalizations &) { return QStringLiteral("Your press"); },
                                                   QStringLiteral("home"), QStringLiteral("hub"), 0};
    open();
    waitForBindings(1);
    // An answer that never comes holds the session in its busy state for as long as the test needs
    // it.
    backEnd.script(QStringLiteral("PATCH"), QStringLiteral("/user/profile"), {LoopbackHttpServer::Reply::noAnswer()});
    UserProfileChanges changes;
    changes.bio = QStringLiteral("x");
    startDetached(discardFailure(notifier->updateProfile(changes)));
    ASSERT_TRUE(waitUntil([&] { return notifier->state().status == UserSessionStatus::busy; }));
    // The buttons must exist and be disabled, not disappear, so the lookup is asserted before the
    // state is read.
    for (const char *name : {"user-security-bind-email", "user-security-unbind-email", "user-security-bind-phone",
                             "user-security-unbind-phone", "user-security-legacy-link", "user-security-delete"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(find<QPushButton>(QLatin1String(name)));
        EXPECT_FALSE(enabled(QLatin1String(name)));
    }
    // Contributed entries stay open.
    EXPECT_TRUE(enabled(QStringLiteral("user-security-entry-call.publisher-organization")));

    // The update times out: the session keeps the account and its message is the report.
    ASSERT_TRUE(waitUntil([&] { return sent("PATCH", "/user/profile") == 1; }));
    clock->advance(15000);
    ASSERT_TRUE(waitUntil([&] { return notifier->state().status == UserSessionStatus::failure; }));
    ASSERT_TRUE(waitUntil([&] { return enabled(QStringLiteral("user-security-delete")); }));
    EXPECT_NE(text(QStringLiteral("user-security-session-error")), QStringLiteral("<none>"));
    click(QStringLiteral("user-security-entry-call.publisher-organization"));
    EXPECT_EQ(_router->currentLocation(), QStringLiteral("/home"));
}

TEST_F(AccountSecurityPageTest, DeletingAsksFirstAndReportsAFailureAtTheFoot) {
    signInWriter();
    // The page is pushed over a home page here, unlike in open(), because a successful deletion
    // leaves it and needs somewhere to return to.
    router(QStringLiteral("/home"), {{QStringLiteral("user-security"), QStringLiteral("/user/security"),
                                      [this](const AppRouterState &) {
                                          return new UserAccountSecurityPage(notifier, {}, false);
                                      }}});
    _router->push(QStringLiteral("/user/security"));
    waitForBindings(1);

    // Cancelled, and Enter, which answers no: nothing is sent.
    click(QStringLiteral("user-security-delete"));
    answerDialog(false);
    click(QStringLiteral("user-security-delete"));
    ASSERT_TRUE(waitUntil([&] { return openFrame() != nullptr; }));
    // The key goes to whatever has the focus when the dialog opens, so this checks the dialog's
    // own choice of focus. If that were the accept button, Enter would delete the account.
    QWidget *focused = QApplication::focusWidget();
    ASSERT_TRUE(focused);
    QTest::keyClick(focused, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return openFrame() == nullptr; }));
    // Gives a DELETE sent by mistake time to reach the log before the count.
    QTest::qWait(20);
    EXPECT_EQ(sent("DELETE", "/user/account"), 0);

    // Failed: the page stays signed in and shows the message.
    backEnd.script(QStringLiteral("DELETE"), QStringLiteral("/user/account"),
                   {FakeBackEnd::error(500, QStringLiteral("account_delete_failed"), QStringLiteral("Deletion is paused."))});
    click(QStringLiteral("user-security-delete"));
    answerDialog(true);
    // The failure reaches the session first and the page after it, so the label is awaited on its
    // own.
    ASSERT_TRUE(waitUntil([&] { return notifier->state().status == UserSessionStatus::failure; }));
    ASSERT_TRUE(waitUntil([&] { return find<QLabel>(QStringLiteral("user-security-session-error")) != nullptr; }));
    EXPECT_TRUE(notifier->state().isAuthenticated());
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("user-security-delete")));
    EXPECT_EQ(_router->currentLocation(), QStringLiteral("/user/security"));
    // The failure has its place on the page and must not be announced a second time.
    EXPECT_TRUE(snackBars().isEmpty());

    // Done: a guest, the message, and the page is gone.
    click(QStringLiteral("user-security-delete"));
    // The scripted error was used up by the first attempt, so the fake back end now handles the
    // deletion itself and removes the account.
    answerDialog(true);
    ASSERT_TRUE(waitUntil([&] { return _router->currentLocation() == QStringLiteral("/home"); }));
    EXPECT_FALSE(notifier->state().isAuthenticated());
    EXPECT_EQ(backEnd.accounts().userById(QStringLiteral("u-1001")), nullptr);
    // The whole list is compared, so a second message would fail the test.
    EXPECT_EQ(snackBars(), QStringList{appText(QStringLiteral("userSecurityDeleteSuccess"))});
}

TEST_F(AccountSecurityPageTest, TheEmailDialogShowsBothErrorsAtOnceThenBindsAndReloads) {
    signInWriter();
    open();
    waitForBindings(1);
    click(QStringLiteral("user-security-bind-email"));
    ASSERT_TRUE(waitUntil([&] { return openFrame() != nullptr; }));
    // Both fields are wrong at once, and both notes must appear after one click: checking may not
    // stop at the first error.
    type(QStringLiteral("user-security-email-field"), QStringLiteral("not-an-address"));
    type(QStringLiteral("user-security-password-field"), QStringLiteral("12345"));
    click(QStringLiteral("user-security-dialog-submit"));
    EXPECT_EQ(text(QStringLiteral("user-security-email-field-note")), appText(QStringLiteral("userRegisterEmailFormatInvalid")));
    EXPECT_EQ(text(QStringLiteral("user-security-password-field-note")), appText(QStringLiteral("userPasswordLengthInvalid")));
    // A tap beside the dialog does not close it.
    QTest::mouseClick(openFrame(), Qt::LeftButton, {}, QPoint(4, 4));
    ASSERT_TRUE(openFrame());
    // Correcting the address takes only its error away.
    type(QStringLiteral("user-security-email-field"), QStringLiteral(" new@example.org "));
    EXPECT_EQ(text(QStringLiteral("user-security-email-field-note")), QString());
    EXPECT_EQ(text(QStringLiteral("user-security-password-field-note")), appText(QStringLiteral("userPasswordLengthInvalid")));
    // Two rounds of input so far and nothing sent: the dialog checks the fields before it calls
    // the server.
    EXPECT_EQ(sent("POST", "/auth/bind/email"), 0);

    type(QStringLiteral("user-security-password-field"), QStringLiteral("long enough"));
    click(QStringLiteral("user-security-dialog-submit"));
    ASSERT_TRUE(waitUntil([&] { return openFrame() == nullptr; }));
    const FakeRequest bind = backEnd.last(QStringLiteral("POST"), QStringLiteral("/auth/bind/email"));
    // The address was typed with spaces around it and is sent without them.
    EXPECT_EQ(bind.text("email"), QStringLiteral("new@example.org"));
    EXPECT_EQ(bind.text("password"), QStringLiteral("long enough"));
    // Binding makes the page load again, so a second GET is expected. The old address may still be
    // shown then, which is why the new text is awaited next.
    waitForBindings(2);
    ASSERT_TRUE(waitUntil([&] { return text(QStringLiteral("user-security-value-email")) == QStringLiteral("new@example.org"); }));
}

TEST_F(AccountSecurityPageTest, ThePhoneDialogShowsTheCodeOrWhyItWasNotSent) {
    // A development server's code is shown; the production client never keeps it.
    config = makeConfig(UserBackendEnvironment::remoteDev);
    // The repository is made from the config, so changing the config alone would not reach it.
    // Both happen before the sign-in, so that the whole test runs on the development client.
    forwarding->inner = std::shared_ptr<UserAuthRepository>(makeRepository(config));
    signInWriter();
    open();
    waitForBindings(1);
    click(QStringLiteral("user-security-bind-phone"));
    ASSERT_TRUE(waitUntil([&] { return openFrame() != nullptr; }));

    // The reply is scripted for one request: the first click gets the 429, and the second is
    // answered by the fake back end with a real code.
    backEnd.script(QStringLiteral("POST"), QStringLiteral("/auth/phone/send-code"),
                   {FakeBackEnd::error(429, QStringLiteral("too_many"), QStringLiteral("<i>Slow down</i>"))});
    click(QStringLiteral("user-security-dialog-send-code"));
    ASSERT_TRUE(waitUntil([&] { return !text(QStringLiteral("user-security-code-field-note")).isEmpty(); }));
    // The message comes from the server and contains tags; plain text shows them as characters
    // instead of formatting them.
    EXPECT_EQ(find<QLabel>(QStringLiteral("user-security-code-field-note"))->textFormat(), Qt::PlainText);

    type(QStringLiteral("user-security-phone-field"), QStringLiteral(" 13900000002 "));
    click(QStringLiteral("user-security-dialog-send-code"));
    ASSERT_TRUE(waitUntil([&] { return sent("POST", "/auth/phone/send-code") == 2; }));
    // The key shows that the number arrived without its spaces and that the code was requested for
    // binding.
    const QString code = backEnd.accounts().phoneCodes.value(QStringLiteral("bind:13900000002"));
    ASSERT_FALSE(code.isEmpty());
    // The note already holds the error of the first click, so waiting for any text would pass too
    // soon. The code at its end marks the new answer.
    ASSERT_TRUE(waitUntil([&] { return text(QStringLiteral("user-security-code-field-note")).endsWith(code); }));
    EXPECT_EQ(text(QStringLiteral("user-security-code-field-note")),
              appText(QStringLiteral("userPhoneCodeSent")) + QLatin1Char('\n') +
                  appText(QStringLiteral("userSecurityDebugCodeLabel")) + QStringLiteral(": ") + code);

    // The leading space must be dropped before sending, or the code would not match and the dialog
    // would stay open.
    type(QStringLiteral("user-security-code-field"), QStringLiteral(" ") + code);
    click(QStringLiteral("user-security-dialog-submit"));
    ASSERT_TRUE(waitUntil([&] { return openFrame() == nullptr; }));
    waitForBindings(2);
    ASSERT_TRUE(waitUntil([&] { return text(QStringLiteral("user-security-value-phone")) == QStringLiteral("13900000002"); }));
}

TEST_F(AccountSecurityPageTest, UnbindingAsksThenUsesTheAnswerOrExplainsTheRefusal) {
    // The phone is bound but missing from this list, so the server refuses to unbind it with the
    // code for a disabled method.
    backEnd.accounts().enabledBindMethods = {QStringLiteral("email"), QStringLiteral("wechat")};
    signInWriter();
    open();
    waitForBindings(1);

    // A method the server no longer manages.
    click(QStringLiteral("user-security-unbind-phone"));
    answerDialog(true);
    ASSERT_TRUE(waitUntil([&] { return !snackBars().isEmpty(); }));
    EXPECT_EQ(snackBars().last(), appText(QStringLiteral("userSecurityUnbindDisabled")));

    click(QStringLiteral("user-security-unbind-email"));
    answerDialog(false);
    // Cancelling must send nothing; the same click with a yes follows.
    EXPECT_EQ(sent("DELETE", "/auth/bind/email"), 0);
    click(QStringLiteral("user-security-unbind-email"));
    answerDialog(true);
    // Earlier messages may still be in the list, so the new one is looked for anywhere in it.
    ASSERT_TRUE(waitUntil([&] { return snackBars().contains(appText(QStringLiteral("userSecurityUnbindSuccess"))); }));
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("user-security-unbind-email")));
    // Still one load: the page takes the new bindings from the DELETE answer, whereas binding an
    // address asks for them again.
    EXPECT_EQ(sent("GET", "/auth/bindings"), 1);

    // Only the phone and WeChat are left; with WeChat gone too, the phone is the last method.
    backEnd.accounts().users[0].socialProviders.clear();
    // The phone has to be managed again, or the refusal would once more be about the disabled
    // method. WeChat is removed on the server alone, without a reload of the page, so it is the
    // server that finds the phone to be the last one.
    backEnd.accounts().enabledBindMethods << QStringLiteral("phone");
    click(QStringLiteral("user-security-unbind-phone"));
    answerDialog(true);
    ASSERT_TRUE(waitUntil([&] { return snackBars().contains(appText(QStringLiteral("userSecurityUnbindLastMethod"))); }));
}

TEST_F(AccountSecurityPageTest, AFailedResendIsReportedAsATransientMessage) {
    signInWriter();
    // Changed before the page opens, since the resend button appears just for an email that the
    // loaded bindings call unverified.
    backEnd.accounts().users[0].emailVerified = false;
    open();
    waitForBindings(1);
    backEnd.script(QStringLiteral("POST"), QStringLiteral("/auth/resend-verify"),
                   {FakeBackEnd::error(429, QStringLiteral("rate_limited"), QStringLiteral("Wait a minute."))});
    click(QStringLiteral("user-security-resend-email"));
    ASSERT_TRUE(waitUntil([&] { return !snackBars().isEmpty(); }));
    // This proves that the failed request does not claim success; the second click then gets the
    // fake back end's normal answer.
    EXPECT_NE(snackBars().last(), appText(QStringLiteral("userSecurityVerifyEmailSent")));
    click(QStringLiteral("user-security-resend-email"));
    ASSERT_TRUE(waitUntil([&] { return snackBars().contains(appText(QStringLiteral("userSecurityVerifyEmailSent"))); }));
    EXPECT_EQ(backEnd.last(QStringLiteral("POST"), QStringLiteral("/auth/resend-verify")).text("email"),
              QStringLiteral("writer@example.org"));
}

TEST_F(AccountSecurityPageTest, LinkingALegacyAccountByEmailOpensTheMigrationCenter) {
    signInWriter();
    open();
    waitForBindings(1);
    click(QStringLiteral("user-security-legacy-link"));
    ASSERT_TRUE(waitUntil([&] { return find<QWidget>(QStringLiteral("legacy-method-email")) != nullptr; }));
    // The way leads through the choice of a method and a form for the old account's email and
    // password. Both steps are awaited, because the next widget does not exist until the step
    // before it is done.
    find<QAbstractButton>(QStringLiteral("legacy-method-email"))->click();
    ASSERT_TRUE(waitUntil([&] { return find<QLineEdit>(QStringLiteral("legacy-credentials-email")) != nullptr; }));
    type(QStringLiteral("legacy-credentials-email"), QStringLiteral("old@example.org"));
    type(QStringLiteral("legacy-credentials-password"), QStringLiteral("legacy-pass"));
    click(QStringLiteral("legacy-credentials-verify"));
    ASSERT_TRUE(waitUntil([&] { return _router->currentLocation() == QStringLiteral("/settings/migration/legacy-center"); }));
    // The route alone would not prove the link, so the account on the server is checked for the
    // old user id.
    EXPECT_EQ(backEnd.accounts().users[0].legacyUserId, 42);
}

} // namespace
