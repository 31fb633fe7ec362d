/*
 * Drives the sign-in paths of the auth repository against a fake back end, a fake browser and a
 * test clock from the fixture. A browser sign-in opens a start address, waits for a callback on a
 * loopback port and trades what arrives there for a session, while a web view sign-in reads its
 * tokens from the callback address itself. The tests look at both ends: the session or exception
 * the caller gets, and the requests, opened addresses and stored refresh token left behind. The
 * closing test gathers the secrets handled on the way and searches the log file and the console
 * for them.
 */
#include "app/diagnostics/app_diagnostics.h"
#include "shared_kit_test_support.h"
#include "user_auth_fixture.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace inkvale;
using Reply = test::FakeBackEnd::Reply;

namespace {

class UserAuthSignInTest : public test::UserAuthRepositoryFixture {
protected:
    // Null stands for a sign-in that did not fail. It gives an empty string, which matches none of
    // the expected messages, so an unexpected success shows up as a failed comparison.
    QString messageOf(std::exception_ptr error) { return error ? describeException(error) : QString(); }
};

// The whole browser sign-in against the fake back end: the start page redirects the browser
// to the loopback callback, and the code is exchanged for tokens.
TEST_F(UserAuthSignInTest, DesktopSocialSignInThroughTheBrowser) {
    // Held by pointer so that the English scope can be ended halfway through, before the Chinese
    // one opens.
    auto english = std::make_unique<test::LocaleScope>(QStringLiteral("en"));
    const UserSessionState google = run(repository->signInWithDesktopSocial(QStringLiteral("google"), nullptr));
    EXPECT_TRUE(google.isAuthenticated());
    EXPECT_EQ(google.identity->id, QStringLiteral("u-google"));
    EXPECT_EQ(google.identity->displayName, QStringLiteral("文友_gox7k2"));
    const test::FakeRequest exchange = backEnd.last(QStringLiteral("POST"), QStringLiteral("/auth/desktop/google/exchange"));
    // Comparing the dumps pins the whole body: one more field beside the ticket would change the
    // text. The ticket's own value is copied from the request, so only the shape is fixed here.
    EXPECT_EQ(exchange.json->dump(), Json({{"ticket", exchange.text("ticket")->toStdString()}}).dump());
    ASSERT_EQ(browser->opened.size(), 1);
    const QUrl start(browser->opened.first());
    EXPECT_EQ(start.path(), QStringLiteral("/api/inkvale/auth/desktop/google/start"));
    // The sign-in can finish before the browser has recorded the page it was answered with, so the
    // page is waited for instead of being read at once.
    ASSERT_TRUE(test::waitUntil([&] { return browser->pages.size() == 1; }));
    EXPECT_TRUE(browser->pages.first().contains("Sign-in complete. You can return to Inkvale."));

    // In Chinese, for WeChat: the page speaks Chinese and the exchange names the web client.
    english.reset();
    const test::LocaleScope chinese(QStringLiteral("zh"));
    EXPECT_TRUE(run(repository->signInWithDesktopSocial(QStringLiteral("wechat"), nullptr)).isAuthenticated());
    const test::FakeRequest wechat = backEnd.last(QStringLiteral("POST"), QStringLiteral("/auth/wechat/login"));
    EXPECT_EQ(wechat.text("clientMode"), QStringLiteral("web"));
    EXPECT_EQ(wechat.header("Accept-Language"), "zh-CN");
    ASSERT_TRUE(test::waitUntil([&] { return browser->pages.size() == 2; }));
    EXPECT_TRUE(QString::fromUtf8(browser->pages.last()).contains(QStringLiteral("登录授权已完成，请返回砚川。")));
}

// One accepted redirect, then six that each break a rule. A rejected redirect has to end the
// sign-in with the configuration message before any login is posted.
TEST_F(UserAuthSignInTest, QqRedirectMustBeTheBackEndsOwnCallback) {
    const test::LocaleScope chinese(QStringLiteral("zh"));
    // The honest redirect names the back end's host over https.
    EXPECT_TRUE(run(repository->signInWithDesktopSocial(QStringLiteral("qq"), nullptr)).isAuthenticated());
    const QString honest = *backEnd.last(QStringLiteral("POST"), QStringLiteral("/auth/qq/login")).text("redirectUri");
    EXPECT_EQ(QUrl(honest).host(), QStringLiteral("127.0.0.1"));

    // The base has the back end's host, port and path over https, so in the first two cases only
    // the added query or fragment is wrong. The other four bring a foreign host, plain http, a
    // user name and another path.
    const QString base = QStringLiteral("https://127.0.0.1:%1/api/inkvale/auth/qq/callback").arg(backEnd.port());
    for (const QString &redirect : {base + QStringLiteral("?next=/"), base + QStringLiteral("#x"),
                                    QStringLiteral("https://evil.example/api/inkvale/auth/qq/callback"),
                                    QStringLiteral("http://127.0.0.1/api/inkvale/auth/qq/callback"),
                                    QStringLiteral("https://user@127.0.0.1/api/inkvale/auth/qq/callback"),
                                    QStringLiteral("https://127.0.0.1/api/inkvale/auth/qq/other")}) {
        SCOPED_TRACE(redirect.toStdString());
        backEnd.accounts().desktopCallback.redirectUri = redirect;
        // The accepted sign-in above has already posted to /auth/qq/login. Without clearing the
        // log, the check for no such request would fail on that older entry.
        backEnd.clearLog();
        EXPECT_EQ(messageOf(failure(repository->signInWithDesktopSocial(QStringLiteral("qq"), nullptr))),
                  QStringLiteral("QQ 授权回调配置无效"));
        EXPECT_TRUE(backEnd.requests(QStringLiteral("POST"), QStringLiteral("/auth/qq/login")).isEmpty());
    }
}

TEST_F(UserAuthSignInTest, BrowserSignInEndsOnCancelOrTimeOut) {
    // The silent browser still records the address it is asked to open but does not follow it, so
    // no callback arrives and the sign-in stays waiting.
    browser->silent = true;
    auto cancellation = std::make_shared<DesktopSignInCancellation>();
    auto waiting = repository->signInWithDesktopSocial(QStringLiteral("google"), cancellation);
    // Cancelling only after the browser was opened makes the cancellation hit the wait for the
    // callback, not an earlier step.
    ASSERT_TRUE(test::waitUntil([&] { return browser->opened.size() == 1; }));
    cancellation->cancel();
    const auto cancelled = failure(std::move(waiting));
    try {
        std::rethrow_exception(cancelled);
    } catch (const UserAuthError &error) {
        EXPECT_EQ(error.code(), QStringLiteral("sign_in_cancelled"));
    }

    auto abandoned = repository->signInWithDesktopSocial(QStringLiteral("wechat"), nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return browser->opened.size() == 2; }));
    // The time-out runs on the test clock, so moving the clock ends the wait without a real delay.
    // The sign-in must already be under way by then, hence the wait for the second opened address.
    clock->advance(180000);
    try {
        std::rethrow_exception(failure(std::move(abandoned)));
    } catch (const UserAuthError &error) {
        EXPECT_EQ(error.code(), QStringLiteral("sign_in_timeout"));
    }
    EXPECT_TRUE(backEnd.requests(QStringLiteral("POST"), QStringLiteral("/auth/wechat/login")).isEmpty());
}

TEST_F(UserAuthSignInTest, WebViewSignInReadsTheCallback) {
    const test::FakeAccountModel::Tokens issued = backEnd.accounts().issueTokens(QStringLiteral("u-1001"));
    // Stored beforehand so that the test can tell a sign-in that leaves the refresh token alone
    // from one that replaces it.
    run(tokens->writeRefreshToken(QStringLiteral("rt-before")));
    QList<QUrl> opened;
    // Builds a web view that records the address it is given and then finishes with a fixed
    // callback; nullopt is a view closed without one. The list is captured by reference, so it has
    // to outlive the sign-ins that use it.
    const auto opener = [&opened](std::optional<QString> callback) {
        return [&opened, callback](QUrl url) -> QCoro::Task<std::optional<QString>> {
            opened << url;
            co_return callback;
        };
    };

    // A token without a refresh token signs in and leaves the stored one.
    const UserSessionState google =
        run(repository->signInWithGoogle(opener(QStringLiteral("inkvale://auth/callback?token=%1").arg(issued.jwt))));
    EXPECT_TRUE(google.isAuthenticated());
    EXPECT_EQ(google.jwt, issued.jwt);
    EXPECT_EQ(storedRefreshToken(), QStringLiteral("rt-before"));
    EXPECT_EQ(opened.last().toString(), backEnd.baseUrl() + QStringLiteral("/auth/google/login?role=client&clientMode=app"));

    // The refresh token decodes to " rt-new " and is stored trimmed. arg() replaces the
    // lowest-numbered marker, here %1, so the %20 escapes come through untouched.
    run(repository->signInWithWechat(
        opener(QStringLiteral("inkvale://auth/callback?token=%1&refreshToken=%20rt-new%20").arg(issued.jwt))));
    EXPECT_EQ(storedRefreshToken(), QStringLiteral("rt-new"));
    EXPECT_EQ(opened.last().toString(),
              backEnd.baseUrl() + QStringLiteral("/auth/wechat/login?clientMode=web&role=client&intent=login"));

    // No callback, or a blank one, counts as the user cancelling. A callback that arrives without
    // a usable token, be it absent or just an encoded space, is a failed sign-in with another
    // message.
    const struct {
        bool google;
        std::optional<QString> callback;
        QString message;
    } failures[] = {
        {true, std::nullopt, QStringLiteral("用户取消了 Google 登录。")},
        {true, QStringLiteral("  "), QStringLiteral("用户取消了 Google 登录。")},
        {true, QStringLiteral("inkvale://auth/callback?refreshToken=r"),
         QStringLiteral("Google 登录失败：未获取到有效的登录凭证。")},
        {false, std::nullopt, QStringLiteral("用户取消了微信登录。")},
        {false, QStringLiteral("inkvale://auth/callback?token=%20"),
         QStringLiteral("微信登录失败：未获取到有效的登录凭证。")},
    };
    for (const auto &c : failures) {
        const auto error = c.google ? failure(repository->signInWithGoogle(opener(c.callback)))
                                    : failure(repository->signInWithWechat(opener(c.callback)));
        EXPECT_EQ(messageOf(error), c.message);
    }
    // The third case carried a refresh token but no access token. The stored value shows that a
    // failed sign-in writes nothing, even then.
    EXPECT_EQ(storedRefreshToken(), QStringLiteral("rt-new"));
}

TEST_F(UserAuthSignInTest, NativeSignInsFailOnThisPlatform) {
    // Optional, so that the Chinese scope can be ended and an English one opened in its place
    // later in the test.
    std::optional<test::LocaleScope> locale{std::in_place, QStringLiteral("zh")};
    try {
        std::rethrow_exception(failure(repository->signInWithQQ()));
    } catch (const UserAuthError &error) {
        // The refusal is made on the device, so it is identified by its message key and has
        // neither a server code nor an HTTP status.
        EXPECT_EQ(error.messageKey(), QStringLiteral("authErrorQqUnavailable"));
        EXPECT_FALSE(error.code());
        EXPECT_FALSE(error.statusCode());
        EXPECT_EQ(error.message(),
                  QStringLiteral("当前环境暂不支持 QQ 登录：需要 iOS/Android 平台、已安装 QQ 客户端，且已完成 QQ "
                                 "互联应用配置。QQ 登录没有网页态兜底，无法退回浏览器授权流程。"));
    }
    EXPECT_THROW(std::rethrow_exception(failure(repository->authorizeLegacyDavOdureQQ())), UserAuthError);
    const QString huawei = messageOf(failure(repository->signInWithHuawei()));
    EXPECT_TRUE(huawei.startsWith(QStringLiteral("当前环境暂不支持华为登录："))) << huawei.toStdString();
    EXPECT_TRUE(huawei.endsWith(QStringLiteral("华为登录没有网页态兜底，无法退回浏览器授权流程。"))) << huawei.toStdString();
    EXPECT_FALSE(huawei.contains(QStringLiteral("docs/"))) << huawei.toStdString();
    EXPECT_EQ(messageOf(failure(repository->signInWithApple())), QStringLiteral("当前版本暂不支持 Apple 登录。"));
    EXPECT_EQ(messageOf(failure(repository->authorizeLegacyDavOdureWechat())),
              QStringLiteral("当前环境无法验证旧砚川微信账号。请安装微信后重试。"));

    // On the English interface the same refusals read in English.
    locale.reset();
    locale.emplace(QStringLiteral("en"));
    EXPECT_EQ(messageOf(failure(repository->signInWithApple())), QStringLiteral("This version does not offer sign-in with Apple."));
    // Matches a single Chinese character, so a message left even partly untranslated on the
    // English interface is caught.
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    for (const QString &shown : {messageOf(failure(repository->signInWithHuawei())),
                                 messageOf(failure(repository->authorizeLegacyDavOdureWechat()))}) {
        EXPECT_FALSE(shown.contains(han)) << shown.toStdString();
    }
    EXPECT_TRUE(backEnd.requests().isEmpty());
}

// The same back end serves two repositories that differ in their environment. The production one
// reports no debug code; the development one passes on the code the back end holds under the
// purpose and the number, here bind:13800000001.
TEST_F(UserAuthSignInTest, DebugCodesReachOnlyTheDevelopmentEnvironment) {
    const UserPhoneBindCodeResult production = run(repository->sendPhoneLoginCode(QStringLiteral("13800000001")));
    EXPECT_EQ(production.message, QStringLiteral("验证码已发送"));
    EXPECT_EQ(production.debugCode, std::nullopt);

    auto development = makeRepository(makeConfig(UserBackendEnvironment::remoteDev));
    const UserPhoneBindCodeResult code = run(development->sendPhoneBindCode(QStringLiteral("13800000001")));
    EXPECT_EQ(code.debugCode, backEnd.accounts().phoneCodes.value(QStringLiteral("bind:13800000001")));
    EXPECT_TRUE(code.debugCode);
}

TEST_F(UserAuthSignInTest, NothingIsSentWithoutAServer) {
    // The production environment with no addresses filled in. Requests have nowhere to go, and the
    // sign-ins fail with a general AppException before the browser or the network is touched.
    auto unconfigured =
        makeRepository(std::make_shared<UserAuthFeatureConfig>(UserBackendEnvironment::remoteProd, UserBackendAddresses{}));
    try {
        std::rethrow_exception(failure(unconfigured->signInWithPassword(QStringLiteral("a@b.c"), QStringLiteral("p"))));
    } catch (const AppException &error) {
        EXPECT_EQ(error.code(), QStringLiteral("backend_not_configured"));
    }
    EXPECT_THROW(std::rethrow_exception(failure(unconfigured->signInWithDesktopSocial(QStringLiteral("google"), nullptr))),
                 AppException);
    EXPECT_TRUE(browser->opened.isEmpty());
    // The guest goes on; a stored token is kept for when a server is configured.
    run(tokens->writeRefreshToken(QStringLiteral("rt-kept")));
    EXPECT_EQ(run(unconfigured->restoreSession()).status, UserSessionStatus::anonymous);
    EXPECT_EQ(storedRefreshToken(), QStringLiteral("rt-kept"));
    EXPECT_TRUE(backEnd.requests().isEmpty());
}

// A sign-in, a restore, a code request and a browser sign-in with a rejected callback; then
// every secret they handled is searched for in the log file and on the console.
TEST_F(UserAuthSignInTest, NoSecretReachesTheLog) {
    // Has to exist before the diagnostics are installed, because the log file read at the end lies
    // under this root.
    test::TempDataRoot root;
    test::ConsoleCapture console;
    AppDiagnostics::resetForTesting();
    blockingWait(AppDiagnostics::install());

    QStringList secrets = {QStringLiteral("inkvale-demo")};
    const UserSessionState session = signIn();
    // The refresh token is read again after each step, so a value that a later step replaces is
    // still on the list.
    secrets << *session.jwt << *storedRefreshToken();
    secrets << *run(repository->restoreSession()).jwt << *storedRefreshToken();
    auto development = makeRepository(makeConfig(UserBackendEnvironment::remoteDev));
    secrets << *run(development->sendPhoneLoginCode(QStringLiteral("13800000001"))).debugCode;

    // The back end sends the browser on with a forged nonce first: that callback is rejected and
    // logged; the real one follows.
    QString nonce;
    browser->silent = true;
    // From here on this variable hides the fixture's signIn(), so a further password sign-in in
    // this test has to come before it.
    auto signIn = repository->signInWithDesktopSocial(QStringLiteral("google"), nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return !browser->opened.isEmpty(); }));
    const QUrl start(browser->opened.first());
    nonce = QUrlQuery(start).queryItemValue(QStringLiteral("nonce"));
    const QString port = QUrlQuery(start).queryItemValue(QStringLiteral("port"));
    // Both callbacks carry this one code. The forged callback must not use it up, or the real one
    // could not complete the sign-in.
    const QString code = backEnd.accounts().issueDesktopCode(QStringLiteral("google"));
    secrets << nonce << code;
    // The forged one also carries a control character in its Host header, which must not reach
    // the log as it is.
    for (const QString &sentNonce : {QString(48, QLatin1Char('e')), nonce}) {
        const QByteArray host = "127.0.0.1:" + port.toUtf8() + (sentNonce == nonce ? "" : "\x1b[2J");
        const test::RawHttpAnswer answer = test::sendRawHttp(
            quint16(port.toUInt()), "GET /callback?nonce=" + sentNonce.toUtf8() + "&provider=google&code=" + code.toUtf8() +
                                        " HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
        EXPECT_EQ(answer.status, sentNonce == nonce ? 200 : 400);
    }
    const UserSessionState social = run(std::move(signIn));
    secrets << *social.jwt << *storedRefreshToken();
    // Logs a harmless entry that is looked for below. It proves that the file was written; an
    // empty log would pass the search for secrets without showing anything.
    AppDiagnostics::logError(std::make_exception_ptr(UserAuthError(QStringLiteral("HTTP 401"), std::nullopt, 401)),
                             std::nullopt, QStringLiteral("session"));
    AppDiagnostics::resetForTesting();

    const QStringList rejected = console.lines().filter(QStringLiteral("[AUTH] loopback callback rejected"));
    ASSERT_EQ(rejected.size(), 1) << console.lines().join('\n').toStdString();
    // The rejected callback is described by the names of its query keys, not by their values,
    // which include the code.
    EXPECT_TRUE(rejected.first().contains(QStringLiteral("queryKeys=nonce,provider,code")))
        << rejected.first().toStdString();
    EXPECT_FALSE(rejected.first().contains(QChar(0x1b)));
    EXPECT_TRUE(rejected.first().contains(QStringLiteral("host=127.0.0.1:%1[2J").arg(port)))
        << rejected.first().toStdString();
    const QString log = QString::fromUtf8(test::readFile(root.file(QStringLiteral("logs/app.log"))));
    EXPECT_TRUE(log.contains(QStringLiteral("HTTP 401"))) << log.toStdString();
    for (const QString &secret : secrets) {
        // Every string contains the empty string, so an empty entry would make the checks below
        // fail for no real reason.
        ASSERT_FALSE(secret.isEmpty());
        EXPECT_FALSE(log.contains(secret)) << secret.toStdString();
        for (const QString &line : console.lines()) EXPECT_FALSE(line.contains(secret)) << line.toStdString();
    }
}

} // namespace
