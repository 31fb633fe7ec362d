/*
 * Answers list calls with empty results and refuses calls that need a real store item, profile or
 * package. The paged lists share the page helper, which fills in only the page size, and the
 * refusing calls share one exception. It keeps no state, so what is recorded never shows up in a
 * later read. A test derives from it, overrides the calls it drives and can reuse both protected
 * helpers.
 */
#pragma once

#include "features/online_store/data/online_store_repository.h"
#include "shared/domain/app_exception.h"

namespace inkvale::test {

// A store where nothing is listed and every call that would reach the server fails "unused";
// doubles override only what their test drives.
class OnlineStoreRepositoryStub : public OnlineStoreRepository {
public:
    QCoro::Task<SocialPagedResponse<OnlineStoreWorkItem>> listCommunityWorks(QString, int pageSize, bool,
                                                                             QString) override {
        // The requested size is echoed, so a caller asking for 20 gets an empty page with a
        // pageSize of 20.
        co_return page<OnlineStoreWorkItem>(pageSize);
    }
    QCoro::Task<SocialPagedResponse<OnlineStoreWorkItem>> listRecommendedWorks(OnlineStoreGenre, int) override {
        // The caller passes no size here, so the page carries the shared constant instead.
        co_return page<OnlineStoreWorkItem>(recommendedPageSize);
    }
    QCoro::Task<QList<OnlineStoreWorkItem>> listLatestWorks(OnlineStoreGenre) override { co_return {}; }
    QCoro::Task<QList<OnlineStoreWorkItem>> listHotWorks(OnlineStoreGenre) override { co_return {}; }
    QCoro::Task<QList<OnlineStoreWorkItem>> listDailyPicks(OnlineStoreGenre) override { co_return {}; }
    QCoro::Task<SocialPagedResponse<OnlineStoreWorkItem>> listFavoriteWorks(int, int pageSize) override {
        co_return page<OnlineStoreWorkItem>(pageSize);
    }
    QCoro::Task<SocialPagedResponse<FollowedAuthorItem>> listFollowedAuthors(int limit) override {
        co_return page<FollowedAuthorItem>(limit);
    }
    QCoro::Task<SocialPagedResponse<OnlineStoreWorkItem>> listFollowedAuthorWorks(int) override {
        co_return page<OnlineStoreWorkItem>(followFeedPageSize);
    }
    QCoro::Task<QList<OnlineStoreWorkItem>> listAuthorFavorites(QString) override { co_return {}; }
    QCoro::Task<QList<FollowUserItem>> listAuthorFollowers(QString) override { co_return {}; }
    QCoro::Task<QList<FollowUserItem>> listAuthorFollowing(QString) override { co_return {}; }
    // With no co_return or co_await in the body this is a plain function, not a coroutine: the
    // exception leaves the call itself, before there is a task to await. The other throwing
    // overrides behave the same way.
    QCoro::Task<OnlineStoreAuthorProfile> getAuthorProfile(QString) override { throw unused(); }
    QCoro::Task<bool> setAuthorProfileFollow(QString, QString, std::optional<QString>, bool) override { throw unused(); }
    QCoro::Task<OnlineStoreWorkItem> setAuthorFollow(OnlineStoreWorkItem, bool) override { throw unused(); }
    QCoro::Task<OnlineStoreWorkItem> setFavorite(OnlineStoreWorkItem, bool) override { throw unused(); }
    // The item comes back as it was passed, with no view added to it.
    QCoro::Task<OnlineStoreWorkItem> recordView(OnlineStoreWorkItem item) override { co_return item; }
    void recordHistory(const OnlineStoreWorkItem &) override {}
    SocialPagedResponse<OnlineStoreWorkItem> listReadHistory(int) const override {
        // Stays empty whatever recordHistory was given, since that override drops its item.
        return page<OnlineStoreWorkItem>(historyPageSize);
    }
    void clearHistory() override {}
    QString publicationCacheAccountId() const override { return QStringLiteral("anonymous"); }
    QCoro::Task<OnlineStorePublicationPackageDescriptor> getPublicationDescriptor(QString) override { throw unused(); }
    QCoro::Task<QByteArray> downloadPublicationPackage(OnlineStorePublicationPackageDescriptor) override {
        throw unused();
    }
    QCoro::Task<OnlineStoreReadSurface> getReadSurface(QString) override { throw unused(); }
    QCoro::Task<OnlineStoreReadSurface> getLegacyReadSurface(QString) override { throw unused(); }

protected:
    // Builds the exception without throwing it; each caller writes the throw, which also spares it
    // a return value.
    static AppException unused() { return AppException(QStringLiteral("unused"), QStringLiteral("unused")); }
    template <typename T>
    static SocialPagedResponse<T> page(int pageSize) {
        SocialPagedResponse<T> empty;
        empty.pageSize = pageSize;
        return empty;
    }
};

} // namespace inkvale::test
