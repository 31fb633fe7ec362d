/*
 * Decides whether a session counts as signed in, from its identity and token, not its status.
 */
#include "features/user/domain/user_session_state.h"

#include "shared/domain/text_rules.h"

namespace inkvale {

bool UserSessionState::isAuthenticated() const {
    return identity && identity->kind == UserIdentityKind::authenticated && jwt && !TextRules::isBlank(*jwt);
}

} // namespace inkvale
