#pragma once

#include "shared/data/json_support.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace inkvale {

enum class OnlineStoreGenre { longNovel, mediumShort, ebook, article };

// A work kind as the store sends it: "mediumShort", "ebook" and "article" are themselves,
// anything else ("novel" included) a long novel.
OnlineStoreGenre onlineStoreGenreFromWorkKind(const QString &kind);

// One work as the store lists it, and as the favourite and follow calls take and answer it.
struct OnlineStoreWorkItem {
    QString id;
    QString workId;
    std::optional<QString> revisionId;
    QString storeItemId;
    QString appId;
    QString remoteWorkKind;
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
    QString serialStatus;
    double rating = 0;
    qint64 readerCount = 0;
    QDateTime updatedAt;
    int sortOrder = 0;
    QString status;
    bool isDailyPick = false;
    bool isPinned = false;
    bool isCollected = false;
    bool isAuthorFollowed = false;

    // A store item as the server sends it, with its "work" and "viewer" objects; read
    // leniently, every missing or unusable value taking its default.
    static OnlineStoreWorkItem fromJson(const Json &item);

    bool operator==(const OnlineStoreWorkItem &) const = default;
};

} // namespace inkvale
