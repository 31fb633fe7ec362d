#include "features/migration/data/legacy_account_request.h"

#include "features/social_core/domain/server_error_codes.h"
#include "features/social_core/domain/social_api_exception.h"
#include "features/social_core/domain/user_auth_feature_config.h"
#include "features/social_core/domain/user_session_controller.h"
#include "shared/data/json_support.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

LegacyAccountRequester::LegacyAccountRequester(std::shared_ptr<UserAuthFeatureConfig> config,
                                               std::shared_ptr<UserSessionController> session,
                                               std::shared_ptr<AppClock> clock, qint64 timeoutMs, qint64 maxAnswerBytes,
                                               Fail fail)
    : _config(std::move(config)), _session(std::move(session)),
      _client(clock ? std::move(clock) : AppClock::system(), timeoutMs, maxAnswerBytes), _fail(std::move(fail)) {}

std::optional<QString> LegacyAccountRequester::_token() const {
    if (!_session) return std::nullopt;
    const std::optional<QString> jwt = _session->state().jwt;
    if (!jwt || TextRules::isBlank(*jwt)) return std::nullopt;
    return TextRules::trim(*jwt);
}

QUrl LegacyAccountRequester::joinedUrl(const QString &baseUrl, const QString &encodedPath, const QString &encodedQuery) {
    QUrl url(baseUrl);
    QString path = url.path(QUrl::FullyEncoded) + encodedPath;
    while (path.contains(QLatin1String("//"))) path.replace(QLatin1String("//"), QLatin1String("/"));
    url.setPath(path, QUrl::StrictMode);
    url.setQuery(encodedQuery.isEmpty() ? QString() : encodedQuery, QUrl::StrictMode);
    url.setFragment(QString());
    return url;
}

std::optional<QString> LegacyAccountRequester::errorCodeOf(const QByteArray &body, bool trimmed) {
    const std::optional<Json> parsed = json::tryParseBytes(body);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    const auto error = parsed->find("error");
    if (error == parsed->end() || !error->is_string()) return std::nullopt;
    const QString code = json::toQString(error->get<std::string>());
    if (TextRules::isBlank(code)) return std::nullopt;
    return trimmed ? TextRules::trim(code) : code;
}

QCoro::Task<PlainApiClient::Answer> LegacyAccountRequester::get(QString encodedPath, QString encodedQuery,
                                                                QString tooLargeCode) {
    const std::optional<QString> token = _token();
    if (!token) _fail(QStringLiteral("auth_required"));
    if (_closed) _fail(QStringLiteral("network_unavailable"));
    const QUrl url = joinedUrl(_config ? _config->requireApiBaseUrl() : QString(), encodedPath, encodedQuery);
    std::optional<QString> failure;
    PlainApiClient::Answer answer;
    try {
        answer = co_await _client.send(QByteArrayLiteral("GET"), url, {}, {}, token);
    } catch (const SocialApiException &error) {
        failure = error.clientCode() == ServerErrorCodes::responseTooLarge ? tooLargeCode : error.clientCode();
    }
    if (failure) _fail(*failure);
    co_return answer;
}

} // namespace inkvale
