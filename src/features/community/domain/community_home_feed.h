#pragma once

#include "features/community/domain/community_list_item.h"
#include "features/community/domain/community_public_overview.h"
#include "features/social_core/domain/social_paged_response.h"

#include <QList>

namespace inkvale {

// The community home feed as one unit.
struct CommunityHomeFeed {
    // Platform-wide counts: communities, works, forum posts, members.
    CommunityPublicOverview summary;
    // The first page of recommended communities.
    SocialPagedResponse<CommunityListItem> recommended;
    // The first page of the newest communities, with its paging numbers.
    SocialPagedResponse<CommunityListItem> latest;
    // The viewer's own communities; empty when signed out or when the list was not obtained.
    QList<CommunityListItem> mine;

    bool operator==(const CommunityHomeFeed &) const = default;
};

} // namespace inkvale
