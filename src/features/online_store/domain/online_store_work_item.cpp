#include "features/online_store/domain/online_store_work_item.h"

#include "features/social_core/domain/social_json_readers.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace inkvale {

namespace {

const Json &storeWorkEmpty() {
    static const Json empty = Json::object();
    return empty;
}

// The member when it is an object, else an empty one.
const Json &storeWorkObject(const Json &item, const char *key) {
    if (!item.is_object()) return storeWorkEmpty();
    const auto it = item.find(key);
    return it != item.end() && it->is_object() ? *it : storeWorkEmpty();
}

QString storeWorkText(const Json &object, const char *key, const QString &fallback = {}) {
    return socialjson::readText(object, key).value_or(fallback);
}

qint64 storeWorkCount(const Json &object, const char *key) { return socialjson::readInteger(object, key).value_or(0); }

} // namespace

OnlineStoreGenre onlineStoreGenreFromWorkKind(const QString &kind) {
    if (kind == QLatin1String("mediumShort")) return OnlineStoreGenre::mediumShort;
    if (kind == QLatin1String("ebook")) return OnlineStoreGenre::ebook;
    if (kind == QLatin1String("article")) return OnlineStoreGenre::article;
    return OnlineStoreGenre::longNovel;
}

OnlineStoreWorkItem OnlineStoreWorkItem::fromJson(const Json &item) {
    const Json &work = storeWorkObject(item, "work");
    const Json &viewer = storeWorkObject(item, "viewer");
    const Json &source = item.is_object() ? item : storeWorkEmpty();
    OnlineStoreWorkItem result;
    const std::optional<QString> itemId = socialjson::readText(source, "id");
    result.id = itemId.value_or(QString());
    result.workId = socialjson::readText(work, "id").value_or(result.id);
    result.revisionId = socialjson::readText(work, "revisionId");
    result.storeItemId = result.id;
    result.appId = socialjson::readText(source, "appId").value_or(storeWorkText(work, "appId", QStringLiteral("plumet")));
    result.remoteWorkKind = storeWorkText(work, "kind", QStringLiteral("novel"));
    result.title = socialjson::readText(source, "title").value_or(storeWorkText(work, "title", QStringLiteral("Untitled work")));
    result.authorId = storeWorkText(work, "authorId", QStringLiteral("unknown-author"));
    result.authorName = socialjson::readText(work, "authorName")
                            .value_or(storeWorkText(work, "authorId", QStringLiteral("Community author")));
    result.authorAvatarUrl = socialjson::readText(work, "authorAvatar");
    result.coverUrl = socialjson::readText(work, "coverUrl");
    if (!result.coverUrl) result.coverUrl = socialjson::readText(source, "coverUrl");
    result.summary = storeWorkText(source, "summary", QStringLiteral("This work is from the community online store."));
    result.genre = onlineStoreGenreFromWorkKind(storeWorkText(work, "kind"));
    result.category = storeWorkText(source, "category");
    result.communityId = storeWorkText(source, "communityId");
    result.communityName = socialjson::readText(source, "communityName").value_or(result.communityId);
    result.viewCount = storeWorkCount(source, "viewCount");
    result.favoriteCount = storeWorkCount(source, "favoriteCount");
    result.serialStatus = storeWorkText(source, "serialStatus", QStringLiteral("ongoing"));
    if (const auto rating = source.find("rating"); rating != source.end() && rating->is_number()) {
        const double value = rating->get<double>();
        result.rating = std::isfinite(value) ? value : 0;
    }
    result.readerCount = storeWorkCount(source, "readerCount");
    result.updatedAt = socialjson::readDateTime(source, "updatedAt").value_or(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
    result.sortOrder = int(std::clamp<qint64>(storeWorkCount(source, "sortOrder"), INT_MIN, INT_MAX));
    result.status = storeWorkText(source, "status", QStringLiteral("listed"));
    result.isDailyPick = socialjson::readFlag(source, "isRecommended");
    result.isPinned = socialjson::readFlag(source, "isPinned");
    result.isCollected = socialjson::readFlag(viewer, "isFavorited");
    result.isAuthorFollowed = socialjson::readFlag(viewer, "isAuthorFollowed");
    return result;
}

} // namespace inkvale
