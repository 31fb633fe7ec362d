#pragma once

#include "shared/data/json_support.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace inkvale {

// One member of an academy, with the profile the server nests under "user".
struct CommunityMemberItem {
    // The membership's id.
    QString id;
    QString communityId;
    QString userId;
    // "owner", "editor" or "member" (the server's "admin" reads as "editor").
    QString role = QStringLiteral("member");
    QDateTime joinedAt;
    // The profile's nickname, else the member's user id.
    QString nickname;
    std::optional<QString> avatarUrl;
    // "active", "muted" or "pending".
    QString status = QStringLiteral("active");
    std::optional<QDateTime> muteEndAt;
    qint64 workCount = 0;
    qint64 followerCount = 0;
    // Whether the viewer follows this member as an author.
    bool isFollowed = false;

    static CommunityMemberItem fromJson(const Json &json);

    // A copy with the followed flag and the role replaced where given; a role word goes
    // through the role rule, and one that is not "owner", "editor" or "member" after it keeps
    // the current role.
    CommunityMemberItem copyWith(std::optional<bool> followed = std::nullopt,
                                 const std::optional<QString> &roleWord = std::nullopt) const;

    bool operator==(const CommunityMemberItem &) const = default;
};

} // namespace inkvale
