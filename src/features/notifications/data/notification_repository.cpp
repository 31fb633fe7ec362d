/*
 * Fetches the back end's push status with one authenticated GET and turns the answer into a small
 * value type. A request checks the session, then the client, then the base URL, so each missing
 * precondition fails before anything is sent. The reply then passes through _decodeResponse, which
 * throws for a bad status, and fromJson, which falls back to defaults for fields it can't use.
 */
#include "features/notifications/data/notification_repository.h"

#include "features/social_core/domain/social_api_exception.h"
#include "features/social_core/domain/social_json_readers.h"
#include "features/social_core/domain/user_session_controller.h"
#include "features/social_core/domain/user_auth_feature_config.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

namespace {

// A string is taken without its JSON quotes; an object such as {"code": 7} is shown as its JSON
// text.
QString notificationTextForm(const Json &value) {
    if (value.is_string()) return json::toQString(value.get_ref<const std::string &>());
    return json::dump(value);
}

} // namespace

NotificationBackendStatus NotificationBackendStatus::fromJson(const Json &json) {
    NotificationBackendStatus status;
    // A reply wrapped by _decodeResponse is still an object, so it gets past this check and ends
    // with the defaults because its only key is "raw".
    if (!json.is_object()) return status;
    const auto literalTrue = [&json](const char *key) {
        const auto it = json.find(key);
        return it != json.end() && it->is_boolean() && it->get<bool>();
    };
    status.apnsConfigured = literalTrue("apnsConfigured");
    status.androidSupported = literalTrue("androidSupported");
    if (const auto count = json.find("iosDeviceCount"); count != json.end() && count->is_number()) {
        status.iosDeviceCount = socialjson::readInteger(*count).value_or(0);
    }
    return status;
}

// A null clock is replaced by the system clock, so the client has one either way.
NotificationRepository::NotificationRepository(std::shared_ptr<UserAuthFeatureConfig> config,
                                               std::shared_ptr<UserSessionController> session,
                                               std::shared_ptr<AppClock> clock, qint64 timeoutMs)
    : _config(std::move(config)),
      _session(std::move(session)),
      _client(std::make_shared<PlainApiClient>(clock ? std::move(clock) : AppClock::system(), timeoutMs)) {}

NotificationRepository::~NotificationRepository() = default;

void NotificationRepository::close() { _client.reset(); }

QUrl NotificationRepository::_uri(const QString &path) const {
    const QString base = _config ? apiBaseUrlOf(*_config) : QString();
    if (TextRules::isBlank(base)) throw SocialApiException::backendNotConfigured();
    QUrl url(TextRules::trim(base));
    // Only the path is joined and collapsed, so the "//" after the scheme stays: base path "/api/"
    // and "/push/status" give "/api//push/status", then "/api/push/status". The loop repeats
    // because one pass turns "///" into "//".
    QString joined = url.path() + (path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path);
    while (joined.contains(QStringLiteral("//"))) joined.replace(QStringLiteral("//"), QStringLiteral("/"));
    url.setPath(joined);
    return url;
}

Json NotificationRepository::_decodeResponse(int status, const QByteArray &body) {
    // An empty body stays an empty object, so a 204 yields the defaults and a bare 500 ends as
    // "HTTP 500".
    Json value = Json::object();
    if (!body.isEmpty()) {
        // The one way in for JSON text: its error is what the caller sees.
        value = json::parseBytes(body);
        if (!value.is_object()) value = Json{{"raw", std::move(value)}};
    }
    if (status >= 200 && status <= 299) return value;
    // A null "message" is passed over, so {"message": null, "error": "busy"} fails with "busy".
    for (const char *key : {"message", "error"}) {
        const auto it = value.find(key);
        if (it != value.end() && !it->is_null()) throw StateError(notificationTextForm(*it));
    }
    throw StateError(QStringLiteral("HTTP %1").arg(status));
}

QCoro::Task<NotificationBackendStatus> NotificationRepository::loadBackendStatus() {
    const UserSessionState state = _session ? _session->state() : UserSessionState{};
    if (!state.isAuthenticated() || !state.jwt || state.jwt->isEmpty()) throw StateError(signInRequiredMessage);
    // This copy keeps the client alive if close() runs during the request; close() only makes
    // later calls fail.
    const std::shared_ptr<PlainApiClient> client = _client;
    if (!client) throw StateError(QStringLiteral("The push-status client is closed."));
    const QUrl url = _uri(QStringLiteral("/push/status"));
    // Named values: GCC may destroy a temporary built inside a co_await expression twice.
    const QByteArray verb = QByteArrayLiteral("GET");
    const QByteArray none;
    const std::optional<QString> token = state.jwt;
    const PlainApiClient::Answer answer = co_await client->send(verb, url, none, none, token);
    co_return NotificationBackendStatus::fromJson(_decodeResponse(answer.status, answer.body));
}

} // namespace inkvale
