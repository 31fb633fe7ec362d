#pragma once

#include <QString>
#include <QtGlobal>

namespace inkvale {

struct CommunityMemberItem;

// The name a member is shown and announced by: the profile's nickname, or a neutral word when
// the profile gave none (the item then carries the bare user id, which means nothing to a reader).
QString communityMemberName(const CommunityMemberItem &member);
// The nickname the profile gave, trimmed; empty when it gave none (an avatar then shows its blank letter).
QString communityMemberGivenName(const CommunityMemberItem &member);
// "12 works · 1 follower": each count with its unit, one of either in the singular.
QString communityPersonCountsLine(qint64 workCount, qint64 followerCount);

} // namespace inkvale
