#include "features/message/domain/message_event.h"

#include <QHash>

#include <array>

namespace inkvale {

namespace {

struct MessageEventRow {
    const char *wire;
    const char *name;
    MessageEvent event;
};

// The event texts of the server and the members they read as. "comment" and "subcomment"
// depend on the module as well and are read apart.
constexpr std::array<MessageEventRow, 38> messageEventRows{{
    {"social.community.member.joined", "socialCommunityMemberJoined", MessageEvent::socialCommunityMemberJoined},
    {"social.community.member.roleChanged", "socialCommunityMemberRoleChanged", MessageEvent::socialCommunityMemberRoleChanged},
    {"social.community.owner.granted", "socialCommunityOwnerGranted", MessageEvent::socialCommunityOwnerGranted},
    {"social.community.owner.revoked", "socialCommunityOwnerRevoked", MessageEvent::socialCommunityOwnerRevoked},
    {"social.community.owner.transferred", "socialCommunityOwnerTransferred", MessageEvent::socialCommunityOwnerTransferred},
    {"social.community.owner.transferredOut", "socialCommunityOwnerTransferredOut",
     MessageEvent::socialCommunityOwnerTransferredOut},
    {"social.community.verification.approved", "socialCommunityVerificationApproved",
     MessageEvent::socialCommunityVerificationApproved},
    {"social.community.verification.rejected", "socialCommunityVerificationRejected",
     MessageEvent::socialCommunityVerificationRejected},
    {"social.community.verification.needs_more_info", "socialCommunityVerificationNeedsMoreInfo",
     MessageEvent::socialCommunityVerificationNeedsMoreInfo},
    {"social.submission.created", "socialSubmissionCreated", MessageEvent::socialSubmissionCreated},
    {"social.submission.reviewing", "socialSubmissionReviewing", MessageEvent::socialSubmissionReviewing},
    {"social.submission.revision_required", "socialSubmissionRevisionRequired", MessageEvent::socialSubmissionRevisionRequired},
    {"social.submission.approved", "socialSubmissionApproved", MessageEvent::socialSubmissionApproved},
    {"social.submission.rejected", "socialSubmissionRejected", MessageEvent::socialSubmissionRejected},
    {"social.work.commented", "socialWorkCommented", MessageEvent::socialWorkCommented},
    {"social.comment.replied", "socialCommentReplied", MessageEvent::socialCommentReplied},
    {"social.store.recommended", "socialStoreRecommended", MessageEvent::socialStoreRecommended},
    {"social.store.delisted", "socialStoreDelisted", MessageEvent::socialStoreDelisted},
    {"social.community.member.removed", "socialCommunityMemberRemoved", MessageEvent::socialCommunityMemberRemoved},
    {"social.community.member.muted", "socialCommunityMemberMuted", MessageEvent::socialCommunityMemberMuted},
    {"social.community.member.unmuted", "socialCommunityMemberUnmuted", MessageEvent::socialCommunityMemberUnmuted},
    {"social.community.join.requested", "socialCommunityJoinRequested", MessageEvent::socialCommunityJoinRequested},
    {"social.community.join.approved", "socialCommunityJoinApproved", MessageEvent::socialCommunityJoinApproved},
    {"social.community.join.rejected", "socialCommunityJoinRejected", MessageEvent::socialCommunityJoinRejected},
    {"message", "message", MessageEvent::message},
    {"at", "at", MessageEvent::at},
    {"favor", "favor", MessageEvent::favor},
    {"commentfavor", "commentfavor", MessageEvent::commentfavor},
    {"follow", "follow", MessageEvent::follow},
    {"askfollow", "askfollow", MessageEvent::askfollow},
    {"allowfollow", "allowfollow", MessageEvent::allowfollow},
    {"manage", "manage", MessageEvent::manage},
    {"publish", "socialSubmissionApproved", MessageEvent::socialSubmissionApproved},
    {"wallet.feedback_reward", "walletFeedbackReward", MessageEvent::walletFeedbackReward},
    {"wallet.credit_granted", "walletCreditGranted", MessageEvent::walletCreditGranted},
    {"wallet.payment_completed", "walletPaymentCompleted", MessageEvent::walletPaymentCompleted},
    {"wallet.payment_refunded", "walletPaymentRefunded", MessageEvent::walletPaymentRefunded},
    // Its own member name; no wire text reads as it.
    {nullptr, "forumArticlePinned", MessageEvent::forumArticlePinned},
}};

const QHash<QString, MessageEvent> &messageEventsByWire() {
    static const QHash<QString, MessageEvent> table = [] {
        QHash<QString, MessageEvent> result;
        for (const MessageEventRow &row : messageEventRows) {
            if (row.wire) result.insert(QLatin1String(row.wire), row.event);
        }
        return result;
    }();
    return table;
}

} // namespace

QString messageTypeQueryValue(MessageType type) {
    switch (type) {
    case MessageType::notification: return QStringLiteral("system");
    case MessageType::trend: return QStringLiteral("trend");
    case MessageType::private_: return QStringLiteral("user");
    }
    return QStringLiteral("system");
}

MessageType messageTypeFromWire(const QString &text) {
    if (text == QLatin1String("trend")) return MessageType::trend;
    if (text == QLatin1String("user") || text == QLatin1String("private")) return MessageType::private_;
    return MessageType::notification;
}

MessageEvent messageEventFromWire(const QString &event, const QString &module) {
    const bool forum = module == QLatin1String("grouparticle");
    if (event == QLatin1String("comment")) return forum ? MessageEvent::forumArticleCommented : MessageEvent::comment;
    if (event == QLatin1String("subcomment")) return forum ? MessageEvent::forumArticleCommented : MessageEvent::subcomment;
    // Every other text ("viewcount", "group", "helpreply", an unknown "social." event, none)
    // is a plain message.
    return messageEventsByWire().value(event, MessageEvent::message);
}

QString messageEventName(MessageEvent event) {
    switch (event) {
    case MessageEvent::comment: return QStringLiteral("comment");
    case MessageEvent::subcomment: return QStringLiteral("subcomment");
    case MessageEvent::forumArticleCommented: return QStringLiteral("forumArticleCommented");
    default: break;
    }
    for (const MessageEventRow &row : messageEventRows) {
        if (row.event == event) return QLatin1String(row.name);
    }
    return QStringLiteral("message");
}

} // namespace inkvale
