/*
 * Runs the JSON text call of the AI gateway and holds the steps the image calls share: headers,
 * one buffered exchange, charset decoding and the mapping of refusals to exceptions. A call
 * resolves its URL, reads its token, sends, and on a 401 renews the token and repeats once with
 * the same key; then it decodes the reply, reports billing and returns the data. State sits in a
 * Core behind a shared_ptr that running calls also hold, so dispose() can take the transport away
 * while they wait. A call that finds the transport gone ends as network unavailable.
 */
#include "features/ai/data/backend_ai_service.h"

#include "features/ai/data/ai_exceptions.h"
#include "features/ai/data/ai_prompt_log.h"
#include "features/ai/data/ai_stream_line_reader.h"
#include "features/ai/data/backend_ai_service_core.h"
#include "features/social_core/domain/server_error_codes.h"
#include "features/social_core/domain/social_api_exception.h"
#include "features/social_core/domain/user_auth_feature_config.h"
#include "shared/domain/text_rules.h"

#include <QNetworkRequest>
#include <QStringDecoder>

#include <limits>

#include <qcoro/qcoronetworkreply.h>

namespace inkvale {

// Debug messages are off at this level, so prompts reach the log only when a filter rule enables
// debug for this category.
Q_LOGGING_CATEGORY(aiPromptLogCategory, "inkvale.ai.prompt", QtInfoMsg)

const QLoggingCategory &aiPromptLog() { return aiPromptLogCategory(); }

// Logs the body with the full prompt text, but not the headers, so the bearer token stays out of
// the log.
void aiLogPromptRequest(const QString &endpoint, const Json &body) {
    if (aiPromptLog().isDebugEnabled()) qCDebug(aiPromptLogCategory).noquote() << endpoint << json::dump(body);
}

// --- Core ---------------------------------------------------------------------------------

QUrl BackendAiService::Core::url(const QString &path) const {
    // Tested before the transport, so a disposed service with an unusable URL still reports the
    // configuration error.
    if (!usableBaseUrl) throw SocialApiException::backendNotConfigured();
    // The service was disposed: its HTTP client is closed.
    if (!transport) throw SocialApiException::networkUnavailable();
    // The path is appended as it stands: callers pass it with its leading slash and with variable
    // segments already encoded.
    return QUrl(*usableBaseUrl + path);
}

// A member coroutine holds no reference to its object, so the caller must keep the Core alive
// across the await. An exception of the reader passes through to the caller.
QCoro::Task<QString> BackendAiService::Core::requireToken() {
    std::optional<QString> token;
    if (accessTokenReader) token = co_await accessTokenReader();
    const QString trimmed = token ? token->trimmed() : QString();
    if (trimmed.isEmpty()) throw AiAuthRequiredException();
    co_return trimmed;
}

// Every kind of failed renewal becomes "nothing", an exception included. The caller then keeps its
// first 401 and reports that, not the renewal's error.
QCoro::Task<std::optional<QString>> BackendAiService::Core::renewToken() {
    if (!options.refreshToken) co_return std::nullopt;
    std::optional<QString> token;
    try {
        token = co_await options.refreshToken();
    } catch (...) {
        co_return std::nullopt;
    }
    // A blank token counts as a failed renewal; sent on, it would give a bare "Bearer " header and
    // a pointless repeat.
    if (!token || token->trimmed().isEmpty()) co_return std::nullopt;
    co_return token->trimmed();
}

QCoro::Task<> BackendAiService::Core::endRefusedSession(QString renewedToken) {
    if (!options.endRefusedSession) co_return;
    // Copied first: the service may be disposed while the session ends.
    const AiRefusedSessionEnder end = options.endRefusedSession;
    try {
        co_await end(renewedToken);
    } catch (...) {
        // The caller's refusal is reported whatever the session did.
    }
}

void BackendAiService::Core::settleBilling(const Json &billing) const {
    // A billing value that does not parse, such as the null passed for a reply without "billing",
    // reaches no listener.
    const auto result = AiBillingResult::parse(billing);
    if (!result || !onBillingSettled) return;
    try {
        onBillingSettled(*result);
    } catch (...) {
        // A failing listener never fails the call that was charged.
    }
}

// Needs a live transport. url() throws when it is gone, but an await after url() can see the
// service disposed, so the caller must test again.
QNetworkReply *BackendAiService::Core::send(const QByteArray &verb, const QUrl &url,
                                            const QList<std::pair<QByteArray, QByteArray>> &headers,
                                            const QByteArray &body) {
    QNetworkRequest request(url);
    for (const auto &[name, value] : headers) request.setRawHeader(name, value);
    // A redirect would carry the bearer token elsewhere: the transport hands back the 3xx.
    return transport->start(verb, request, body);
}

// --- Shared helpers -----------------------------------------------------------------------

QList<std::pair<QByteArray, QByteArray>> aiRequestHeaders(const QByteArray &accept, const QString &token,
                                                          const std::optional<QString> &operationId) {
    QList<std::pair<QByteArray, QByteArray>> headers{{"Content-Type", "application/json"},
                                                     {"Accept", accept},
                                                     {"Authorization", "Bearer " + token.toUtf8()}};
    // The callers pass one key to both attempts, which lets the gateway recognise the repeat as
    // the same operation.
    if (operationId) headers.append({"Idempotency-Key", operationId->toUtf8()});
    return headers;
}

// For `application/json; charset="utf-8"` the second part is trimmed, its first 8 characters
// ("charset=") dropped and the quotes removed, leaving utf-8 and the strict decoder. An empty
// content type has neither charset nor media type and is read as Latin-1.
QString aiDecodeReplyText(const QByteArray &body, const QByteArray &contentType) {
    const QList<QByteArray> parts = contentType.split(';');
    const QByteArray mediaType = parts.value(0).trimmed().toLower();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray parameter = parts[i].trimmed();
        if (!parameter.toLower().startsWith("charset=")) continue;
        QByteArray name = parameter.mid(8).trimmed();
        if (name.size() >= 2 && name.startsWith('"') && name.endsWith('"')) name = name.mid(1, name.size() - 2);
        if (QStringConverter::encodingForName(name.constData()) == QStringConverter::Utf8)
            return TextRules::decodeUtf8Strict(body);
        QStringDecoder decoder(name.constData());
        // An unknown charset name ends the search, and the media type decides as if no charset had
        // been given.
        if (!decoder.isValid()) break;
        // decode() is lazy: the conversion runs when its result becomes a QString, so hasError()
        // is meaningful only after this assignment.
        QString text = decoder.decode(body);
        if (decoder.hasError()) {
            throw AppException(QStringLiteral("invalid_text"),
                               QStringLiteral("The reply is not valid %1 text.").arg(QString::fromLatin1(name)));
        }
        return text;
    }
    // Malformed bytes fail the call: a repaired text would hand the caller words the gateway
    // never sent.
    return mediaType == "application/json" ? TextRules::decodeUtf8Strict(body) : QString::fromLatin1(body);
}

// A string "code" in the body wins over the status: a 402 with {"code":"x"} gives "x", while a 402
// with an HTML page falls back to the code for insufficient points. A 500 without a code gives the
// general request failure.
QString aiFailedReplyCode(int status, const QString &bodyText) {
    const Json value = json::tryParse(bodyText).value_or(Json());
    if (value.is_object()) {
        const auto code = value.find("code");
        if (code != value.end() && code->is_string()) return json::toQString(code->get<std::string>());
    }
    if (status == 402) return AiInsufficientPointsException::codeValue;
    // The token was refused and could not be renewed.
    if (status == 401) return AiClientCodes::unauthorized;
    return AiClientCodes::requestFailed;
}

// Call it only when failure is not none: it always throws, and none would be reported as network
// unavailable.
void aiThrowExchangeFailure(const AiExchange &exchange) {
    switch (exchange.failure) {
    case AiExchange::Failure::timedOut: throw SocialApiException::networkTimeout();
    case AiExchange::Failure::tooLarge: throw AiGatewayException(AiClientCodes::responseTooLarge);
    case AiExchange::Failure::transport:
    case AiExchange::Failure::none: break;
    }
    throw SocialApiException::networkUnavailable();
}

namespace {

// Failures of the connection rather than answers of the server.
bool isTransportError(QNetworkReply::NetworkError error) {
    // Qt numbers connection and proxy errors below ContentAccessDenied (201).
    // AuthenticationRequiredError (204), its error for a 401, therefore counts as an answer, and
    // callers get to see the status and renew the token.
    return (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied) ||
           error == QNetworkReply::ProtocolFailure || error == QNetworkReply::UnknownNetworkError;
}

} // namespace

// Parameters are taken by value because the coroutine can outlive the caller's temporaries.
// Network failures come back in the result instead of being thrown, so callers must test failure
// before they trust status or body.
QCoro::Task<AiExchange> aiExchange(std::shared_ptr<BackendAiService::Core> core, QByteArray verb, QUrl url,
                                   QList<std::pair<QByteArray, QByteArray>> headers, QByteArray body,
                                   AiExchangeLimits limits) {
    AiExchange result;
    // url() found a transport, but the token was awaited since then and the service may have been
    // disposed in between.
    if (!core->transport) {
        result.failure = AiExchange::Failure::transport;
        co_return result;
    }
    HttpExchange exchange;
    exchange.verb = std::move(verb);
    exchange.request = QNetworkRequest(url);
    for (const auto &[name, value] : headers) exchange.request.setRawHeader(name, value);
    exchange.body = std::move(body);
    // Zero means no limit here. One below the maximum keeps limit + 1 within a qint64.
    exchange.maxBytes = limits.maxBytes > 0 ? limits.maxBytes : std::numeric_limits<qint64>::max() - 1;
    exchange.timeoutMs = limits.totalMs;
    exchange.idleTimeoutMs = limits.idleMs;
    // The core is held above: a service disposed meanwhile leaves the transport to finish.
    HttpAnswer answer = co_await core->transport->send(std::move(exchange));
    switch (answer.failure) {
    case HttpAnswer::Failure::none:
        // The transport can deliver an answer object although the connection itself failed; only
        // the Qt error tells the two apart.
        if (isTransportError(answer.error)) result.failure = AiExchange::Failure::transport;
        break;
    case HttpAnswer::Failure::timedOut: result.failure = AiExchange::Failure::timedOut; break;
    case HttpAnswer::Failure::tooLarge: result.failure = AiExchange::Failure::tooLarge; break;
    // A refused redirect or a cancelled exchange is no usable answer either.
    case HttpAnswer::Failure::noAnswer:
    case HttpAnswer::Failure::refusedRedirect:
    case HttpAnswer::Failure::cancelled: result.failure = AiExchange::Failure::transport; break;
    }
    result.status = answer.status;
    result.body = std::move(answer.body);
    result.contentType = std::move(answer.contentType);
    co_return result;
}

// --- Service ------------------------------------------------------------------------------

BackendAiService::BackendAiService(QString baseUrl, AiAccessTokenReader accessTokenReader,
                                   AiBillingCallback onBillingSettled, BackendAiServiceOptions options)
    : _core(std::make_shared<Core>()) {
    _core->baseUrl = std::move(baseUrl);
    // An unusable URL does not fail construction: the optional stays empty and url() throws on the
    // first call.
    _core->usableBaseUrl = UserAuthFeatureConfig::normalizeBaseUrl(_core->baseUrl);
    _core->accessTokenReader = std::move(accessTokenReader);
    _core->onBillingSettled = std::move(onBillingSettled);
    _core->options = std::move(options);
    // Must be settled before the next line, which hands the same clock to the transport.
    if (!_core->options.clock) _core->options.clock = AppClock::system();
    _core->transport = std::make_unique<HttpTransport>(_core->options.clock);
}

BackendAiService::~BackendAiService() { dispose(); }

const QString &BackendAiService::baseUrl() const { return _core->baseUrl; }

void BackendAiService::dispose() {
    // An owner may dispose from inside a callback of one of its requests.
    HttpTransport::disposeLater(std::move(_core->transport));
}

namespace {

// Starting from an array makes an empty list serialize as [] and not as null.
Json messagesJson(const QList<ChatMessage> &messages) {
    Json list = Json::array();
    for (const ChatMessage &message : messages) list.push_back(message.toJson());
    return list;
}

QCoro::Task<AiJsonResult> runJsonCall(std::shared_ptr<BackendAiService::Core> core, Json body,
                                      std::optional<QString> operationId) {
    // Resolved first, so a configuration error is raised before the token reader runs.
    const QUrl url = core->url(QStringLiteral("/ai/text/json"));
    QString token = co_await core->requireToken();
    // Fixed before the first attempt, since a new key for the repeat would make it a separate
    // operation.
    const QString key = operationId.value_or(newOperationId());
    aiLogPromptRequest(QStringLiteral("/ai/text/json"), body);
    const QByteArray payload = QByteArray::fromStdString(body.dump());
    // Only silence is limited, not the total time: with the default of 120 s a long answer may run
    // on as long as bytes keep arriving.
    const AiExchangeLimits limits{core->options.idleTimeoutMs, 0, core->options.maxTextReplyBytes};
    AiExchange exchange =
        co_await aiExchange(core, "POST", url, aiRequestHeaders("application/json", token, key), payload, limits);
    if (exchange.failure == AiExchange::Failure::none && exchange.status == 401) {
        // Without a renewed token the first 401 stays in exchange and is turned into an exception
        // below.
        if (const auto renewed = co_await core->renewToken()) {
            exchange = co_await aiExchange(core, "POST", url, aiRequestHeaders("application/json", *renewed, key),
                                           payload, limits);
            if (exchange.failure == AiExchange::Failure::none && exchange.status == 401) {
                co_await core->endRefusedSession(*renewed);
            }
        }
    }
    // Comes before decoding: the body of a failed exchange may be partial, and a charset error
    // would hide the real cause.
    if (exchange.failure != AiExchange::Failure::none) aiThrowExchangeFailure(exchange);
    const QString text = aiDecodeReplyText(exchange.body, exchange.contentType);
    if (exchange.status != 200) std::rethrow_exception(aiExceptionForCode(aiFailedReplyCode(exchange.status, text)));
    Json reply = json::tryParse(text).value_or(Json());
    if (!reply.is_object()) throw MalformedResponseError(QStringLiteral("The AI gateway's answer is not a JSON object."));
    const auto ok = reply.find("ok");
    // A 200 can still be a refusal. Only a boolean true passes; a missing "ok" or a 1 is treated
    // like false.
    if (ok == reply.end() || !ok->is_boolean() || !ok->get<bool>()) {
        const auto code = reply.find("code");
        const QString failure = code != reply.end() && code->is_string() ? json::toQString(code->get<std::string>())
                                                                          : AiClientCodes::requestFailed;
        std::rethrow_exception(aiExceptionForCode(failure));
    }
    AiJsonResult result;
    const Json billing = reply.contains("billing") ? reply["billing"] : Json();
    result.billing = AiBillingResult::parse(billing);
    // Reported before "data" is checked, so a charge reaches the listener even when the call then
    // fails for lack of data.
    core->settleBilling(billing);
    const auto data = reply.find("data");
    if (data == reply.end() || !data->is_object()) throw AiGatewayException(AiClientCodes::requestFailed);
    result.data = *data;
    result.usage = AiTokenUsage::parse(reply.contains("usage") ? reply["usage"] : Json());
    co_return result;
}

} // namespace

QCoro::Task<AiJsonResult> BackendAiService::analyzeJsonWithOptions(QString action, QList<ChatMessage> messages,
                                                                   QString qualityTier, double temperature,
                                                                   AiJsonCallOptions options) {
    Json body = Json::object();
    body["messages"] = messagesJson(messages);
    body["action"] = json::toStd(action);
    body["qualityTier"] = json::toStd(qualityTier);
    body["temperature"] = temperature;
    // Unset options are left out instead of being sent as null. A limit of 4000 becomes
    // {"limits":{"maxOutputTokens":4000}}.
    if (options.reasoning) body["reasoning"] = json::toStd(*options.reasoning);
    if (options.maxOutputTokens) body["limits"] = Json{{"maxOutputTokens", *options.maxOutputTokens}};
    // Passing _core by value gives the call its own reference, so it can finish after the service
    // object is destroyed.
    co_return co_await runJsonCall(_core, std::move(body), std::move(options.operationId));
}

} // namespace inkvale
