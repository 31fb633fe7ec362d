#pragma once

#include "app/platform/app_clock.h"
#include "features/user/data/loopback_callback_server.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace inkvale {

// The one-time code the back end hands the desktop through the loopback callback.
struct DesktopSocialCode {
    // 1 to 2,048 characters; for Google a ticket.
    QString code;
    // The provider that was asked, which the callback confirmed.
    QString provider;
    // Sent along for QQ, whose exchange needs it.
    std::optional<QString> redirectUri;

    bool operator==(const DesktopSocialCode &) const = default;
};

// Lets the author give up a browser sign-in that is still waiting.
class DesktopSignInCancellation : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void cancel();
    bool isCancelled() const { return _cancelled; }

signals:
    void cancelled();

private:
    bool _cancelled = false;
};

struct DesktopSocialSignInOptions {
    static constexpr qint64 defaultWaitLimitMs = 180'000;

    // Opens the start page in the system browser; false when it could not be opened.
    std::function<QCoro::Task<bool>(QString url)> openBrowser;
    std::shared_ptr<AppClock> clock = AppClock::system();
    qint64 waitLimitMs = defaultWaitLimitMs;
    std::shared_ptr<DesktopSignInCancellation> cancellation;
};

// The one valid form of a callback request, or nothing: a GET of exactly "/callback" with the
// host header "127.0.0.1:<port>" or "localhost:<port>", no fragment, exactly one "nonce",
// "provider" and "code", the expected nonce and provider, a code of 1 to 2,048 characters and
// at most one "redirectUri".
std::optional<DesktopSocialCode> parseDesktopSocialCallback(const QString &hostHeader, const QString &method,
                                                            const QString &expectedNonce, int port,
                                                            const QString &expectedProvider, const QUrl &requestUrl);
std::optional<DesktopSocialCode> parseLoopbackRequest(const LoopbackRequest &request, const QString &expectedNonce, int port,
                                                      const QString &expectedProvider);

// Signs in through the system browser: opens the back end's start page of the provider
// ("google", "wechat" or "qq") and waits on a one-shot server on 127.0.0.1 for the back end's
// redirect with the code. Ends with the code, or fails: the browser did not open, no valid
// callback came within the wait limit ("sign_in_timeout"), or the author cancelled
// ("sign_in_cancelled"). The server is closed in every case before the result is passed on.
// The pages the browser shows afterwards are in the interface language.
QCoro::Task<DesktopSocialCode> launchDesktopSocialCode(QUrl apiBaseUrl, QString provider,
                                                       DesktopSocialSignInOptions options);

// The "refreshToken" query parameter of a callback URL, trimmed; nothing when blank or absent.
std::optional<QString> refreshTokenFromCallbackUri(const QUrl &url);

// The pop-up bridge of the sign-in pages when the application runs inside a web page; here the
// repository always passes `enabled` false, so both suffixes are empty.
QUrl buildAuthPopupBridgeUri(const QUrl &baseUrl);
QString authPopupBridgeQuery(const QUrl &baseUrl, bool enabled);
QString authWechatPopupQuery(const QUrl &baseUrl, bool enabled);

} // namespace inkvale
