#pragma once

#include "app/platform/app_clock.h"
#include "features/social_core/domain/actor_context.h"
#include "features/social_core/domain/community_policy_snapshot.h"
#include "features/social_core/domain/social_api_exception.h"
#include "features/social_core/domain/social_paged_response.h"
#include "features/social_core/domain/social_query.h"
#include "shared/data/http_transport.h"
#include "shared/data/json_support.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>


namespace inkvale {

class UserAuthFeatureConfig;
class UserSessionController;
struct UserIdentity;
class UserTokenStore;

struct InkvaleSocialClientOptions {
    std::shared_ptr<AppClock> clock = AppClock::system();
    // Each try, and each of the two requests of a token refresh, is given up after this long.
    qint64 timeoutMs = 15'000;
    // Reads wait this long before the first retry, twice as long before the second.
    qint64 retryDelayMs = 300;
};

// The one JSON client of the maker's REST API for everything outside sign-in and uploads.
// Every request reads the base URL and the session's token at the moment it is sent; an
// answer of 401 while signed in refreshes the token once for all waiting requests and repeats
// the request once. Every failure is a SocialApiException carrying a client code.
class InkvaleSocialClient {
public:
    static constexpr int maxRetries = 2;

    InkvaleSocialClient(std::shared_ptr<UserAuthFeatureConfig> config, std::shared_ptr<UserSessionController> session,
                        std::shared_ptr<UserTokenStore> tokenStore, InkvaleSocialClientOptions options = {});
    ~InkvaleSocialClient();

    QCoro::Task<Json> getJson(QString path, SocialQuery queryParameters = {}, bool requiresAuth = false);
    QCoro::Task<Json> postJson(QString path, Json body, bool requiresAuth = true);
    // A body already written as JSON text: a large upload is sent as built, never copied into
    // a JSON value and written out again.
    QCoro::Task<Json> postJsonText(QString path, QByteArray jsonText, bool requiresAuth = true);
    QCoro::Task<Json> putJson(QString path, Json body);
    QCoro::Task<Json> patchJson(QString path, Json body);
    QCoro::Task<Json> deleteJson(QString path, SocialQuery queryParameters = {});
    // Raw bytes; an answer past `maxBytes` is aborted as it arrives ("response_too_large").
    QCoro::Task<QByteArray> getBytes(QString path, bool requiresAuth = false, qint64 maxBytes = backendAnswerMaxBytes);

    QCoro::Task<ActorContext> fetchActorContext();
    QCoro::Task<CommunityPolicySnapshot> fetchCommunityPolicySnapshot(QString communityId);

    template <typename T>
    SocialPagedResponse<T> parsePaged(const Json &json, const std::function<T(const Json &)> &itemFromJson,
                                      qint64 fallbackPageSize, qint64 fallbackPage = 1) const {
        return SocialPagedResponse<T>::fromJson(json, itemFromJson, fallbackPage, fallbackPageSize);
    }

    // Throws "<actionLabel>需要先登录。" (code "auth_required", 401) unless signed in.
    void requireAuthenticatedWrite(const std::optional<QString> &actionLabel = std::nullopt) const;
    std::optional<QString> accessToken() const;
    bool isAuthenticated() const;
    // The id of the session's identity, signed in or anonymous; none without one.
    std::optional<QString> identityId() const;
    // The session's identity, signed in or anonymous; none without one.
    std::optional<UserIdentity> identity() const;

    // Refreshes the session with the stored refresh token; a caller that arrives while a
    // refresh of the same session runs waits for that one. True when the session is signed in
    // afterwards. A refresh whose session was replaced meanwhile (signed out, another account)
    // stores, deletes and applies nothing. Other clients of the back end (the AI gateway) take
    // this and accessToken as plain functions.
    QCoro::Task<bool> refreshSession();

    // The URL of a path under the base URL in effect ("//" collapsed, null and blank query
    // values left out).
    QUrl buildUrl(const QString &path, const SocialQuery &queryParameters = {}) const;

    // Requests after this fail.
    void close();
    bool isClosed() const { return !_transport; }

private:
    struct Answer {
        SocialHttpResponse head;
        QByteArray body;
        QByteArray contentType;
        // The bearer token the request went out with.
        std::optional<QString> sentToken;
    };
    struct Call {
        QByteArray verb;
        QString path;
        SocialQuery query;
        std::optional<Json> body;
        bool requiresAuth = false;
        bool idempotent = false;
        qint64 maxBytes = backendAnswerMaxBytes;
        // Sent as it is when there is no body value.
        QByteArray jsonText;
    };
    struct RefreshFlight;

    QCoro::Task<Answer> _authenticated(Call call);
    QCoro::Task<Answer> _tries(const Call &call);
    QCoro::Task<Answer> _send(QByteArray verb, QUrl url, QList<std::pair<QByteArray, QByteArray>> headers,
                              QByteArray payload, qint64 maxBytes = backendAnswerMaxBytes);
    QList<std::pair<QByteArray, QByteArray>> _headers(const Call &call) const;
    // Acts on the session only while its generation is the one the refresh started under.
    QCoro::Task<bool> _performRefresh(quint64 generation);
    bool _sessionIs(quint64 generation) const;
    QCoro::Task<Json> _json(Call call);

    std::shared_ptr<UserAuthFeatureConfig> _config;
    std::shared_ptr<UserSessionController> _session;
    std::shared_ptr<UserTokenStore> _tokenStore;
    InkvaleSocialClientOptions _options;
    std::unique_ptr<HttpTransport> _transport;
    std::shared_ptr<RefreshFlight> _refreshInFlight;
};

// Decodes a JSON answer: an empty body is {}, a value that is not an object {"raw": value}.
// Outside 2xx it throws SocialApiException.fromResponse, or "HTTP <status>" with the status
// and the retry hint when the body is not JSON; a 2xx body that is not JSON is
// "malformed_response". `contentType` chooses the charset (UTF-8 unless Latin-1 or ASCII).
Json decodeSocialAnswer(const SocialHttpResponse &head, const QByteArray &body, const QByteArray &contentType = {});

} // namespace inkvale
