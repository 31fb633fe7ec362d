/*
 * Tests the desktop sign-in from the check of a single callback up to the whole exchange. The
 * first group calls the parser and the address helpers directly. The second starts
 * launchDesktopSocialCode with a fake browser, which reads port and nonce from the start address;
 * the test then plays the real browser by sending raw HTTP to that port. Time runs on a manual
 * clock, and after every sign-in that got as far as the browser the port must refuse connections.
 */
#include "app/platform/app_tasks.h"
#include "loopback_http_server.h"
#include "features/user/data/desktop_social_sign_in.h"
#include "features/social_core/domain/user_auth_error.h"
#include "manual_clock.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include <QRegularExpression>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

using test::RawHttpAnswer;

// The request is written by hand so that the Host header can be chosen freely, as it is part of
// what the callback check judges. "Connection: close" ends the exchange after one answer.
RawHttpAnswer rawHttp(quint16 port, const QByteArray &method, const QByteArray &target, const QByteArray &host) {
    return test::sendRawHttp(port, method + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n");
}

// Provider and code are the ones the whole-flow tests expect back. Extra text is appended as it
// stands, so it has to begin with its own "&".
QByteArray callbackTarget(const QString &nonce, const QString &extra = {}) {
    return ("/callback?nonce=" + nonce + "&provider=google&code=ticket-1" + extra).toUtf8();
}

TEST(DesktopSocialCallbackTest, AcceptsOnlyTheOneValidForm) {
    // 24 times two characters makes 48, the length of the wrong nonce in the table as well, so
    // that case is refused for its content and not for its length.
    const QString nonce = QStringLiteral("ab").repeated(24);
    const int port = 43117;
    const QString host = QStringLiteral("127.0.0.1:43117");
    const QString valid = QStringLiteral("/callback?nonce=%1&provider=google&code=c-1").arg(nonce);
    // Each refused case departs from the valid form in one point only, so a failure names the
    // broken rule. The code's length is tried at its limits: 0 is refused, 2048 accepted and 2049
    // refused.
    const struct {
        const char *rule;
        QString method;
        QString host;
        QString url;
        bool accepted;
    } cases[] = {
        {"valid", "GET", host, valid, true},
        {"localhost", "GET", "localhost:43117", valid, true},
        {"POST", "POST", host, valid, false},
        {"trailing slash", "GET", host, QString(valid).replace("/callback?", "/callback/?"), false},
        {"IPv6 loopback", "GET", "[::1]:43117", valid, false},
        {"another port", "GET", "127.0.0.1:43118", valid, false},
        {"no host", "GET", "", valid, false},
        {"fragment", "GET", host, valid + "#x", false},
        {"repeated code", "GET", host, valid + "&code=c-2", false},
        {"second redirectUri", "GET", host, valid + "&redirectUri=https://a.b/x&redirectUri=https://a.b/y", false},
        {"wrong nonce", "GET", host, QStringLiteral("/callback?nonce=%1&provider=google&code=c-1").arg(QString(48, 'f')),
         false},
        {"other provider", "GET", host, QStringLiteral("/callback?nonce=%1&provider=wechat&code=c-1").arg(nonce), false},
        {"no nonce", "GET", host, QStringLiteral("/callback?provider=google&code=c-1"), false},
        {"code of 0", "GET", host, QStringLiteral("/callback?nonce=%1&provider=google&code=").arg(nonce), false},
        {"code of 2048", "GET", host,
         QStringLiteral("/callback?nonce=%1&provider=google&code=%2").arg(nonce, QString(2048, 'x')), true},
        {"code of 2049", "GET", host,
         QStringLiteral("/callback?nonce=%1&provider=google&code=%2").arg(nonce, QString(2049, 'x')), false},
    };
    for (const auto &c : cases) {
        // The address holds only path and query, as in a request line; host and port are judged
        // from the separate Host value.
        const auto code = parseDesktopSocialCallback(c.host, c.method, nonce, port, QStringLiteral("google"), QUrl(c.url));
        EXPECT_EQ(code.has_value(), c.accepted) << c.rule;
    }
    // The parameters come in another order and are percent-encoded. They must be decoded exactly
    // once: "c%2B1" gives "c+1", and a second, form-style decoding would turn the plus into a
    // space.
    const auto withRedirect = parseDesktopSocialCallback(
        host, QStringLiteral("GET"), nonce, port, QStringLiteral("qq"),
        QUrl(QStringLiteral("/callback?code=c%2B1&nonce=%1&provider=qq&redirectUri=https%3A%2F%2Fa.b%2Fauth%2Fqq%2Fcallback")
                 .arg(nonce)));
    ASSERT_TRUE(withRedirect);
    EXPECT_EQ(*withRedirect, (DesktopSocialCode{QStringLiteral("c+1"), QStringLiteral("qq"),
                                                QStringLiteral("https://a.b/auth/qq/callback")}));
}

TEST(DesktopSocialCallbackTest, CallbackAndBridgeHelpers) {
    // Surrounding blanks are cut off, and a token made only of blanks counts as missing, the same
    // as no parameter at all.
    EXPECT_EQ(refreshTokenFromCallbackUri(QUrl(QStringLiteral("https://a.b/cb?token=t&refreshToken=%20rt-1%20"))),
              QStringLiteral("rt-1"));
    EXPECT_EQ(refreshTokenFromCallbackUri(QUrl(QStringLiteral("https://a.b/cb?token=t&refreshToken=%20%20"))), std::nullopt);
    EXPECT_EQ(refreshTokenFromCallbackUri(QUrl(QStringLiteral("https://a.b/cb?token=t"))), std::nullopt);
    const QUrl base(QStringLiteral("https://api.example.org:8443/api/inkvale?x=1"));
    // The last path segment is replaced and the query dropped, while scheme, host and port stay:
    // /api/inkvale?x=1 becomes /api/auth-popup-bridge.html.
    EXPECT_EQ(buildAuthPopupBridgeUri(base).toString(),
              QStringLiteral("https://api.example.org:8443/api/auth-popup-bridge.html"));
    // The result begins with "&" and is ready to append to a query, so the address in it is
    // percent-encoded. With false as second argument it is an empty string, which can be appended
    // without a test.
    EXPECT_EQ(authPopupBridgeQuery(base, true),
              QStringLiteral("&popupBridge=https%3A%2F%2Fapi.example.org%3A8443%2Fapi%2Fauth-popup-bridge.html"));
    EXPECT_EQ(authWechatPopupQuery(base, true), QStringLiteral("&popup=1") + authPopupBridgeQuery(base, true));
    EXPECT_EQ(authPopupBridgeQuery(base, false), QString());
    EXPECT_EQ(authWechatPopupQuery(base, false), QString());
}

// One browser sign-in: the fake browser records the start page it was sent to and plays the
// back end's part by calling the loopback server.
class DesktopSocialSignInTest : public ::testing::Test {
protected:
    DesktopSocialSignInOptions options(std::function<void(const QUrl &start)> browser) {
        DesktopSocialSignInOptions result;
        result.clock = clock;
        result.openBrowser = [this, browser](QString url) -> QCoro::Task<bool> {
            // Port and nonce are stored before the callback runs, because the callbacks build
            // their requests from these fields.
            start = QUrl(url);
            port = quint16(QUrlQuery(start).queryItemValue(QStringLiteral("port")).toUInt());
            nonce = QUrlQuery(start).queryItemValue(QStringLiteral("nonce"));
            // A null function is allowed: the browser then counts as opened but never calls back,
            // which leaves the sign-in waiting.
            if (browser) browser(start);
            co_return true;
        };
        return result;
    }

    QCoro::Task<DesktopSocialCode> launch(DesktopSocialSignInOptions settings) {
        // The base ends in two slashes and carries a query; the start address is expected to keep
        // neither.
        return launchDesktopSocialCode(QUrl(QStringLiteral("https://api.example.org/api/inkvale//?lang=zh")),
                                       QStringLiteral("google"), std::move(settings));
    }

    // After the sign-in ended nothing listens on its port any more.
    void expectClosed() {
        // A port still at 0 means that the browser was never asked, and a refused connection would
        // then prove nothing.
        ASSERT_NE(port, 0);
        EXPECT_TRUE(rawHttp(port, "GET", callbackTarget(nonce), "127.0.0.1:" + QByteArray::number(port)).refused);
    }

    // The sign-in gets this same clock, so its time limit passes only when a test advances it.
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
    QUrl start;
    quint16 port = 0;
    QString nonce;
};

// The pages the browser shows are in the interface language.
TEST_F(DesktopSocialSignInTest, FirstValidCallbackWinsAndTheServerCloses) {
    const struct {
        const char *locale;
        const char *completed;
        const char *alreadyCompleted;
    } languages[] = {
        {"en", "Sign-in complete. You can return to Inkvale.", "Sign-in already completed. You can close this page."},
        {"zh", "登录授权已完成，请返回砚川。", "登录授权已完成，可关闭此页面。"},
    };
    for (const auto &language : languages) {
        SCOPED_TRACE(language.locale);
        const test::LocaleScope locale(QString::fromLatin1(language.locale));
        port = 0;
        QList<RawHttpAnswer> answers;
        // The three requests are sent while openBrowser is still running, so the server must
        // already be listening when the browser is called. The lambda refers to locals of this
        // loop pass, which outlive it because the task is waited for below.
        auto task = launch(options([&](const QUrl &) {
            const QByteArray host = "127.0.0.1:" + QByteArray::number(port);
            // A wrong nonce gets a 400 but must not end the wait, or the valid callback after it
            // would find no server.
            answers << rawHttp(port, "GET", callbackTarget(QString(48, '0')), host);
            answers << rawHttp(port, "GET", callbackTarget(nonce), host);
            // A callback after the accepted one is answered politely with 200 and the second text,
            // and it does not alter the code already taken.
            answers << rawHttp(port, "GET", callbackTarget(nonce, QStringLiteral("&x=late")), host);
        }));
        const DesktopSocialCode code = blockingWait(std::move(task));
        EXPECT_EQ(code, (DesktopSocialCode{QStringLiteral("ticket-1"), QStringLiteral("google"), std::nullopt}));

        // The start page: the base path without its trailing slashes, and exactly "port" and "nonce".
        EXPECT_EQ(start.toString(QUrl::RemoveQuery),
                  QStringLiteral("https://api.example.org/api/inkvale/auth/desktop/google/start"));
        EXPECT_EQ(QUrlQuery(start).queryItems().size(), 2);
        // 48 lowercase hexadecimal digits, which stand for 24 bytes.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{48}$")).match(nonce).hasMatch()) << nonce.toStdString();

        // Stops the test here if an answer is missing, since the lines below index the list.
        ASSERT_EQ(answers.size(), 3);
        EXPECT_EQ(answers[0].status, 400);
        // Expected in English in both rounds: this short refusal does not follow the interface
        // language.
        EXPECT_EQ(answers[0].body, "Invalid OAuth response.");
        EXPECT_EQ(answers[1].status, 200);
        EXPECT_EQ(answers[1].body, QByteArray("<html><meta charset=\"utf-8\"><body>") + language.completed +
                                       "</body></html>");
        EXPECT_EQ(answers[2].status, 200);
        EXPECT_TRUE(answers[2].body.contains(language.alreadyCompleted)) << answers[2].body.toStdString();
        expectClosed();
    }
}

TEST_F(DesktopSocialSignInTest, CancelAndTimeOutEndTheWaitAndCloseTheServer) {
    // Cancelled by the author while waiting: the texts follow the interface language.
    auto chinese = std::make_unique<test::LocaleScope>(QStringLiteral("zh"));
    // The test and the options share this object, so cancelling through the test's pointer reaches
    // the waiting sign-in.
    auto cancellation = std::make_shared<DesktopSignInCancellation>();
    DesktopSocialSignInOptions cancelled = options(nullptr);
    cancelled.cancellation = cancellation;
    auto first = launch(cancelled);
    // The port is set inside openBrowser, so a value other than 0 shows that the sign-in has got
    // as far as the browser.
    ASSERT_TRUE(test::waitUntil([&] { return port != 0; }));
    EXPECT_FALSE(first.isReady());
    cancellation->cancel();
    try {
        blockingWait(std::move(first));
        ADD_FAILURE() << "a cancelled sign-in must fail";
    } catch (const UserAuthError &error) {
        EXPECT_EQ(error.code(), QStringLiteral("sign_in_cancelled"));
        EXPECT_EQ(error.message(), QStringLiteral("已取消浏览器登录。"));
    }
    expectClosed();
    // Ended only after the message was compared. The second half checks the error code alone,
    // which does not depend on the language.
    chinese.reset();

    // No valid callback within the (shortened) limit.
    port = 0;
    DesktopSocialSignInOptions limited = options(nullptr);
    limited.waitLimitMs = 500;
    auto second = launch(limited);
    // The port was set to 0 before this launch; with the old number still there the wait would end
    // at once, before the second sign-in had started.
    ASSERT_TRUE(test::waitUntil([&] { return port != 0; }));
    // The limit is tried at its edge: at 499 ms the task still waits, and one more makes the full
    // 500. No real time has to pass.
    clock->advance(499);
    EXPECT_FALSE(second.isReady());
    clock->advance(1);
    try {
        blockingWait(std::move(second));
        ADD_FAILURE() << "a sign-in past its limit must fail";
    } catch (const UserAuthError &error) {
        EXPECT_EQ(error.code(), QStringLiteral("sign_in_timeout"));
    }
    expectClosed();
}

TEST_F(DesktopSocialSignInTest, RefusedProviderAndClosedBrowser) {
    try {
        // Both the call and the wait are inside the try, so it does not matter which of them
        // throws.
        blockingWait(launchDesktopSocialCode(QUrl(QStringLiteral("https://a.b/api")), QStringLiteral("github"),
                                             options(nullptr)));
        ADD_FAILURE() << "an unknown provider must fail";
    } catch (const AppException &error) {
        EXPECT_EQ(error.code(), QStringLiteral("invalid_argument"));
        EXPECT_TRUE(error.message().contains(QStringLiteral("github")));
    }
    // Still 0 because the opener was never called: the provider is refused before any browser
    // opens.
    EXPECT_EQ(port, 0);

    DesktopSocialSignInOptions noBrowser = options(nullptr);
    // Reports that no browser opened but still notes the port, which expectClosed needs in order
    // to probe the server afterwards.
    noBrowser.openBrowser = [this](QString url) -> QCoro::Task<bool> {
        start = QUrl(url);
        port = quint16(QUrlQuery(start).queryItemValue(QStringLiteral("port")).toUInt());
        co_return false;
    };
    try {
        blockingWait(launch(noBrowser));
        ADD_FAILURE() << "a browser that did not open must fail";
    } catch (const UserAuthError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("无法打开系统浏览器完成授权。"));
        EXPECT_EQ(error.messageKey(), QStringLiteral("authErrorBrowserUnavailable"));
    }
    expectClosed();
}

} // namespace
