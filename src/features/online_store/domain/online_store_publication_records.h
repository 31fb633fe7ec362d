#pragma once

#include "shared/data/json_support.h"

#include <QList>
#include <QString>

#include <optional>

namespace inkvale {

// What a reader shows about a store work without another request.
struct OnlineStorePublicationReadMeta {
    QString workId;
    QString appId = QStringLiteral("plumet");
    // A work kind: "novel", "mediumShort", "ebook", "article".
    QString kind = QStringLiteral("novel");
    QString title;
    QString summary;
    std::optional<QString> coverUrl;
    std::optional<QString> ownerId;
    std::optional<QString> ownerName;
    std::optional<QString> ownerAvatar;
    std::optional<QString> communityId;
    std::optional<QString> communityName;
    qint64 favoriteCount = 0;
    bool isCollected = false;
    bool isAuthorFollowed = false;
    qint64 revisionNo = 0;

    // Texts are taken as they are; a text key holding another type, or a number key holding
    // a non-number, raises "json_type_error". Flags are set only by the JSON value true.
    static OnlineStorePublicationReadMeta fromJson(const Json &json);
    // The fifteen keys in declaration order, absent texts as null.
    Json toJson() const;

    bool operator==(const OnlineStorePublicationReadMeta &) const = default;
};

// The server's description of a store item's publication package, and the cache's stored
// copy of it. Without read metadata the store item has no package.
struct OnlineStorePublicationPackageDescriptor {
    QString storeItemId;
    QString revisionId;
    QString format;
    // The hash of the compressed file.
    QString sha256;
    // The package's own content hash.
    QString contentHash;
    qint64 sizeBytes = 0;
    QString downloadPath;
    std::optional<OnlineStorePublicationReadMeta> readMeta;

    // Texts are taken as they are (not trimmed); read metadata only from a JSON object. A
    // text key holding another type, or a number key a non-number, raises "json_type_error".
    static OnlineStorePublicationPackageDescriptor fromJson(const Json &json);
    // The descriptor's keys in order; "readMeta" only when there is read metadata.
    Json toJson() const;
    // Names a whole package: both ids, the "json.gz" format, two lower-case SHA-256 digests,
    // a size, and exactly the store's download path of the item.
    bool isValid() const;
    // "/social/store/<store item id as a URI component>/package".
    static QString downloadPathFor(const QString &storeItemId);

    bool operator==(const OnlineStorePublicationPackageDescriptor &) const = default;
};

// One unit of a verified package, in package order, numbered from 1.
struct OnlineStorePublicationUnit {
    QString id;
    QString kind;
    qint64 order = 0;
    QString title;
    QString format;
    QString body;
    qint64 wordCount = 0;

    bool operator==(const OnlineStorePublicationUnit &) const = default;
};

// A verified publication package; it holds at least one unit.
struct OnlineStorePublicationDocument {
    QString workId;
    // The descriptor's.
    QString revisionId;
    QString title;
    QString summary;
    QList<OnlineStorePublicationUnit> units;

    bool operator==(const OnlineStorePublicationDocument &) const = default;
};

} // namespace inkvale
