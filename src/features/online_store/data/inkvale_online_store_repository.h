#pragma once

#include "features/online_store/data/online_store_publication_package_cache.h"
#include "features/online_store/data/online_store_repository.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace inkvale {

class CommunityReadHistoryStore;
class InkvaleSocialClient;

// The store's calls over the shared back-end client. Failures of the client reach the caller
// as SocialApiExceptions; an answer without its list fails as a malformed one.
class InkvaleOnlineStoreRepository final : public OnlineStoreRepository {
public:
    static constexpr QLatin1StringView appId{"plumet"};

    // Without a history the reading history is empty; without a cache factory the device's
    // package cache is used.
    explicit InkvaleOnlineStoreRepository(std::shared_ptr<InkvaleSocialClient> client,
                                          std::shared_ptr<CommunityReadHistoryStore> history = nullptr,
                                          OnlineStorePublicationPackageCacheFactory cacheFactory = {});

    QCoro::Task<SocialPagedResponse<OnlineStoreWorkItem>> listCommunityWorks(QString communityId, int pageSize,
                                                                             bool featuredOnly = false,
                                                                             QString status = QStringLiteral("listed")) override;
    QCoro::Task<SocialPagedResponse<OnlineStoreWorkItem>> listRecommendedWorks(OnlineStoreGenre genre, int page = 1) override;
    QCoro::Task<QList<OnlineStoreWorkItem>> listLatestWorks(OnlineStoreGenre genre) override;
    QCoro::Task<QList<OnlineStoreWorkItem>> listHotWorks(OnlineStoreGenre genre) override;
    QCoro::Task<QList<OnlineStoreWorkItem>> listDailyPicks(OnlineStoreGenre genre) override;

    QCoro::Task<SocialPagedResponse<OnlineStoreWorkItem>> listFavoriteWorks(int page = 1, int pageSize = 12) override;
    QCoro::Task<SocialPagedResponse<FollowedAuthorItem>> listFollowedAuthors(int limit) override;
    QCoro::Task<SocialPagedResponse<OnlineStoreWorkItem>> listFollowedAuthorWorks(int page) override;
    QCoro::Task<QList<OnlineStoreWorkItem>> listAuthorFavorites(QString authorId) override;
    QCoro::Task<QList<FollowUserItem>> listAuthorFollowers(QString authorId) override;
    QCoro::Task<QList<FollowUserItem>> listAuthorFollowing(QString authorId) override;
    QCoro::Task<OnlineStoreAuthorProfile> getAuthorProfile(QString authorId) override;

    QCoro::Task<bool> setAuthorProfileFollow(QString authorId, QString authorName, std::optional<QString> authorAvatar,
                                             bool follow) override;
    QCoro::Task<OnlineStoreWorkItem> setAuthorFollow(OnlineStoreWorkItem item, bool follow) override;
    QCoro::Task<OnlineStoreWorkItem> setFavorite(OnlineStoreWorkItem item, bool favorite) override;

    QCoro::Task<OnlineStoreWorkItem> recordView(OnlineStoreWorkItem item) override;
    void recordHistory(const OnlineStoreWorkItem &item) override;
    SocialPagedResponse<OnlineStoreWorkItem> listReadHistory(int page) const override;
    void clearHistory() override;

    QString publicationCacheAccountId() const override;
    QCoro::Task<OnlineStorePublicationPackageDescriptor> getPublicationDescriptor(QString storeItemId) override;
    QCoro::Task<QByteArray> downloadPublicationPackage(OnlineStorePublicationPackageDescriptor descriptor) override;
    QCoro::Task<OnlineStoreReadSurface> getReadSurface(QString storeItemId) override;
    QCoro::Task<OnlineStoreReadSurface> getLegacyReadSurface(QString storeItemId) override;

    QCoro::Task<QList<OnlineStoreWorkItem>> searchWorks(QString text) override;
    QCoro::Task<std::optional<OnlineStoreNumericAuthorMatch>> findAuthorByNumericId(QString text) override;

    // One operation of an academy's manager on a work (featured, pinned or its listing), with
    // the reason given; answers the work as it is now. Only the fields given are sent.
    struct CommunityWorkOperation {
        std::optional<bool> isRecommended;
        std::optional<bool> isPinned;
        std::optional<QString> status;
    };
    QCoro::Task<OnlineStoreWorkItem> updateCommunityWorkOperation(OnlineStoreWorkItem work, QString reason,
                                                                  CommunityWorkOperation operation);
    // The reasons the console's store desk records with its operations; the server keeps them as sent.
    static QString consoleOperationReason();
    static QString consoleStatusReason(bool listed);

private:
    QCoro::Task<QList<OnlineStoreWorkItem>> _listBySort(OnlineStoreGenre genre, OnlineStoreSort sort, int take);
    QCoro::Task<QList<FollowUserItem>> _listAuthorPeople(QString authorId, QString which);
    QCoro::Task<SocialPagedResponse<OnlineStoreWorkItem>> _followFeedFallback(QList<QString> authorIds, int page);

    const std::shared_ptr<InkvaleSocialClient> _client;
    const std::shared_ptr<CommunityReadHistoryStore> _history;
    const OnlineStorePublicationPackageCacheFactory _cacheFactory;
};

} // namespace inkvale
