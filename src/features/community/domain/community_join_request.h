#pragma once

#include "shared/data/json_support.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace inkvale {

// One request to join a review-gated academy.
struct CommunityJoinRequest {
    QString id;
    // The academy's id.
    QString groupId;
    QString applicantUserId;
    std::optional<QString> reason;
    QString status = QStringLiteral("pending");
    QDateTime createdAt;
    std::optional<QString> applicantDisplayName;
    std::optional<QString> applicantAvatar;

    // "applicant" may be absent or null; any other value that is not an object fails the read
    // with a MalformedResponseError.
    static CommunityJoinRequest fromJson(const Json &json);

    bool operator==(const CommunityJoinRequest &) const = default;
};

// The pending requests of one academy as one answer gave them: the server reads out one page,
// and its total says whether requests were left off.
struct CommunityJoinRequestPage {
    QList<CommunityJoinRequest> items;
    // The server's "total", else the number of requests read.
    qint64 total = 0;

    bool operator==(const CommunityJoinRequestPage &) const = default;
};

} // namespace inkvale
