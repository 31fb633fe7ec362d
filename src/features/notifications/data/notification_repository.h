#pragma once

#include "app/platform/app_clock.h"
#include "features/social_core/data/plain_api_client.h"
#include "shared/data/json_support.h"

#include <QByteArray>
#include <QUrl>

#include <memory>

namespace inkvale {

class UserAuthFeatureConfig;
class UserSessionController;

// The back end's push configuration.
struct NotificationBackendStatus {
    bool apnsConfigured = false;
    qint64 iosDeviceCount = 0;
    bool androidSupported = false;

    // The flags count only as the JSON literal true; the count is an integer, a real truncated,
    // else 0.
    static NotificationBackendStatus fromJson(const Json &json);

    bool operator==(const NotificationBackendStatus &) const = default;
};

// Asks the back end for its push configuration ("/push/status") over a plain client of its
// own: one request, no retry, no token refresh; given up after 30 s ("network_timeout"),
// redirects not followed, the token sent only to https or loopback servers, answers capped.
class NotificationRepository {
public:
    static constexpr QLatin1StringView signInRequiredMessage{"Notification push requires a signed-in account."};

    NotificationRepository(std::shared_ptr<UserAuthFeatureConfig> config, std::shared_ptr<UserSessionController> session,
                           std::shared_ptr<AppClock> clock = AppClock::system(),
                           qint64 timeoutMs = PlainApiClient::defaultTimeoutMs);
    ~NotificationRepository();

    // Signed out: fails with signInRequiredMessage before any request. Outside 2xx: the
    // server's "message", else "error", else "HTTP <status>"; a body that is not JSON fails
    // with the decoder's error.
    QCoro::Task<NotificationBackendStatus> loadBackendStatus();

    // The registry's disposer; later calls fail.
    void close();

    // The base URL of the selected environment with the path appended, "//" collapsed.
    QUrl _uri(const QString &path) const;
    static Json _decodeResponse(int status, const QByteArray &body);

private:
    std::shared_ptr<UserAuthFeatureConfig> _config;
    std::shared_ptr<UserSessionController> _session;
    std::shared_ptr<PlainApiClient> _client;
};

} // namespace inkvale
