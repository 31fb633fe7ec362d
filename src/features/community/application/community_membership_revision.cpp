/*
 * Raises one shared counter before emitting it, so the first change after process start reaches
 * listeners as 1.
 */
#include "features/community/application/community_membership_revision.h"

namespace inkvale {

void CommunityMembershipRevision::increment() {
    ++_value;
    emit changed(_value);
}

CommunityMembershipRevision &communityMembershipRevision() {
    static CommunityMembershipRevision revision;
    return revision;
}

void notifyCommunityMembershipChanged() { communityMembershipRevision().increment(); }

} // namespace inkvale
