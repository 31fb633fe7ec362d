/*
 * Copies a store work field by field into the value the shared cards draw, with the chapter count
 * fixed at 0.
 */
#include "features/online_store/presentation/online_store_work_card.h"

namespace inkvale {

WorkCardData workCardDataFromOnlineStoreItem(const OnlineStoreWorkItem &item) {
    WorkCardData card;
    // An item with storeItemId "s1" and id "a" gives "s1".
    card.id = item.storeItemId.isEmpty() ? item.id : item.storeItemId;
    card.title = item.title;
    card.authorName = item.authorName;
    card.communityName = item.communityName;
    card.summary = item.summary;
    card.chapterCount = 0;
    card.coverUrl = item.coverUrl;
    card.viewCount = item.viewCount;
    card.isCollected = item.isCollected;
    card.isAuthorFollowed = item.isAuthorFollowed;
    return card;
}

} // namespace inkvale
