#include "features/user/data/user_auth_http_client.h"

#include "app/platform/platform_profile.h"
#include "features/social_core/data/social_http_answer.h"
#include "features/social_core/domain/server_error_codes.h"
#include "features/social_core/domain/social_api_exception.h"
#include "features/social_core/domain/social_json_readers.h"
#include "features/social_core/domain/user_auth_error.h"
#include "features/social_core/domain/user_auth_feature_config.h"

#include <limits>

namespace inkvale {

namespace {
UserAuthError userAuthTransportError(const SocialApiException &error) {
    return UserAuthError(error.message(), error.code());
}
} // namespace

UserAuthHttpClient::UserAuthHttpClient(std::shared_ptr<UserAuthFeatureConfig> config, std::shared_ptr<AppClock> clock,
                                       qint64 timeoutMs)
    : _config(std::move(config)), _timeoutMs(timeoutMs), _transport(std::move(clock)) {}

UserAuthHttpClient::~UserAuthHttpClient() = default;

QCoro::Task<Json> UserAuthHttpClient::postJson(ApiPath path, Json body, std::optional<QString> token) {
    co_return co_await _send(QByteArrayLiteral("POST"), std::move(path), std::move(body), std::move(token));
}

QCoro::Task<Json> UserAuthHttpClient::patchJson(ApiPath path, QString token, Json body) {
    co_return co_await _send(QByteArrayLiteral("PATCH"), std::move(path), std::move(body), std::move(token));
}

QCoro::Task<Json> UserAuthHttpClient::deleteJson(ApiPath path, QString token) {
    co_return co_await _send(QByteArrayLiteral("DELETE"), std::move(path), Json::object(), std::move(token));
}

QCoro::Task<Json> UserAuthHttpClient::getJson(ApiPath path, std::optional<QString> token) {
    co_return co_await _send(QByteArrayLiteral("GET"), std::move(path), std::nullopt, std::move(token));
}

Json UserAuthHttpClient::decodeResponse(int status, const QByteArray &body,
                                        const std::optional<QByteArray> &retryAfterHeader) {
    const bool ok = status >= 200 && status < 300;
    Json value = Json::object();
    if (!body.isEmpty()) {
        std::optional<Json> parsed = json::tryParseBytes(body);
        if (!parsed) {
            // A proxy's HTML page says nothing about the request but its status.
            if (!ok) {
                throw UserAuthError(QStringLiteral("HTTP %1").arg(status), std::nullopt, status, std::nullopt,
                                    socialRetryHint(Json::object(), retryAfterHeader));
            }
            throw MalformedResponseError(QStringLiteral("The server's answer (HTTP %1) is not JSON.").arg(status));
        }
        value = parsed->is_object() ? std::move(*parsed) : Json{{"raw", std::move(*parsed)}};
    }
    if (ok) return value;
    std::optional<QString> code = socialjson::readText(value, "code");
    if (!code) code = socialjson::readText(value, "error");
    QString message = socialjson::readText(value, "message")
                          .value_or(socialjson::readText(value, "error").value_or(QStringLiteral("HTTP %1").arg(status)));
    throw UserAuthError(std::move(message), std::move(code), status, std::nullopt,
                        socialRetryHint(value, retryAfterHeader));
}

QCoro::Task<Json> UserAuthHttpClient::_send(QByteArray verb, ApiPath path, std::optional<Json> body,
                                            std::optional<QString> token) {
    HttpExchange exchange;
    exchange.request = QNetworkRequest(path.resolve(_config->requireApiBaseUrl()));
    if (body) exchange.request.setRawHeader("Content-Type", "application/json");
    // Reads carry it too: the network layer would otherwise send the system's language.
    exchange.request.setRawHeader("Accept-Language", AppLanguage::isChinese() ? "zh-CN" : "en");
    if (token && !token->isEmpty()) exchange.request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    exchange.body = body && verb != "DELETE" ? QByteArray::fromStdString(body->dump()) : QByteArray();
    exchange.verb = std::move(verb);
    exchange.timeoutMs = _timeoutMs;
    const HttpAnswer answer = co_await _transport.send(std::move(exchange));
    try {
        requireSocialAnswer(answer);
    } catch (const SocialApiException &error) {
        throw userAuthTransportError(error);
    }
    co_return decodeResponse(answer.status, answer.body, answer.header("retry-after"));
}

} // namespace inkvale
