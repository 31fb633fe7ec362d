/*
 * Reads an academy member from a membership record and its nested profile, and makes altered
 * copies of such a member. Both paths pass role words through the same vocabulary rule, but they
 * treat unknown words differently: reading keeps them, copying ignores them.
 */
#include "features/community/domain/community_member_item.h"

#include "features/community/domain/community_vocabulary.h"
#include "features/social_core/domain/social_json_readers.h"

namespace inkvale {

CommunityMemberItem CommunityMemberItem::fromJson(const Json &json) {
    using namespace socialjson;
    const Json user = json::readObject(json, "user");
    CommunityMemberItem member;
    member.id = readText(json, "id").value_or(QString());
    member.communityId = readText(json, "communityId").value_or(QString());
    member.userId = readText(json, "userId").value_or(QString());
    member.role = normalizeCommunityRole(readText(json, "role").value_or(QStringLiteral("member")));
    member.joinedAt = readDateTime(json, "joinedAt").value_or(communityEpoch());
    // Falls back on the user id, so that field must already be filled at this point.
    member.nickname = readText(user, "nickname").value_or(member.userId);
    member.avatarUrl = readText(user, "avatarUrl");
    const QString status = readText(json, "status").value_or(QString());
    // Folds any other status word, and a missing one, into "active"; "banned", for instance, reads
    // as "active".
    member.status = status == QLatin1String("muted") || status == QLatin1String("pending") ? status : QStringLiteral("active");
    member.muteEndAt = readDateTime(json, "muteEndAt");
    member.workCount = readInteger(json, "workCount").value_or(0);
    member.followerCount = readInteger(json, "followerCount").value_or(0);
    member.isFollowed = readFlag(json, "isFollowed");
    return member;
}

CommunityMemberItem CommunityMemberItem::copyWith(std::optional<bool> followed, const std::optional<QString> &roleWord) const {
    CommunityMemberItem copy = *this;
    // The optional separates "set to false" from "leave alone": passing false clears the flag,
    // passing nothing keeps it.
    if (followed) copy.isFollowed = *followed;
    if (roleWord) {
        const QString role = normalizeCommunityRole(*roleWord);
        // The test runs on the normalized word, so "admin" is accepted and stored as "editor",
        // while "guest" leaves the current role in place.
        if (role == QLatin1String("owner") || role == QLatin1String("editor") || role == QLatin1String("member")) copy.role = role;
    }
    return copy;
}

} // namespace inkvale
