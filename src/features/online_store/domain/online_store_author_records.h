#pragma once

#include "features/online_store/domain/online_store_work_item.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace inkvale {

// An entry of an author's followers or following list.
struct FollowUserItem {
    QString userId;
    QString nickname;
    std::optional<QString> avatarUrl;
    std::optional<QString> shortId;
    std::optional<QString> bio;
    qint64 workCount = 0;
    qint64 followerCount = 0;
    std::optional<QDateTime> followedAt;

    static FollowUserItem fromJson(const Json &json);
    bool operator==(const FollowUserItem &) const = default;
};

// An author the signed-in reader follows.
struct FollowedAuthorItem {
    QString authorId;

    static FollowedAuthorItem fromJson(const Json &json);
    bool operator==(const FollowedAuthorItem &) const = default;
};

// The author's role in one academy.
struct OnlineStoreAuthorRole {
    QString role = QStringLiteral("member");

    static OnlineStoreAuthorRole fromJson(const Json &json);
    bool operator==(const OnlineStoreAuthorRole &) const = default;
};

// An author's public store profile.
struct OnlineStoreAuthorProfile {
    QString authorId;
    QString authorName = QStringLiteral("Community author");
    std::optional<QString> authorAvatar;
    std::optional<QString> bio;
    std::optional<QString> shortId;
    // The author's numeric account number.
    std::optional<QString> inkvaleNumericId;
    std::optional<QString> coverUrl;
    qint64 followerCount = 0;
    qint64 followingCount = 0;
    qint64 workCount = 0;
    qint64 totalViewCount = 0;
    qint64 totalFavoriteCount = 0;
    bool isFollowed = false;
    QList<OnlineStoreAuthorRole> communityRoles;
    QList<OnlineStoreWorkItem> works;

    // Works in the server's form; a `rating` that is not a number raises as there.
    static OnlineStoreAuthorProfile fromJson(const Json &json);

    // The highest of "owner", "editor" and "member" the author holds anywhere; other roles
    // never count.
    std::optional<QString> strongestCommunityRole() const;

    struct Changes {
        std::optional<std::optional<QString>> coverUrl;
        std::optional<std::optional<QString>> inkvaleNumericId;
        std::optional<bool> isFollowed;
        std::optional<QList<OnlineStoreWorkItem>> works;
    };
    OnlineStoreAuthorProfile copyWith(const Changes &changes) const;

    bool operator==(const OnlineStoreAuthorProfile &) const = default;
};

// The account found for a numeric account number.
struct OnlineStoreNumericAuthorMatch {
    QString userId;
    QString numericId;
    QString nickname;

    static OnlineStoreNumericAuthorMatch fromJson(const Json &json);
    bool operator==(const OnlineStoreNumericAuthorMatch &) const = default;
};

} // namespace inkvale
