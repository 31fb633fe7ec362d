#pragma once

#include "features/social_core/domain/user_session_state.h"
#include "shared/data/json_support.h"

#include <QString>

namespace inkvale {

// The name shown for an account: its nickname; else "文友_" and the first six characters of
// its short id; else the local part of its e-mail; else `fallback`.
QString serverUserDisplayName(const Json &user, const QString &fallback);

// The signed-in identity of the server's user object ("user" of "/user/me").
UserIdentity userIdentityFromServerUser(const Json &user, const QString &fallbackDisplayName);

} // namespace inkvale
