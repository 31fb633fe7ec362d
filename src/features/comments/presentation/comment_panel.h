#pragma once

#include "app/platform/ui_task.h"
#include "features/comments/domain/comment_models.h"
#include "features/comments/presentation/comment_copy.h"
#include "features/reader/presentation/reader_comment_panels.h"

#include <QList>
#include <QMetaType>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace inkvale {

class CommentRepository;
class SharedInputLimiter;
class SharedProgressRing;
class SharedRoundedBox;

// What the panel's route closes with when an entry pointing at a place in the text is tapped.
struct CommentPanelResult {};

// How a panel is placed and what it tells its host.
struct CommentPanelOptions {
    // The list's first item; with one, the panel title is not shown. The panel takes it.
    QWidget *header = nullptr;
    bool embedded = false;
    std::optional<QString> hintOverride;
    std::optional<QString> submitLabelOverride;
    // After each successful create or update, before the reload.
    std::function<void()> onSubmitted;
    // After each successful load, with the number of top-level comments.
    std::function<void(qsizetype)> onTopLevelCountChanged;
};

// The comments of one target from one source, as numbered threads with one level of replies,
// with a composer, Reply, Like, Edit, Delete and Report as the source allows. Loads once when
// first shown; closing and opening it again loads again. In a sheet it takes 72 % of the window's
// height; embedded, what its parent gives.
class CommentPanel : public QWidget {
    Q_OBJECT
public:
    using Options = CommentPanelOptions;

    static constexpr int maxCommentCharacters = 500;
    static constexpr double sheetHeightFraction = 0.72;

    CommentPanel(std::shared_ptr<CommentRepository> repository, CommentTarget target, CommentPanelStrings strings,
                 Options options = {}, QWidget *parent = nullptr);
    ~CommentPanel() override;

    const QList<CommentEntry> &comments() const { return _comments; }
    bool isLoading() const { return _loading; }
    bool isSubmitting() const { return _submitting; }
    const std::optional<QString> &errorMessage() const { return _errorMessage; }
    const std::optional<QString> &composerError() const { return _composerError; }
    const std::optional<QString> &editingId() const { return _editingId; }
    const std::optional<QString> &replyParentId() const { return _replyParentId; }
    const std::optional<QString> &replyToUserId() const { return _replyToUserId; }

    // Loads the comments again (also what the panel does after a submit or a delete).
    UiTask<> load();

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Thread {
        CommentEntry top;
        QList<CommentEntry> replies;
    };
    QList<Thread> _threads() const;

    UiTask<> _submit();
    UiTask<> _like(CommentEntry entry);
    UiTask<> _delete(CommentEntry entry);
    UiTask<> _report(CommentEntry entry);
    void _startReply(const CommentEntry &entry);
    void _startEdit(const CommentEntry &entry);
    void _cancelComposer();
    void _openAuthor(const CommentEntry &entry);
    void _locate();
    void _setFailure(std::exception_ptr failure);

    void _retranslate();
    void _render();
    void _renderBody();
    void _renderComposer();
    QWidget *_buildThread(const Thread &thread, int floor, QWidget *parent);
    QWidget *_buildTile(const CommentEntry &entry, std::optional<int> floor, bool canLocate, bool canCompose,
                        QWidget *parent);
    QString _authorName(const CommentEntry &entry) const;

    const std::shared_ptr<CommentRepository> _repository;
    const CommentTarget _target;
    const CommentPanelStrings _strings;
    Options _options;
    QPointer<QWidget> _header;

    bool _loading = true;
    bool _loadStarted = false;
    quint64 _loadGeneration = 0;
    bool _submitting = false;
    std::optional<QString> _errorMessage;
    std::optional<QString> _composerError;
    std::optional<QString> _editingId;
    QList<CommentEntry> _comments;
    std::optional<QString> _replyParentId;
    std::optional<QString> _replyToUserId;
    std::optional<QString> _replyName;
    QSet<QString> _expanded;

    QLabel *_title = nullptr;
    SharedRoundedBox *_errorBanner = nullptr;
    QLabel *_errorText = nullptr;
    QScrollArea *_scroll = nullptr;
    QPointer<QWidget> _content;
    QWidget *_composerArea = nullptr;
    SharedRoundedBox *_noticeBanner = nullptr;
    QLabel *_noticeText = nullptr;
    QPushButton *_noticeAction = nullptr;
    QWidget *_composer = nullptr;
    QLabel *_composerContext = nullptr;
    QPlainTextEdit *_input = nullptr;
    SharedInputLimiter *_limiter = nullptr;
    QLabel *_composerErrorText = nullptr;
    QLabel *_counter = nullptr;
    QPushButton *_cancel = nullptr;
    QPushButton *_submitButton = nullptr;
    QHBoxLayout *_inputRow = nullptr;
    QHBoxLayout *_buttonRow = nullptr;
    SharedProgressRing *_submitRing = nullptr;
};

// The reader's comments: the author's own annotations as a local source, and this panel in a
// sheet for either source.
ReaderCommentPanels commentReaderPanels();

} // namespace inkvale

Q_DECLARE_METATYPE(inkvale::CommentPanelResult)
