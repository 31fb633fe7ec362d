#pragma once

#include <QString>

namespace inkvale {

// The comment panel's nine texts, in this order.
struct CommentPanelStrings {
    QString panelTitle;
    QString emptyTitle;
    QString emptyDescription;
    QString composerHint;
    QString submit;
    QString deleteLabel;
    QString edit;
    QString report;
    QString loginHint;
};

// The comment texts of the catalogue, looked up when asked for.
class CommentCopy {
public:
    static QString remotePanelTitle();
    static QString remoteEmptyTitle();
    static QString remoteEmptyDescription();
    static QString remoteComposerHint();
    static QString submit();
    static QString deleteLabel();
    static QString edit();
    static QString report();
    static QString loginHint();
    static QString lengthInvalid();
    static QString actionFailed();
    static QString cancel();
    static QString editingHint();
    static QString replyingTo(const QString &name);
    static QString viewReplies(qsizetype count);
    static QString collapseReplies();
    static QString anonymousAuthor();
    static QString reportSubmitted();
    static QString reply();
    static QString quotedSelection(const QString &text);

    // The server panel's strings: the first nine texts above.
    static CommentPanelStrings remotePanelStrings();
};

} // namespace inkvale
