#pragma once

#include "features/online_store/domain/online_store_work_item.h"
#include "shared/presentation/work_card_data.h"

namespace inkvale {

// A store work as the shared work cards show it. The card's id is the store item id when the
// work has one, else its own id: every list that reports a card back matches on that identity.
WorkCardData workCardDataFromOnlineStoreItem(const OnlineStoreWorkItem &item);

} // namespace inkvale
