/*
 * Turns each record of the loopback server into a FakeRequest and picks its reply: the outage, a
 * scripted step, or the first registered endpoint whose method and pattern fit. The constructor
 * sets the dispatcher and then lets each area register handlers through handle(), so the order of
 * the install calls is also the order of matching. Tests read the same server log back through
 * requests() and last(), which derive their FakeRequest values afresh on each call.
 */
#include "fake_back_end.h"
#include <QDateTime>
#include <QUrl>

#include <gtest/gtest.h>

namespace inkvale::test {

// The scheme is compared with its case and its one space, seven characters that mid(7) drops:
// "Bearer abc" gives "abc", while "bearer abc" gives nothing.
std::optional<QString> FakeRequest::bearer() const {
    const auto value = header("Authorization");
    if (!value || !value->startsWith("Bearer ")) return std::nullopt;
    return QString::fromUtf8(value->mid(7));
}

// No body, a body that is not an object, an absent member and a member of another type all give
// nothing, so a caller can't tell {"name": 5} from {}.
std::optional<QString> FakeRequest::text(const char *key) const {
    if (!json || !json->is_object()) return std::nullopt;
    const auto it = json->find(key);
    if (it == json->end() || !it->is_string()) return std::nullopt;
    return json::toQString(it->get<std::string>());
}

// The dispatcher and the handlers keep references to this object and its models, so it must stay
// at its address while the server can answer.
FakeBackEnd::FakeBackEnd(quint16 port) : _server(port) {
    _server.setDispatcher([this](const HttpRequestRecord &record) { return _dispatch(record); });
    installFakeAccountEndpoints(*this);
    installFakeAiGatewayEndpoints(*this, _ai);
    installFakeInviteEndpoints(*this, _invites);
    installFakeMessageEndpoints(*this, _messages);
    installFakeReleaseEndpoints(*this, _releases);
    installFakeCloudBackupEndpoints(*this, _cloudBackup);
    installFakeWritingHandoffEndpoints(*this, _writingHandoff);
    installFakeFeedbackEndpoints(*this, _feedback);
    installFakeWalletEndpoints(*this, _wallet);
    installFakeCheckinEndpoints(*this, _checkins);
    installFakeCashEndpoints(*this, _cash);
    installFakeGrowthEndpoints(*this, _growth);
    installFakePhotoEndpoints(*this, _photos);
    // After the account endpoints, whose "/term" it takes over.
    installFakeCommunityEndpoints(*this, _community);
    installFakeStoreEndpoints(*this, _store);
    installFakeForumEndpoints(*this, _forum);
    installFakeSubmissionEndpoints(*this, _submissions);
    // The forum model points at this object's own comment model, the one the comment endpoints
    // below are given too.
    _forum.commentStore = &_comments;
    installFakeCommentEndpoints(*this, _comments);
    installFakeCooperationEndpoints(*this, _cooperation);
    installFakeAcademyMasterEndpoints(*this, _academyMaster);
    // Must follow the community endpoints: it fetches the "/term" handler registered by then and
    // passes on to it the ids it doesn't answer itself.
    installFakeCallEndpoints(*this, _calls);
    installFakeLegacyMigrationEndpoints(*this, _legacyMigration);
}

// Empty segments are dropped, so "/a//b" and "/a/b" are one pattern. A replacement keeps the old
// entry's place in the matching order. "/a/{id}" and "/a/{name}" count as different patterns, and
// the one registered first answers.
void FakeBackEnd::handle(const QString &method, const QString &pattern, Handler handler) {
    const QStringList segments = pattern.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (Endpoint &endpoint : _endpoints) {
        if (endpoint.method == method && endpoint.segments == segments) {
            endpoint.handler = std::move(handler);
            return;
        }
    }
    _endpoints.append(Endpoint{method, segments, std::move(handler)});
}

// Gives a copy, which stays usable after handle() replaces the entry. With no such entry the
// function is empty and must be tested before it is called.
FakeBackEnd::Handler FakeBackEnd::handlerFor(const QString &method, const QString &pattern) const {
    const QStringList segments = pattern.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const Endpoint &endpoint : _endpoints) {
        if (endpoint.method == method && endpoint.segments == segments) return endpoint.handler;
    }
    return {};
}

// Repeated calls for one path queue up behind the steps still left. The key is the literal path,
// so a "{id}" pattern is not expanded here.
void FakeBackEnd::script(const QString &method, const QString &apiPath, QList<Reply> steps) {
    _scripts[method + QLatin1Char(' ') + apiPath].append(std::move(steps));
}

// Cuts the base path by length alone, so callers check the prefix first: "/api/inkvale/term"
// becomes "/term". The params stay empty until _dispatch() has matched a pattern.
FakeRequest FakeBackEnd::_toFakeRequest(const HttpRequestRecord &record) {
    FakeRequest request;
    static_cast<HttpRequestRecord &>(request) = record;
    request.apiPath = record.path.mid(basePath.size());
    return request;
}

QList<FakeRequest> FakeBackEnd::requests() const {
    QList<FakeRequest> result;
    for (const HttpRequestRecord &record : _server.log()) {
        if (record.path.startsWith(basePath + QLatin1Char('/'))) result.append(_toFakeRequest(record));
    }
    return result;
}

QList<FakeRequest> FakeBackEnd::requests(const QString &method, const QString &apiPath) const {
    QList<FakeRequest> result;
    for (FakeRequest &request : requests()) {
        if (request.method == method && request.apiPath == apiPath) result.append(std::move(request));
    }
    return result;
}

FakeRequest FakeBackEnd::last(const QString &method, const QString &apiPath) const {
    const QList<FakeRequest> matching = requests(method, apiPath);
    // ADD_FAILURE doesn't stop the test, so the caller goes on with an empty request.
    if (matching.isEmpty()) {
        ADD_FAILURE() << "no request " << method.toStdString() << ' ' << apiPath.toStdString();
        return {};
    }
    return matching.constLast();
}

FakeUser *FakeBackEnd::authenticate(const FakeRequest &request) {
    const auto token = request.bearer();
    return token ? _accounts.userForAccessToken(*token) : nullptr;
}

FakeBackEnd::Reply FakeBackEnd::json(const Json &body, int status) { return Reply::json(status, body); }

FakeBackEnd::Reply FakeBackEnd::error(int status, const QString &code, const QString &message) {
    Json body = {{"error", json::toStd(code)}};
    if (!message.isEmpty()) body["message"] = json::toStd(message);
    return Reply::json(status, body);
}

FakeBackEnd::Reply FakeBackEnd::unauthorized() { return error(401, QStringLiteral("unauthorized")); }

// Literal segments are compared as sent, only the captured ones are decoded: "/social/call/{id}"
// against "/social/call/a%2Fb" gives id "a/b".
std::optional<QHash<QString, QString>> FakeBackEnd::_match(const QStringList &pattern, const QStringList &segments) {
    if (pattern.size() != segments.size()) return std::nullopt;
    QHash<QString, QString> params;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QString &part = pattern.at(i);
        if (part.startsWith(QLatin1Char('{')) && part.endsWith(QLatin1Char('}'))) {
            params.insert(part.mid(1, part.size() - 2), QUrl::fromPercentEncoding(segments.at(i).toUtf8()));
        } else if (part != segments.at(i)) {
            return std::nullopt;
        }
    }
    return params;
}

void FakeBackEnd::seedDemoWriter() {
    // The accounts come first, because the later seeds look up the writer or take the account
    // model.
    _accounts.seedDemo();
    if (const FakeUser *writer = _accounts.userByEmail(QStringLiteral("writer@example.org"))) {
        _wallet.seedDemo(writer->id);
        _checkins.seedDemo(writer->id);
    }
    _cash.seedDemo(_accounts);
    _growth.seedDemo(_accounts);
    _invites.seedDemo(_accounts);
    _messages.seedDemo(QDateTime::currentMSecsSinceEpoch());
    _legacyMigration.seedDemo();
}

std::optional<FakeBackEnd::Reply> FakeBackEnd::_dispatch(const HttpRequestRecord &record) {
    if (!record.path.startsWith(basePath + QLatin1Char('/'))) return json({{"error", "not_found"}}, 404);
    // The outage is looked at before the scripts, so it uses up none of their steps.
    if (_outage) return _outage;
    FakeRequest request = _toFakeRequest(record);
    const auto script = _scripts.find(request.method + QLatin1Char(' ') + request.apiPath);
    // A used-up list stays in the hash, hence the test for empty before taking a step.
    if (script != _scripts.end() && !script->isEmpty()) return script->takeFirst();
    // Segments stay encoded until matched, so an encoded "/" never splits a segment.
    const QStringList segments = request.apiPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The first match wins, so a fixed path must be registered before a "{name}" pattern that fits
    // it. The handler runs from within this list and must not call handle().
    for (const Endpoint &endpoint : _endpoints) {
        if (endpoint.method != request.method) continue;
        if (auto params = _match(endpoint.segments, segments)) {
            request.params = std::move(*params);
            return endpoint.handler(request);
        }
    }
    return json({{"error", "not_found"}}, 404);
}

} // namespace inkvale::test
