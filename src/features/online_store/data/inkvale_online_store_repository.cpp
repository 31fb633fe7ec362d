/*
 * Turns store calls into requests on the shared client, and the JSON answers into works, people,
 * profiles and pages. Ids are encoded as path segments before a request goes out, and writes that
 * need an account ask the client first. The feed of followed authors falls back to one request per
 * author when the server has none, and reading a publication goes through openStorePublication,
 * which gets this repository and a cache from the factory. The reading history is local and sends
 * nothing. The coroutines use members after they resume, so the repository must outlive its
 * running tasks.
 */
#include "features/online_store/data/inkvale_online_store_repository.h"

#include "features/online_store/data/community_read_history_store.h"
#include "features/online_store/data/io_online_store_publication_package_cache.h"
#include "features/online_store/data/open_store_publication.h"
#include "features/social_core/data/api_path.h"
#include "features/social_core/data/inkvale_social_client.h"
#include "features/social_core/domain/server_error_codes.h"
#include "features/submission/domain/publication_package.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <vector>

namespace inkvale {

namespace {

// Has no closing slash, because storeSegment puts one in front of each value it appends.
constexpr QLatin1StringView storePath{"/social/store"};

// Reading an answer never lets a JSON library error out of a call.
template <typename Read>
auto storeRead(Read &&read) -> decltype(read()) {
    // Only nlohmann's own exceptions are translated. A StateError or MalformedResponseError thrown
    // inside the read passes through unchanged, so a reader can still fail with its own words.
    try {
        return read();
    } catch (const nlohmann::json::exception &error) {
        throw MalformedResponseError(QStringLiteral("Unreadable store answer: ") + QString::fromUtf8(error.what()));
    }
}

// "/" and the value as one encoded segment; "." and ".." fail before anything is sent.
QString storeSegment(const QString &value, const QString &label) {
    return ApiPath(QString()).segment(value, label).toString();
}

// The trimmed store item id as one segment; a blank one fails with the store's own words.
QString storeItemSegment(const QString &storeItemId) {
    const QString id = TextRules::trim(storeItemId);
    if (id.isEmpty()) throw StateError(QStringLiteral("Missing store item id."));
    return storeSegment(id, QStringLiteral("store item id"));
}

// Expects an id already trimmed and found not blank, as its callers do. The id "a1" gives
// "/social/store/authors/a1", to which they add endings such as "/favorites" or "/follow".
QString authorPathOf(const QString &trimmedAuthorId) {
    return storePath + QStringLiteral("/authors") + storeSegment(trimmedAuthorId, QStringLiteral("author id"));
}

QList<OnlineStoreWorkItem> storeWorkList(const Json &answer) {
    QList<OnlineStoreWorkItem> works;
    for (const Json *entry : storejson::readObjects(answer, "items")) works << OnlineStoreWorkItem::fromJson(*entry);
    return works;
}

// Tells a missing list from an empty one: {"items": []} passes and means no works, while {} or a
// list of another type does not.
bool hasItemsList(const Json &answer) {
    if (!answer.is_object()) return false;
    const auto it = answer.find("items");
    return it != answer.end() && it->is_array();
}

SocialQuery appOnlyQuery() {
    SocialQuery query;
    query.append({QStringLiteral("appId"), InkvaleOnlineStoreRepository::appId});
    return query;
}

// Stands in for an answer when no request is worth sending: a blank community id, a signed-out
// user or nobody followed. It repeats the page and size asked for, so the caller's paging still
// matches.
template <typename T>
SocialPagedResponse<T> emptyPage(int page, int pageSize) {
    SocialPagedResponse<T> empty;
    empty.page = page;
    empty.pageSize = pageSize;
    return empty;
}

} // namespace

// What is kept is the factory and not a cache, so each getReadSurface call asks for a cache anew.
// An empty factory is replaced here, which lets getReadSurface call it without a test.
InkvaleOnlineStoreRepository::InkvaleOnlineStoreRepository(std::shared_ptr<InkvaleSocialClient> client,
                                                           std::shared_ptr<CommunityReadHistoryStore> history,
                                                           OnlineStorePublicationPackageCacheFactory cacheFactory)
    : _client(std::move(client)), _history(std::move(history)),
      _cacheFactory(cacheFactory ? std::move(cacheFactory) : OnlineStorePublicationPackageCacheFactory([] {
          return createPlatformOnlineStorePublicationPackageCache();
      })) {}

QCoro::Task<SocialPagedResponse<OnlineStoreWorkItem>> InkvaleOnlineStoreRepository::listCommunityWorks(
    QString communityId, int pageSize, bool featuredOnly, QString status) {
    const QString id = TextRules::trim(communityId);
    if (id.isEmpty()) co_return emptyPage<OnlineStoreWorkItem>(1, pageSize);
    // Asks for the first page only. featuredOnly changes two entries together, the filter and the
    // sort order; without it the filter is a null QVariant and not "false", which would read as
    // asking for works that are not recommended.
    const SocialQuery query = {
        {QStringLiteral("appId"), appId},
        {QStringLiteral("communityId"), id},
        {QStringLiteral("status"), status},
        {QStringLiteral("recommended"), featuredOnly ? QVariant(QStringLiteral("true")) : QVariant()},
        {QStringLiteral("sort"), featuredOnly ? QStringLiteral("recommended") : QStringLiteral("latest")},
        {QStringLiteral("take"), pageSize},
        {QStringLiteral("skip"), 0},
    };
    const Json answer = co_await _client->getJson(storePath, query);
    co_return storeRead([&] {
        return _client->parsePaged<OnlineStoreWorkItem>(answer, &OnlineStoreWorkItem::fromJson, pageSize);
    });
}

// This text goes into the request as it stands and is not a translated label, so changing it
// changes what later operations record.
QString InkvaleOnlineStoreRepository::consoleOperationReason() { return QStringLiteral("管理台运营操作"); }

// True gives the text for putting a work back on the shelf, false the one for taking it down.
QString InkvaleOnlineStoreRepository::consoleStatusReason(bool listed) {
    return listed ? QStringLiteral("管理台重新上架") : QStringLiteral("管理台下架");
}

QCoro::Task<OnlineStoreWorkItem> InkvaleOnlineStoreRepository::updateCommunityWorkOperation(OnlineStoreWorkItem work,
                                                                                             QString reason,
                                                                                             CommunityWorkOperation operation) {
    // Comes before the path is built, so when the client refuses the write nothing has been sent.
    _client->requireAuthenticatedWrite(QStringLiteral("管理书院作品"));
    // A key from a server answer stays one segment of the path; a blank one fails before sending.
    const QString path = storePath + storeItemSegment(work.storeItemId.isEmpty() ? work.id : work.storeItemId);
    // An unset field leaves its key out, while false is sent as false: isPinned = false asks to
    // unpin, and an unset isPinned does not mention the pin. The reason is sent in either case,
    // even when it is empty.
    Json body = Json::object();
    if (operation.isRecommended) body["isRecommended"] = *operation.isRecommended;
    if (operation.isPinned) body["isPinned"] = *operation.isPinned;
    if (operation.status) body["status"] = json::toStd(*operation.status);
    body["reason"] = json::toStd(reason);
    const Json answer = co_await _client->putJson(path, std::move(body));
    co_return storeRead([&] {
        // For JSON that is not an object, find gives end() and does not throw, so it can come
        // before the type test. The MalformedResponseError below is not a JSON library exception
        // and leaves storeRead as it is.
        const auto item = answer.find("item");
        if (!answer.is_object() || item == answer.end() || !item->is_object()) {
            throw MalformedResponseError(QStringLiteral("Missing store item."));
        }
        return OnlineStoreWorkItem::fromJson(*item);
    });
}

// Pages count from 1 and the server wants an offset: with a page size of 20, page 3 skips 40. The
// product is computed in qint64, so a high page number does not overflow int there.
QCoro::Task<SocialPagedResponse<OnlineStoreWorkItem>> InkvaleOnlineStoreRepository::listRecommendedWorks(
    OnlineStoreGenre genre, int page) {
    const SocialQuery query = {
        {QStringLiteral("appId"), appId},
        {QStringLiteral("workKind"), onlineStoreWorkKindOf(genre)},
        {QStringLiteral("status"), QStringLiteral("listed")},
        {QStringLiteral("sort"), onlineStoreSortWire(OnlineStoreSort::recommended)},
        {QStringLiteral("take"), recommendedPageSize},
        {QStringLiteral("skip"), qint64(page - 1) * recommendedPageSize},
    };
    const Json answer = co_await _client->getJson(storePath, query);
    co_return storeRead([&] {
        return _client->parsePaged<OnlineStoreWorkItem>(answer, &OnlineStoreWorkItem::fromJson, recommendedPageSize,
                                                        page);
    });
}

// The shared request behind the latest, hot and daily lists. Only the daily sort adds the
// recommended filter.
QCoro::Task<QList<OnlineStoreWorkItem>> InkvaleOnlineStoreRepository::_listBySort(OnlineStoreGenre genre,
                                                                                 OnlineStoreSort sort, int take) {
    const SocialQuery query = {
        {QStringLiteral("appId"), appId},
        {QStringLiteral("workKind"), onlineStoreWorkKindOf(genre)},
        {QStringLiteral("status"), QStringLiteral("listed")},
        {QStringLiteral("sort"), onlineStoreSortWire(sort)},
        {QStringLiteral("recommended"), sort == OnlineStoreSort::daily ? QVariant(QStringLiteral("true")) : QVariant()},
        {QStringLiteral("take"), take},
        {QStringLiteral("skip"), 0},
    };
    const Json answer = co_await _client->getJson(storePath, query);
    // An answer without a list is an error here and not an empty shelf, unlike in searchWorks. An
    // empty list still passes and gives no works.
    if (!hasItemsList(answer)) throw StateError(QStringLiteral("Missing store items."));
    co_return storeRead([&] { return storeWorkList(answer); });
}

QCoro::Task<QList<OnlineStoreWorkItem>> InkvaleOnlineStoreRepository::listLatestWorks(OnlineStoreGenre genre) {
    co_return co_await _listBySort(genre, OnlineStoreSort::latest, latestPageSize);
}

// Uses the same size constant as the latest list, so changing latestPageSize changes both.
QCoro::Task<QList<OnlineStoreWorkItem>> InkvaleOnlineStoreRepository::listHotWorks(OnlineStoreGenre genre) {
    co_return co_await _listBySort(genre, OnlineStoreSort::hot, latestPageSize);
}

QCoro::Task<QList<OnlineStoreWorkItem>> InkvaleOnlineStoreRepository::listDailyPicks(OnlineStoreGenre genre) {
    co_return co_await _listBySort(genre, OnlineStoreSort::daily, dailyPickCount);
}

QCoro::Task<SocialPagedResponse<OnlineStoreWorkItem>> InkvaleOnlineStoreRepository::listFavoriteWorks(int page,
                                                                                                     int pageSize) {
    // Signed out, the answer is an empty page and no request. The third argument of getJson below
    // is true in just those calls of this class that have tested isAuthenticated() first; keep the
    // two together.
    if (!_client->isAuthenticated()) co_return emptyPage<OnlineStoreWorkItem>(page, pageSize);
    const SocialQuery query = {
        {QStringLiteral("appId"), appId},
        {QStringLiteral("take"), pageSize},
        {QStringLiteral("skip"), qint64(pageSize) * (page - 1)},
    };
    const Json answer = co_await _client->getJson(storePath + QStringLiteral("/favorites"), query, true);
    co_return storeRead([&] {
        return _client->parsePaged<OnlineStoreWorkItem>(answer, &OnlineStoreWorkItem::fromJson, pageSize, page);
    });
}

// Reads one page from the start, so the limit is also the most authors a caller asks for.
// listFollowedAuthorWorks relies on this to bound its fallback.
QCoro::Task<SocialPagedResponse<FollowedAuthorItem>> InkvaleOnlineStoreRepository::listFollowedAuthors(int limit) {
    if (!_client->isAuthenticated()) co_return emptyPage<FollowedAuthorItem>(1, limit);
    const SocialQuery query = {
        {QStringLiteral("appId"), appId},
        {QStringLiteral("take"), limit},
        {QStringLiteral("skip"), 0},
    };
    const Json answer = co_await _client->getJson(storePath + QStringLiteral("/authors/follows"), query, true);
    co_return storeRead([&] {
        return _client->parsePaged<FollowedAuthorItem>(answer, &FollowedAuthorItem::fromJson, limit);
    });
}

QCoro::Task<SocialPagedResponse<OnlineStoreWorkItem>> InkvaleOnlineStoreRepository::listFollowedAuthorWorks(int page) {
    if (!_client->isAuthenticated()) co_return emptyPage<OnlineStoreWorkItem>(page, followFeedPageSize);
    // The follows are read before the feed for two reasons: with nobody followed the feed request
    // is spared, and the ids are at hand if the fallback needs them. A failure here reaches the
    // caller, as it lies outside the try block.
    const SocialPagedResponse<FollowedAuthorItem> followed = co_await listFollowedAuthors(maxFollowedAuthors);
    QList<QString> authorIds;
    for (const FollowedAuthorItem &author : followed.items) {
        const QString id = TextRules::trim(author.authorId);
        // A blank id is dropped, since in the fallback it would become an empty author filter.
        if (!id.isEmpty()) authorIds << id;
    }
    if (authorIds.isEmpty()) co_return emptyPage<OnlineStoreWorkItem>(page, followFeedPageSize);
    const SocialQuery query = {
        {QStringLiteral("appId"), appId},
        {QStringLiteral("take"), followFeedPageSize},
        {QStringLiteral("skip"), qint64(page - 1) * followFeedPageSize},
    };
    try {
        const Json answer = co_await _client->getJson(storePath + QStringLiteral("/feed/follows"), query, true);
        co_return storeRead([&] {
            return _client->parsePaged<OnlineStoreWorkItem>(answer, &OnlineStoreWorkItem::fromJson, followFeedPageSize,
                                                            page);
        });
    } catch (const SocialApiException &error) {
        // Only 404 and 501 lead to the fallback. A 500 is rethrown, and so is an error without a
        // status, because an empty optional differs from both numbers.
        const std::optional<int> status = error.statusCode();
        // The server has no feed: build it from each followed author's works.
        if (status != 404 && status != 501) throw;
    }
    // Stands after the handler because C++ does not allow co_await inside a catch block. It is
    // reached only when the feed was found missing.
    co_return co_await _followFeedFallback(std::move(authorIds), page);
}

QCoro::Task<SocialPagedResponse<OnlineStoreWorkItem>>
InkvaleOnlineStoreRepository::_followFeedFallback(QList<QString> authorIds, int page) {
    // Every author is asked for all the works up to the end of the wanted page, since one author
    // may have written all of the newest. With a page size of 20, page 3 needs the newest 60 of
    // the merged list, so 60 from each author. A page below 1 counts as 1, which keeps the number
    // positive.
    const qint64 take = qint64(std::max(page, 1)) * followFeedPageSize;
    // All in flight at once; every one is awaited, even after a failure, before the first
    // failure passes on.
    std::vector<QCoro::Task<Json>> requests;
    requests.reserve(std::size_t(authorIds.size()));
    for (const QString &authorId : authorIds) {
        const SocialQuery query = {
            {QStringLiteral("appId"), appId},
            {QStringLiteral("authorId"), authorId},
            {QStringLiteral("status"), QStringLiteral("listed")},
            {QStringLiteral("sort"), onlineStoreSortWire(OnlineStoreSort::latest)},
            {QStringLiteral("take"), take},
            {QStringLiteral("skip"), 0},
        };
        // A QCoro task starts running when it is created, so this line sends the request and the
        // loop further down only collects the answers.
        requests.push_back(_client->getJson(storePath, query));
    }
    std::exception_ptr failure;
    QList<OnlineStoreWorkItem> all;
    QSet<QString> seen;
    for (QCoro::Task<Json> &request : requests) {
        try {
            const Json answer = co_await request;
            // Tested after the await, not before: the remaining requests are still waited for, but
            // their answers are no longer parsed. The failure kept is the first in the order of
            // the authors, not the first in time.
            if (failure) continue;
            for (const OnlineStoreWorkItem &work : storeRead([&] { return storeWorkList(answer); })) {
                // A work that comes back from more than one request is kept once, in the copy seen
                // first. Without this it would take several places and shift the pages.
                const QString key = work.identity();
                if (seen.contains(key)) continue;
                seen.insert(key);
                // These works were asked for by followed author, so the follow mark is set here
                // whatever the answer said.
                all << work.copyWith(true);
            }
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    if (failure) std::rethrow_exception(failure);
    // Newest first. The sort is stable, so works with the same time keep the order in which they
    // were collected, and the same answers give the same page boundaries.
    std::stable_sort(all.begin(), all.end(), [](const OnlineStoreWorkItem &a, const OnlineStoreWorkItem &b) {
        return a.updatedAt > b.updatedAt;
    });
    // The merged list starts at the first work, not at the wanted page, so the page is cut out
    // here.
    co_return onlineStoreSlicePage(all, page, followFeedPageSize);
}

// Needs no sign-in. A blank id gives an empty list without a request, where getAuthorProfile
// throws, as it has no empty profile to give.
QCoro::Task<QList<OnlineStoreWorkItem>> InkvaleOnlineStoreRepository::listAuthorFavorites(QString authorId) {
    const QString id = TextRules::trim(authorId);
    if (id.isEmpty()) co_return QList<OnlineStoreWorkItem>();
    const Json answer = co_await _client->getJson(authorPathOf(id) + QStringLiteral("/favorites"),
                                                  appOnlyQuery());
    co_return storeRead([&] { return storeWorkList(answer); });
}

// The last argument goes into the path without encoding, so it must be a fixed word from this
// class, such as "followers", and never text from outside.
QCoro::Task<QList<FollowUserItem>> InkvaleOnlineStoreRepository::_listAuthorPeople(QString authorId, QString which) {
    const QString id = TextRules::trim(authorId);
    if (id.isEmpty()) co_return QList<FollowUserItem>();
    const Json answer = co_await _client->getJson(authorPathOf(id) + QLatin1Char('/') + which,
                                                  appOnlyQuery());
    co_return storeRead([&] {
        QList<FollowUserItem> people;
        for (const Json *entry : storejson::readObjects(answer, "items")) people << FollowUserItem::fromJson(*entry);
        return people;
    });
}

QCoro::Task<QList<FollowUserItem>> InkvaleOnlineStoreRepository::listAuthorFollowers(QString authorId) {
    co_return co_await _listAuthorPeople(std::move(authorId), QStringLiteral("followers"));
}

QCoro::Task<QList<FollowUserItem>> InkvaleOnlineStoreRepository::listAuthorFollowing(QString authorId) {
    co_return co_await _listAuthorPeople(std::move(authorId), QStringLiteral("following"));
}

// Makes two requests, one after the other. The first must succeed and carry an item; the second
// only adds the numeric id.
QCoro::Task<OnlineStoreAuthorProfile> InkvaleOnlineStoreRepository::getAuthorProfile(QString authorId) {
    const QString id = TextRules::trim(authorId);
    if (id.isEmpty()) throw StateError(QStringLiteral("Missing author id."));
    const QString path = authorPathOf(id);
    const SocialQuery query = {
        {QStringLiteral("appId"), appId},
        {QStringLiteral("take"), recommendedPageSize},
        {QStringLiteral("skip"), 0},
    };
    const Json answer = co_await _client->getJson(path, query);
    const Json *item = storejson::readMap(answer, "item");
    if (!item) throw StateError(QStringLiteral("Missing author profile item."));
    OnlineStoreAuthorProfile profile = storeRead([&] { return OnlineStoreAuthorProfile::fromJson(*item); });
    // Filled only by a string that is not empty: "12345" is taken, while the JSON number 12345 is
    // passed over. If nothing is found, the profile keeps whatever numeric id it was read with.
    std::optional<QString> numericId;
    try {
        const Json number = co_await _client->getJson(
            QStringLiteral("/inkvale/users") + storeSegment(id, QStringLiteral("author id")) + QStringLiteral("/number"));
        if (number.is_object()) {
            const auto it = number.find("numericId");
            if (it != number.end() && it->is_string() && !it->get<std::string>().empty()) {
                numericId = json::toQString(it->get<std::string>());
            }
        }
    } catch (...) {
        // The number is a nicety; the profile stands without it.
    }
    if (numericId) profile.inkvaleNumericId = numericId;
    co_return profile;
}

QCoro::Task<bool> InkvaleOnlineStoreRepository::setAuthorProfileFollow(QString authorId, QString authorName,
                                                                       std::optional<QString> authorAvatar,
                                                                       bool follow) {
    _client->requireAuthenticatedWrite(follow ? QStringLiteral("关注作者") : QStringLiteral("取消关注作者"));
    const QString id = TextRules::trim(authorId);
    // Answering success while nothing was stored would show a follow that does not exist.
    if (id.isEmpty()) throw StateError(QStringLiteral("Missing author id."));
    const QString path = authorPathOf(id) + QStringLiteral("/follow");
    if (follow) {
        // A braced list of pairs that each begin with a string becomes a JSON object. The app id
        // travels in this body when following, and in the query when unfollowing, where no body is
        // passed.
        const Json body = {{"appId", json::string(appId)},
                           {"authorName", json::string(authorName)},
                           {"authorAvatar", storejson::optionalText(authorAvatar)}};
        co_await _client->putJson(path, body);
    } else {
        co_await _client->deleteJson(path, appOnlyQuery());
    }
    // The value is the new follow state and not a sign of success: a completed unfollow gives
    // false. A failed request throws before this line.
    co_return follow;
}

// Follows the work's author and answers the caller's work with only its follow mark changed. No
// work is read back from the server, so the other fields are as old as the item passed in.
QCoro::Task<OnlineStoreWorkItem> InkvaleOnlineStoreRepository::setAuthorFollow(OnlineStoreWorkItem item, bool follow) {
    _client->requireAuthenticatedWrite(follow ? QStringLiteral("关注作者") : QStringLiteral("取消关注作者"));
    if (TextRules::trim(item.authorId).isEmpty()) throw StateError(QStringLiteral("Missing author id."));
    co_await setAuthorProfileFollow(item.authorId, item.authorName, item.authorAvatarUrl, follow);
    co_return item.copyWith(follow);
}

QCoro::Task<OnlineStoreWorkItem> InkvaleOnlineStoreRepository::setFavorite(OnlineStoreWorkItem item, bool favorite) {
    _client->requireAuthenticatedWrite(favorite ? QStringLiteral("收藏作品") : QStringLiteral("取消收藏"));
    if (TextRules::isBlank(item.storeItemId)) throw StateError(QStringLiteral("Missing store item id."));
    const QString path = storePath + storeSegment(item.storeItemId, QStringLiteral("store item id")) +
                         QStringLiteral("/favorite");
    Json answer;
    if (favorite) {
        answer = co_await _client->putJson(path, Json::object());
    } else {
        answer = co_await _client->deleteJson(path);
    }
    // The server's item replaces the caller's, so an answer without one is an error even though
    // the write itself went through.
    const Json *updated = storejson::readMap(answer, "item");
    if (!updated) throw StateError(QStringLiteral("Missing store favorite response item."));
    // The follow mark is carried over from the caller's item, so that changing a favorite does not
    // change how the author is shown.
    co_return storeRead([&] { return OnlineStoreWorkItem::fromJson(*updated).copyWith(item.isAuthorFollowed); });
}

QCoro::Task<OnlineStoreWorkItem> InkvaleOnlineStoreRepository::recordView(OnlineStoreWorkItem item) {
    // A work without a store item id has no view address, so it comes back unchanged and nothing
    // is sent.
    if (TextRules::isBlank(item.storeItemId)) co_return item;
    const QString path =
        storePath + storeSegment(item.storeItemId, QStringLiteral("store item id")) + QStringLiteral("/view");
    const Json answer = co_await _client->postJson(path, Json::object(), false);
    if (const Json *updated = storejson::readMap(answer, "item")) {
        co_return storeRead([&] { return OnlineStoreWorkItem::fromJson(*updated).copyWith(item.isAuthorFollowed); });
    }
    // The view was posted but the answer holds no item, so the count is raised locally: 41 becomes
    // 42. This is an estimate that leaves out views by others in the meantime.
    co_return item.copyWith(std::nullopt, std::nullopt, item.viewCount + 1);
}

// Without a history store this does nothing, and listReadHistory then gives a page of an empty
// list.
void InkvaleOnlineStoreRepository::recordHistory(const OnlineStoreWorkItem &item) {
    if (_history) _history->recordItem(item);
}

SocialPagedResponse<OnlineStoreWorkItem> InkvaleOnlineStoreRepository::listReadHistory(int page) const {
    // The whole history is read for each page and cut afterwards, so a work recorded between two
    // calls moves the later entries down by one.
    const QList<OnlineStoreWorkItem> all = _history ? _history->listItems() : QList<OnlineStoreWorkItem>();
    return onlineStoreSlicePage(all, page, historyPageSize);
}

void InkvaleOnlineStoreRepository::clearHistory() {
    if (_history) _history->clear();
}

// Everyone signed out shares the one id "anonymous", while a signed-in user has their own.
QString InkvaleOnlineStoreRepository::publicationCacheAccountId() const {
    return _client->identityId().value_or(QStringLiteral("anonymous"));
}

QCoro::Task<OnlineStorePublicationPackageDescriptor>
InkvaleOnlineStoreRepository::getPublicationDescriptor(QString storeItemId) {
    // Trimmed here although storeItemSegment trims as well, because the comparison with the
    // descriptor below needs the bare id: " w1 " has to match "w1".
    const QString id = TextRules::trim(storeItemId);
    const Json answer =
        co_await _client->getJson(storePath + storeItemSegment(id) + QStringLiteral("/package-descriptor"));
    const Json *item = storejson::readMap(answer, "item");
    if (!item) throw StateError(QStringLiteral("Missing publication package descriptor."));
    const OnlineStorePublicationPackageDescriptor descriptor = OnlineStorePublicationPackageDescriptor::fromJson(*item);
    // A descriptor that is valid but names another work is refused too, so a package cannot be
    // opened under the wrong id.
    if (!descriptor.isValid() || descriptor.storeItemId != id) {
        throw StateError(QStringLiteral("Invalid publication package descriptor."));
    }
    co_return descriptor;
}

QCoro::Task<QByteArray>
InkvaleOnlineStoreRepository::downloadPublicationPackage(OnlineStorePublicationPackageDescriptor descriptor) {
    // Checked before use, since the descriptor supplies both the download path and the byte limit
    // of the request.
    if (!descriptor.isValid()) throw StateError(QStringLiteral("Invalid publication package descriptor."));
    try {
        // Never more than the descriptor promised: a longer answer cannot be the package.
        co_return co_await _client->getBytes(descriptor.downloadPath, false, descriptor.sizeBytes);
    } catch (const SocialApiException &error) {
        // Only the client's own size limit is turned into a package error; network and server
        // failures go on to the caller as they are.
        if (error.clientCode() != ServerErrorCodes::responseTooLarge) throw;
    }
    // Reached only after an answer that was too long. It carries the checksum code, so callers
    // handle it like a package whose content does not match.
    throw PublicationPackageError(QStringLiteral("publication_package_checksum_invalid"));
}

QCoro::Task<OnlineStoreReadSurface> InkvaleOnlineStoreRepository::getReadSurface(QString storeItemId) {
    const StorePublication publication = co_await openStorePublication(*this, _cacheFactory(), storeItemId);
    // Tested first, because a legacy publication already holds the finished surface and needs
    // neither document nor descriptor.
    if (publication.legacy) co_return *publication.legacy;
    // A last copy is only shown with what its stored descriptor says of the work.
    if (publication.offline && !(publication.descriptor && publication.descriptor->readMeta)) {
        // The stored copy cannot be shown without its details, so the caller gets the failure that
        // led to the offline copy and not a new error about the missing details.
        std::rethrow_exception(publication.failure);
    }
    // Dereferences the document, the descriptor and its readMeta, so openStorePublication must
    // have set all three for a publication that was opened online.
    co_return onlineStoreReadSurfaceFromPackage(*publication.document, *publication.descriptor->readMeta);
}

QCoro::Task<OnlineStoreReadSurface> InkvaleOnlineStoreRepository::getLegacyReadSurface(QString storeItemId) {
    const Json answer =
        co_await _client->getJson(storePath + storeItemSegment(storeItemId) + QStringLiteral("/read-surface"));
    // The surface is read from the whole answer, not from an "item" inside it as with the
    // descriptor.
    co_return storeRead([&] { return OnlineStoreReadSurface::fromJson(answer); });
}

// Asks for at most 20 listed works and no further page. The text is sent as given, without
// trimming.
QCoro::Task<QList<OnlineStoreWorkItem>> InkvaleOnlineStoreRepository::searchWorks(QString text) {
    const SocialQuery query = {
        {QStringLiteral("appId"), appId},
        {QStringLiteral("status"), QStringLiteral("listed")},
        {QStringLiteral("search"), text},
        {QStringLiteral("take"), 20},
        {QStringLiteral("skip"), 0},
    };
    const Json answer = co_await _client->getJson(storePath, query);
    // An answer without a list of works has found none.
    co_return storeRead([&] { return storeWorkList(answer); });
}

QCoro::Task<std::optional<OnlineStoreNumericAuthorMatch>> InkvaleOnlineStoreRepository::findAuthorByNumericId(QString text) {
    const QString number = TextRules::trim(text);
    // Text that is not a numeric id, or a signed-out user, ends the lookup before any request, so
    // ordinary search words cost nothing here.
    if (!isOnlineStoreNumericId(number) || !_client->isAuthenticated()) co_return std::nullopt;
    try {
        const QString path = ApiPath(QStringLiteral("/inkvale/users/by-number")).segment(number).toString();
        const Json answer = co_await _client->getJson(path, {}, true);
        if (!answer.is_object()) co_return std::nullopt;
        const auto item = answer.find("item");
        if (item == answer.end() || !item->is_object()) co_return std::nullopt;
        co_return OnlineStoreNumericAuthorMatch::fromJson(*item);
    } catch (const std::exception &) {
        // A failed request or an unreadable answer counts as no match, so the caller cannot tell a
        // network failure from an unknown number.
        co_return std::nullopt;
    }
}

} // namespace inkvale
