#pragma once

#include <QString>

namespace inkvale {

// Whether opening an academy from an invite link joins it without a tap: never signed out or
// for a member; for an invite academy exactly when a code came with the link; for an open
// academy exactly when it is public; never for any other join type.
bool shouldAutoJoinAcademy(bool signedIn, const QString &inviteCode, bool isMember, bool isPublic, const QString &joinType);

} // namespace inkvale
