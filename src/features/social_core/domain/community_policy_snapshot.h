#pragma once

#include "shared/data/json_support.h"

#include <QString>

#include <optional>

namespace inkvale {

// A community as its policy answer describes it.
struct CommunitySummary {
    QString id;
    std::optional<QString> name;
    std::optional<QString> kind;
    std::optional<QString> description;
    std::optional<QString> avatarUrl;
    std::optional<QString> coverUrl;
    bool isPublic = false;
    bool isMember = false;
    std::optional<QString> memberRole;

    static CommunitySummary fromJson(const Json &json);
    bool operator==(const CommunitySummary &) const = default;
};

// Who the current actor is inside one community.
struct CommunityActorSnapshot {
    bool isAuthenticated = false;
    std::optional<QString> userId;
    bool isGlobalAdmin = false;
    bool isElder = false;
    std::optional<QString> communityRole;

    static CommunityActorSnapshot fromJson(const Json &json);
    bool operator==(const CommunityActorSnapshot &) const = default;
};

// What the current actor may do in one community.
struct CommunityPermissionSet {
    bool canView = false;
    bool canJoin = false;
    bool canPost = false;
    bool canComment = false;
    bool canSubmitWork = false;
    bool canReviewSubmission = false;
    bool canRecommendWork = false;
    bool canManageMembers = false;
    bool canManageForum = false;
    bool canEditCommunity = false;
    bool canModerate = false;
    bool canViewModerationQueue = false;

    static CommunityPermissionSet fromJson(const Json &json);
    bool operator==(const CommunityPermissionSet &) const = default;
};

// The community's policies, kept as the server sent them (each an object, empty when missing).
struct CommunityPolicyBundle {
    Json submission = Json::object();
    Json comment = Json::object();
    Json forum = Json::object();
    Json store = Json::object();
    Json risk = Json::object();
    Json moderation = Json::object();

    static CommunityPolicyBundle fromJson(const Json &json);
    bool operator==(const CommunityPolicyBundle &) const = default;
};

// A community's policy as seen by the current actor, from
// "/community/<communityId>/policy-snapshot".
struct CommunityPolicySnapshot {
    bool ok = true;
    CommunitySummary community;
    CommunityActorSnapshot actor;
    CommunityPermissionSet permissions;
    CommunityPolicyBundle policies;
    std::optional<QString> joinMode;
    std::optional<QString> joinRequestStatus;

    // Fails with a MalformedResponseError when "joinMode" or "joinRequestStatus" is present
    // but neither text nor null; every other malformed member falls back to its default.
    static CommunityPolicySnapshot fromJson(const Json &json);
    bool operator==(const CommunityPolicySnapshot &) const = default;
};

} // namespace inkvale
