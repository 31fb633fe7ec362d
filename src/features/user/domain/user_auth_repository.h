#pragma once

#include "features/user/domain/legacy_dav_odure_account.h"
#include "features/user/domain/online_avatar.h"
#include "features/user/domain/user_auth_bindings.h"
#include "features/user/domain/user_auth_records.h"
#include "features/social_core/domain/user_session_state.h"
#include "shared/domain/app_exception.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace inkvale {

class DesktopSignInCancellation;

// The session operation a repository call serves. A call stores or deletes tokens only while
// its attempt is still current: an answer that arrives after a newer sign-in or a sign-out
// stores nothing and fails with UserSessionSupersededError. The default attempt is always
// current (a call made outside the session controller).
class UserSessionAttempt {
public:
    UserSessionAttempt() = default;
    explicit UserSessionAttempt(std::function<bool()> isCurrent) : _isCurrent(std::move(isCurrent)) {}

    bool isCurrent() const { return !_isCurrent || _isCurrent(); }
    // Throws UserSessionSupersededError unless current.
    void requireCurrent() const;

private:
    std::function<bool()> _isCurrent;
};

// A newer session operation took over while this one waited; nothing was stored.
class UserSessionSupersededError : public AppException {
public:
    UserSessionSupersededError();
};

// Opens a provider's sign-in page and gives the callback URL the server sent it to, or nothing
// when the user left.
using UserAuthPageOpener = std::function<QCoro::Task<std::optional<QString>>(QUrl url)>;

// Every call to the account endpoints of the back end: signing in and out, the session,
// the account, its bindings, the avatar catalogue and the legacy product's accounts. The
// session controller is its only caller for sign-in and the session.
class UserAuthRepository {
public:
    virtual ~UserAuthRepository() = default;

    // Sign-in and session.
    virtual QCoro::Task<UserSessionState> signInWithPassword(QString email, QString password,
                                                             UserSessionAttempt attempt = {}) = 0;
    virtual QCoro::Task<UserPhoneBindCodeResult> sendPhoneLoginCode(QString phone) = 0;
    virtual QCoro::Task<UserSessionState> signInWithPhone(QString phone, QString code,
                                                          UserSessionAttempt attempt = {}) = 0;
    virtual QCoro::Task<UserRegisterOutcome> registerWithPasswordOutcome(UserRegistration registration,
                                                                        UserSessionAttempt attempt = {}) = 0;
    // "google", "wechat" or "qq" through the system browser; `cancellation` ends the wait.
    virtual QCoro::Task<UserSessionState>
    signInWithDesktopSocial(QString provider, std::shared_ptr<DesktopSignInCancellation> cancellation = nullptr,
                            UserSessionAttempt attempt = {}) = 0;
    virtual QCoro::Task<UserSessionState> signInWithGoogle(UserAuthPageOpener openPage, UserSessionAttempt attempt = {}) = 0;
    virtual QCoro::Task<UserSessionState> signInWithWechat(UserAuthPageOpener openPage, UserSessionAttempt attempt = {}) = 0;
    virtual QCoro::Task<UserSessionState> signInWithQQ() = 0;
    virtual QCoro::Task<UserSessionState> signInWithHuawei() = 0;
    virtual QCoro::Task<UserSessionState> signInWithApple() = 0;
    virtual QCoro::Task<UserSessionState> signInAnonymously() = 0;
    // Never fails: every failure yields the guest.
    virtual QCoro::Task<UserSessionState> restoreSession(UserSessionAttempt attempt = {}) = 0;
    // Never fails.
    virtual QCoro::Task<> signOut() = 0;

    // The account.
    virtual QCoro::Task<UserSessionState> updateProfile(UserSessionState current, UserProfileChanges changes) = 0;
    virtual QCoro::Task<> changePassword(QString token, QString currentPassword, QString newPassword) = 0;
    virtual QCoro::Task<QString> requestPasswordReset(QString email) = 0;
    virtual QCoro::Task<> deleteAccount(QString token, UserSessionAttempt attempt = {}) = 0;
    virtual QCoro::Task<UserAuthBindingsSnapshot> loadBindings(QString token) = 0;
    virtual QCoro::Task<UserSessionState> bindEmail(UserSessionState current, QString email, QString password) = 0;
    virtual QCoro::Task<UserPhoneBindCodeResult> sendPhoneBindCode(QString phone) = 0;
    virtual QCoro::Task<UserSessionState> bindPhone(UserSessionState current, QString phone, QString code) = 0;
    virtual QCoro::Task<UserAuthBindingsSnapshot> unbindAuthProvider(QString token, QString provider) = 0;
    // True when the address is registered; nothing when blank or when the server did not say.
    virtual QCoro::Task<std::optional<bool>> checkEmailAvailability(QString email) = 0;
    virtual QCoro::Task<> resendVerifyEmail(QString email) = 0;
    virtual QCoro::Task<UserSessionState> verifyEmailCode(QString email, QString code,
                                                          UserSessionAttempt attempt = {}) = 0;

    // The online avatar catalogue.
    virtual QCoro::Task<QList<OnlineAvatarCategory>> listAvatarCategories() = 0;
    virtual QCoro::Task<OnlineAvatarPage> listAvatarsByCategory(qint64 categoryId, int start = 0, int limit = 50) = 0;

    // Accounts of the legacy product.
    virtual QCoro::Task<> linkLegacyDavOdure(QString token, QString email, QString password) = 0;
    virtual QCoro::Task<Json> linkLegacyDavOdureSocial(QString token, QString accessToken, QString provider,
                                                       QString uid) = 0;
    virtual QCoro::Task<Json> linkLegacyDavOdureWechatCode(QString token, QString code) = 0;
    virtual QCoro::Task<UserSessionState> upgradeFromLegacyDavOdure(QString email, QString password,
                                                                    UserSessionAttempt attempt = {}) = 0;
    virtual QCoro::Task<UserSessionState> upgradeFromLegacyDavOdureSocial(QString accessToken, QString provider,
                                                                          QString uid, UserSessionAttempt attempt = {}) = 0;
    virtual QCoro::Task<UserSessionState> upgradeFromLegacyDavOdureWechatCode(QString code,
                                                                              UserSessionAttempt attempt = {}) = 0;
    virtual QCoro::Task<LegacyDavOdureSocialProof> authorizeLegacyDavOdureQQ() = 0;
    // The WeChat authorisation code.
    virtual QCoro::Task<QString> authorizeLegacyDavOdureWechat() = 0;
    virtual QCoro::Task<LegacyDavOdureUserCard> fetchLegacyDavOdureUserCard(QString token) = 0;
    virtual QCoro::Task<LegacyDavOdureUserCard> updateLegacyDavOdureUserCard(QString token,
                                                                             LegacyDavOdureUserCardChanges changes) = 0;
};

} // namespace inkvale
