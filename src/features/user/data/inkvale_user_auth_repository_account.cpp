// The account side of InkvaleUserAuthRepository: profile, password, bindings, the avatar
// catalogue and the legacy product's accounts.

#include "features/user/data/inkvale_user_auth_repository.h"

#include "features/social_core/domain/social_json_readers.h"
#include "features/social_core/data/user_token_store.h"
#include "features/social_core/domain/user_auth_feature_config.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

namespace {
QString accountRequireToken(const UserSessionState &state, const QString &missingMessage) {
    if (!state.jwt || TextRules::isBlank(*state.jwt)) throw StateError(missingMessage);
    return *state.jwt;
}

Json accountTrimmed(const QString &text) { return json::string(TextRules::trim(text)); }

// Trimmed, or null when blank: how the profile clears a member.
Json accountTrimmedOrNull(const QString &text) {
    const QString trimmed = TextRules::trim(text);
    return trimmed.isEmpty() ? Json(nullptr) : json::string(trimmed);
}

const Json &accountObjectMember(const Json &answer, const char *key) {
    const auto it = answer.find(key);
    if (it == answer.end() || !it->is_object()) throw StateError(QStringLiteral("Expected map payload."));
    return *it;
}

ApiPath accountLegacyPath(const char *action) {
    return ApiPath(QStringLiteral("/migration/dav-odure/") + QLatin1String(action));
}
} // namespace

QCoro::Task<UserSessionState> InkvaleUserAuthRepository::updateProfile(UserSessionState current,
                                                                       UserProfileChanges changes) {
    const QString token = accountRequireToken(current, QStringLiteral("Missing access token for profile update."));
    Json body = Json::object();
    if (changes.displayName) body["nickname"] = accountTrimmed(*changes.displayName);
    if (changes.avatarUrl) body["avatarUrl"] = accountTrimmed(*changes.avatarUrl);
    if (changes.bio) body["bio"] = accountTrimmedOrNull(*changes.bio);
    if (changes.coverUrl) body["coverUrl"] = accountTrimmedOrNull(*changes.coverUrl);
    if (body.empty()) co_return current;
    const Json answer = co_await _http.patchJson(ApiPath(QStringLiteral("/user/profile")), token, body);
    co_return _authenticatedState(accountObjectMember(answer, "user"), token);
}

QCoro::Task<> InkvaleUserAuthRepository::changePassword(QString token, QString currentPassword, QString newPassword) {
    const Json body = {{"currentPassword", json::toStd(currentPassword)}, {"newPassword", json::toStd(newPassword)}};
    co_await _http.postJson(ApiPath(QStringLiteral("/auth/change-password")), body, token);
}

QCoro::Task<QString> InkvaleUserAuthRepository::requestPasswordReset(QString email) {
    const Json body = {{"email", accountTrimmed(email)}};
    const Json answer = co_await _http.postJson(ApiPath(QStringLiteral("/auth/forgot-password")), body);
    co_return socialjson::readText(answer, "message").value_or(QStringLiteral("Password reset requested."));
}

QCoro::Task<> InkvaleUserAuthRepository::deleteAccount(QString token, UserSessionAttempt attempt) {
    co_await _http.deleteJson(ApiPath(QStringLiteral("/user/account")), token);
    // The guest id stays: the installation goes on as the same guest. A session that took over
    // meanwhile keeps its own token.
    if (attempt.isCurrent()) co_await _tokenStore->clearRefreshToken();
}

QCoro::Task<UserAuthBindingsSnapshot> InkvaleUserAuthRepository::loadBindings(QString token) {
    const Json answer = co_await _http.getJson(ApiPath(QStringLiteral("/auth/bindings")), token);
    co_return UserAuthBindingsSnapshot::fromJson(answer);
}

QCoro::Task<UserSessionState> InkvaleUserAuthRepository::bindEmail(UserSessionState current, QString email,
                                                                   QString password) {
    const QString token = accountRequireToken(current, QStringLiteral("Missing access token for email binding."));
    const Json body = {{"email", accountTrimmed(email)}, {"password", json::toStd(password)}};
    co_await _http.postJson(ApiPath(QStringLiteral("/auth/bind/email")), body, token);
    co_return co_await _loadCurrentUser(token);
}

QCoro::Task<UserPhoneBindCodeResult> InkvaleUserAuthRepository::sendPhoneBindCode(QString phone) {
    const Json body = {{"phone", accountTrimmed(phone)}, {"purpose", "bind"}};
    const Json answer = co_await _http.postJson(ApiPath(QStringLiteral("/auth/phone/send-code")), body);
    co_return _codeResult(answer);
}

QCoro::Task<UserSessionState> InkvaleUserAuthRepository::bindPhone(UserSessionState current, QString phone, QString code) {
    const QString token = accountRequireToken(current, QStringLiteral("Missing access token for phone binding."));
    const Json body = {{"phone", accountTrimmed(phone)}, {"code", accountTrimmed(code)}};
    co_await _http.postJson(ApiPath(QStringLiteral("/auth/bind/phone")), body, token);
    co_return co_await _loadCurrentUser(token);
}

QCoro::Task<UserAuthBindingsSnapshot> InkvaleUserAuthRepository::unbindAuthProvider(QString token, QString provider) {
    const QString id = TextRules::trim(provider).toLower();
    if (id.isEmpty()) throw StateError(QStringLiteral("Unbind requires a provider id."));
    // The provider may come from the server's own list: it is one segment, never a path.
    const ApiPath path = ApiPath(QStringLiteral("/auth/bind")).segment(id, QStringLiteral("provider"));
    const Json answer = co_await _http.deleteJson(path, token);
    co_return UserAuthBindingsSnapshot::fromJson(answer);
}

QCoro::Task<std::optional<bool>> InkvaleUserAuthRepository::checkEmailAvailability(QString email) {
    if (TextRules::isBlank(email)) co_return std::nullopt;
    std::optional<Json> answer;
    try {
        const Json body = {{"email", accountTrimmed(email)}};
        answer = co_await _http.postJson(ApiPath(QStringLiteral("/auth/check-email")), body);
    } catch (...) {
        // Availability is a hint for the form; the registration itself reports a taken address.
    }
    if (!answer) co_return std::nullopt;
    const auto exists = answer->find("exists");
    if (exists == answer->end() || !exists->is_boolean()) co_return std::nullopt;
    co_return exists->get<bool>();
}

QCoro::Task<> InkvaleUserAuthRepository::resendVerifyEmail(QString email) {
    const Json body = {{"email", accountTrimmed(email)}};
    co_await _http.postJson(ApiPath(QStringLiteral("/auth/resend-verify")), body);
}

QCoro::Task<UserSessionState> InkvaleUserAuthRepository::verifyEmailCode(QString email, QString code,
                                                                         UserSessionAttempt attempt) {
    const Json body = {{"email", accountTrimmed(email)}, {"code", accountTrimmed(code)}};
    const Json answer = co_await _http.postJson(ApiPath(QStringLiteral("/auth/verify-code")), body);
    co_return co_await _consumeAuthPayload(answer, std::move(attempt));
}

QCoro::Task<QList<OnlineAvatarCategory>> InkvaleUserAuthRepository::listAvatarCategories() {
    const Json answer = co_await _http.getJson(ApiPath(QStringLiteral("/term"))
                                                   .query(QStringLiteral("tid"), QStringLiteral("50025"))
                                                   .query(QStringLiteral("limit"), QStringLiteral("100")));
    co_return OnlineAvatarCategory::listFromJson(answer);
}

QCoro::Task<OnlineAvatarPage> InkvaleUserAuthRepository::listAvatarsByCategory(qint64 categoryId, int start, int limit) {
    const Json answer = co_await _http.getJson(ApiPath(QStringLiteral("/avatar"))
                                                   .query(QStringLiteral("tid"), QString::number(categoryId))
                                                   .query(QStringLiteral("start"), QString::number(start))
                                                   .query(QStringLiteral("limit"), QString::number(limit)));
    co_return OnlineAvatarPage::fromJson(answer, _config->requireApiBaseUrl());
}

QCoro::Task<> InkvaleUserAuthRepository::linkLegacyDavOdure(QString token, QString email, QString password) {
    const Json body = {{"email", accountTrimmed(email)}, {"password", json::toStd(password)}};
    co_await _http.postJson(accountLegacyPath("link"), body, token);
}

QCoro::Task<Json> InkvaleUserAuthRepository::linkLegacyDavOdureSocial(QString token, QString accessToken, QString provider,
                                                                      QString uid) {
    const Json body = {
        {"provider", json::toStd(provider)}, {"uid", json::toStd(uid)}, {"accessToken", json::toStd(accessToken)}};
    co_return co_await _http.postJson(accountLegacyPath("link"), body, token);
}

QCoro::Task<Json> InkvaleUserAuthRepository::linkLegacyDavOdureWechatCode(QString token, QString code) {
    const Json body = {{"provider", "weixin"}, {"code", json::toStd(code)}};
    co_return co_await _http.postJson(accountLegacyPath("link"), body, token);
}

QCoro::Task<UserSessionState> InkvaleUserAuthRepository::_upgrade(Json body, UserSessionAttempt attempt) {
    const Json answer = co_await _http.postJson(accountLegacyPath("upgrade"), std::move(body));
    const auto migration = answer.find("migration");
    const bool verified = migration != answer.end() && migration->is_object() && migration->contains("legacyUserId") &&
                          isValidLegacyUserId(migration->at("legacyUserId"));
    if (!verified) throw StateError(QStringLiteral("Legacy account verification did not return a valid legacy user id."));
    co_return co_await _consumeAuthPayload(answer, std::move(attempt));
}

QCoro::Task<UserSessionState> InkvaleUserAuthRepository::upgradeFromLegacyDavOdure(QString email, QString password,
                                                                                   UserSessionAttempt attempt) {
    const Json body = {{"email", accountTrimmed(email)}, {"password", json::toStd(password)}};
    co_return co_await _upgrade(body, std::move(attempt));
}

QCoro::Task<UserSessionState> InkvaleUserAuthRepository::upgradeFromLegacyDavOdureSocial(QString accessToken,
                                                                                         QString provider, QString uid,
                                                                                         UserSessionAttempt attempt) {
    const Json body = {
        {"provider", json::toStd(provider)}, {"uid", json::toStd(uid)}, {"accessToken", json::toStd(accessToken)}};
    co_return co_await _upgrade(body, std::move(attempt));
}

QCoro::Task<UserSessionState> InkvaleUserAuthRepository::upgradeFromLegacyDavOdureWechatCode(QString code,
                                                                                            UserSessionAttempt attempt) {
    const Json body = {{"provider", "weixin"}, {"code", json::toStd(code)}};
    co_return co_await _upgrade(body, std::move(attempt));
}

QCoro::Task<LegacyDavOdureSocialProof> InkvaleUserAuthRepository::authorizeLegacyDavOdureQQ() {
    throw qqUnavailableError();
    co_return LegacyDavOdureSocialProof{};
}

QCoro::Task<QString> InkvaleUserAuthRepository::authorizeLegacyDavOdureWechat() {
    throw UserAuthError(QStringLiteral("当前环境无法验证旧砚川微信账号。请安装微信后重试。"), std::nullopt, std::nullopt,
                        QStringLiteral("authErrorLegacyWechatUnavailable"));
    co_return QString();
}

QCoro::Task<LegacyDavOdureUserCard> InkvaleUserAuthRepository::fetchLegacyDavOdureUserCard(QString token) {
    const Json answer = co_await _http.getJson(accountLegacyPath("user-card"), token);
    co_return LegacyDavOdureUserCard::fromJson(accountObjectMember(answer, "card"));
}

QCoro::Task<LegacyDavOdureUserCard>
InkvaleUserAuthRepository::updateLegacyDavOdureUserCard(QString token, LegacyDavOdureUserCardChanges changes) {
    const Json answer = co_await _http.patchJson(accountLegacyPath("user-card"), token, changes.toJson());
    co_return LegacyDavOdureUserCard::fromJson(accountObjectMember(answer, "card"));
}

} // namespace inkvale
