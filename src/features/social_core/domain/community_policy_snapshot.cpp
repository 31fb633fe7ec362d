/*
 * Builds a policy snapshot from one JSON answer by cutting it into sections and giving each to its
 * own reader. A missing or mistyped section becomes an empty object, so its reader yields defaults
 * instead of failing. The two join texts are the strict exception: a wrong type there throws and
 * no snapshot is returned.
 */
#include "features/social_core/domain/community_policy_snapshot.h"

#include "features/social_core/domain/server_error_codes.h"
#include "features/social_core/domain/social_json_readers.h"

namespace inkvale {

namespace {
// Returns a reference into json or to the shared empty object, never a copy, so the result must
// not outlive json.
const Json &communityPolicyObject(const Json &json, const char *key) {
    static const Json empty = Json::object();
    if (!json.is_object()) return empty;
    const auto it = json.find(key);
    return it != json.end() && it->is_object() ? *it : empty;
}

// Unlike readText it neither trims nor drops blanks: " open " keeps its spaces and "" stays an
// empty text rather than none.
std::optional<QString> communityPolicyRawText(const Json &json, const char *key) {
    if (!json.is_object()) return std::nullopt;
    const auto it = json.find(key);
    if (it == json.end() || it->is_null()) return std::nullopt;
    // A number such as 3 is refused here, while a missing member and null have already returned
    // none.
    if (!it->is_string()) {
        throw MalformedResponseError(QStringLiteral("Expected text or null for ") + QString::fromLatin1(key));
    }
    return QString::fromStdString(it->get<std::string>());
}
} // namespace

CommunitySummary CommunitySummary::fromJson(const Json &json) {
    using namespace socialjson;
    CommunitySummary summary;
    // The id is not optional, so a missing or blank one becomes an empty string that callers have
    // to test for.
    summary.id = readText(json, "id").value_or(QString());
    summary.name = readText(json, "name");
    summary.kind = readText(json, "kind");
    summary.description = readText(json, "description");
    summary.avatarUrl = readText(json, "avatarUrl");
    summary.coverUrl = readText(json, "coverUrl");
    summary.isPublic = readFlag(json, "isPublic");
    summary.isMember = readFlag(json, "isMember");
    summary.memberRole = readText(json, "memberRole");
    // The second name is tried when "memberRole" is missing, not text or blank, because readText
    // gives none for all of these.
    if (!summary.memberRole) summary.memberRole = readText(json, "communityRole");
    return summary;
}

CommunityActorSnapshot CommunityActorSnapshot::fromJson(const Json &json) {
    using namespace socialjson;
    CommunityActorSnapshot actor;
    actor.isAuthenticated = readFlag(json, "isAuthenticated");
    actor.userId = readText(json, "userId");
    actor.isGlobalAdmin = readFlag(json, "isGlobalAdmin");
    actor.isElder = readFlag(json, "isElder");
    actor.communityRole = readText(json, "communityRole");
    return actor;
}

// Each permission defaults to denied: a missing or unreadable member reads as false.
CommunityPermissionSet CommunityPermissionSet::fromJson(const Json &json) {
    using socialjson::readFlag;
    CommunityPermissionSet set;
    set.canView = readFlag(json, "canView");
    set.canJoin = readFlag(json, "canJoin");
    set.canPost = readFlag(json, "canPost");
    set.canComment = readFlag(json, "canComment");
    set.canSubmitWork = readFlag(json, "canSubmitWork");
    set.canReviewSubmission = readFlag(json, "canReviewSubmission");
    set.canRecommendWork = readFlag(json, "canRecommendWork");
    set.canManageMembers = readFlag(json, "canManageMembers");
    set.canManageForum = readFlag(json, "canManageForum");
    set.canEditCommunity = readFlag(json, "canEditCommunity");
    set.canModerate = readFlag(json, "canModerate");
    set.canViewModerationQueue = readFlag(json, "canViewModerationQueue");
    return set;
}

CommunityPolicyBundle CommunityPolicyBundle::fromJson(const Json &json) {
    CommunityPolicyBundle bundle;
    // The assignment copies the section, so the bundle stays valid after the answer is gone.
    bundle.submission = communityPolicyObject(json, "submission");
    bundle.comment = communityPolicyObject(json, "comment");
    bundle.forum = communityPolicyObject(json, "forum");
    bundle.store = communityPolicyObject(json, "store");
    bundle.risk = communityPolicyObject(json, "risk");
    bundle.moderation = communityPolicyObject(json, "moderation");
    return bundle;
}

CommunityPolicySnapshot CommunityPolicySnapshot::fromJson(const Json &json) {
    CommunityPolicySnapshot snapshot;
    if (json.is_object()) {
        const auto ok = json.find("ok");
        // Only a boolean false clears the flag. A missing "ok", 0 or the text "false" leaves it
        // true, and so does an answer that is not an object.
        snapshot.ok = !(ok != json.end() && ok->is_boolean() && !ok->get<bool>());
    }
    snapshot.community = CommunitySummary::fromJson(communityPolicyObject(json, "community"));
    snapshot.actor = CommunityActorSnapshot::fromJson(communityPolicyObject(json, "actor"));
    snapshot.permissions = CommunityPermissionSet::fromJson(communityPolicyObject(json, "permissions"));
    snapshot.policies = CommunityPolicyBundle::fromJson(communityPolicyObject(json, "policies"));
    // Either of these two reads can throw, which discards the sections already read.
    snapshot.joinMode = communityPolicyRawText(json, "joinMode");
    snapshot.joinRequestStatus = communityPolicyRawText(json, "joinRequestStatus");
    return snapshot;
}

} // namespace inkvale
