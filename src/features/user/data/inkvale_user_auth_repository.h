#pragma once

#include "app/platform/app_clock.h"
#include "features/user/data/desktop_social_sign_in.h"
#include "features/user/data/user_auth_http_client.h"
#include "features/social_core/domain/user_auth_error.h"
#include "features/user/domain/user_auth_repository.h"

#include <functional>
#include <memory>

namespace inkvale {

class AppUrlLauncher;
class UserAuthFeatureConfig;
class UserTokenStore;

struct InkvaleUserAuthRepositoryOptions {
    std::shared_ptr<AppClock> clock = AppClock::system();
    // Each request is given up after this long ("network_timeout").
    qint64 requestTimeoutMs = UserAuthHttpClient::defaultTimeoutMs;
    // How long a browser sign-in waits for the back end's callback.
    qint64 browserWaitMs = DesktopSocialSignInOptions::defaultWaitLimitMs;
    // Random (version 4) UUIDs for the guest's id; QUuid when unset.
    std::function<QString()> uuid;
};

// The account endpoints of the maker's back end. It holds no session: it reads and writes
// only the refresh token and the guest id of the token store; the access token stays with the
// caller's session state.
class InkvaleUserAuthRepository final : public UserAuthRepository {
public:
    // `browser` opens the start page of a browser sign-in.
    InkvaleUserAuthRepository(std::shared_ptr<UserAuthFeatureConfig> config, std::shared_ptr<UserTokenStore> tokenStore,
                              std::shared_ptr<AppUrlLauncher> browser, InkvaleUserAuthRepositoryOptions options = {});
    ~InkvaleUserAuthRepository() override;

    QCoro::Task<UserSessionState> signInWithPassword(QString email, QString password,
                                                     UserSessionAttempt attempt = {}) override;
    QCoro::Task<UserPhoneBindCodeResult> sendPhoneLoginCode(QString phone) override;
    QCoro::Task<UserSessionState> signInWithPhone(QString phone, QString code, UserSessionAttempt attempt = {}) override;
    QCoro::Task<UserRegisterOutcome> registerWithPasswordOutcome(UserRegistration registration,
                                                                UserSessionAttempt attempt = {}) override;
    QCoro::Task<UserSessionState> signInWithDesktopSocial(QString provider,
                                                          std::shared_ptr<DesktopSignInCancellation> cancellation = nullptr,
                                                          UserSessionAttempt attempt = {}) override;
    QCoro::Task<UserSessionState> signInWithGoogle(UserAuthPageOpener openPage, UserSessionAttempt attempt = {}) override;
    QCoro::Task<UserSessionState> signInWithWechat(UserAuthPageOpener openPage, UserSessionAttempt attempt = {}) override;
    QCoro::Task<UserSessionState> signInWithQQ() override;
    QCoro::Task<UserSessionState> signInWithHuawei() override;
    QCoro::Task<UserSessionState> signInWithApple() override;
    QCoro::Task<UserSessionState> signInAnonymously() override;
    QCoro::Task<UserSessionState> restoreSession(UserSessionAttempt attempt = {}) override;
    QCoro::Task<> signOut() override;

    QCoro::Task<UserSessionState> updateProfile(UserSessionState current, UserProfileChanges changes) override;
    QCoro::Task<> changePassword(QString token, QString currentPassword, QString newPassword) override;
    QCoro::Task<QString> requestPasswordReset(QString email) override;
    QCoro::Task<> deleteAccount(QString token, UserSessionAttempt attempt = {}) override;
    QCoro::Task<UserAuthBindingsSnapshot> loadBindings(QString token) override;
    QCoro::Task<UserSessionState> bindEmail(UserSessionState current, QString email, QString password) override;
    QCoro::Task<UserPhoneBindCodeResult> sendPhoneBindCode(QString phone) override;
    QCoro::Task<UserSessionState> bindPhone(UserSessionState current, QString phone, QString code) override;
    QCoro::Task<UserAuthBindingsSnapshot> unbindAuthProvider(QString token, QString provider) override;
    QCoro::Task<std::optional<bool>> checkEmailAvailability(QString email) override;
    QCoro::Task<> resendVerifyEmail(QString email) override;
    QCoro::Task<UserSessionState> verifyEmailCode(QString email, QString code, UserSessionAttempt attempt = {}) override;

    QCoro::Task<QList<OnlineAvatarCategory>> listAvatarCategories() override;
    QCoro::Task<OnlineAvatarPage> listAvatarsByCategory(qint64 categoryId, int start, int limit) override;

    QCoro::Task<> linkLegacyDavOdure(QString token, QString email, QString password) override;
    QCoro::Task<Json> linkLegacyDavOdureSocial(QString token, QString accessToken, QString provider, QString uid) override;
    QCoro::Task<Json> linkLegacyDavOdureWechatCode(QString token, QString code) override;
    QCoro::Task<UserSessionState> upgradeFromLegacyDavOdure(QString email, QString password,
                                                            UserSessionAttempt attempt = {}) override;
    QCoro::Task<UserSessionState> upgradeFromLegacyDavOdureSocial(QString accessToken, QString provider, QString uid,
                                                                  UserSessionAttempt attempt = {}) override;
    QCoro::Task<UserSessionState> upgradeFromLegacyDavOdureWechatCode(QString code, UserSessionAttempt attempt = {}) override;
    QCoro::Task<LegacyDavOdureSocialProof> authorizeLegacyDavOdureQQ() override;
    QCoro::Task<QString> authorizeLegacyDavOdureWechat() override;
    QCoro::Task<LegacyDavOdureUserCard> fetchLegacyDavOdureUserCard(QString token) override;
    QCoro::Task<LegacyDavOdureUserCard> updateLegacyDavOdureUserCard(QString token,
                                                                     LegacyDavOdureUserCardChanges changes) override;

    // The failure of a native QQ sign-in, which this platform does not have.
    static UserAuthError qqUnavailableError();

private:
    UserSessionState _authenticatedState(const Json &user, const QString &token) const;
    QCoro::Task<UserSessionState> _loadCurrentUser(QString token);
    // Reads both tokens, stores the refresh token while the attempt is current, then loads the
    // user with the access token.
    QCoro::Task<UserSessionState> _consumeAuthPayload(Json answer, UserSessionAttempt attempt);
    QCoro::Task<UserSessionState> _anonymousState();
    QCoro::Task<UserSessionState> _webViewSignIn(ApiPath start, UserAuthPageOpener openPage, QString cancelledMessage,
                                                 QString failedMessage, UserSessionAttempt attempt);
    QCoro::Task<UserSessionState> _upgrade(Json body, UserSessionAttempt attempt);
    UserPhoneBindCodeResult _codeResult(const Json &answer) const;

    std::shared_ptr<UserAuthFeatureConfig> _config;
    std::shared_ptr<UserTokenStore> _tokenStore;
    std::shared_ptr<AppUrlLauncher> _browser;
    InkvaleUserAuthRepositoryOptions _options;
    UserAuthHttpClient _http;
};

} // namespace inkvale
