#include "features/community/presentation/community_member_name.h"

#include "features/community/domain/community_member_item.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

QString communityMemberGivenName(const CommunityMemberItem &member) {
    const QString nickname = TextRules::trim(member.nickname);
    return nickname == TextRules::trim(member.userId) ? QString() : nickname;
}

QString communityMemberName(const CommunityMemberItem &member) {
    const QString given = communityMemberGivenName(member);
    return given.isEmpty() ? appText(MessageKeys::communityMemberNameFallback) : given;
}

} // namespace inkvale
