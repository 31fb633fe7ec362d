/*
 * Turns a join type into its localised label by exact, case-sensitive comparison, so "Open" or an
 * empty text ends at the invite-only label.
 */
#include "features/community/presentation/community_join_type_label.h"

#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"

namespace inkvale {

QString communityJoinTypeLabel(const QString &joinType) {
    if (joinType == QLatin1String("open")) return appText(MessageKeys::communityJoinOpenLabel);
    if (joinType == QLatin1String("review")) return appText(MessageKeys::communityJoinReviewLabel);
    return appText(MessageKeys::communityJoinInviteLabel);
}

} // namespace inkvale
