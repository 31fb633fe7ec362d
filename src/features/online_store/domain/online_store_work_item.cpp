/*
 * Builds store works from two JSON shapes and writes one of them back. The server shape nests
 * work, viewer and commerce objects and is flattened by fromJson; the stored shape is flat,
 * written by toJson and read by fromPersistedJson, and names some keys differently, so a changed
 * key must be changed in both of those. Both readers share the small helpers here, which answer a
 * default for a missing value, and the same commerce step. Genres pass through the name and kind
 * mappings on the way in and out.
 */
#include "features/online_store/domain/online_store_work_item.h"

#include "features/social_core/domain/social_json_readers.h"
#include "shared/domain/app_exception.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace inkvale {

namespace storejson {

std::optional<QString> readString(const Json &object, const char *key) { return socialjson::readText(object, key); }

// A missing counter and a counter of zero look the same to the caller.
qint64 readInt(const Json &object, const char *key) { return socialjson::readInteger(object, key).value_or(0); }

bool readBool(const Json &object, const char *key) { return socialjson::readFlag(object, key); }

// The pointer leads into the given object, so it holds only while that object lives and is not
// changed. A null or a list under the key counts as nothing.
const Json *readMap(const Json &object, const char *key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    return it != object.end() && it->is_object() ? &*it : nullptr;
}

QDateTime readDate(const Json &object, const char *key) {
    // The fallback is the instant `updatedAt` starts with, so an item read without a date still
    // compares equal to a default one in that field.
    return socialjson::readDateTime(object, key).value_or(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
}

double readRating(const Json &object, const char *key) {
    if (!object.is_object()) return 0;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return 0;
    // Stricter than the integer reader: the text "4.5" raises here instead of being parsed.
    if (!it->is_number()) {
        throw AppException(QStringLiteral("json_type_error"),
                           QStringLiteral("\"%1\" must be a number").arg(QLatin1String(key)));
    }
    const double value = it->get<double>();
    // NaN is unequal even to itself, so letting one through would make an item differ from its own
    // copy in the defaulted comparison.
    return std::isfinite(value) ? value : 0;
}

// The entries are borrowed from the list, in its order; they must not outlive the object.
QList<const Json *> readObjects(const Json &object, const char *key) {
    QList<const Json *> entries;
    if (!object.is_object()) return entries;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_array()) return entries;
    for (const Json &entry : *it) {
        // Entries of another type are skipped without an error, so a list of an object, a number
        // and an object answers two pointers.
        if (entry.is_object()) entries << &entry;
    }
    return entries;
}

Json optionalText(const std::optional<QString> &text) { return text ? json::string(*text) : Json(nullptr); }

} // namespace storejson

namespace {

// One shared empty object that lives as long as the program, so the helpers below can answer a
// reference even when there is nothing to refer to.
const Json &storeWorkEmpty() {
    static const Json empty = Json::object();
    return empty;
}

// Lets the callers read from a missing object as if it were there: each key is then absent and
// takes its default. The reference points either into `item` or at the shared empty object, so it
// must not outlive `item`.
const Json &storeWorkObject(const Json &item, const char *key) {
    const Json *found = storejson::readMap(item, key);
    return found ? *found : storeWorkEmpty();
}

QString storeWorkText(const Json &object, const char *key, const QString &fallback = {}) {
    return socialjson::readText(object, key).value_or(fallback);
}

int storeWorkSortOrder(const Json &object) {
    // Clamped as 64 bits before the cast: 3000000000 becomes 2147483647, where a bare cast would
    // wrap to a negative order and move the work to the other end of the list.
    return int(std::clamp<qint64>(storejson::readInt(object, "sortOrder"), INT_MIN, INT_MAX));
}

// Trimmed texts of a list, blanks and "none" dropped; nothing left is ["none"].
QStringList storeWorkScopes(const Json &object) {
    QStringList scopes;
    if (object.is_object()) {
        const auto it = object.find("licenseScopes");
        if (it != object.end() && it->is_array()) {
            for (const Json &entry : *it) {
                const std::optional<QString> scope = socialjson::readText(entry);
                // "none" only stands for an empty list, so beside a real scope it is dropped:
                // "none" and "print" leave just "print". The comparison is case-sensitive, and
                // order and duplicates are kept.
                if (scope && *scope != QLatin1String("none")) scopes << *scope;
            }
        }
    }
    if (scopes.isEmpty()) scopes << QStringLiteral("none");
    return scopes;
}

// Both readers end here, so the defaults for the sale terms are kept in one place. The four values
// come from the one object given; nothing is mixed in from elsewhere.
void storeWorkReadCommerce(OnlineStoreWorkItem &result, const Json &commerce) {
    result.licenseType = storeWorkText(commerce, "licenseType", QStringLiteral("none"));
    result.licenseScopes = storeWorkScopes(commerce);
    result.pricingStrategy = storeWorkText(commerce, "pricingStrategy", QStringLiteral("none"));
    result.saleStatus = storeWorkText(commerce, "saleStatus", QStringLiteral("unavailable"));
}

} // namespace

// Exact, case-sensitive matches. The fall-through to the long novel is relied on below, where the
// genre name "longNovel" is read through this function too.
OnlineStoreGenre onlineStoreGenreFromWorkKind(const QString &kind) {
    if (kind == QLatin1String("mediumShort")) return OnlineStoreGenre::mediumShort;
    if (kind == QLatin1String("ebook")) return OnlineStoreGenre::ebook;
    if (kind == QLatin1String("article")) return OnlineStoreGenre::article;
    return OnlineStoreGenre::longNovel;
}

QString onlineStoreWorkKindOf(OnlineStoreGenre genre) {
    // Only the long novel has a kind that differs from its name. Both directions agree: longNovel
    // goes out as "novel" and comes back as longNovel.
    return genre == OnlineStoreGenre::longNovel ? QStringLiteral("novel") : onlineStoreGenreName(genre);
}

QString onlineStoreGenreName(OnlineStoreGenre genre) {
    // Without a default case the compiler can warn when a new genre is not handled here; the
    // return after the switch only serves values outside the enumerators.
    switch (genre) {
    case OnlineStoreGenre::longNovel: return QStringLiteral("longNovel");
    case OnlineStoreGenre::mediumShort: return QStringLiteral("mediumShort");
    case OnlineStoreGenre::ebook: return QStringLiteral("ebook");
    case OnlineStoreGenre::article: return QStringLiteral("article");
    }
    return QStringLiteral("longNovel");
}

OnlineStoreGenre onlineStoreGenreFromName(const QString &name) {
    // The stored names of the three other genres are their work kinds too.
    return onlineStoreGenreFromWorkKind(name);
}

QString onlineStoreSortWire(OnlineStoreSort sort) {
    // Built like the genre switch: a new sort should get its own case, or it would travel as
    // "recommended".
    switch (sort) {
    case OnlineStoreSort::recommended: return QStringLiteral("recommended");
    case OnlineStoreSort::hot: return QStringLiteral("hot");
    case OnlineStoreSort::latest: return QStringLiteral("latest");
    case OnlineStoreSort::daily: return QStringLiteral("daily");
    }
    return QStringLiteral("recommended");
}

OnlineStoreWorkItem OnlineStoreWorkItem::fromJson(const Json &item) {
    const Json &work = storeWorkObject(item, "work");
    const Json &viewer = storeWorkObject(item, "viewer");
    // An item that is not an object is read as an empty one, which gives a work made of defaults
    // instead of an error.
    const Json &source = item.is_object() ? item : storeWorkEmpty();
    const Json *commerce = storejson::readMap(source, "commerce");
    OnlineStoreWorkItem result;
    const std::optional<QString> itemId = socialjson::readText(source, "id");
    result.id = itemId.value_or(QString());
    // A work without an id of its own borrows the item's: with item id "s1" and no work id, `id`,
    // `workId` and `storeItemId` are all "s1".
    result.workId = socialjson::readText(work, "id").value_or(result.id);
    result.revisionId = socialjson::readText(work, "revisionId");
    result.storeItemId = result.id;
    // The item's own value wins, then the work's, then the default. The title below follows the
    // same order.
    result.appId = socialjson::readText(source, "appId").value_or(storeWorkText(work, "appId", QStringLiteral("plumet")));
    result.remoteWorkKind = storeWorkText(work, "kind", QStringLiteral("novel"));
    result.title = socialjson::readText(source, "title").value_or(storeWorkText(work, "title", QStringLiteral("Untitled work")));
    result.authorId = storeWorkText(work, "authorId", QStringLiteral("unknown-author"));
    // The author's id stands in for a missing name before the generic label does: an author known
    // only as "a7" is shown as "a7".
    result.authorName = socialjson::readText(work, "authorName")
                            .value_or(storeWorkText(work, "authorId", QStringLiteral("Community author")));
    result.authorAvatarUrl = socialjson::readText(work, "authorAvatar");
    result.coverUrl = socialjson::readText(work, "coverUrl");
    // The other way round from the title: the work's cover wins and the item's is only the
    // fallback.
    if (!result.coverUrl) result.coverUrl = socialjson::readText(source, "coverUrl");
    result.summary = storeWorkText(source, "summary", QStringLiteral("This work is from the community online store."));
    // No fallback is needed, as an empty kind already maps to the long novel. `remoteWorkKind`
    // keeps an unknown kind as it was sent, while the genre turns it into a long novel.
    result.genre = onlineStoreGenreFromWorkKind(storeWorkText(work, "kind"));
    result.category = storeWorkText(source, "category");
    result.communityId = storeWorkText(source, "communityId");
    result.communityName = socialjson::readText(source, "communityName").value_or(result.communityId);
    result.viewCount = storejson::readInt(source, "viewCount");
    result.favoriteCount = storejson::readInt(source, "favoriteCount");
    result.serialStatus = storeWorkText(source, "serialStatus", QStringLiteral("ongoing"));
    result.rating = storejson::readRating(source, "rating");
    result.readerCount = storejson::readInt(source, "readerCount");
    result.updatedAt = storejson::readDate(source, "updatedAt");
    result.sortOrder = storeWorkSortOrder(source);
    result.status = storeWorkText(source, "status", QStringLiteral("listed"));
    // The server's key is "isRecommended"; the stored form keeps the same flag as "isDailyPick".
    result.isDailyPick = socialjson::readFlag(source, "isRecommended");
    result.isPinned = socialjson::readFlag(source, "isPinned");
    result.isCollected = socialjson::readFlag(viewer, "isFavorited");
    result.isAuthorFollowed = socialjson::readFlag(viewer, "isAuthorFollowed");
    // The choice is for the whole object: a commerce object holding only "saleStatus" gets default
    // licence terms, even if the item itself carries some.
    storeWorkReadCommerce(result, commerce ? *commerce : source);
    return result;
}

// Reads flat keys without the display texts fromJson fills in, so a missing title stays empty here
// rather than becoming "Untitled work".
OnlineStoreWorkItem OnlineStoreWorkItem::fromPersistedJson(const Json &object) {
    const Json &source = object.is_object() ? object : storeWorkEmpty();
    OnlineStoreWorkItem result;
    result.id = storeWorkText(source, "id");
    result.workId = storeWorkText(source, "workId");
    result.revisionId = socialjson::readText(source, "revisionId");
    // A null reads back as empty and is not filled from `id`, so identity() falls back to the id
    // by itself.
    result.storeItemId = storeWorkText(source, "storeItemId");
    result.appId = storeWorkText(source, "appId", QStringLiteral("plumet"));
    result.remoteWorkKind = storeWorkText(source, "remoteWorkKind", QStringLiteral("novel"));
    result.title = storeWorkText(source, "title");
    result.authorId = storeWorkText(source, "authorId");
    result.authorName = storeWorkText(source, "authorName");
    result.authorAvatarUrl = socialjson::readText(source, "authorAvatar");
    result.summary = storeWorkText(source, "summary");
    // Stored as the genre name, not as the work kind the server uses.
    result.genre = onlineStoreGenreFromName(storeWorkText(source, "genre"));
    result.category = storeWorkText(source, "category");
    result.communityId = storeWorkText(source, "communityId");
    result.communityName = storeWorkText(source, "communityName");
    result.coverUrl = socialjson::readText(source, "coverUrl");
    result.viewCount = storejson::readInt(source, "viewCount");
    result.favoriteCount = storejson::readInt(source, "favoriteCount");
    result.sortOrder = storeWorkSortOrder(source);
    result.status = storeWorkText(source, "status", QStringLiteral("listed"));
    result.updatedAt = storejson::readDate(source, "updatedAt");
    result.isDailyPick = socialjson::readFlag(source, "isDailyPick");
    result.isPinned = socialjson::readFlag(source, "isPinned");
    result.isCollected = socialjson::readFlag(source, "isCollected");
    result.isAuthorFollowed = socialjson::readFlag(source, "isAuthorFollowed");
    storeWorkReadCommerce(result, source);
    return result;
}

Json OnlineStoreWorkItem::toJson() const {
    // Started as an explicit array, so an empty list is written as [] and not as null.
    Json scopes = Json::array();
    for (const QString &scope : licenseScopes) scopes.push_back(json::string(scope));
    // Serial status, rating and reader count are not written, so an item with a rating of 4.5 does
    // not equal the one read back from this. The date is converted to UTC first, which keeps the
    // instant whatever zone it was held in.
    return Json{
        {"id", json::string(id)},
        {"workId", json::string(workId)},
        {"revisionId", storejson::optionalText(revisionId)},
        {"storeItemId", storeItemId.isEmpty() ? Json(nullptr) : json::string(storeItemId)},
        {"appId", json::string(appId)},
        {"remoteWorkKind", json::string(remoteWorkKind)},
        {"title", json::string(title)},
        {"authorId", json::string(authorId)},
        {"authorName", json::string(authorName)},
        {"authorAvatar", storejson::optionalText(authorAvatarUrl)},
        {"summary", json::string(summary)},
        {"genre", json::string(onlineStoreGenreName(genre))},
        {"category", json::string(category)},
        {"communityId", json::string(communityId)},
        {"communityName", json::string(communityName)},
        {"coverUrl", storejson::optionalText(coverUrl)},
        {"viewCount", viewCount},
        {"favoriteCount", favoriteCount},
        {"sortOrder", sortOrder},
        {"status", json::string(status)},
        {"updatedAt", json::string(updatedAt.toUTC().toString(Qt::ISODateWithMs))},
        {"isDailyPick", isDailyPick},
        {"isPinned", isPinned},
        {"isCollected", isCollected},
        {"isAuthorFollowed", isAuthorFollowed},
        {"licenseType", json::string(licenseType)},
        {"licenseScopes", scopes},
        {"pricingStrategy", json::string(pricingStrategy)},
        {"saleStatus", json::string(saleStatus)},
    };
}

// An argument without a value leaves its field alone, which is different from false or 0:
// copyWith(false) clears the follow flag and keeps the other two fields.
OnlineStoreWorkItem OnlineStoreWorkItem::copyWith(std::optional<bool> followed, std::optional<bool> collected,
                                                  std::optional<qint64> views) const {
    OnlineStoreWorkItem copy = *this;
    if (followed) copy.isAuthorFollowed = *followed;
    if (collected) copy.isCollected = *collected;
    if (views) copy.viewCount = *views;
    return copy;
}

} // namespace inkvale
