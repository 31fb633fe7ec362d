#pragma once

#include "app/platform/ui_task.h"
#include "features/reader/domain/reader_records.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QWidget;

namespace inkvale {

class CommentRepository;
class ReaderBookSession;
class ReaderMarks;
struct OnlineStoreWorkItem;
struct ReaderPageServices;

// What the reader does with the server and the rest of the application: the comment panel of a
// chapter or paragraph, and a store book's favourite, author follow, community and author pages.
class ReaderRemoteActions : public QObject {
    Q_OBJECT
public:
    ReaderRemoteActions(QWidget &host, ReaderBookSession &session, ReaderMarks &marks, const ReaderPageServices &services);

    std::shared_ptr<CommentRepository> activeCommentRepository() const;
    bool supportsCommentPanel() const;
    // The book has a comment target, a repository serves it and a panel can show it.
    bool commentPanelAvailable() const;
    static CommentTarget chapterCommentTarget(const ReaderBookSnapshot &book, const QString &chapterId);
    static CommentTarget paragraphCommentTarget(const ReaderBookSnapshot &book, const QString &chapterId,
                                                int paragraphIndex);
    UiTask<> showComments(QString chapterId, std::optional<int> paragraphIndex = std::nullopt);

    std::optional<OnlineStoreWorkItem> buildStoreWorkItem(const ReaderBookSnapshot &book) const;
    static ReaderBookSnapshot copyBookWithStoreState(const ReaderBookSnapshot &book, const OnlineStoreWorkItem &item);
    UiTask<> toggleFavorite(ReaderBookSnapshot book);
    UiTask<> toggleAuthorFollow(ReaderBookSnapshot book);
    void openCommunity(const ReaderBookSnapshot &book);
    void openAuthorProfile(const ReaderBookSnapshot &book);

signals:
    // A note deleted in the comment panel left the marks.
    void annotationsReloaded();
    // The store's answer changed the book's favourite or follow state.
    void bookStateChanged();

private:
    UiTask<> _setStoreFlag(ReaderBookSnapshot book, bool favorite);

    QWidget &_host;
    ReaderBookSession &_session;
    ReaderMarks &_marks;
    const ReaderPageServices &_services;
};

} // namespace inkvale
