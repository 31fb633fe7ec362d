/*
 * Carries the hand-off calls to the back end and turns the answers into a checked link or
 * destination. create, inspect and consume all go through _request, which settles the session,
 * base URL and closed flag before anything is sent and returns an object only when the server
 * answers with "ok" true; other outcomes end as exceptions. The static checks then run on that
 * object, so a caller gets a complete ticket or destination or none at all. dispose is final,
 * because the closed flag is never reset.
 */
#include "features/cloud_backup/data/writing_handoff_repository.h"

#include "app/navigation/app_location.h"
#include "app/shell/app_deep_link_resolver.h"
#include "features/social_core/domain/user_session_controller.h"
#include "features/social_core/domain/user_auth_feature_config.h"
#include "shared/domain/text_rules.h"

#include <QDateTime>
#include <QNetworkRequest>

namespace inkvale {

namespace {

constexpr QLatin1StringView handoffPath{"/inkvale/writing-handoff"};

[[noreturn]] void throwHandoff(const QString &code, int status) { throw WritingHandoffRemoteException(code, status); }

// The status is a fixed 200 because create and inspect run their checks only after _request has
// accepted the answer: the content is at fault, not the HTTP exchange.
[[noreturn]] void throwInvalidAnswer() { throwHandoff(QStringLiteral("writing_handoff_invalid_response"), 200); }

// A member of another JSON type counts as missing, so a number under "error" gives the fallback
// instead of a type error.
QString handoffTextOr(const Json &object, const char *key, const QString &fallback = {}) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? json::toQString(found->get<std::string>()) : fallback;
}

// Unlike handoffTextOr this keeps a missing text apart from an empty one.
std::optional<QString> handoffText(const Json &object, const char *key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return json::toQString(found->get<std::string>());
}

// A slash inside the token becomes %2F, so the token stays one path segment and cannot change
// which endpoint is called.
QString encodedToken(const QString &token) { return QString::fromLatin1(QUrl::toPercentEncoding(token)); }

} // namespace

WritingHandoffRemoteException::WritingHandoffRemoteException(QString code, int status)
    : AppException(code, code, status) {}

QString WritingHandoffRemoteException::toString() const {
    return QStringLiteral("WritingHandoffRemoteException(%1, %2)").arg(code()).arg(status());
}

// A null clock falls back to the system clock. The transport is built from the member, not from
// the moved-from parameter, so _clock must stay declared before _transport.
WritingHandoffRepository::WritingHandoffRepository(std::shared_ptr<UserAuthFeatureConfig> config,
                                                   std::shared_ptr<UserSessionController> session, QString websiteHost,
                                                   std::shared_ptr<AppClock> clock, qint64 timeoutMs)
    : _config(std::move(config)), _session(std::move(session)), _websiteHost(std::move(websiteHost).toLower()),
      _clock(clock ? std::move(clock) : AppClock::system()), _timeoutMs(timeoutMs),
      _transport(_clock) {}

WritingHandoffRepository::~WritingHandoffRepository() = default;

// The flag is set before the abort, so a caller that reacts to its failed request by sending
// another is refused by _request.
void WritingHandoffRepository::dispose() {
    _closed = true;
    _transport.abortAll();
}

Json WritingHandoffRepository::_requestAnchor(const Json &anchor) {
    // A null member gets the default just as a missing one does, and an anchor that is no object
    // yields all four defaults. Values that are present pass through with their type unchecked.
    const auto member = [&anchor](const char *key, Json fallback) {
        if (!anchor.is_object()) return fallback;
        const auto found = anchor.find(key);
        return found == anchor.end() || found->is_null() ? fallback : *found;
    };
    Json sent = Json::object();
    sent["nodePath"] = member("nodePath", Json::array());
    sent["cursorOffset"] = member("cursorOffset", 0);
    sent["paragraphAnchor"] = member("paragraphAnchor", "");
    sent["updatedAt"] = member("updatedAt", 0);
    return sent;
}

WritingHandoffTicket WritingHandoffRepository::_ticketFrom(const Json &answer, const QString &websiteHost) {
    const QUrl url(handoffTextOr(answer, "url"), QUrl::StrictMode);
    if (!url.isValid() || url.isEmpty()) throwInvalidAnswer();
    // The expiry only has to be a readable date; it is not compared with the clock or kept in the
    // ticket.
    if (!QDateTime::fromString(handoffTextOr(answer, "expiresAt"), Qt::ISODateWithMs).isValid()) throwInvalidAnswer();
    if (url.scheme() != QLatin1String("https")) throwInvalidAnswer();
    if (url.host().toLower() != websiteHost.toLower()) throwInvalidAnswer();
    const std::optional<QString> token = handoffText(answer, "token");
    if (!token || token->isEmpty()) throwInvalidAnswer();
    // path() gives the decoded path, so its last segment is compared with the raw token. A token
    // containing a slash is split here and therefore refused.
    const QStringList segments = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (segments.isEmpty() || segments.last() != *token) throwInvalidAnswer();
    // Only a link the phone's deep-link resolver opens at the wait page of this very token.
    const std::optional<QString> location = AppDeepLinkResolver(websiteHost).resolve(url);
    // The resolver's result is optional, and an empty one differs from any text, so a link it does
    // not recognise fails here too.
    if (location != QStringLiteral("/writing-handoff/") + AppLocation::encodePathSegment(*token)) throwInvalidAnswer();
    return WritingHandoffTicket{url};
}

// The four texts must be present but may be empty; the anchor must be an object, whose members are
// passed on unchecked.
WritingHandoffDestination WritingHandoffRepository::_destinationFrom(const Json &answer) {
    const std::optional<QString> workId = handoffText(answer, "workId");
    const std::optional<QString> chapterId = handoffText(answer, "chapterId");
    const std::optional<QString> revisionToken = handoffText(answer, "revisionToken");
    const std::optional<QString> contentHash = handoffText(answer, "contentHash");
    const auto anchor = answer.find("anchor");
    if (!workId || !chapterId || !revisionToken || !contentHash || anchor == answer.end() || !anchor->is_object()) {
        throwInvalidAnswer();
    }
    return WritingHandoffDestination{*workId, *chapterId, *revisionToken, *contentHash, *anchor};
}

QCoro::Task<WritingHandoffTicket> WritingHandoffRepository::create(Json anchor, QString chapterId, QString revisionToken,
                                                                   QString workId) {
    Json body = Json::object();
    body["workId"] = json::toStd(workId);
    body["chapterId"] = json::toStd(chapterId);
    body["revisionToken"] = json::toStd(revisionToken);
    body["anchor"] = _requestAnchor(anchor);
    // The host is copied before the request is awaited, so the check after it reads a local of the
    // coroutine.
    const QString host = _websiteHost;
    // Every argument named first: this compiler destroys temporaries of an awaited call twice.
    const QByteArray method = QByteArrayLiteral("POST");
    const QString path = handoffPath;
    std::optional<Json> payload = std::move(body);
    const Json answer = co_await _request(method, path, std::move(payload));
    co_return _ticketFrom(answer, host);
}

QCoro::Task<WritingHandoffDestination> WritingHandoffRepository::inspect(QString token) {
    const QByteArray method = QByteArrayLiteral("GET");
    const QString path = handoffPath + QLatin1Char('/') + encodedToken(token);
    const std::optional<Json> none;
    const Json answer = co_await _request(method, path, none);
    co_return _destinationFrom(answer);
}

// The answer's content is ignored: returning without an exception is the whole success signal.
QCoro::Task<> WritingHandoffRepository::consume(QString token) {
    const QByteArray method = QByteArrayLiteral("POST");
    const QString path = handoffPath + QLatin1Char('/') + encodedToken(token) + QStringLiteral("/consume");
    const std::optional<Json> none;
    co_await _request(method, path, none);
}

// Parameters are taken by value so that they live in the coroutine's frame across the await.
QCoro::Task<Json> WritingHandoffRepository::_request(QByteArray method, QString path, std::optional<Json> body) {
    const UserSessionState state = _session ? _session->state() : UserSessionState{};
    // A token of nothing but white space counts as signed out. That case fails with 401 without
    // contacting the server, and is reported ahead of a closed client.
    const QString token = state.jwt ? TextRules::trim(*state.jwt) : QString();
    if (!state.isAuthenticated() || token.isEmpty()) throwHandoff(QStringLiteral("auth_required"), 401);
    const QString base = _config ? _config->requireApiBaseUrl() : QString();
    if (_closed) throwHandoff(QStringLiteral("writing_handoff_client_closed"), 0);

    QUrl url(base);
    // Joining may double slashes, which the loop collapses until none are left: a base path
    // "/api/" gives "/api///inkvale/writing-handoff", then "/api/inkvale/writing-handoff".
    QString joined = url.path(QUrl::FullyEncoded) + QLatin1Char('/') + path;
    while (joined.contains(QStringLiteral("//"))) joined.replace(QStringLiteral("//"), QStringLiteral("/"));
    // Strict mode takes the path as already encoded; the default mode would turn the "%" of an
    // encoded token into "%25".
    url.setPath(joined, QUrl::StrictMode);
    HttpExchange exchange;
    exchange.verb = std::move(method);
    exchange.request = QNetworkRequest(url);
    exchange.request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    exchange.request.setRawHeader("Content-Type", "application/json");
    exchange.body = body ? json::dump(*body).toUtf8() : QByteArray();
    exchange.maxBytes = answerMaxBytes;
    exchange.timeoutMs = _timeoutMs;
    const HttpAnswer answer = co_await _transport.send(std::move(exchange));
    // Timeouts and a missing answer have exception types of their own, so a caller catching only
    // WritingHandoffRemoteException does not see them.
    if (answer.failure == HttpAnswer::Failure::timedOut) {
        throw TimeoutException(QStringLiteral("The hand-off request timed out."));
    }
    if (answer.failure == HttpAnswer::Failure::noAnswer) throw AppException(QStringLiteral("network_unavailable"), answer.errorString);
    const int status = answer.status;
    if (answer.failure == HttpAnswer::Failure::tooLarge) throwHandoff(QStringLiteral("writing_handoff_invalid_response"), status);
    const QByteArray &bytes = answer.body;
    // Parsing comes before the status check, so a 502 with an HTML body is reported as an invalid
    // response with status 502, not under the generic request code.
    std::optional<Json> parsed = json::tryParseBytes(bytes);
    if (!parsed) throwHandoff(QStringLiteral("writing_handoff_invalid_response"), status);
    // Valid JSON that is no object, such as an array, becomes an empty object and so ends in the
    // generic failure below.
    Json object = parsed->is_object() ? std::move(*parsed) : Json::object();
    const auto ok = object.find("ok");
    // Both the status and a boolean true are needed: a 200 carrying "ok" false and an "error" text
    // throws that text as the code, with status 200.
    if (status < 400 && ok != object.end() && ok->is_boolean() && ok->get<bool>()) co_return object;
    throwHandoff(handoffTextOr(object, "error", QStringLiteral("writing_handoff_request_failed")), status);
}

} // namespace inkvale
