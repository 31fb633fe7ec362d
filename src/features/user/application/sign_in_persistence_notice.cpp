#include "features/user/application/sign_in_persistence_notice.h"

#include "app/shell/app_secure_store.h"
#include "features/social_core/domain/user_session_controller.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"

namespace inkvale {

SignInPersistenceNotice::SignInPersistenceNotice(UserSessionController *session,
                                                 std::shared_ptr<AppSecureStore> secureStore,
                                                 std::function<void(const QString &)> notify)
    : QObject(session), _session(session), _secureStore(std::move(secureStore)), _notify(std::move(notify)) {
    connect(session, &UserSessionController::stateChanged, this, &SignInPersistenceNotice::_check);
}

void SignInPersistenceNotice::_check() {
    // The token of a sign-in is written before the session is published, so the store
    // already knows whether it reached the keyring.
    if (_told || !_session->state().isAuthenticated() || _secureStore->keepsValuesAcrossRuns()) return;
    _told = true;
    _notify(appText(QString(MessageKeys::authSignInNotRemembered)));
}

} // namespace inkvale
