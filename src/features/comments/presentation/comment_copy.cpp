/*
 * Looks up each comment text in the message catalogue at the moment of the call and keeps nothing
 * between calls. Three of the texts take one value under a named placeholder; the others are plain
 * lookups. The panel bundle is put together from the same functions.
 */
#include "features/comments/presentation/comment_copy.h"

#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"

namespace inkvale {

QString CommentCopy::remotePanelTitle() { return appText(MessageKeys::commentRemotePanelTitle); }
QString CommentCopy::remoteEmptyTitle() { return appText(MessageKeys::commentRemoteEmptyTitle); }
QString CommentCopy::remoteEmptyDescription() { return appText(MessageKeys::commentRemoteEmptyDescription); }
QString CommentCopy::remoteComposerHint() { return appText(MessageKeys::commentRemoteComposerHint); }
QString CommentCopy::submit() { return appText(MessageKeys::commentSubmit); }
QString CommentCopy::deleteLabel() { return appText(MessageKeys::commentDelete); }
QString CommentCopy::edit() { return appText(MessageKeys::commentEdit); }
QString CommentCopy::report() { return appText(MessageKeys::commentReport); }
QString CommentCopy::loginHint() { return appText(MessageKeys::commentLoginHint); }
QString CommentCopy::lengthInvalid() { return appText(MessageKeys::commentLengthInvalid); }
QString CommentCopy::actionFailed() { return appText(MessageKeys::commentActionFailed); }
QString CommentCopy::cancel() { return appText(MessageKeys::commentCancel); }
QString CommentCopy::editingHint() { return appText(MessageKeys::commentEditingHint); }
QString CommentCopy::replyingTo(const QString &name) {
    return appText(MessageKeys::commentReplyingTo, {{QStringLiteral("name"), name}});
}
// The number goes in as bare digits without grouping, so 1200 is passed as "1200".
QString CommentCopy::viewReplies(qsizetype count) {
    return appText(MessageKeys::commentViewReplies, {{QStringLiteral("count"), QString::number(count)}});
}
QString CommentCopy::collapseReplies() { return appText(MessageKeys::commentCollapseReplies); }
QString CommentCopy::anonymousAuthor() { return appText(MessageKeys::commentAnonymousAuthor); }
QString CommentCopy::reportSubmitted() { return appText(MessageKeys::commentReportSubmitted); }
QString CommentCopy::reply() { return appText(MessageKeys::commentReply); }
// The selection goes in untrimmed and at full length; the tile checks that it isn't blank before
// asking for this text.
QString CommentCopy::quotedSelection(const QString &text) {
    return appText(MessageKeys::commentQuotedSelection, {{QStringLiteral("text"), text}});
}

CommentPanelStrings CommentCopy::remotePanelStrings() {
    // The fields are filled by position and all nine are strings, so two swapped entries would
    // still compile and show each other's text. Keep the order of CommentPanelStrings here.
    return CommentPanelStrings{remotePanelTitle(), remoteEmptyTitle(), remoteEmptyDescription(), remoteComposerHint(),
                               submit(),           deleteLabel(),      edit(),                   report(),
                               loginHint()};
}

} // namespace inkvale
