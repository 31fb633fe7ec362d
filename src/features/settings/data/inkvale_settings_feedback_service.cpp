/*
 * Sends feedback and reads feedback tickets over HTTP, turning answers outside 2xx into typed
 * exceptions. Submitting and listing the user's own tickets first take a token from the session
 * and fail as unauthorized without one, before any request goes out; the resolved list is asked
 * for without a token. Both lists run through one fetch routine that checks the shape of the
 * answer and decodes its items.
 */
#include "features/settings/data/inkvale_settings_feedback_service.h"

#include "features/social_core/data/api_path.h"
#include "features/social_core/domain/user_session_controller.h"
#include "features/social_core/domain/user_auth_feature_config.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

InkvaleSettingsFeedbackService::InkvaleSettingsFeedbackService(std::shared_ptr<UserAuthFeatureConfig> config,
                                                               std::shared_ptr<UserSessionController> session,
                                                               std::shared_ptr<AppClock> clock, qint64 timeoutMs)
    : _config(std::move(config)), _session(std::move(session)), _client(std::move(clock), timeoutMs) {}

// A missing session, a missing token and a blank one all give nothing, so callers have a single
// case to test.
std::optional<QString> InkvaleSettingsFeedbackService::_token() const {
    if (!_session) return std::nullopt;
    const std::optional<QString> jwt = _session->state().jwt;
    if (!jwt || TextRules::isBlank(*jwt)) return std::nullopt;
    return TextRules::trim(*jwt);
}

QUrl InkvaleSettingsFeedbackService::_url(const QString &path) const {
    return ApiPath(path).resolve(_config ? _config->requireApiBaseUrl() : QString());
}

std::optional<QString> InkvaleSettingsFeedbackService::_readErrorMessage(const QByteArray &body) {
    const QString text = TextRules::trim(QString::fromUtf8(body));
    if (text.isEmpty()) return std::nullopt;
    std::optional<QString> message;
    if (const std::optional<Json> parsed = json::tryParseBytes(body)) {
        // Valid JSON of another shape, such as an array or a bare number, gives nothing; only a
        // body that fails to parse is passed on as plain text.
        if (!parsed->is_object()) return std::nullopt;
        const auto error = parsed->find("error");
        if (error == parsed->end() || !error->is_string()) return std::nullopt;
        message = TextRules::trim(json::toQString(error->get<std::string>()));
        if (message->isEmpty()) return std::nullopt;
    } else {
        message = text;
    }
    // A text of 301 characters keeps its first 299 and gains the ellipsis, which makes exactly
    // 300. Counting graphemes keeps a combined character from being cut in half.
    if (TextRules::graphemeCount(*message) > maxMessageLength) {
        message = TextRules::graphemePrefix(*message, maxMessageLength - 1) + QStringLiteral("…");
    }
    return message;
}

// Builds the exception and returns it; the callers do the throwing. A status not listed here, such
// as 404 or 500, stays a server failure.
SettingsFeedbackException InkvaleSettingsFeedbackService::_throwForStatus(int status, const QByteArray &body) {
    SettingsFeedbackFailureKind kind = SettingsFeedbackFailureKind::server;
    if (status == 401) kind = SettingsFeedbackFailureKind::unauthorized;
    if (status == 403) kind = SettingsFeedbackFailureKind::forbidden;
    if (status == 400 || status == 409) kind = SettingsFeedbackFailureKind::invalid;
    return SettingsFeedbackException(kind, _readErrorMessage(body), status);
}

QCoro::Task<> InkvaleSettingsFeedbackService::submit(QString title, QString content, SettingsFeedbackTag tag,
                                                     QList<SettingsFeedbackAttachment> attachments) {
    // Taken before the body is built, so a signed-out user costs no request and a session change
    // during the send does not affect this call.
    const std::optional<QString> token = _token();
    if (!token) throw SettingsFeedbackException(SettingsFeedbackFailureKind::unauthorized, std::nullopt);
    Json body = Json::object();
    body["tag"] = json::toStd(settingsFeedbackTagWire(tag));
    body["title"] = json::toStd(title);
    body["content"] = json::toStd(content);
    // Without attachments the member is left out instead of being sent as an empty array.
    if (!attachments.isEmpty()) {
        Json list = Json::array();
        for (const SettingsFeedbackAttachment &attachment : attachments) list.push_back(attachment.toJson());
        body["attachments"] = std::move(list);
    }
    const QUrl url = _url(QStringLiteral("/feedback"));
    const QByteArray payload = QByteArray::fromStdString(body.dump());
    const QByteArray contentType = QByteArrayLiteral("application/json");
    const PlainApiClient::Answer answer = co_await _client.send(QByteArrayLiteral("POST"), url, payload, contentType, token);
    if (answer.status < 200 || answer.status > 299) throw _throwForStatus(answer.status, answer.body);
}

QCoro::Task<QList<SettingsFeedbackTicket>> InkvaleSettingsFeedbackService::fetchMine() {
    co_return co_await _fetchTickets(QStringLiteral("/feedback/mine"), true);
}

QCoro::Task<QList<SettingsFeedbackTicket>> InkvaleSettingsFeedbackService::fetchResolved() {
    co_return co_await _fetchTickets(QStringLiteral("/feedback/resolved"), false);
}

// With withToken false the token stays empty and the session is not consulted, so this list also
// works for a signed-out user.
QCoro::Task<QList<SettingsFeedbackTicket>> InkvaleSettingsFeedbackService::_fetchTickets(QString path, bool withToken) {
    std::optional<QString> token;
    if (withToken) {
        token = _token();
        if (!token) throw SettingsFeedbackException(SettingsFeedbackFailureKind::unauthorized, std::nullopt);
    }
    const QUrl url = _url(path);
    const PlainApiClient::Answer answer = co_await _client.send(QByteArrayLiteral("GET"), url, {}, {}, token);
    if (answer.status < 200 || answer.status > 299) throw _throwForStatus(answer.status, answer.body);
    // Not JSON at all: the parser's own failure ("json_invalid"), passed on unmapped.
    const Json payload = json::parseBytes(answer.body);
    // For a payload that is no object the iterator is only a placeholder: the condition below
    // tests is_object() first and stops there, so it is not dereferenced.
    const auto items = payload.is_object() ? payload.find("items") : payload.end();
    if (!payload.is_object() || items == payload.end() || !items->is_array()) {
        throw SettingsFeedbackException(SettingsFeedbackFailureKind::server, std::nullopt, answer.status);
    }
    QList<SettingsFeedbackTicket> tickets;
    for (const Json &item : *items) {
        // Entries that are not objects are skipped, so one stray value does not cost the user the
        // whole list.
        if (item.is_object()) tickets << SettingsFeedbackTicket::fromJson(item);
    }
    co_return tickets;
}

} // namespace inkvale
