/*
 * Carries JSON and raw-byte requests to the back end and keeps the signed-in session usable while
 * doing so. Each public verb fills a Call and passes it down through _authenticated, which handles
 * a 401, and _tries, which repeats failed reads, to _send, which talks to the transport. The
 * answer comes back up undecoded, and decodeSocialAnswer turns it into JSON or an exception. A
 * token refresh goes straight to _send, so it can never trigger another refresh. Session state may
 * change at any co_await, which is why the session generation is compared again after suspensions.
 */
#include "features/social_core/data/inkvale_social_client.h"

#include "app/platform/app_tasks.h"
#include "features/social_core/data/api_path.h"
#include "features/social_core/data/social_http_answer.h"
#include "features/social_core/domain/social_json_readers.h"
#include "features/social_core/domain/user_session_controller.h"
#include "features/social_core/data/user_token_store.h"
#include "features/social_core/domain/user_auth_error.h"
#include "features/social_core/domain/user_auth_feature_config.h"
#include "shared/domain/text_rules.h"

#include <QUrlQuery>

#include <qcoro/qcorosignal.h>

namespace inkvale {

// State shared by the caller that runs a refresh and those that join it. Each holds its own
// shared_ptr, so the signal object outlives the client's reference to it. `done` tells a joiner
// that the signal has already fired, since waiting for it then would never end.
struct InkvaleSocialClient::RefreshFlight {
    detail::TaskRaceSignal finished;
    bool done = false;
    // The session generation the refresh was started for.
    quint64 generation = 0;
};

namespace {
bool socialIsSuccess(int status) { return status >= 200 && status < 300; }

// Converts a Latin-1 body to UTF-8 for the JSON parser and passes other bodies through unchanged.
// For `application/json; charset="ISO-8859-1"; v=1` the type is lowercased, the text after
// "charset=" is cut at the semicolon and the quotes are dropped, leaving iso-8859-1. A byte E9
// then becomes C3 A9.
QByteArray socialBodyAsUtf8(const QByteArray &body, const QByteArray &contentType) {
    const QByteArray type = contentType.toLower();
    const qsizetype at = type.indexOf("charset=");
    if (at < 0) return body;
    QByteArray charset = type.mid(at + 8).trimmed();
    if (const qsizetype end = charset.indexOf(';'); end >= 0) charset = charset.left(end).trimmed();
    charset.replace('"', "");
    if (charset == "iso-8859-1" || charset == "latin1" || charset == "latin-1") return QString::fromLatin1(body).toUtf8();
    return body;
}

QString socialQueryText(const QVariant &value) {
    if (value.typeId() == QMetaType::Bool) return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return value.toString();
}
} // namespace

Json decodeSocialAnswer(const SocialHttpResponse &head, const QByteArray &body, const QByteArray &contentType) {
    const bool ok = socialIsSuccess(head.statusCode);
    const QByteArray text = socialBodyAsUtf8(body, contentType);
    Json value = Json::object();
    if (!text.isEmpty()) {
        std::optional<Json> parsed = json::tryParseBytes(text);
        if (!parsed) {
            // A proxy's page says nothing but its status; the 401 must still refresh and a 429
            // keep its hint, so the error is built from the head alone.
            if (!ok) throw SocialApiException::fromResponse(head, Json::object());
            throw SocialApiException(ServerErrorCodes::malformedResponseMessage());
        }
        // Callers and the error path below can rely on an object: a body of [1,2] becomes {"raw":
        // [1,2]}.
        value = parsed->is_object() ? std::move(*parsed) : Json{{"raw", std::move(*parsed)}};
    }
    // Thrown only after parsing, so that the exception can use the error fields the server sent.
    if (!ok) throw SocialApiException::fromResponse(head, value);
    return value;
}

// The transport takes its clock from _options, not from the parameter, which has been moved from
// by then. This relies on _options being declared before _transport in the class, because members
// are initialised in declaration order.
InkvaleSocialClient::InkvaleSocialClient(std::shared_ptr<UserAuthFeatureConfig> config,
                                         std::shared_ptr<UserSessionController> session,
                                         std::shared_ptr<UserTokenStore> tokenStore, InkvaleSocialClientOptions options)
    : _config(std::move(config)),
      _session(std::move(session)),
      _tokenStore(std::move(tokenStore)),
      _options(std::move(options)),
      _transport(std::make_unique<HttpTransport>(_options.clock)) {}

InkvaleSocialClient::~InkvaleSocialClient() = default;

void InkvaleSocialClient::close() { _transport.reset(); }

std::optional<QString> InkvaleSocialClient::accessToken() const { return _session->state().jwt; }

bool InkvaleSocialClient::isAuthenticated() const { return _session->state().isAuthenticated(); }

std::optional<QString> InkvaleSocialClient::identityId() const {
    const std::optional<UserIdentity> identity = _session->state().identity;
    if (!identity) return std::nullopt;
    return identity->id;
}

std::optional<UserIdentity> InkvaleSocialClient::identity() const { return _session->state().identity; }

void InkvaleSocialClient::requireAuthenticatedWrite(const std::optional<QString> &actionLabel) const {
    if (!isAuthenticated()) throw SocialApiException::authenticationRequired(actionLabel);
}

// Joins the path to whatever path the base URL already has: a base path of "/api/" and "social/x"
// give "/api//social/x", then "/api/social/x". A "?" inside `path` would be encoded as part of the
// path, so parameters must come through queryParameters.
QUrl InkvaleSocialClient::buildUrl(const QString &path, const SocialQuery &queryParameters) const {
    const QString relative = path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
    QUrl url(_config->requireApiBaseUrl());
    QString joined = url.path(QUrl::FullyEncoded) + relative;
    joined.replace(QStringLiteral("//"), QStringLiteral("/"));
    url.setPath(joined, QUrl::TolerantMode);
    QUrlQuery query;
    for (const auto &[key, value] : queryParameters) {
        if (value.isNull()) continue;
        const QString text = socialQueryText(value);
        if (TextRules::isBlank(text)) continue;
        // QUrlQuery expects encoded input and would leave a plus sign as it is, which many servers
        // read as a space. Encoded first, "a+b&c" travels as "a%2Bb%26c" and stays one value.
        query.addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(key)),
                           QString::fromLatin1(QUrl::toPercentEncoding(text)));
    }
    url.setQuery(query.isEmpty() ? QString() : query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

QList<std::pair<QByteArray, QByteArray>> InkvaleSocialClient::_headers(const Call &call) const {
    // Checked while the headers are built, so a signed-out caller fails before anything is sent.
    // The token below is attached whenever there is one, even to calls that don't require it.
    if (call.requiresAuth) requireAuthenticatedWrite();
    QList<std::pair<QByteArray, QByteArray>> headers;
    const std::optional<QString> token = accessToken();
    if (token && !token->isEmpty()) headers.append(std::pair<QByteArray, QByteArray>("Authorization", "Bearer " + token->toUtf8()));
    if (call.body || !call.jsonText.isEmpty()) {
        headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/json"));
    }
    return headers;
}

QCoro::Task<InkvaleSocialClient::Answer> InkvaleSocialClient::_send(QByteArray verb, QUrl url,
                                                                    QList<std::pair<QByteArray, QByteArray>> headers,
                                                                    QByteArray payload, qint64 maxBytes) {
    // Checked for each send, because close may be called while _tries sleeps between two attempts.
    if (!_transport) throw StateError(QStringLiteral("The back-end client is closed."));
    HttpExchange exchange;
    exchange.verb = std::move(verb);
    exchange.request = QNetworkRequest(url);
    for (const auto &[name, value] : headers) exchange.request.setRawHeader(name, value);
    exchange.body = std::move(payload);
    exchange.maxBytes = maxBytes;
    exchange.timeoutMs = _options.timeoutMs;
    HttpAnswer reply = requireSocialAnswer(co_await _transport->send(std::move(exchange)));
    Answer answer;
    answer.head.statusCode = reply.status;
    for (const auto &[name, value] : reply.headers) answer.head.headers.append({name, value});
    answer.contentType = std::move(reply.contentType);
    answer.body = std::move(reply.body);
    co_return answer;
}

// Repeats only calls marked idempotent, after a network error or a 5xx status. With the default
// options the waits are 300 << 0 = 300 ms and 300 << 1 = 600 ms, so a read is sent at most three
// times. After the last attempt a network error is rethrown, while a 5xx is returned as an
// ordinary answer for the caller to decode. `call` is held by reference, so the awaiting caller
// must keep it alive until this finishes.
QCoro::Task<InkvaleSocialClient::Answer> InkvaleSocialClient::_tries(const Call &call) {
    const QByteArray payload = call.body ? QByteArray::fromStdString(call.body->dump()) : call.jsonText;
    for (int attempt = 0;; ++attempt) {
        std::optional<Answer> answer;
        // A catch handler can't contain co_await, so it only records the decision and the sleep
        // happens after it.
        bool retry = false;
        try {
            // URL and headers are rebuilt for each attempt, so a base URL or token that changed
            // during the wait is picked up.
            const QUrl url = buildUrl(call.path, call.query);
            const QList<std::pair<QByteArray, QByteArray>> headers = _headers(call);
            // Read with no suspension since _headers, so it is the very token in those headers.
            // _authenticated compares it later to find out whether the session has moved on.
            const std::optional<QString> sentToken = accessToken();
            answer = co_await _send(call.verb, url, headers, payload, call.maxBytes);
            answer->sentToken = sentToken;
        } catch (const SocialApiException &error) {
            if (!call.idempotent || !error.isNetworkError() || attempt >= maxRetries) throw;
            retry = true;
        }
        if (answer && call.idempotent && answer->head.statusCode >= 500 && attempt < maxRetries) retry = true;
        if (!retry) co_return std::move(*answer);
        co_await AppClock::sleep(_options.clock, _options.retryDelayMs << attempt);
    }
}

// Takes the call by value because it may be sent twice and must outlive each suspension. Writes
// are repeated here as well, although _tries never retries them. A 401 received without a
// signed-in session is returned at once, as there is nothing to refresh.
QCoro::Task<InkvaleSocialClient::Answer> InkvaleSocialClient::_authenticated(Call call) {
    Answer first = co_await _tries(call);
    if (first.head.statusCode != 401 || !isAuthenticated()) co_return first;
    // Sent with a token that has been replaced since (another request's refresh, a new
    // sign-in): the current one is tried as it is, without rotating the refresh token again.
    if (accessToken() != first.sentToken) co_return co_await _tries(call);
    if (!co_await refreshSession()) co_return first;
    // The repeat is final: a second 401 is not refreshed again.
    co_return co_await _tries(call);
}

QCoro::Task<Json> InkvaleSocialClient::_json(Call call) {
    const Answer answer = co_await _authenticated(std::move(call));
    co_return decodeSocialAnswer(answer.head, answer.body, answer.contentType);
}

QCoro::Task<Json> InkvaleSocialClient::getJson(QString path, SocialQuery queryParameters, bool requiresAuth) {
    // Call is filled by position, and the last two values are requiresAuth and idempotent.
    // Reordering its fields could swap these flags without a compile error. Only the GET calls set
    // idempotent.
    Call call{QByteArrayLiteral("GET"), std::move(path), std::move(queryParameters), std::nullopt, requiresAuth, true};
    co_return co_await _json(std::move(call));
}

QCoro::Task<Json> InkvaleSocialClient::postJson(QString path, Json body, bool requiresAuth) {
    Call call{QByteArrayLiteral("POST"), std::move(path), {}, std::move(body), requiresAuth, false};
    co_return co_await _json(std::move(call));
}

QCoro::Task<Json> InkvaleSocialClient::postJsonText(QString path, QByteArray jsonText, bool requiresAuth) {
    Call call{QByteArrayLiteral("POST"), std::move(path), {}, std::nullopt, requiresAuth, false};
    // Leaving `body` unset is what makes _tries send this text; with a body value present it would
    // be ignored.
    call.jsonText = std::move(jsonText);
    co_return co_await _json(std::move(call));
}

QCoro::Task<Json> InkvaleSocialClient::putJson(QString path, Json body) {
    Call call{QByteArrayLiteral("PUT"), std::move(path), {}, std::move(body), true, false};
    co_return co_await _json(std::move(call));
}

QCoro::Task<Json> InkvaleSocialClient::patchJson(QString path, Json body) {
    Call call{QByteArrayLiteral("PATCH"), std::move(path), {}, std::move(body), true, false};
    co_return co_await _json(std::move(call));
}

QCoro::Task<Json> InkvaleSocialClient::deleteJson(QString path, SocialQuery queryParameters) {
    Call call{QByteArrayLiteral("DELETE"), std::move(path), std::move(queryParameters), std::nullopt, true, false};
    co_return co_await _json(std::move(call));
}

QCoro::Task<QByteArray> InkvaleSocialClient::getBytes(QString path, bool requiresAuth, qint64 maxBytes) {
    Call call{QByteArrayLiteral("GET"), std::move(path), {}, std::nullopt, requiresAuth, true, maxBytes};
    const Answer answer = co_await _authenticated(std::move(call));
    if (socialIsSuccess(answer.head.statusCode)) co_return answer.body;
    // Always throws for a status outside 2xx, so the return below only satisfies the compiler.
    decodeSocialAnswer(answer.head, answer.body, answer.contentType);
    co_return QByteArray();
}

QCoro::Task<ActorContext> InkvaleSocialClient::fetchActorContext() {
    const Json body = co_await getJson(QStringLiteral("/social/actor-context"), {}, true);
    co_return ActorContext::fromJson(body);
}

QCoro::Task<CommunityPolicySnapshot> InkvaleSocialClient::fetchCommunityPolicySnapshot(QString communityId) {
    // The id is encoded or refused before any request is made: "a/b" gives
    // "/community/a%2Fb/policy-snapshot".
    const QString path = ApiPath(QStringLiteral("/community"))
                             .segment(communityId, QStringLiteral("community id"))
                             .toString() +
                         QStringLiteral("/policy-snapshot");
    const Json body = co_await getJson(path);
    co_return CommunityPolicySnapshot::fromJson(body);
}

bool InkvaleSocialClient::_sessionIs(quint64 generation) const { return _session->sessionGeneration() == generation; }

QCoro::Task<bool> InkvaleSocialClient::refreshSession() {
    const quint64 generation = _session->sessionGeneration();
    // A refresh begun for an earlier session is left to end on its own; it will act on nothing.
    if (const std::shared_ptr<RefreshFlight> flight = _refreshInFlight; flight && flight->generation == generation) {
        // The local `flight` keeps the signal alive here even after the member has been reset or
        // replaced.
        if (!flight->done) co_await qCoro(&flight->finished, &detail::TaskRaceSignal::finished);
        co_return isAuthenticated();
    }
    const auto flight = std::make_shared<RefreshFlight>();
    flight->generation = generation;
    // Set before the first co_await, so a second 401 arriving during the refresh joins this one
    // instead of spending the same refresh token twice.
    _refreshInFlight = flight;
    bool refreshed = false;
    // Catching everything also makes sure the lines below run; an escaping exception would leave
    // the joiners waiting and the finished flight in place.
    try {
        refreshed = co_await _performRefresh(generation);
    } catch (...) {
        // Offline or an unreadable answer: nothing is cleared, the caller gets its 401.
    }
    // Cleared before the joiners resume, so a 401 that arrives later starts a new refresh.
    if (_refreshInFlight == flight) _refreshInFlight.reset();
    flight->done = true;
    emit flight->finished.finished();
    co_return refreshed;
}

// Exchanges the stored refresh token for a new pair, loads the user with the new token and only
// then updates the session. Returning false without ending the session covers a missing token, a
// failing server and an incomplete answer.
QCoro::Task<bool> InkvaleSocialClient::_performRefresh(quint64 generation) {
    const std::optional<QString> stored = co_await _tokenStore->readRefreshToken();
    if (!stored || TextRules::isBlank(*stored)) co_return false;

    const QString base = _config->requireApiBaseUrl();
    const Json request = {{"refreshToken", json::toStd(*stored)}};
    const QList<std::pair<QByteArray, QByteArray>> refreshHeaders = {
        std::pair<QByteArray, QByteArray>("Content-Type", "application/json")};
    const Answer refresh = co_await _send(QByteArrayLiteral("POST"), QUrl(base + QStringLiteral("/auth/refresh")),
                                          refreshHeaders, QByteArray::fromStdString(request.dump()));
    const Json answer = json::tryParseBytes(refresh.body).value_or(Json());
    if (!socialIsSuccess(refresh.head.statusCode)) {
        const Json error = answer.is_object() ? answer : Json::object();
        std::optional<QString> code = socialjson::readText(error, "error");
        if (!code) code = socialjson::readText(error, "code");
        // Only a refused token ends the session; a failing server may accept it later. The
        // session checked before each step: a refusal that arrives after a sign-out or another
        // sign-in ends nothing and deletes no other account's token.
        if (UserAuthError(QString(), code, refresh.head.statusCode).isTokenRejected() && _sessionIs(generation)) {
            co_await _tokenStore->clearRefreshToken();
            if (_sessionIs(generation)) co_await _session->expireSession();
        }
        co_return false;
    }
    const std::optional<QString> jwt = socialjson::readText(answer, "jwt");
    const std::optional<QString> refreshToken = socialjson::readText(answer, "refreshToken");
    if (!jwt || !refreshToken) co_return false;
    if (!_sessionIs(generation)) co_return false;
    // Stored before the user is loaded: if the next request fails, the replacement token is still
    // there for a later refresh.
    co_await _tokenStore->writeRefreshToken(*refreshToken);

    // The session still holds the old token at this point, so the new one is passed by hand
    // instead of through _headers.
    const QList<std::pair<QByteArray, QByteArray>> meHeaders = {
        std::pair<QByteArray, QByteArray>("Authorization", "Bearer " + jwt->toUtf8())};
    const Answer me = co_await _send(QByteArrayLiteral("GET"), QUrl(base + QStringLiteral("/user/me")), meHeaders,
                                     QByteArray());
    if (!socialIsSuccess(me.head.statusCode)) co_return false;
    const Json meBody = json::tryParseBytes(me.body).value_or(Json());
    if (!meBody.is_object()) co_return false;
    const auto user = meBody.find("user");
    if (user == meBody.end() || !user->is_object()) co_return false;
    // Loading the user suspended this coroutine, so the generation is compared once more. Nothing
    // is awaited between this check and applyTokenRefresh, so the token and user land in the
    // session they were fetched for.
    if (!_sessionIs(generation)) co_return false;
    _session->applyTokenRefresh(*jwt, *user);
    co_return true;
}

} // namespace inkvale
