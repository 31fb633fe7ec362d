#include "features/user/application/user_session_notifier.h"

#include "shared/domain/app_exception.h"

namespace inkvale {

UserSessionNotifier::UserSessionNotifier(QObject *parent) : QObject(parent) {}

UserSessionNotifier::~UserSessionNotifier() { dispose(); }

void UserSessionNotifier::_copy(const UserSessionState &state) {
    _state = state;
    emit stateChanged();
}

void UserSessionNotifier::init(std::shared_ptr<InkvaleUserSessionController> controller) {
    if (controller && controller == _controller && _listener) {
        _copy(controller->state());
        return;
    }
    dispose();
    _controller = std::move(controller);
    if (!_controller) return;
    InkvaleUserSessionController *source = _controller.get();
    _listener = connect(source, &UserSessionController::stateChanged, this, [this, source] { _copy(source->state()); });
    _copy(source->state());
}

void UserSessionNotifier::dispose() {
    if (_listener) disconnect(_listener);
    _listener = {};
    _controller.reset();
}

InkvaleUserSessionController &UserSessionNotifier::_require() const {
    if (!_controller) throw StateError(QStringLiteral("UserSessionNotifier has not been initialized."));
    return *_controller;
}

QCoro::Task<bool> UserSessionNotifier::signInWithPassword(QString email, QString password) {
    co_return co_await _require().signInWithPassword(email, password);
}
QCoro::Task<bool> UserSessionNotifier::signInWithPhone(QString phone, QString code) {
    co_return co_await _require().signInWithPhone(phone, code);
}
QCoro::Task<bool> UserSessionNotifier::signInWithQQ() { co_return co_await _require().signInWithQQ(); }
QCoro::Task<bool> UserSessionNotifier::signInWithDesktopSocial(QString provider) {
    co_return co_await _require().signInWithDesktopSocial(provider);
}
void UserSessionNotifier::cancelDesktopSocialSignIn() { _require().cancelDesktopSocialSignIn(); }
QCoro::Task<bool> UserSessionNotifier::signInWithHuawei() { co_return co_await _require().signInWithHuawei(); }
QCoro::Task<bool> UserSessionNotifier::signInWithApple() { co_return co_await _require().signInWithApple(); }
QCoro::Task<bool> UserSessionNotifier::signInWithGoogle(UserAuthPageOpener opener) {
    co_return co_await _require().signInWithGoogle(std::move(opener));
}
QCoro::Task<bool> UserSessionNotifier::signInWithWechat(UserAuthPageOpener opener) {
    co_return co_await _require().signInWithWechat(std::move(opener));
}
QCoro::Task<bool> UserSessionNotifier::signInWithLegacyDavOdure(QString email, QString password) {
    co_return co_await _require().signInWithLegacyDavOdure(email, password);
}
QCoro::Task<bool> UserSessionNotifier::signInWithLegacyDavOdureQQ() {
    co_return co_await _require().signInWithLegacyDavOdureQQ();
}
QCoro::Task<bool> UserSessionNotifier::signInWithLegacyDavOdureWechat() {
    co_return co_await _require().signInWithLegacyDavOdureWechat();
}

QCoro::Task<std::optional<UserRegisterOutcome>>
UserSessionNotifier::registerWithPassword(QString email, QString password, QString nickname,
                                          std::optional<QString> inviteCode, std::optional<Json> inviteContext) {
    co_return co_await _require().registerWithPassword(email, password, nickname, inviteCode, inviteContext);
}
QCoro::Task<std::optional<bool>> UserSessionNotifier::checkEmailAvailability(QString email) {
    co_return co_await _require().checkEmailAvailability(email);
}
QCoro::Task<bool> UserSessionNotifier::verifyEmailCode(QString email, QString code) {
    co_return co_await _require().verifyEmailCode(email, code);
}
QCoro::Task<QString> UserSessionNotifier::requestPasswordReset(QString email) {
    co_return co_await _require().requestPasswordReset(email);
}
QCoro::Task<UserPhoneBindCodeResult> UserSessionNotifier::sendPhoneLoginCode(QString phone) {
    co_return co_await _require().sendPhoneLoginCode(phone);
}
QCoro::Task<UserPhoneBindCodeResult> UserSessionNotifier::sendPhoneBindCode(QString phone) {
    co_return co_await _require().sendPhoneBindCode(phone);
}
QCoro::Task<> UserSessionNotifier::resendVerifyEmail(QString email) { co_await _require().resendVerifyEmail(email); }
QCoro::Task<UserAuthBindingsSnapshot> UserSessionNotifier::loadBindings() { co_return co_await _require().loadBindings(); }
QCoro::Task<UserAuthBindingsSnapshot> UserSessionNotifier::unbindProvider(QString provider) {
    co_return co_await _require().unbindProvider(provider);
}
QCoro::Task<> UserSessionNotifier::deleteAccount() { co_await _require().deleteAccount(); }
QCoro::Task<bool> UserSessionNotifier::linkLegacyDavOdure(QString email, QString password) {
    co_return co_await _require().linkLegacyDavOdure(email, password);
}
QCoro::Task<bool> UserSessionNotifier::linkLegacyDavOdureWithQQ() {
    co_return co_await _require().linkLegacyDavOdureWithQQ();
}
QCoro::Task<bool> UserSessionNotifier::linkLegacyDavOdureWithWechat() {
    co_return co_await _require().linkLegacyDavOdureWithWechat();
}

QCoro::Task<bool> UserSessionNotifier::updateProfile(UserProfileChanges changes) {
    co_await _require().updateProfile(std::move(changes));
    co_return true;
}
QCoro::Task<bool> UserSessionNotifier::bindPhone(QString phone, QString code) {
    co_await _require().bindPhone(phone, code);
    co_return true;
}
QCoro::Task<bool> UserSessionNotifier::bindEmail(QString email, QString password) {
    co_await _require().bindEmail(email, password);
    co_return true;
}
QCoro::Task<bool> UserSessionNotifier::changePassword(QString currentPassword, QString newPassword) {
    co_await _require().changePassword(currentPassword, newPassword);
    co_return true;
}

} // namespace inkvale
