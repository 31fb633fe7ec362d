#pragma once

#include "features/user/application/inkvale_user_session_controller.h"

#include <QMetaObject>
#include <QObject>

#include <memory>

namespace inkvale {

// The session value screens watch: it mirrors the one session controller once attached and
// forwards the account operations screens start. Before `init` its value is the plain
// bootstrapping state and every operation fails.
class UserSessionNotifier : public QObject {
    Q_OBJECT
public:
    explicit UserSessionNotifier(QObject *parent = nullptr);
    ~UserSessionNotifier() override;

    const UserSessionState &state() const { return _state; }

    // Attaches the controller and copies its state; attaching the same one again only copies.
    void init(std::shared_ptr<InkvaleUserSessionController> controller);
    // Detaches: the controller no longer reaches this notifier.
    void dispose();

    QCoro::Task<bool> signInWithPassword(QString email, QString password);
    QCoro::Task<bool> signInWithPhone(QString phone, QString code);
    QCoro::Task<bool> signInWithQQ();
    QCoro::Task<bool> signInWithDesktopSocial(QString provider);
    // Closes the loopback port of a browser sign-in that still waits.
    void cancelDesktopSocialSignIn();
    QCoro::Task<bool> signInWithHuawei();
    QCoro::Task<bool> signInWithApple();
    QCoro::Task<bool> signInWithGoogle(UserAuthPageOpener opener);
    QCoro::Task<bool> signInWithWechat(UserAuthPageOpener opener);
    QCoro::Task<bool> signInWithLegacyDavOdure(QString email, QString password);
    QCoro::Task<bool> signInWithLegacyDavOdureQQ();
    QCoro::Task<bool> signInWithLegacyDavOdureWechat();

    QCoro::Task<std::optional<UserRegisterOutcome>> registerWithPassword(QString email, QString password,
                                                                         QString nickname,
                                                                         std::optional<QString> inviteCode = std::nullopt,
                                                                         std::optional<Json> inviteContext = std::nullopt);
    QCoro::Task<std::optional<bool>> checkEmailAvailability(QString email);
    QCoro::Task<bool> verifyEmailCode(QString email, QString code);
    QCoro::Task<QString> requestPasswordReset(QString email);
    QCoro::Task<UserPhoneBindCodeResult> sendPhoneLoginCode(QString phone);
    QCoro::Task<UserPhoneBindCodeResult> sendPhoneBindCode(QString phone);
    QCoro::Task<> resendVerifyEmail(QString email);
    QCoro::Task<UserAuthBindingsSnapshot> loadBindings();
    QCoro::Task<UserAuthBindingsSnapshot> unbindProvider(QString provider);
    QCoro::Task<> deleteAccount();
    QCoro::Task<bool> linkLegacyDavOdure(QString email, QString password);
    QCoro::Task<bool> linkLegacyDavOdureWithQQ();
    QCoro::Task<bool> linkLegacyDavOdureWithWechat();

    // True once the controller's operation has completed; its errors pass on.
    QCoro::Task<bool> updateProfile(UserProfileChanges changes);
    QCoro::Task<bool> bindPhone(QString phone, QString code);
    QCoro::Task<bool> bindEmail(QString email, QString password);
    QCoro::Task<bool> changePassword(QString currentPassword, QString newPassword);

signals:
    void stateChanged();

private:
    InkvaleUserSessionController &_require() const;
    void _copy(const UserSessionState &state);

    std::shared_ptr<InkvaleUserSessionController> _controller;
    QMetaObject::Connection _listener;
    UserSessionState _state;
};

} // namespace inkvale
