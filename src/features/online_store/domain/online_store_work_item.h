#pragma once

#include "shared/data/json_support.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace inkvale {

enum class OnlineStoreGenre { longNovel, mediumShort, ebook, article };

// A work kind as the store sends it: "mediumShort", "ebook" and "article" are themselves,
// anything else ("novel" included) a long novel.
OnlineStoreGenre onlineStoreGenreFromWorkKind(const QString &kind);
// The work kind a genre travels as: a long novel is "novel".
QString onlineStoreWorkKindOf(OnlineStoreGenre genre);
// The genre's own name, as the stored history keeps it ("longNovel", "mediumShort", ...).
QString onlineStoreGenreName(OnlineStoreGenre genre);
OnlineStoreGenre onlineStoreGenreFromName(const QString &name);

enum class OnlineStoreSort { recommended, hot, latest, daily };
QString onlineStoreSortWire(OnlineStoreSort sort);

// One work as the store lists it, and as the favourite and follow calls take and answer it.
struct OnlineStoreWorkItem {
    QString id;
    QString workId;
    std::optional<QString> revisionId;
    // Empty when the work has no store item (written as null).
    QString storeItemId;
    QString appId = QStringLiteral("plumet");
    QString remoteWorkKind = QStringLiteral("novel");
    QString title;
    QString authorId;
    QString authorName;
    std::optional<QString> authorAvatarUrl;
    std::optional<QString> coverUrl;
    QString summary;
    OnlineStoreGenre genre = OnlineStoreGenre::longNovel;
    QString category;
    QString communityId;
    QString communityName;
    qint64 viewCount = 0;
    qint64 favoriteCount = 0;
    QString serialStatus = QStringLiteral("ongoing");
    double rating = 0;
    qint64 readerCount = 0;
    QDateTime updatedAt = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    int sortOrder = 0;
    QString status = QStringLiteral("listed");
    bool isDailyPick = false;
    bool isPinned = false;
    bool isCollected = false;
    bool isAuthorFollowed = false;
    // The rights and sale terms as the store states them; carried and shown only.
    QString licenseType = QStringLiteral("none");
    QStringList licenseScopes = {QStringLiteral("none")};
    QString pricingStrategy = QStringLiteral("none");
    QString saleStatus = QStringLiteral("unavailable");

    // A store item as the server sends it, with its "work", "viewer" and "commerce" objects
    // (the commerce keys may also stand on the item); read leniently, every missing or
    // unusable value taking its default. A `rating` that is there but not a number raises
    // "json_type_error".
    static OnlineStoreWorkItem fromJson(const Json &item);
    // The form `toJson` writes; serial status, rating and reader count read back as defaults.
    static OnlineStoreWorkItem fromPersistedJson(const Json &object);
    // The 29 stored keys in order, absent texts as null.
    Json toJson() const;

    OnlineStoreWorkItem copyWith(std::optional<bool> isAuthorFollowed, std::optional<bool> isCollected = std::nullopt,
                                 std::optional<qint64> viewCount = std::nullopt) const;

    // The store item id, else the id: what the history and the follow feed tell works apart by.
    QString identity() const { return storeItemId.isEmpty() ? id : storeItemId; }

    bool operator==(const OnlineStoreWorkItem &) const = default;
};

namespace storejson {

// The store's lenient readers: a trimmed non-blank text; an integer (other numbers truncated,
// a decimal text parsed, 0 for anything else or out of range); a flag; an object or nothing.
std::optional<QString> readString(const Json &object, const char *key);
qint64 readInt(const Json &object, const char *key);
bool readBool(const Json &object, const char *key);
const Json *readMap(const Json &object, const char *key);
// A date, the epoch when absent or unparsable.
QDateTime readDate(const Json &object, const char *key);
// A rating: 0 when absent or null, the number when it is one; anything else raises.
double readRating(const Json &object, const char *key);
// The object entries of a list member; nothing else.
QList<const Json *> readObjects(const Json &object, const char *key);
// A list of texts written as JSON (texts as they are).
Json optionalText(const std::optional<QString> &text);

} // namespace storejson

} // namespace inkvale
