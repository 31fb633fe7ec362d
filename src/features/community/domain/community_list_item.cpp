/*
 * Maps one server record to the academy entry used by lists and by the upsert draft. Readers hand
 * back optional values, defaults fill the gaps, and the vocabulary rules then settle the join type
 * and the viewer's role. Most fields are independent of each other, but the join type needs the
 * public flag and the sort order has a second source.
 */
#include "features/community/domain/community_list_item.h"

#include "features/community/domain/community_vocabulary.h"
#include "features/social_core/domain/social_json_readers.h"

namespace inkvale {

CommunityListItem CommunityListItem::fromJson(const Json &json) {
    using namespace socialjson;
    CommunityListItem item;
    item.id = readText(json, "id").value_or(QString());
    item.kind = readText(json, "kind").value_or(QStringLiteral("novel_circle"));
    item.category = readText(json, "category").value_or(QString());
    // A missing value compares unequal to "custom", so it lands on "default" like an unknown word
    // does.
    item.coverSource = readText(json, "coverSource") == QStringLiteral("custom") ? QStringLiteral("custom")
                                                                                  : QStringLiteral("default");
    item.isPublic = readFlag(json, "isPublic");
    // The public flag has to be read before this line, because it decides the fallback: without a
    // usable "joinType" a public academy becomes "open" and a private one "invite".
    item.joinType = normalizeCommunityJoinType(readText(json, "joinType").value_or(QString()), item.isPublic);
    item.isRecommend = readFlag(json, "isRecommend");
    item.isHot = readFlag(json, "isHot");
    item.sortOrder = readInteger(json, "sortOrder").value_or(0);
    // Zero counts as not given, even when the server wrote it: "sortOrder" 0 with "sort" 7 gives
    // 7.
    if (item.sortOrder == 0) item.sortOrder = readInteger(json, "sort").value_or(0);
    item.ownerId = readText(json, "ownerId").value_or(QString());
    item.name = readText(json, "name").value_or(QString());
    item.description = readText(json, "description").value_or(QString());
    item.inviteCode = readText(json, "inviteCode");
    item.avatarUrl = readText(json, "avatarUrl");
    item.coverId = readText(json, "coverId");
    item.coverUrl = readText(json, "coverUrl");
    item.verificationStatus = readText(json, "verificationStatus").value_or(QStringLiteral("unverified"));
    item.memberCount = readInteger(json, "memberCount").value_or(0);
    item.articleCount = readInteger(json, "articleCount").value_or(0);
    item.updatedAt = readDateTime(json, "updatedAt").value_or(communityEpoch());
    item.isMember = readFlag(json, "isMember");
    // Without a role the field stays unset rather than becoming "member", so a viewer with no role
    // remains distinguishable.
    if (const std::optional<QString> role = readText(json, "myRole")) item.myRole = normalizeCommunityRole(*role);
    return item;
}

} // namespace inkvale
