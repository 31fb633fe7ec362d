#pragma once

#include "app/platform/app_clock.h"
#include "shared/data/http_transport.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace inkvale {

// A plain HTTP client of one service: one request per call, no retry, no token refresh.
// A request body reaches the server at most once (sendOnce). Redirects are not followed (a 3xx comes back as the answer), an answer above the
// client's size cap fails with "response_too_large", and a request gives up after the time limit with
// "network_timeout"; no answer at all is "network_unavailable" (SocialApiException). The
// client lives as long as the service that owns it.
class PlainApiClient {
public:
    static constexpr qint64 defaultTimeoutMs = 30'000;

    struct Answer {
        int status = 0;
        QByteArray body;
    };

    explicit PlainApiClient(std::shared_ptr<AppClock> clock = AppClock::system(), qint64 timeoutMs = defaultTimeoutMs,
                            qint64 maxAnswerBytes = backendAnswerMaxBytes);
    ~PlainApiClient();

    PlainApiClient(const PlainApiClient &) = delete;
    PlainApiClient &operator=(const PlainApiClient &) = delete;

    // The bearer token goes only to an https or a loopback server; elsewhere it is left out.
    QCoro::Task<Answer> send(QByteArray verb, QUrl url, QByteArray payload = {}, QByteArray contentType = {},
                             std::optional<QString> bearerToken = std::nullopt);

    // Only an encrypted connection, or one that never leaves the machine, may carry a token.
    static bool mayCarryToken(const QUrl &url);

private:
    qint64 _timeoutMs;
    qint64 _maxAnswerBytes;
    HttpTransport _transport;
};

} // namespace inkvale
