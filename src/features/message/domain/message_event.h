#pragma once

#include <QString>

namespace inkvale {

// Which tab of the message centre a message belongs to.
enum class MessageType { notification, trend, private_ };

// The "type" value the server expects for the type: "system", "trend" or "user".
QString messageTypeQueryValue(MessageType type);
// The answer's "type" text, compared exactly: "system", "trend", "user" or "private"; any other
// text (and none) is a notification.
MessageType messageTypeFromWire(const QString &text);

// What happened.
enum class MessageEvent {
    socialCommunityMemberJoined,
    socialCommunityMemberRoleChanged,
    socialCommunityOwnerGranted,
    socialCommunityOwnerRevoked,
    socialCommunityOwnerTransferred,
    socialCommunityOwnerTransferredOut,
    socialCommunityVerificationApproved,
    socialCommunityVerificationRejected,
    socialCommunityVerificationNeedsMoreInfo,
    socialSubmissionCreated,
    socialSubmissionReviewing,
    socialSubmissionRevisionRequired,
    socialSubmissionApproved,
    socialSubmissionRejected,
    socialWorkCommented,
    socialCommentReplied,
    socialStoreRecommended,
    socialStoreDelisted,
    socialCommunityMemberRemoved,
    socialCommunityMemberMuted,
    socialCommunityMemberUnmuted,
    socialCommunityJoinRequested,
    socialCommunityJoinApproved,
    socialCommunityJoinRejected,
    message,
    at,
    favor,
    comment,
    commentfavor,
    subcomment,
    follow,
    askfollow,
    allowfollow,
    manage,
    forumArticleCommented,
    // No answer reads as this; the community's resolver knows it.
    forumArticlePinned,
    walletFeedbackReward,
    walletCreditGranted,
    walletPaymentCompleted,
    walletPaymentRefunded,
};

// The answer's "event" text with the message's module, compared exactly; an unknown text is
// `message`.
MessageEvent messageEventFromWire(const QString &event, const QString &module);
// The member's own name ("favor", "socialSubmissionApproved"): what folded trend messages are
// keyed by.
QString messageEventName(MessageEvent event);

} // namespace inkvale
