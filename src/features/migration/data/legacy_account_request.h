#pragma once

#include "features/social_core/data/plain_api_client.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace inkvale {

class UserAuthFeatureConfig;
class UserSessionController;

// The GET requests of the legacy-account endpoints, shared by their two clients: the session's
// trimmed token as the one header, the base URL's path joined to the operation's without a
// doubled slash, and every failure as the owning client's exception (`fail` throws it).
class LegacyAccountRequester {
public:
    using Fail = std::function<void(const QString &code)>;

    LegacyAccountRequester(std::shared_ptr<UserAuthFeatureConfig> config, std::shared_ptr<UserSessionController> session,
                           std::shared_ptr<AppClock> clock, qint64 timeoutMs, qint64 maxAnswerBytes, Fail fail);

    // `encodedPath` is already percent-encoded; `encodedQuery` too, without "?". Transport
    // failures become "network_timeout" or "network_unavailable"; an answer past the cap
    // becomes `tooLargeCode`. Statuses are the caller's to read.
    QCoro::Task<PlainApiClient::Answer> get(QString encodedPath, QString encodedQuery, QString tooLargeCode);

    // The client is closed: a later call fails "network_unavailable" without sending.
    void close() { _closed = true; }

    // "error" of a JSON object body when it is a text that is not blank, trimmed or as sent.
    static std::optional<QString> errorCodeOf(const QByteArray &body, bool trimmed);

    // The base URL's path followed by the operation's, every "//" made "/".
    static QUrl joinedUrl(const QString &baseUrl, const QString &encodedPath, const QString &encodedQuery);

private:
    std::optional<QString> _token() const;

    std::shared_ptr<UserAuthFeatureConfig> _config;
    std::shared_ptr<UserSessionController> _session;
    PlainApiClient _client;
    Fail _fail;
    bool _closed = false;
};

} // namespace inkvale
