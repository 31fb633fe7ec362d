/*
 * Parses the store's legacy read answer into a surface, going down from the surface to its work
 * and revision, then to units and their content. Each level hands the next a nested object, or an
 * empty one when it is missing, so gaps turn into default values and not into errors. No level
 * catches exceptions, so a malformed `rating` in the work stops the whole surface from being read.
 */
#include "features/online_store/domain/online_store_read_surface.h"

#include "features/online_store/domain/online_store_work_item.h"

namespace inkvale {

namespace {

const Json &surfaceObject(const Json &json, const char *key) {
    static const Json empty = Json::object();
    const Json *found = storejson::readMap(json, key);
    return found ? *found : empty;
}

QString surfaceText(const Json &json, const char *key, const QString &fallback = {}) {
    return storejson::readString(json, key).value_or(fallback);
}

} // namespace

// The fallback texts repeat the defaults in the struct's declaration, and the two have to be
// changed together. A work without an id is not refused; its `id` is "".
OnlineStoreReadSurfaceWork OnlineStoreReadSurfaceWork::fromJson(const Json &json) {
    OnlineStoreReadSurfaceWork work;
    work.id = surfaceText(json, "id");
    work.appId = surfaceText(json, "appId", QStringLiteral("plumet"));
    work.kind = surfaceText(json, "kind", QStringLiteral("novel"));
    work.ownerId = storejson::readString(json, "ownerId");
    work.ownerName = storejson::readString(json, "ownerName");
    work.ownerAvatar = storejson::readString(json, "ownerAvatar");
    work.title = surfaceText(json, "title", QStringLiteral("Untitled work"));
    work.summary = surfaceText(json, "summary");
    work.coverUrl = storejson::readString(json, "coverUrl");
    work.communityId = storejson::readString(json, "communityId");
    work.communityName = storejson::readString(json, "communityName");
    work.serialStatus = surfaceText(json, "serialStatus", QStringLiteral("ongoing"));
    work.rating = storejson::readRating(json, "rating");
    work.readerCount = storejson::readInt(json, "readerCount");
    work.viewCount = storejson::readInt(json, "viewCount");
    // The nested count is used only when the top-level one is below 1: 0 with 42 under "stats"
    // gives 42, while 5 with 42 stays 5.
    if (work.viewCount < 1) work.viewCount = storejson::readInt(surfaceObject(json, "stats"), "viewCount");
    work.favoriteCount = storejson::readInt(json, "favoriteCount");
    work.isCollected = storejson::readBool(json, "isCollected");
    work.isAuthorFollowed = storejson::readBool(json, "isAuthorFollowed");
    return work;
}

OnlineStoreReadSurfaceUnitContent OnlineStoreReadSurfaceUnitContent::fromJson(const Json &json) {
    OnlineStoreReadSurfaceUnitContent content;
    content.body = surfaceText(json, "body");
    content.wordCount = storejson::readInt(json, "wordCount");
    return content;
}

OnlineStoreReadSurfaceUnit OnlineStoreReadSurfaceUnit::fromJson(const Json &json) {
    OnlineStoreReadSurfaceUnit unit;
    unit.id = surfaceText(json, "id");
    unit.order = storejson::readInt(json, "order");
    unit.title = surfaceText(json, "title", QStringLiteral("Untitled chapter"));
    // A unit without "content" is kept, with an empty body, so the chapter still appears in the
    // list.
    unit.content = OnlineStoreReadSurfaceUnitContent::fromJson(surfaceObject(json, "content"));
    return unit;
}

OnlineStoreReadSurfaceRevision OnlineStoreReadSurfaceRevision::fromJson(const Json &json) {
    OnlineStoreReadSurfaceRevision revision;
    revision.id = surfaceText(json, "id");
    revision.revisionNo = storejson::readInt(json, "revisionNo");
    // Units stay in the order they arrive; `order` is stored but neither sorted by nor checked for
    // gaps or duplicates.
    for (const Json *unit : storejson::readObjects(json, "units")) revision.units << OnlineStoreReadSurfaceUnit::fromJson(*unit);
    return revision;
}

// Leaves `fromPackage` at false, which tells readers of the surface not to treat its unit ids as
// stable chapter ids. An answer lacking both "work" and "revision" still gives a surface, titled
// "Untitled work" and without units.
OnlineStoreReadSurface OnlineStoreReadSurface::fromJson(const Json &json) {
    OnlineStoreReadSurface surface;
    surface.work = OnlineStoreReadSurfaceWork::fromJson(surfaceObject(json, "work"));
    surface.revision = OnlineStoreReadSurfaceRevision::fromJson(surfaceObject(json, "revision"));
    surface.commentCount = storejson::readInt(json, "commentCount");
    return surface;
}

} // namespace inkvale
