/*
 * Names the session statuses, tells whether a session counts as signed in, and derives a session
 * with a new status from an existing one.
 */
#include "features/social_core/domain/user_session_state.h"

#include "shared/domain/text_rules.h"

namespace inkvale {

QString userSessionStatusName(UserSessionStatus status) {
    switch (status) {
    case UserSessionStatus::bootstrapping:
        return QStringLiteral("bootstrapping");
    case UserSessionStatus::anonymous:
        return QStringLiteral("anonymous");
    case UserSessionStatus::authenticated:
        return QStringLiteral("authenticated");
    case UserSessionStatus::busy:
        return QStringLiteral("busy");
    case UserSessionStatus::failure:
        return QStringLiteral("failure");
    }
    return QStringLiteral("bootstrapping");
}

bool UserSessionState::isAuthenticated() const {
    // The status is not consulted, so a busy or failed session that still holds its identity and
    // token remains signed in.
    return identity && identity->kind == UserIdentityKind::authenticated && jwt && !TextRules::isBlank(*jwt);
}

UserSessionState UserSessionState::copyWith(UserSessionStatus newStatus, std::optional<QString> newErrorMessage,
                                            bool clearErrorMessage) const {
    UserSessionState copy = *this;
    copy.status = newStatus;
    // The clear flag wins over a message passed in the same call; without either, the copy has no
    // message.
    copy.errorMessage = clearErrorMessage ? std::nullopt : std::move(newErrorMessage);
    return copy;
}

} // namespace inkvale
