/*
 * Turns a member item and two counts into the short texts shown for a person, falling back to a
 * localized word when the profile holds no name of its own.
 */
#include "features/community/presentation/community_member_name.h"

#include "features/community/domain/community_member_item.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

QString communityMemberGivenName(const CommunityMemberItem &member) {
    const QString nickname = TextRules::trim(member.nickname);
    // Both sides are trimmed, so a nickname of " u42 " on user id "u42" counts as no name and
    // gives an empty string.
    return nickname == TextRules::trim(member.userId) ? QString() : nickname;
}

QString communityMemberName(const CommunityMemberItem &member) {
    const QString given = communityMemberGivenName(member);
    return given.isEmpty() ? appText(MessageKeys::communityMemberNameFallback) : given;
}

QString communityPersonCountsLine(qint64 workCount, qint64 followerCount) {
    // Exactly 1 picks the singular, so 0 takes the plural unit like 2 does.
    const QString works = appText(workCount == 1 ? MessageKeys::communityPeopleWorkUnit : MessageKeys::communityPeopleWorksUnit);
    const QString followers =
        appText(followerCount == 1 ? MessageKeys::communityPeopleFanUnit : MessageKeys::communityPeopleFansUnit);
    return QString::number(workCount) + QLatin1Char(' ') + works + QStringLiteral(" · ") + QString::number(followerCount) +
           QLatin1Char(' ') + followers;
}

} // namespace inkvale
