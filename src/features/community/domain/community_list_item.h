#pragma once

#include "shared/data/json_support.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace inkvale {

// One academy as the back end describes it to the viewer. Read leniently: a missing or
// unusable value gets its default and an academy without id reads with an empty one.
struct CommunityListItem {
    QString id;
    QString kind = QStringLiteral("novel_circle");
    QString category;
    // "custom" only when the server wrote exactly that; then the cover fields carry the header look.
    QString coverSource = QStringLiteral("default");
    // "open", "review" or "invite".
    QString joinType = QStringLiteral("invite");
    bool isRecommend = false;
    bool isHot = false;
    qint64 sortOrder = 0;
    QString ownerId;
    QString name;
    QString description;
    std::optional<QString> inviteCode;
    std::optional<QString> avatarUrl;
    std::optional<QString> coverId;
    std::optional<QString> coverUrl;
    QString verificationStatus = QStringLiteral("unverified");
    bool isPublic = false;
    qint64 memberCount = 0;
    // The academy's number of works.
    qint64 articleCount = 0;
    QDateTime updatedAt;
    // Whether the signed-in viewer belongs to the academy, and with which role.
    bool isMember = false;
    std::optional<QString> myRole;

    static CommunityListItem fromJson(const Json &json);

    bool operator==(const CommunityListItem &) const = default;
};

} // namespace inkvale
