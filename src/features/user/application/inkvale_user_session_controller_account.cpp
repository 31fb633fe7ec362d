#include "features/user/application/inkvale_user_session_controller.h"

#include "features/user/data/explicit_sign_out_marker.h"
#include "features/social_core/domain/user_auth_error.h"
#include "shared/domain/text_rules.h"

#include <QRegularExpression>

namespace inkvale {

// Registration and e-mail ------------------------------------------------------------------

QCoro::Task<std::optional<UserRegisterOutcome>>
InkvaleUserSessionController::registerWithPassword(QString email, QString password, QString nickname,
                                                   std::optional<QString> inviteCode, std::optional<Json> inviteContext) {
    const quint64 generation = _beginSessionOperation();
    _setBusy();
    std::optional<UserRegisterOutcome> outcome;
    QString message;
    UserRegistration registration{email, password, nickname, inviteCode, inviteContext};
    try {
        outcome = co_await _repository->registerWithPasswordOutcome(std::move(registration), _attempt(generation));
    } catch (...) {
        message = normalizeErrorMessage(std::current_exception());
    }
    if (generation != _generation) co_return outcome;
    if (!outcome) {
        co_await _fallBackToGuest(message);
        co_return std::nullopt;
    }
    if (const auto *completed = std::get_if<UserRegisterCompleted>(&*outcome)) {
        _publish(completed->state);
    } else {
        _publish(_state.copyWith(UserSessionStatus::anonymous, std::nullopt, true));
    }
    co_return outcome;
}

QCoro::Task<bool> InkvaleUserSessionController::verifyEmailCode(QString email, QString code) {
    const quint64 generation = _beginSessionOperation();
    _setBusy();
    std::optional<UserSessionState> next;
    std::exception_ptr failure;
    try {
        next = co_await _repository->verifyEmailCode(email, code, _attempt(generation));
    } catch (...) {
        failure = std::current_exception();
    }
    if (generation != _generation) co_return false;
    if (!next) {
        _publish(_failureState(failure));
        co_return false;
    }
    _publish(*next);
    co_return true;
}

QCoro::Task<std::optional<bool>> InkvaleUserSessionController::checkEmailAvailability(QString email) {
    try {
        co_return co_await _repository->checkEmailAvailability(email);
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<> InkvaleUserSessionController::resendVerifyEmail(QString email) {
    co_await _repository->resendVerifyEmail(email);
}

QCoro::Task<UserPhoneBindCodeResult> InkvaleUserSessionController::sendPhoneLoginCode(QString phone) {
    co_return co_await _repository->sendPhoneLoginCode(phone);
}

QCoro::Task<UserPhoneBindCodeResult> InkvaleUserSessionController::sendPhoneBindCode(QString phone) {
    co_return co_await _repository->sendPhoneBindCode(phone);
}

QCoro::Task<QString> InkvaleUserSessionController::requestPasswordReset(QString email) {
    const UserSessionState before = _state;
    const quint64 generation = _generation;
    _setBusy();
    std::optional<QString> message;
    std::exception_ptr failure;
    try {
        message = co_await _repository->requestPasswordReset(email);
    } catch (...) {
        failure = std::current_exception();
    }
    if (generation == _generation) {
        _publish(failure ? _failureState(failure)
                         : before.copyWith(before.isAuthenticated() ? UserSessionStatus::authenticated
                                                                     : UserSessionStatus::anonymous,
                                           std::nullopt, true));
    }
    if (failure) std::rethrow_exception(failure);
    co_return *message;
}

// Account operations -----------------------------------------------------------------------

QString InkvaleUserSessionController::_requireToken() const {
    if (!_state.jwt || _state.jwt->isEmpty()) throw StateError(QStringLiteral("Missing access token."));
    return *_state.jwt;
}

QCoro::Task<> InkvaleUserSessionController::_accountOperation(const SessionStateCall &call) {
    // Not raised here: only a change of who is signed in makes this answer stale.
    const quint64 generation = _generation;
    _setBusy();
    std::optional<UserSessionState> next;
    std::exception_ptr failure;
    try {
        next = co_await call(_attempt(generation));
    } catch (...) {
        failure = std::current_exception();
    }
    if (generation == _generation) _publish(failure ? _failureState(failure) : *next);
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<> InkvaleUserSessionController::updateProfile(UserProfileChanges changes) {
    if (!isAuthenticated()) throw StateError(QStringLiteral("Profile update requires authenticated session."));
    const UserSessionState before = _state;
    const SessionStateCall call = [=, this](UserSessionAttempt) { return _repository->updateProfile(before, changes); };
    co_await _accountOperation(call);
}

QCoro::Task<> InkvaleUserSessionController::bindPhone(QString phone, QString code) {
    if (!isAuthenticated()) throw StateError(QStringLiteral("Phone binding requires authenticated session."));
    const UserSessionState before = _state;
    const SessionStateCall call = [=, this](UserSessionAttempt) { return _repository->bindPhone(before, phone, code); };
    co_await _accountOperation(call);
}

QCoro::Task<> InkvaleUserSessionController::bindEmail(QString email, QString password) {
    if (!isAuthenticated()) throw StateError(QStringLiteral("Email binding requires authenticated session."));
    const UserSessionState before = _state;
    const SessionStateCall call = [=, this](UserSessionAttempt) {
        return _repository->bindEmail(before, email, password);
    };
    co_await _accountOperation(call);
}

QCoro::Task<> InkvaleUserSessionController::changePassword(QString currentPassword, QString newPassword) {
    const QString token = _requireToken();
    const std::shared_ptr<UserAuthRepository> repository = _repository;
    const SessionStateCall call = [=, this](UserSessionAttempt) -> QCoro::Task<UserSessionState> {
        co_await repository->changePassword(token, currentPassword, newPassword);
        co_return _state.copyWith(UserSessionStatus::authenticated, std::nullopt, true);
    };
    co_await _accountOperation(call);
}

QCoro::Task<> InkvaleUserSessionController::deleteAccount() {
    const QString token = _requireToken();
    _explicitlySignedOut = true;
    _signOutMarker->mark();
    const quint64 generation = _beginSessionOperation();
    _setBusy();
    std::optional<UserSessionState> guest;
    std::exception_ptr failure;
    try {
        co_await _repository->deleteAccount(token, _attempt(generation));
        guest = co_await _repository->signInAnonymously();
    } catch (...) {
        failure = std::current_exception();
    }
    if (generation == _generation) _publish(failure ? _failureState(failure) : *guest);
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<UserAuthBindingsSnapshot> InkvaleUserSessionController::loadBindings() {
    const QString token = _requireToken();
    co_return co_await _repository->loadBindings(token);
}

QCoro::Task<UserAuthBindingsSnapshot> InkvaleUserSessionController::unbindProvider(QString provider) {
    const QString token = _requireToken();
    co_return co_await _repository->unbindAuthProvider(token, provider);
}

// Legacy accounts --------------------------------------------------------------------------

QCoro::Task<bool> InkvaleUserSessionController::_link(const std::function<QCoro::Task<>()> &call) {
    if (!isAuthenticated() || TextRules::trim(_state.jwt.value_or(QString())).isEmpty()) co_return false;
    const UserSessionState before = _state;
    const quint64 generation = _generation;
    _setBusy();
    std::exception_ptr failure;
    try {
        co_await call();
    } catch (...) {
        failure = std::current_exception();
    }
    if (generation == _generation) _publish(failure ? _failureState(failure) : before);
    co_return !failure;
}

QCoro::Task<bool> InkvaleUserSessionController::linkLegacyDavOdure(QString email, QString password) {
    const QString token = _state.jwt.value_or(QString());
    const std::shared_ptr<UserAuthRepository> repository = _repository;
    const std::function<QCoro::Task<>()> call = [=] { return repository->linkLegacyDavOdure(token, email, password); };
    co_return co_await _link(call);
}

QCoro::Task<bool> InkvaleUserSessionController::linkLegacyDavOdureWithQQ() {
    const QString token = _state.jwt.value_or(QString());
    const std::shared_ptr<UserAuthRepository> repository = _repository;
    const std::function<QCoro::Task<>()> call = [=]() -> QCoro::Task<> {
        const LegacyDavOdureSocialProof proof = co_await repository->authorizeLegacyDavOdureQQ();
        co_await repository->linkLegacyDavOdureSocial(token, proof.accessToken, QStringLiteral("qq"), proof.openid);
    };
    co_return co_await _link(call);
}

QCoro::Task<bool> InkvaleUserSessionController::linkLegacyDavOdureWithWechat() {
    const QString token = _state.jwt.value_or(QString());
    const std::shared_ptr<UserAuthRepository> repository = _repository;
    const std::function<QCoro::Task<>()> call = [=]() -> QCoro::Task<> {
        const QString code = co_await repository->authorizeLegacyDavOdureWechat();
        co_await repository->linkLegacyDavOdureWechatCode(token, code);
    };
    co_return co_await _link(call);
}

QString InkvaleUserSessionController::legacyUpgradeDiagnostic(std::exception_ptr error, bool withMessage) {
    try {
        std::rethrow_exception(error);
    } catch (const UserAuthError &authError) {
        const auto status = authError.statusCode();
        QString text = QStringLiteral("UserAuthError status=%1 code=%2")
                           .arg(status ? QString::number(*status) : QStringLiteral("null"),
                                authError.code().value_or(QStringLiteral("null")));
        if (withMessage) {
            static const QRegularExpression whitespace(QStringLiteral("\\s+"));
            QString snippet = TextRules::trim(QString(authError.message()).replace(whitespace, QStringLiteral(" ")));
            if (snippet.size() > 160) snippet = snippet.left(160) + QStringLiteral("…");
            text += QStringLiteral(" msg=") + snippet;
        }
        return text;
    } catch (...) {
        return exceptionTypeName(error);
    }
}

QCoro::Task<bool> InkvaleUserSessionController::_upgrade(const SessionStateCall &call,
                                                         bool withMessage) {
    if (!isAnonymousGuest()) {
        _lastLegacyUpgradeFailure = QStringLiteral("guard_not_guest");
        co_return false;
    }
    _lastLegacyUpgradeFailure.reset();
    const quint64 generation = _beginSessionOperation();
    _setBusy();
    std::optional<UserSessionState> next;
    std::exception_ptr failure;
    try {
        next = co_await call(_attempt(generation));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) _lastLegacyUpgradeFailure = legacyUpgradeDiagnostic(failure, withMessage);
    if (generation != _generation) co_return false;
    if (next) {
        _publish(*next);
        co_return true;
    }
    co_await _fallBackToGuestSilently();
    co_return false;
}

QCoro::Task<bool> InkvaleUserSessionController::tryUpgradeFromLegacyDavOdure(QString email, QString password) {
    const std::shared_ptr<UserAuthRepository> repository = _repository;
    const SessionStateCall call = [=](UserSessionAttempt attempt) {
        return repository->upgradeFromLegacyDavOdure(email, password, std::move(attempt));
    };
    co_return co_await _upgrade(call, false);
}

QCoro::Task<bool> InkvaleUserSessionController::tryUpgradeFromLegacyDavOdureSocial(QString provider, QString socialId,
                                                                                  QString accessToken) {
    const std::shared_ptr<UserAuthRepository> repository = _repository;
    const SessionStateCall call = [=](UserSessionAttempt attempt) {
        return repository->upgradeFromLegacyDavOdureSocial(accessToken, provider, socialId, std::move(attempt));
    };
    co_return co_await _upgrade(call, true);
}

} // namespace inkvale
