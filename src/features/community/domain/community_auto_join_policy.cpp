/*
 * Settles the automatic join by join type once signed-out users and members are ruled out; a blank
 * invite code counts as no code.
 */
#include "features/community/domain/community_auto_join_policy.h"

#include "shared/domain/text_rules.h"

namespace inkvale {

bool shouldAutoJoinAcademy(bool signedIn, const QString &inviteCode, bool isMember, bool isPublic, const QString &joinType) {
    if (!signedIn || isMember) return false;
    if (joinType == QLatin1String("invite")) return !TextRules::isBlank(inviteCode);
    if (joinType == QLatin1String("open")) return isPublic;
    return false;
}

} // namespace inkvale
