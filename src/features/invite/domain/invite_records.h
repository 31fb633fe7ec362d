#pragma once

#include "shared/data/json_support.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace inkvale {

// The readers every invite record uses.
namespace invitejson {
// A string whose trimmed form is not empty, trimmed; anything else is nothing.
std::optional<QString> readText(const Json &object, const char *key);
// An integer, a real number truncated towards zero, or a text holding an integer.
std::optional<qint64> readInteger(const Json &object, const char *key);
qint64 readInteger(const Json &object, const char *key, qint64 fallback);
// A number or a text holding a number.
std::optional<double> readNumber(const Json &object, const char *key);
// The member when it is a JSON object.
std::optional<Json> readObject(const Json &object, const char *key);
} // namespace invitejson

enum class InviteCodeStatus { active, disabled };

// The user who invited me.
struct InviterInfo {
    QString userId;
    std::optional<QString> nickname;
    std::optional<QString> shortId;
    std::optional<QString> avatarUrl;

    // Nothing unless the value is an object with a non-blank "userId".
    static std::optional<InviterInfo> fromJson(const Json &value);
    // The nickname, else the short id, else the first 8 characters of the user id.
    QString displayName() const;
    bool operator==(const InviterInfo &) const = default;
};

struct InviteMeData {
    QString code;
    std::optional<QString> inviteUrl;
    InviteCodeStatus status = InviteCodeStatus::disabled;
    qint64 invitedCount = 0;
    std::optional<InviterInfo> inviter;
    // Filled only by a binding.
    std::optional<QString> rewardSettlementStatus;

    static InviteMeData fromJson(const Json &object);
    bool operator==(const InviteMeData &) const = default;
};

struct InviteRewardSummary {
    double earnedCredits = 0;
    qint64 effectiveInvitedCount = 0;
    qint64 pendingInvitedCount = 0;

    // Nothing when the answer holds neither "credits" nor "invitation" as an object.
    static std::optional<InviteRewardSummary> fromJson(const Json &object);
    bool operator==(const InviteRewardSummary &) const = default;
};

struct InviteRewardEventRule {
    double inviterAmount = 0;
    double inviteeAmount = 0;
    std::optional<double> inviterCap;

    static InviteRewardEventRule fromJson(const Json &object);
    bool hasReward() const { return inviterAmount > 0 || inviteeAmount > 0; }
    bool operator==(const InviteRewardEventRule &) const = default;
};

struct InviteRewardPolicy {
    bool enabled = false;
    // In the server's order.
    QList<std::pair<QString, InviteRewardEventRule>> events;

    // A missing or non-object value reads as disabled with no events.
    static InviteRewardPolicy fromJson(const Json &value);
    std::optional<double> registerCap() const;
    bool hasAnyReward() const;
    bool operator==(const InviteRewardPolicy &) const = default;
};

struct InviteRewardProgressData {
    InviteRewardPolicy rewardPolicy;
    bool operator==(const InviteRewardProgressData &) const = default;
};

struct InviteRelationItem {
    QString id;
    QString inviteeUserId;
    QDateTime createdAt;
    QString status = QStringLiteral("pending");
    std::optional<QString> inviteeName;
    std::optional<QString> inviteeShortId;
    std::optional<QString> inviteeAvatarUrl;
    QString inviteeAccountStatus = QStringLiteral("unknown");
    std::optional<QString> targetType;
    std::optional<QString> targetTitle;

    // Fails with the "Missing ..." text of a missing id.
    static InviteRelationItem fromJson(const Json &object);
    bool isCommunityInvite() const { return targetType == QStringLiteral("community"); }
    QString inviteeDisplayName() const;
    bool operator==(const InviteRelationItem &) const = default;
};

struct InviteRelationsPageData {
    QList<InviteRelationItem> items;
    qint64 total = 0;
    qint64 page = 1;
    qint64 pageSize = 20;
    bool operator==(const InviteRelationsPageData &) const = default;
};

struct InviteCodeValidationResult {
    bool valid = false;
    // Shown to the user when the code is not valid.
    std::optional<QString> message;
    // No answer came (time-out, refused or reset connection, no server): the code was not
    // judged, so a stored code is kept.
    bool networkFailure = false;
    bool operator==(const InviteCodeValidationResult &) const = default;
};

struct InviteResolveData {
    bool valid = false;
    QString kind = QStringLiteral("personal");
    std::optional<QString> communityId;
    std::optional<QString> communityName;

    static InviteResolveData fromJson(const Json &object);
    bool operator==(const InviteResolveData &) const = default;
};

struct CommunityShareCodeData {
    QString code;
    std::optional<QString> communityName;
    bool operator==(const CommunityShareCodeData &) const = default;
};

// The invitation a registration came from; only communities are targets.
struct InviteTargetContext {
    QString targetType = QStringLiteral("community");
    std::optional<QString> targetCode;
    std::optional<QString> communityName;

    static InviteTargetContext community(std::optional<QString> targetCode, std::optional<QString> communityName);
    Json toJson() const;
    bool operator==(const InviteTargetContext &) const = default;
};

} // namespace inkvale
