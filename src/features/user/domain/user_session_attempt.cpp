/*
 * Implements the check that makes an outdated session operation stop with an exception, whose
 * fixed code is "session_superseded", before it goes on.
 */
#include "features/user/domain/user_auth_repository.h"

namespace inkvale {

void UserSessionAttempt::requireCurrent() const {
    if (!isCurrent()) throw UserSessionSupersededError();
}

UserSessionSupersededError::UserSessionSupersededError()
    : AppException(QStringLiteral("session_superseded"),
                   QStringLiteral("A newer sign-in or sign-out took over; this answer was dropped.")) {}

} // namespace inkvale
