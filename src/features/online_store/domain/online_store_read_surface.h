#pragma once

#include "shared/data/json_support.h"

#include <QList>
#include <QString>

#include <optional>

namespace inkvale {

// The readable surface of a store work: its work, its revision and the revision's units.
// Built by the store repository from a verified publication package or from the store's
// legacy read surface.
struct OnlineStoreReadSurfaceWork {
    QString id;
    QString appId = QStringLiteral("plumet");
    // A work kind: "novel", "mediumShort", "ebook", "article".
    QString kind = QStringLiteral("novel");
    std::optional<QString> ownerId;
    std::optional<QString> ownerName;
    std::optional<QString> ownerAvatar;
    QString title = QStringLiteral("Untitled work");
    QString summary;
    std::optional<QString> coverUrl;
    std::optional<QString> communityId;
    std::optional<QString> communityName;
    QString serialStatus = QStringLiteral("ongoing");
    double rating = 0;
    qint64 readerCount = 0;
    qint64 viewCount = 0;
    qint64 favoriteCount = 0;
    bool isCollected = false;
    bool isAuthorFollowed = false;

    // A `rating` that is there but not a number raises "json_type_error".
    static OnlineStoreReadSurfaceWork fromJson(const Json &json);

    bool operator==(const OnlineStoreReadSurfaceWork &) const = default;
};

struct OnlineStoreReadSurfaceUnitContent {
    // The chapter's Markdown.
    QString body;
    qint64 wordCount = 0;

    static OnlineStoreReadSurfaceUnitContent fromJson(const Json &json);

    bool operator==(const OnlineStoreReadSurfaceUnitContent &) const = default;
};

struct OnlineStoreReadSurfaceUnit {
    QString id;
    qint64 order = 0;
    QString title = QStringLiteral("Untitled chapter");
    OnlineStoreReadSurfaceUnitContent content;

    static OnlineStoreReadSurfaceUnit fromJson(const Json &json);

    bool operator==(const OnlineStoreReadSurfaceUnit &) const = default;
};

struct OnlineStoreReadSurfaceRevision {
    QString id;
    qint64 revisionNo = 0;
    QList<OnlineStoreReadSurfaceUnit> units;

    static OnlineStoreReadSurfaceRevision fromJson(const Json &json);

    bool operator==(const OnlineStoreReadSurfaceRevision &) const = default;
};

struct OnlineStoreReadSurface {
    OnlineStoreReadSurfaceWork work;
    OnlineStoreReadSurfaceRevision revision;
    qint64 commentCount = 0;
    // True when built from a publication package: its unit ids are then stable chapter ids.
    bool fromPackage = false;

    // The legacy read-surface answer; `fromPackage` false.
    static OnlineStoreReadSurface fromJson(const Json &json);

    bool operator==(const OnlineStoreReadSurface &) const = default;
};

} // namespace inkvale
