#include "features/user/data/user_checkin_repository.h"

#include "features/social_core/data/social_http_answer.h"
#include "features/social_core/domain/server_error_codes.h"
#include "features/social_core/domain/social_api_exception.h"
#include "features/social_core/domain/social_json_readers.h"
#include "features/social_core/domain/user_auth_feature_config.h"

#include <limits>

namespace inkvale {

namespace {

int checkinInt(const Json &object, const char *key) {
    return static_cast<int>(socialjson::readInteger(object, key).value_or(0));
}

bool checkinTrue(const Json &object, const char *key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

const Json &checkinMap(const Json &object, const char *key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_object()) {
        throw StateError(QStringLiteral("Expected map in \"%1\".").arg(QLatin1String(key)));
    }
    return *it;
}

std::optional<double> checkinNumber(const Json &object, const char *key) {
    const auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    if (it->is_number()) return it->get<double>();
    if (it->is_string()) {
        bool ok = false;
        const double value = QString::fromStdString(it->get<std::string>()).trimmed().toDouble(&ok);
        if (ok) return value;
    }
    return std::nullopt;
}


// Failures carry the client codes every back-end client uses ("unauthorized",
// "rate_limited" with its retry hint, "server_error"…), with the message the check-in texts
// expect.
Json decodeCheckinAnswer(int status, const QByteArray &body, const std::optional<QByteArray> &retryAfterHeader) {
    const bool ok = status >= 200 && status < 300;
    Json value = Json::object();
    if (!body.isEmpty()) {
        std::optional<Json> parsed = json::tryParseBytes(body);
        if (!parsed) {
            if (ok) throw MalformedResponseError(QStringLiteral("The server's answer (HTTP %1) is not JSON.").arg(status));
        } else {
            value = parsed->is_object() ? std::move(*parsed) : Json{{"raw", std::move(*parsed)}};
        }
    }
    if (ok) return value;
    const QString message = status == 401 ? InkvaleCheckinRepository::unauthorizedMessage
                                          : socialjson::readText(value, "message")
                                                .value_or(socialjson::readText(value, "error")
                                                              .value_or(QStringLiteral("HTTP %1").arg(status)));
    throw AppException(ServerErrorCodes::forStatus(status), message, status, socialRetryHint(value, retryAfterHeader));
}

} // namespace

CheckinReward CheckinReward::fromJson(const Json &json) {
    return {checkinInt(json, "baseReward"), checkinInt(json, "streakReward"), checkinInt(json, "totalReward")};
}

CheckinStatus CheckinStatus::fromJson(const Json &json) {
    CheckinStatus status;
    status.checkedIn = checkinTrue(json, "checkedIn");
    status.canClaim = checkinTrue(json, "canClaim");
    status.streakDays = checkinInt(json, "streakDays");
    status.reward = checkinInt(json, "reward");
    status.rewardDetail = CheckinReward::fromJson(checkinMap(json, "rewardDetail"));
    const auto last = json.find("lastCheckinAt");
    if (last != json.end() && last->is_string()) status.lastCheckinAt = QString::fromStdString(last->get<std::string>());
    return status;
}

CheckinClaimResult CheckinClaimResult::fromJson(const Json &json) {
    CheckinClaimResult result;
    result.ok = checkinTrue(json, "ok");
    result.reward = CheckinReward::fromJson(checkinMap(json, "reward"));
    result.balanceAfter = checkinNumber(json, "balanceAfter");
    return result;
}

InkvaleCheckinRepository::InkvaleCheckinRepository(std::shared_ptr<UserAuthFeatureConfig> config,
                                                   InkvaleCheckinRepositoryOptions options)
    : _config(std::move(config)), _options(std::move(options)), _transport(_options.clock) {}

InkvaleCheckinRepository::~InkvaleCheckinRepository() = default;

QCoro::Task<std::optional<CheckinStatus>> InkvaleCheckinRepository::fetchStatus(QString accessToken) {
    Json answer;
    try {
        answer = co_await _send(QByteArrayLiteral("GET"), ApiPath(QStringLiteral("/checkin/status")), accessToken);
    } catch (const AppException &error) {
        // Decided by the status: a server message that merely mentions the word is a failure.
        if (error.httpStatus() == 401) co_return std::nullopt;
        throw;
    }
    co_return CheckinStatus::fromJson(answer);
}

QCoro::Task<CheckinClaimResult> InkvaleCheckinRepository::claimToday(QString accessToken) {
    const Json answer = co_await _send(QByteArrayLiteral("POST"), ApiPath(QStringLiteral("/checkin/claim")), accessToken);
    co_return CheckinClaimResult::fromJson(answer);
}

QCoro::Task<Json> InkvaleCheckinRepository::_send(QByteArray verb, ApiPath path, QString accessToken) {
    HttpExchange exchange;
    exchange.request = QNetworkRequest(path.resolve(_config->requireApiBaseUrl()));
    exchange.request.setRawHeader("Authorization", "Bearer " + accessToken.toUtf8());
    // A claim sent twice after a dropped connection would be claimed twice: the transport sends
    // a body at most once.
    if (verb == "POST") {
        exchange.request.setRawHeader("Content-Type", "application/json");
        exchange.body = QByteArrayLiteral("{}");
    }
    exchange.verb = std::move(verb);
    exchange.timeoutMs = _options.timeoutMs;
    const HttpAnswer answer = requireSocialAnswer(co_await _transport.send(std::move(exchange)));
    co_return decodeCheckinAnswer(answer.status, answer.body, answer.header("retry-after"));
}

} // namespace inkvale
