#pragma once

#include "features/community/domain/community_list_item.h"
#include "shared/presentation/shared_alliance_card_list.h"

namespace inkvale {

// An academy from a list as the shared academy cards show it; the card's id is the academy's.
AllianceCardData allianceCardDataFromCommunityItem(const CommunityListItem &item);

} // namespace inkvale
