/*
 * Runs a browser sign-in that ends with a one-time code, and builds or reads the small URLs used
 * around sign-in pages. launchDesktopSocialCode makes a nonce, starts a loopback server, opens the
 * start page and then waits on a shared outcome that the request handler, the timer and a cancel
 * signal try to settle; the first one wins. The handler has parseDesktopSocialCallback judge each
 * request, and a refused one leaves the wait running. The server must listen before the browser
 * opens, because the start URL carries its port.
 */
#include "features/user/data/desktop_social_sign_in.h"

#include "app/diagnostics/app_diagnostics.h"
#include "app/platform/app_tasks.h"
#include "features/social_core/domain/user_auth_error.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <QRandomGenerator>
#include <QUrlQuery>

#include <array>

namespace inkvale {

namespace {

// Counted after percent-decoding, in UTF-16 units: 2,048 still passes and 2,049 is refused.
constexpr qsizetype desktopMaxCodeLength = 2048;

// 24 bytes of the system's secure generator as 48 lower-case hex digits.
QString desktopSignInNonce() {
    // Six 32-bit words are 24 bytes, and each byte becomes two hex digits. Hex needs no escaping,
    // so the nonce can go into the start URL's query as it is.
    std::array<quint32, 6> words{};
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(words.data()), 24).toHex());
}

QByteArray desktopSignInPage(const QString &text) {
    return QByteArrayLiteral("<html><meta charset=\"utf-8\"><body>") + text.toUtf8() + QByteArrayLiteral("</body></html>");
}

// What a rejected request names in the debug line: without control characters, so a crafted
// header cannot forge log lines.
QString desktopPrintable(const QString &text) {
    QString out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Drops U+0000 to U+001F and U+007F to U+009F and keeps the rest, so "a", line feed, "b"
        // becomes "ab".
        if (u >= 0x20 && !(u >= 0x7F && u <= 0x9F)) out += c;
    }
    return out;
}

// Names only: the values (nonce, code) never reach the log.
QString desktopQueryKeys(const QUrl &url) {
    QStringList keys;
    // A repeated name is listed once per occurrence, so a request refused for two "code" items
    // shows "code,code" in the log.
    for (const auto &[key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) keys << desktopPrintable(key);
    return keys.join(QLatin1Char(','));
}

// Only scheme, host, port and path are taken over from the base URL; its user info, query and
// fragment are left behind. With the base path "/api/", provider "qq" and port 50000, the path
// becomes "/api/auth/desktop/qq/start" and the query starts with "port=50000&nonce=".
QUrl desktopStartUrl(const QUrl &apiBaseUrl, const QString &provider, quint16 port, const QString &nonce) {
    // Read in encoded form and set again in encoded form below, so an escape in the base path is
    // not encoded a second time. Trailing slashes go first, or the joined path would hold
    // "//auth".
    QString path = apiBaseUrl.path(QUrl::FullyEncoded);
    while (path.endsWith(QLatin1Char('/'))) path.chop(1);
    QUrl url;
    url.setScheme(apiBaseUrl.scheme());
    url.setHost(apiBaseUrl.host());
    // A base URL without a port yields -1 here, and setting -1 leaves the new URL without one too.
    url.setPort(apiBaseUrl.port());
    url.setPath(path + QStringLiteral("/auth/desktop/") + provider + QStringLiteral("/start"), QUrl::StrictMode);
    url.setQuery(QStringLiteral("port=%1&nonce=%2").arg(port).arg(nonce), QUrl::StrictMode);
    return url;
}

// How one sign-in ends: the first of a valid callback, the time limit and the author's cancel.
struct DesktopSignInOutcome {
    std::optional<DesktopSocialCode> code;
    std::exception_ptr error;
    detail::TaskRaceSignal settled;

    // At most one of the two is ever set, because succeed and fail both return early once this is
    // true. A time limit that fires after an accepted callback therefore changes nothing.
    bool isSettled() const { return code || error; }
    // Decided at once, announced on the next turn: the waiting sign-in closes the server, which
    // must not happen while the server is still answering this callback.
    static void succeed(const std::shared_ptr<DesktopSignInOutcome> &outcome, DesktopSocialCode value) {
        if (outcome->isSettled()) return;
        outcome->code = std::move(value);
        // The lambda holds the outcome, so it is still alive when the queued signal fires, even if
        // the sign-in has finished by then.
        QMetaObject::invokeMethod(
            &outcome->settled, [outcome] { emit outcome->settled.finished(); }, Qt::QueuedConnection);
    }
    // Announces at once, unlike succeed: the timer and the cancel signal do not run inside the
    // server's answer, so the waiting sign-in may close the server straight away.
    void fail(std::exception_ptr failure) {
        if (isSettled()) return;
        error = std::move(failure);
        emit settled.finished();
    }
};

} // namespace

void DesktopSignInCancellation::cancel() {
    // The flag never goes back, so the signal is sent once per object and a new sign-in needs a
    // new object.
    if (_cancelled) return;
    _cancelled = true;
    emit cancelled();
}

std::optional<DesktopSocialCode> parseDesktopSocialCallback(const QString &hostHeader, const QString &method,
                                                            const QString &expectedNonce, int port,
                                                            const QString &expectedProvider, const QUrl &requestUrl) {
    if (method != QLatin1String("GET")) return std::nullopt;
    if (requestUrl.path(QUrl::FullyEncoded) != QLatin1String("/callback")) return std::nullopt;
    // The port is part of the comparison: with port 50000 "localhost:50000" passes, while plain
    // "localhost" or another port does not.
    if (hostHeader != QStringLiteral("127.0.0.1:%1").arg(port) && hostHeader != QStringLiteral("localhost:%1").arg(port)) {
        return std::nullopt;
    }
    if (requestUrl.hasFragment()) return std::nullopt;
    const QUrlQuery query(requestUrl);
    // All values of a name are collected, because asking for a single value would return the first
    // and hide a duplicate. A second nonce, provider or code makes the request ambiguous, and it
    // is refused.
    const QStringList nonces = query.allQueryItemValues(QStringLiteral("nonce"), QUrl::FullyDecoded);
    const QStringList providers = query.allQueryItemValues(QStringLiteral("provider"), QUrl::FullyDecoded);
    const QStringList codes = query.allQueryItemValues(QStringLiteral("code"), QUrl::FullyDecoded);
    const QStringList redirects = query.allQueryItemValues(QStringLiteral("redirectUri"), QUrl::FullyDecoded);
    if (nonces.size() != 1 || providers.size() != 1 || codes.size() != 1 || redirects.size() > 1) return std::nullopt;
    if (nonces.constFirst() != expectedNonce || providers.constFirst() != expectedProvider) return std::nullopt;
    const QString &code = codes.constFirst();
    if (code.isEmpty() || code.size() > desktopMaxCodeLength) return std::nullopt;
    // The redirect URI is handed on unjudged; whoever uses it has to check it first.
    return DesktopSocialCode{code, expectedProvider,
                             redirects.isEmpty() ? std::nullopt : std::optional<QString>(redirects.constFirst())};
}

std::optional<DesktopSocialCode> parseLoopbackRequest(const LoopbackRequest &request, const QString &expectedNonce, int port,
                                                      const QString &expectedProvider) {
    return parseDesktopSocialCallback(request.host, request.method, expectedNonce, port, expectedProvider, request.url);
}

QCoro::Task<DesktopSocialCode> launchDesktopSocialCode(QUrl apiBaseUrl, QString provider,
                                                       DesktopSocialSignInOptions options) {
    // Checked before the server starts, since the name becomes a segment of the start URL's path.
    if (provider != QLatin1String("wechat") && provider != QLatin1String("qq") && provider != QLatin1String("google")) {
        throw AppException(QStringLiteral("invalid_argument"),
                           QStringLiteral("Unsupported desktop sign-in provider: ") + provider);
    }
    // The browser pages speak the interface language of the moment the sign-in starts.
    const QString completedText = appText(MessageKeys::authDesktopSignInCompletedPage);
    const QString alreadyCompletedText = appText(MessageKeys::authDesktopSignInAlreadyCompletedPage);
    const QString nonce = desktopSignInNonce();
    auto outcome = std::make_shared<DesktopSignInOutcome>();

    // The handler refers to this variable, not to a copy, so it sees the real port that listen()
    // assigns below. Text, nonce and provider are also held by reference and live in this
    // coroutine for as long as the server does.
    quint16 port = 0;
    LoopbackCallbackServer server([&](const LoopbackRequest &request) -> LoopbackResponse {
        const auto code = parseLoopbackRequest(request, nonce, port, provider);
        if (!code) {
            AppDiagnostics::debugConsole(
                QStringLiteral("[AUTH] loopback callback rejected: method=%1 path=%2 host=%3 expectedHost=127.0.0.1:%4 "
                               "provider=%5 queryKeys=%6")
                    .arg(desktopPrintable(request.method), desktopPrintable(request.url.path(QUrl::FullyEncoded)),
                         desktopPrintable(request.host))
                    .arg(port)
                    .arg(provider, desktopQueryKeys(request.url)));
            return {400, "text/plain; charset=utf-8", "Invalid OAuth response."};
        }
        // A valid callback that comes again, for example after a page reload, gets its own page,
        // and the first code stays in place.
        if (outcome->isSettled()) return {200, "text/html; charset=utf-8", desktopSignInPage(alreadyCompletedText)};
        DesktopSignInOutcome::succeed(outcome, *code);
        return {200, "text/html; charset=utf-8", desktopSignInPage(completedText)};
    });
    port = server.listen();

    // A callback can arrive while this is still awaited; the handler then stores the code and the
    // wait below is skipped.
    if (!co_await options.openBrowser(desktopStartUrl(apiBaseUrl, provider, port, nonce).toString(QUrl::FullyEncoded))) {
        server.close();
        throw UserAuthError(QStringLiteral("无法打开系统浏览器完成授权。"), std::nullopt, std::nullopt,
                            QStringLiteral("authErrorBrowserUnavailable"));
    }

    // The limit starts only after the browser has opened, so the time spent opening it does not
    // count. The default of 180,000 ms is three minutes.
    const std::unique_ptr<AppTimerHandle> limit = options.clock->schedule(options.waitLimitMs, [outcome] {
        outcome->fail(std::make_exception_ptr(UserAuthError(appText(MessageKeys::authErrorBrowserSignInTimedOut),
                                                            QStringLiteral("sign_in_timeout"), std::nullopt,
                                                            QString(MessageKeys::authErrorBrowserSignInTimedOut))));
    });
    const auto cancelled = [outcome] {
        outcome->fail(std::make_exception_ptr(UserAuthError(appText(MessageKeys::authErrorBrowserSignInCancelled),
                                                            QStringLiteral("sign_in_cancelled"), std::nullopt,
                                                            QString(MessageKeys::authErrorBrowserSignInCancelled))));
    };
    QMetaObject::Connection cancelConnection;
    if (options.cancellation) {
        cancelConnection = QObject::connect(options.cancellation.get(), &DesktopSignInCancellation::cancelled,
                                            &outcome->settled, cancelled);
        // A cancel sent before the connection was made would go unheard, so the flag is read once
        // after connecting.
        if (options.cancellation->isCancelled()) cancelled();
    }
    // Waiting on an outcome already settled by fail would never end, because its signal has
    // already been sent.
    if (!outcome->isSettled()) co_await qCoro(&outcome->settled, &detail::TaskRaceSignal::finished);
    // The cancellation object may outlive this sign-in, and its connection would keep the outcome
    // alive. Without a cancellation the connection is empty and this does nothing.
    QObject::disconnect(cancelConnection);
    server.close();
    if (outcome->error) std::rethrow_exception(outcome->error);
    // The wait ends only when settled and the error is ruled out above, so the code is present.
    co_return *outcome->code;
}

std::optional<QString> refreshTokenFromCallbackUri(const QUrl &url) {
    // A missing parameter reads as an empty string, so absent and blank end alike.
    const QString token = TextRules::trim(QUrlQuery(url).queryItemValue(QStringLiteral("refreshToken"), QUrl::FullyDecoded));
    if (token.isEmpty()) return std::nullopt;
    return token;
}

QUrl buildAuthPopupBridgeUri(const QUrl &baseUrl) {
    // Replaces the last segment of the base path: "/app/index.html" and "/app/" both give
    // "/app/auth-popup-bridge.html", but "/app" gives "/auth-popup-bridge.html".
    const QUrl resolved = baseUrl.resolved(QUrl(QStringLiteral("auth-popup-bridge.html")));
    QUrl bridge;
    bridge.setScheme(resolved.scheme());
    bridge.setHost(resolved.host());
    bridge.setPort(resolved.port());
    bridge.setPath(resolved.path(QUrl::FullyEncoded), QUrl::StrictMode);
    return bridge;
}

// The result begins with "&", so it can only follow a query that already has an item.
QString authPopupBridgeQuery(const QUrl &baseUrl, bool enabled) {
    if (!enabled) return {};
    // Encoded as a URI component: only "!", "'", "(", ")" and "*" stay beside the unreserved set.
    return QStringLiteral("&popupBridge=") + QString::fromLatin1(QUrl::toPercentEncoding(
                                                 buildAuthPopupBridgeUri(baseUrl).toString(QUrl::FullyEncoded), "!'()*"));
}

QString authWechatPopupQuery(const QUrl &baseUrl, bool enabled) {
    const QString bridge = authPopupBridgeQuery(baseUrl, enabled);
    return bridge.isEmpty() ? QString() : QStringLiteral("&popup=1") + bridge;
}

} // namespace inkvale
