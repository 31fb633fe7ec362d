#pragma once

#include "app/platform/app_clock.h"
#include "shared/data/http_transport.h"
#include "features/social_core/data/api_path.h"
#include "shared/data/json_support.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>


namespace inkvale {

class UserAuthFeatureConfig;

// The requests of the account endpoints. Each goes to the base URL in effect at the moment it
// is sent, asks for texts in the interface language ("zh-CN" or "en"), carries the access token
// only when one is given, follows no redirect and is given up after the time limit.
//
// Failures: the server's answer outside 2xx is a UserAuthError with the server's code and
// message ("HTTP <status>" when the body is not JSON); a 2xx body that is not JSON is a
// MalformedResponseError; no answer in time is "network_timeout", no connection
// "network_unavailable"; without a configured server nothing is sent
// ("backend_not_configured").
class UserAuthHttpClient {
public:
    static constexpr qint64 defaultTimeoutMs = 15'000;

    UserAuthHttpClient(std::shared_ptr<UserAuthFeatureConfig> config, std::shared_ptr<AppClock> clock,
                       qint64 timeoutMs = defaultTimeoutMs);
    ~UserAuthHttpClient();

    // The answer's object; an empty body is an empty object and a JSON value that is not an
    // object comes as {"raw": value}.
    QCoro::Task<Json> postJson(ApiPath path, Json body, std::optional<QString> token = std::nullopt);
    QCoro::Task<Json> patchJson(ApiPath path, QString token, Json body);
    QCoro::Task<Json> deleteJson(ApiPath path, QString token);
    QCoro::Task<Json> getJson(ApiPath path, std::optional<QString> token = std::nullopt);

    // Decodes an answer; see the class comment. A failure keeps the retry hint of the body's
    // "retryAfterSec" or, without it, of the "retry-after" header.
    static Json decodeResponse(int status, const QByteArray &body,
                               const std::optional<QByteArray> &retryAfterHeader = std::nullopt);

private:
    QCoro::Task<Json> _send(QByteArray verb, ApiPath path, std::optional<Json> body, std::optional<QString> token);

    std::shared_ptr<UserAuthFeatureConfig> _config;
    qint64 _timeoutMs;
    HttpTransport _transport;
};

} // namespace inkvale
