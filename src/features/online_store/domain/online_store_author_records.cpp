/*
 * Turns the store's JSON about authors into plain records and answers two questions on a profile:
 * its strongest role and a changed copy. Required texts get a fallback when the reader finds none,
 * while optional ones stay empty, so a sparse answer still gives a record. A profile builds its
 * nested roles and works through their own fromJson, and an exception from one of them leaves the
 * whole profile unread.
 */
#include "features/online_store/domain/online_store_author_records.h"

#include "features/social_core/domain/social_json_readers.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

namespace {

QString authorText(const Json &json, const char *key, const QString &fallback = {}) {
    return storejson::readString(json, key).value_or(fallback);
}

} // namespace

// An entry without an id is still returned, with `userId` as "", so a caller that needs the id has
// to test for it.
FollowUserItem FollowUserItem::fromJson(const Json &json) {
    FollowUserItem item;
    item.userId = authorText(json, "userId");
    item.nickname = authorText(json, "nickname");
    item.avatarUrl = storejson::readString(json, "avatarUrl");
    item.shortId = storejson::readString(json, "shortId");
    item.bio = storejson::readString(json, "bio");
    item.workCount = storejson::readInt(json, "workCount");
    item.followerCount = storejson::readInt(json, "followerCount");
    item.followedAt = socialjson::readDateTime(json, "followedAt");
    return item;
}

FollowedAuthorItem FollowedAuthorItem::fromJson(const Json &json) { return {authorText(json, "authorId")}; }

OnlineStoreAuthorRole OnlineStoreAuthorRole::fromJson(const Json &json) {
    // An entry with no readable role becomes "member", which strongestCommunityRole() then counts
    // like a stated one.
    return {authorText(json, "role", QStringLiteral("member"))};
}

OnlineStoreAuthorProfile OnlineStoreAuthorProfile::fromJson(const Json &json) {
    OnlineStoreAuthorProfile profile;
    profile.authorId = authorText(json, "authorId");
    // The same fallback stands in the header as the field's default; change both together, or
    // parsed and hand-built profiles will differ.
    profile.authorName = authorText(json, "authorName", QStringLiteral("Community author"));
    profile.authorAvatar = storejson::readString(json, "authorAvatar");
    profile.bio = storejson::readString(json, "bio");
    profile.shortId = storejson::readString(json, "shortId");
    profile.inkvaleNumericId = storejson::readString(json, "inkvaleNumericId");
    profile.coverUrl = storejson::readString(json, "coverUrl");
    profile.followerCount = storejson::readInt(json, "followerCount");
    profile.followingCount = storejson::readInt(json, "followingCount");
    profile.workCount = storejson::readInt(json, "workCount");
    profile.totalViewCount = storejson::readInt(json, "totalViewCount");
    profile.totalFavoriteCount = storejson::readInt(json, "totalFavoriteCount");
    profile.isFollowed = storejson::readBool(json, "isFollowed");
    for (const Json *role : storejson::readObjects(json, "communityRoles")) {
        profile.communityRoles << OnlineStoreAuthorRole::fromJson(*role);
    }
    for (const Json *work : storejson::readObjects(json, "works")) profile.works << OnlineStoreWorkItem::fromJson(*work);
    return profile;
}

// One pass over the roles, whatever their order: "member", "editor", "member" gives "editor",
// because "member" is taken only while nothing better is held. Names are trimmed before comparing
// and the trimmed text is returned, but case matters, so "Owner" is ignored. None when no role is
// known.
std::optional<QString> OnlineStoreAuthorProfile::strongestCommunityRole() const {
    QString best;
    for (const OnlineStoreAuthorRole &entry : communityRoles) {
        const QString role = TextRules::trim(entry.role);
        // Nothing ranks above "owner", so the rest of the list need not be looked at.
        if (role == QLatin1String("owner")) return role;
        if (role == QLatin1String("editor")) best = role;
        else if (role == QLatin1String("member") && best.isEmpty()) best = role;
    }
    if (best.isEmpty()) return std::nullopt;
    return best;
}

// An unset change keeps the old value. For `coverUrl` and `inkvaleNumericId` the outer optional
// says whether to change and the inner one what to: an outer value holding an empty inner one
// clears the field, whereas assigning std::nullopt leaves it alone. `works` replaces the list
// whole, and setting `isFollowed` does not touch `followerCount`.
OnlineStoreAuthorProfile OnlineStoreAuthorProfile::copyWith(const Changes &changes) const {
    OnlineStoreAuthorProfile copy = *this;
    if (changes.coverUrl) copy.coverUrl = *changes.coverUrl;
    if (changes.inkvaleNumericId) copy.inkvaleNumericId = *changes.inkvaleNumericId;
    if (changes.isFollowed) copy.isFollowed = *changes.isFollowed;
    if (changes.works) copy.works = *changes.works;
    return copy;
}

OnlineStoreNumericAuthorMatch OnlineStoreNumericAuthorMatch::fromJson(const Json &json) {
    // Filled by position, and all three fields are strings, so reordering them in the struct would
    // swap values without a compile error.
    return {authorText(json, "userId"), authorText(json, "numericId"), authorText(json, "nickname")};
}

} // namespace inkvale
