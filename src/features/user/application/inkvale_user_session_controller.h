#pragma once

#include "app/platform/app_clock.h"
#include "features/social_core/domain/user_session_controller.h"
#include "features/user/domain/user_auth_bindings.h"
#include "features/user/domain/user_auth_records.h"
#include "features/user/domain/user_auth_repository.h"

#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QRandomGenerator;

namespace inkvale {

class ExplicitSignOutMarker;
class SharedPreferencesUserIdentitySnapshotStore;
class UserAuthFeatureConfig;

// A repository call whose answer becomes the session; it stores tokens only while the attempt
// is current.
using SessionStateCall = std::function<QCoro::Task<UserSessionState>(UserSessionAttempt attempt)>;

struct InkvaleUserSessionControllerOptions {
    std::shared_ptr<AppClock> clock = AppClock::system();
    // The start-up restore is abandoned after this long.
    qint64 restoreTimeoutMs = 6'000;
    // Chooses the default avatar; a fresh generator each time when unset.
    std::function<std::unique_ptr<QRandomGenerator>()> random;
};

// The one owner of the session: it publishes every change, restores the stored session at
// start and runs every account operation through the auth repository.
//
// A session generation, raised when a sign-in, sign-out, restore or account deletion starts
// and whenever a published state carries another account or token, keeps work that finishes
// late from acting on a newer session: a default avatar answer, an overlapping sign-in, a
// restore past its bound or a back-end client's token refresh publishes, and stores or deletes
// tokens, only while the generation it started under is still current.
class InkvaleUserSessionController final : public UserSessionController {
    Q_OBJECT
public:
    InkvaleUserSessionController(std::optional<UserIdentity> initialIdentity,
                                 std::shared_ptr<UserAuthFeatureConfig> config,
                                 std::shared_ptr<SharedPreferencesUserIdentitySnapshotStore> snapshotStore,
                                 std::shared_ptr<UserAuthRepository> repository,
                                 std::shared_ptr<ExplicitSignOutMarker> signOutMarker,
                                 InkvaleUserSessionControllerOptions options = {});
    ~InkvaleUserSessionController() override;

    UserSessionState state() const override { return _state; }
    bool isAuthenticated() const { return _state.isAuthenticated(); }
    bool isAnonymousGuest() const;
    bool explicitlySignedOut() const { return _explicitlySignedOut; }
    const std::optional<QString> &lastLegacyUpgradeFailure() const { return _lastLegacyUpgradeFailure; }

    bool startBackgroundRestore() override;
    QCoro::Task<> bootstrap();

    // Sign-in: true when signed in; a failure ends as the guest with its message.
    QCoro::Task<bool> signInWithPassword(QString email, QString password);
    QCoro::Task<bool> signInWithPhone(QString phone, QString code);
    QCoro::Task<bool> signInWithQQ();
    QCoro::Task<bool> signInWithDesktopSocial(QString provider);
    // Ends a browser sign-in that still waits for its callback: the loopback port closes at
    // once and the session goes back to what it was before the sign-in began.
    void cancelDesktopSocialSignIn();
    QCoro::Task<bool> signInWithHuawei();
    QCoro::Task<bool> signInWithApple();
    QCoro::Task<bool> signInWithGoogle(UserAuthPageOpener opener);
    QCoro::Task<bool> signInWithWechat(UserAuthPageOpener opener);
    QCoro::Task<bool> signInWithLegacyDavOdure(QString email, QString password);
    QCoro::Task<bool> signInWithLegacyDavOdureQQ();
    QCoro::Task<bool> signInWithLegacyDavOdureWechat();

    // Nothing when the registration failed (the guest then carries the message).
    QCoro::Task<std::optional<UserRegisterOutcome>> registerWithPassword(QString email, QString password,
                                                                         QString nickname,
                                                                         std::optional<QString> inviteCode = std::nullopt,
                                                                         std::optional<Json> inviteContext = std::nullopt);
    QCoro::Task<bool> verifyEmailCode(QString email, QString code);
    QCoro::Task<std::optional<bool>> checkEmailAvailability(QString email);
    QCoro::Task<> resendVerifyEmail(QString email);
    QCoro::Task<UserPhoneBindCodeResult> sendPhoneLoginCode(QString phone);
    QCoro::Task<UserPhoneBindCodeResult> sendPhoneBindCode(QString phone);
    QCoro::Task<QString> requestPasswordReset(QString email);

    // Account operations: a guard error before anything changes, else busy, then the new
    // state or the failure state and the error rethrown.
    QCoro::Task<> updateProfile(UserProfileChanges changes);
    QCoro::Task<> bindPhone(QString phone, QString code);
    QCoro::Task<> bindEmail(QString email, QString password);
    QCoro::Task<> changePassword(QString currentPassword, QString newPassword);
    QCoro::Task<> deleteAccount();
    QCoro::Task<UserAuthBindingsSnapshot> loadBindings();
    QCoro::Task<UserAuthBindingsSnapshot> unbindProvider(QString provider);

    QCoro::Task<bool> linkLegacyDavOdure(QString email, QString password);
    QCoro::Task<bool> linkLegacyDavOdureWithQQ();
    QCoro::Task<bool> linkLegacyDavOdureWithWechat();
    QCoro::Task<bool> tryUpgradeFromLegacyDavOdure(QString email, QString password);
    QCoro::Task<bool> tryUpgradeFromLegacyDavOdureSocial(QString provider, QString socialId,
                                                         QString accessToken = QString());

    quint64 sessionGeneration() const override { return _generation; }
    void applyTokenRefresh(const QString &jwt, const Json &user) override;
    QCoro::Task<> expireSession() override;
    QCoro::Task<std::optional<QString>> renewRefusedToken(QString refusedToken) override;
    // Ends as the guest whatever the server says; a failure of the logout is rethrown after.
    QCoro::Task<> signOut();

    // The session's identity read from a refresh's user object: the nickname, else the e-mail's
    // local part, else the configured fallback.
    static UserIdentity identityFromRefreshUser(const Json &user, const QString &fallbackDisplayName);
    // The error's user-facing text without a leading "Bad state: ".
    static QString normalizeErrorMessage(std::exception_ptr error);
    // "UserAuthError status=<status> code=<code>", with " msg=<snippet>" when asked.
    static QString legacyUpgradeDiagnostic(std::exception_ptr error, bool withMessage);

private:
    void _publish(UserSessionState next);
    // Starts an operation that replaces the session: raises the generation and ends a browser
    // sign-in still waiting. Returns the operation's generation.
    quint64 _beginSessionOperation();
    UserSessionAttempt _attempt(quint64 generation);
    void _syncSnapshot(const UserSessionState &next);
    void _considerDefaultAvatar();
    QCoro::Task<> _assignDefaultAvatar(UserSessionState trigger, quint64 generation);
    void _setBusy();
    UserSessionState _failureState(std::exception_ptr error) const;
    QCoro::Task<> _fallBackToGuest(QString message);
    QCoro::Task<> _fallBackToGuestSilently();
    QCoro::Task<bool> _signIn(const SessionStateCall &call);
    QCoro::Task<> _accountOperation(const SessionStateCall &call);
    QCoro::Task<bool> _link(const std::function<QCoro::Task<>()> &call);
    QCoro::Task<bool> _upgrade(const SessionStateCall &call, bool withMessage);
    QString _requireToken() const;

    UserSessionState _state;
    std::shared_ptr<UserAuthFeatureConfig> _config;
    std::shared_ptr<SharedPreferencesUserIdentitySnapshotStore> _snapshotStore;
    std::shared_ptr<UserAuthRepository> _repository;
    std::shared_ptr<ExplicitSignOutMarker> _signOutMarker;
    InkvaleUserSessionControllerOptions _options;
    bool _restoreStarted = false;
    bool _explicitlySignedOut = false;
    std::optional<QString> _lastLegacyUpgradeFailure;
    bool _snapshotSynced = false;
    std::optional<QString> _lastIdentitySignature;
    bool _defaultAvatarAttempted = false;
    quint64 _generation = 0;
    std::shared_ptr<DesktopSignInCancellation> _browserSignIn;
};

} // namespace inkvale
