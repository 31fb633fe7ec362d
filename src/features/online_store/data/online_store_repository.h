#pragma once

#include "features/online_store/domain/online_store_author_records.h"
#include "features/online_store/domain/online_store_publication_records.h"
#include "features/online_store/domain/online_store_read_surface.h"
#include "features/online_store/domain/online_store_work_item.h"
#include "features/social_core/domain/social_paged_response.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <optional>

namespace inkvale {

// The online store as every screen reaches it; registered by the community module. Failures
// of server calls are SocialApiExceptions; an answer missing what an operation reads is a
// StateError naming it. Every id goes into a path as one encoded segment.
class OnlineStoreRepository {
public:
    static constexpr int recommendedPageSize = 12;
    static constexpr int latestPageSize = 10;
    static constexpr int dailyPickCount = 5;
    static constexpr int historyPageSize = 12;
    static constexpr int followFeedPageSize = 12;
    static constexpr int maxFollowedAuthors = 200;

    virtual ~OnlineStoreRepository() = default;

    // The first page of an academy's works; a blank academy id gives an empty first page.
    virtual QCoro::Task<SocialPagedResponse<OnlineStoreWorkItem>>
    listCommunityWorks(QString communityId, int pageSize, bool featuredOnly = false,
                       QString status = QStringLiteral("listed")) = 0;
    virtual QCoro::Task<SocialPagedResponse<OnlineStoreWorkItem>> listRecommendedWorks(OnlineStoreGenre genre,
                                                                                       int page = 1) = 0;
    virtual QCoro::Task<QList<OnlineStoreWorkItem>> listLatestWorks(OnlineStoreGenre genre) = 0;
    virtual QCoro::Task<QList<OnlineStoreWorkItem>> listHotWorks(OnlineStoreGenre genre) = 0;
    virtual QCoro::Task<QList<OnlineStoreWorkItem>> listDailyPicks(OnlineStoreGenre genre) = 0;

    // Signed out: an empty page, nothing sent.
    virtual QCoro::Task<SocialPagedResponse<OnlineStoreWorkItem>> listFavoriteWorks(int page = 1, int pageSize = 12) = 0;
    virtual QCoro::Task<SocialPagedResponse<FollowedAuthorItem>> listFollowedAuthors(int limit) = 0;
    // The works of the followed authors, newest first; built from each author's list when the
    // server has no feed.
    virtual QCoro::Task<SocialPagedResponse<OnlineStoreWorkItem>> listFollowedAuthorWorks(int page) = 0;
    virtual QCoro::Task<QList<OnlineStoreWorkItem>> listAuthorFavorites(QString authorId) = 0;
    virtual QCoro::Task<QList<FollowUserItem>> listAuthorFollowers(QString authorId) = 0;
    virtual QCoro::Task<QList<FollowUserItem>> listAuthorFollowing(QString authorId) = 0;
    virtual QCoro::Task<OnlineStoreAuthorProfile> getAuthorProfile(QString authorId) = 0;

    // Follows or unfollows an author (raises when signed out); answers the requested state.
    virtual QCoro::Task<bool> setAuthorProfileFollow(QString authorId, QString authorName,
                                                     std::optional<QString> authorAvatar, bool follow) = 0;
    // Follows or unfollows the item's author (raises when signed out).
    virtual QCoro::Task<OnlineStoreWorkItem> setAuthorFollow(OnlineStoreWorkItem item, bool follow) = 0;
    // Favourites or drops the item for the signed-in reader (raises when signed out); the
    // answer carries the server's favourite count and flag.
    virtual QCoro::Task<OnlineStoreWorkItem> setFavorite(OnlineStoreWorkItem item, bool favorite) = 0;

    // Counts one view; the item with the server's counts, else one more view.
    virtual QCoro::Task<OnlineStoreWorkItem> recordView(OnlineStoreWorkItem item) = 0;
    virtual void recordHistory(const OnlineStoreWorkItem &item) = 0;
    virtual SocialPagedResponse<OnlineStoreWorkItem> listReadHistory(int page) const = 0;
    virtual void clearHistory() = 0;

    // The signed-in identity's id, else "anonymous": cached packages are kept per account.
    virtual QString publicationCacheAccountId() const = 0;
    // The store item's package descriptor; without read metadata the item has no package.
    virtual QCoro::Task<OnlineStorePublicationPackageDescriptor> getPublicationDescriptor(QString storeItemId) = 0;
    // The gzip package the descriptor names, as downloaded (not verified); never more bytes
    // than the descriptor says.
    virtual QCoro::Task<QByteArray> downloadPublicationPackage(OnlineStorePublicationPackageDescriptor descriptor) = 0;
    // Work, revision and units of a store item: from its verified package, else its legacy
    // surface, else the last verified copy when the store cannot be reached.
    virtual QCoro::Task<OnlineStoreReadSurface> getReadSurface(QString storeItemId) = 0;
    // The store's legacy surface of an item that has no package.
    virtual QCoro::Task<OnlineStoreReadSurface> getLegacyReadSurface(QString storeItemId) = 0;
};

// A page sliced out of a list held here (history, follow-feed fallback); pages start at 1.
template <typename T>
SocialPagedResponse<T> onlineStoreSlicePage(const QList<T> &all, int page, int pageSize) {
    SocialPagedResponse<T> response;
    response.total = all.size();
    response.page = page;
    response.pageSize = pageSize;
    const qint64 start = qint64(std::max(page, 1) - 1) * pageSize;
    for (qint64 index = start; index < all.size() && index < start + pageSize; ++index) response.items << all.at(index);
    return response;
}

} // namespace inkvale
