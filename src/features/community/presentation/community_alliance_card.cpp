/*
 * Copies an academy's list entry field by field into the shared card structure, with articleCount
 * landing in workCount; ids pass through unchecked, so blank ones must be filtered beforehand.
 */
#include "features/community/presentation/community_alliance_card.h"

namespace inkvale {

AllianceCardData allianceCardDataFromCommunityItem(const CommunityListItem &item) {
    AllianceCardData card;
    card.id = item.id;
    card.name = item.name;
    card.description = item.description;
    card.memberCount = item.memberCount;
    card.workCount = item.articleCount;
    card.isPublic = item.isPublic;
    card.coverUrl = item.coverUrl;
    card.coverSource = item.coverSource;
    card.coverId = item.coverId;
    return card;
}

} // namespace inkvale
