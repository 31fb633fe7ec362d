/*
 * Shows the comments of one target as threads, with a composer for new comments, replies and edits
 * below them. The first show starts load(), which fills _comments from the repository; _render()
 * then draws the banner, list and composer from the panel's state. The composer widgets are built
 * once and updated in place, while the list is thrown away and rebuilt whenever the body is drawn.
 * Submitting and deleting end in a new load, a like replaces its entry in the list, and failed
 * repository calls pass through _setFailure() before the redraw that shows them.
 */
#include "features/comments/presentation/comment_panel.h"

#include "app/diagnostics/app_diagnostics.h"
#include "app/navigation/app_auth_navigation.h"
#include "app/navigation/app_router.h"
#include "app/shell/app_sheet.h"
#include "app/shell/app_snack_bar.h"
#include "features/comments/data/comment_repository.h"
#include "features/comments/data/local_reader_annotation_comment_repository.h"
#include "features/community/presentation/community_avatar.h"
#include "features/community/presentation/community_failure_text.h"
#include "features/social_core/domain/social_api_exception.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/domain/form_input_rules.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_confirm_sheet.h"
#include "shared/presentation/shared_ink_box.h"
#include "shared/presentation/shared_input_limiter.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_pressable_accessible.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_rounded_box.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

QString commentPanelSource() { return QStringLiteral("CommentPanel"); }

// Names and comment texts are written by users, so the label is fixed to plain text: "<b>hi</b>"
// appears as typed instead of being read as markup.
QLabel *commentLabel(const QString &text, const QString &role, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setProperty("appText", role);
    return label;
}

// The palette's BrightText role serves as the error colour, so the banner and the composer error
// follow the widget's palette.
QColor commentErrorColor(const QWidget *widget) { return widget->palette().color(QPalette::BrightText); }

// The document margin counts twice, above and below the text, and 8 more pixels are added. With a
// line spacing of 20 and a margin of 4, two lines give 40 + 8 + 8 = 56.
int commentLinesHeight(const QPlainTextEdit *edit, int lines) {
    return edit->fontMetrics().lineSpacing() * lines + 2 * int(edit->document()->documentMargin()) + 8;
}

// "03-07 09:05" in the viewer's time zone.
QString commentTimeText(const QDateTime &createdAt) {
    // The year is left out. A comment without a readable date carries the epoch and so shows as
    // "01-01 00:00" for a viewer on UTC.
    return createdAt.toLocalTime().toString(QStringLiteral("MM-dd HH:mm"));
}

// Without a running localization there is no catalogue to ask, so floor 3 becomes "#3".
QString commentFloorText(int floor) {
    if (!LocalizationRuntime::current()) return QLatin1Char('#') + QString::number(floor);
    return appText(MessageKeys::communityCommentFloor, {{QStringLiteral("floor"), QString::number(floor)}});
}

} // namespace

// _header is read from the member _options because the parameter has already been moved from. This
// needs _options to be declared before _header in the class, since members are initialised in
// declaration order.
CommentPanel::CommentPanel(std::shared_ptr<CommentRepository> repository, CommentTarget target, CommentPanelStrings strings,
                           Options options, QWidget *parent)
    : QWidget(parent), _repository(std::move(repository)), _target(std::move(target)), _strings(std::move(strings)),
      _options(std::move(options)), _header(_options.header) {
    setObjectName(QStringLiteral("comment-panel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(_options.embedded ? 0 : 20, _options.embedded ? 0 : 8, _options.embedded ? 0 : 20,
                               _options.embedded ? 0 : 16);
    column->setSpacing(10);

    _title = commentLabel(_strings.panelTitle, QStringLiteral("titleMedium"), this);
    _title->setObjectName(QStringLiteral("comment-panel-title"));
    _title->setStyleSheet(QStringLiteral("font-weight: 700;"));
    // A header given by the host takes the place of the title; it is put at the top of the
    // scrolled content by _renderBody().
    _title->setVisible(!_header);
    column->addWidget(_title);

    _errorBanner = new SharedRoundedBox(this);
    _errorBanner->setObjectName(QStringLiteral("comment-panel-error"));
    auto *errorRow = new QHBoxLayout(_errorBanner);
    errorRow->setContentsMargins(12, 8, 12, 8);
    _errorText = commentLabel(QString(), QStringLiteral("bodySmall"), _errorBanner);
    _errorText->setObjectName(QStringLiteral("comment-panel-error-text"));
    _errorText->setWordWrap(true);
    errorRow->addWidget(_errorText, 1);
    _errorBanner->hide();
    column->addWidget(_errorBanner);

    _scroll = new QScrollArea(this);
    _scroll->setObjectName(QStringLiteral("comment-panel-list"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list lies on the panel's own surface.
    _scroll->setStyleSheet(QStringLiteral("QScrollArea, QWidget#qt_scrollarea_viewport, QWidget#comment-panel-content "
                                          "{ background: transparent; }"));
    _scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(_scroll, 1);
    // Until the first body is built the header belongs to the panel, so it has an owner from the
    // start.
    if (_header) _header->setParent(this);

    _composerArea = new QWidget(this);
    _composerArea->setObjectName(QStringLiteral("comment-panel-composer-area"));
    auto *area = new QVBoxLayout(_composerArea);
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(6);

    _noticeBanner = new SharedRoundedBox(_composerArea);
    _noticeBanner->setObjectName(QStringLiteral("comment-panel-notice"));
    auto *noticeRow = new QHBoxLayout(_noticeBanner);
    noticeRow->setContentsMargins(12, 8, 8, 8);
    _noticeText = commentLabel(QString(), QStringLiteral("bodySmall"), _noticeBanner);
    _noticeText->setObjectName(QStringLiteral("comment-panel-notice-text"));
    _noticeText->setWordWrap(true);
    noticeRow->addWidget(_noticeText, 1);
    _noticeAction = new QPushButton(_noticeBanner);
    _noticeAction->setObjectName(QStringLiteral("comment-panel-sign-in"));
    _noticeAction->setProperty("appButton", QStringLiteral("text"));
    _noticeAction->setCursor(Qt::PointingHandCursor);
    connect(_noticeAction, &QPushButton::clicked, this, [this] { AppAuthNavigation::pushLoginRequired(this); });
    noticeRow->addWidget(_noticeAction);
    area->addWidget(_noticeBanner);

    _composer = new QWidget(_composerArea);
    _composer->setObjectName(QStringLiteral("comment-panel-composer"));
    auto *composer = new QVBoxLayout(_composer);
    composer->setContentsMargins(0, 0, 0, 0);
    composer->setSpacing(4);
    _composerContext = commentLabel(QString(), QStringLiteral("labelMedium"), _composer);
    _composerContext->setObjectName(QStringLiteral("comment-panel-composer-context"));
    composer->addWidget(_composerContext);
    auto *inputRow = new QHBoxLayout();
    inputRow->setSpacing(8);
    // Both rows are kept as members because _renderComposer() moves the submit button between
    // them.
    _inputRow = inputRow;
    _input = new QPlainTextEdit(_composer);
    _input->setObjectName(QStringLiteral("comment-panel-input"));
    // Tab moves on to the next control instead of inserting a tab character, so the keyboard can
    // leave the field.
    _input->setTabChangesFocus(true);
    inputRow->addWidget(_input, 1);
    composer->addLayout(inputRow);
    _composerErrorText = commentLabel(QString(), QStringLiteral("bodySmall"), _composer);
    _composerErrorText->setObjectName(QStringLiteral("comment-panel-composer-error"));
    composer->addWidget(_composerErrorText);
    auto *buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    _buttonRow = buttons;
    _counter = commentLabel(QString(), QStringLiteral("bodySmall"), _composer);
    _counter->setObjectName(QStringLiteral("comment-panel-counter"));
    buttons->addWidget(_counter);
    buttons->addStretch(1);
    _cancel = new QPushButton(_composer);
    _cancel->setObjectName(QStringLiteral("comment-panel-cancel"));
    _cancel->setProperty("appButton", QStringLiteral("text"));
    connect(_cancel, &QPushButton::clicked, this, [this] { _cancelComposer(); });
    buttons->addWidget(_cancel);
    _submitButton = new QPushButton(_composer);
    _submitButton->setObjectName(QStringLiteral("comment-panel-submit"));
    _submitButton->setProperty("appButton", QStringLiteral("filled"));
    _submitButton->setCursor(Qt::PointingHandCursor);
    connect(_submitButton, &QPushButton::clicked, this, [this] { detachTask(this, _submit(), commentPanelSource()); });
    // The ring is a child of the button but sits in no layout; _renderComposer() places it by hand
    // while a comment is being sent.
    _submitRing = new SharedProgressRing(16, QColor(), _submitButton);
    _submitRing->hide();
    buttons->addWidget(_submitButton);
    composer->addLayout(buttons);
    area->addWidget(_composer);
    column->addWidget(_composerArea);

    // Notes on a local work have no length limit. Without a limiter the counter also stays hidden,
    // and _submit() skips the length rule for the same kind of target.
    if (_target.kind != CommentTargetKind::localWork) {
        _limiter = new SharedInputLimiter(_input, maxCommentCharacters, _counter);
    }
    // The first change after a refused submit takes the error away. The early return spares a
    // redraw of the composer on every other keystroke.
    connect(_input, &QPlainTextEdit::textChanged, this, [this] {
        if (!_composerError) return;
        _composerError.reset();
        _renderComposer();
    });

    connectRetranslate(this, [this] { _retranslate(); });
    // Comes last because drawing touches the banner, the list and all the composer widgets created
    // above.
    _render();
}

CommentPanel::~CommentPanel() = default;

// In a sheet the wished height is a fixed share of the window, whatever the number of comments.
// Embedded, the layout's own hint stands.
QSize CommentPanel::sizeHint() const {
    QSize hint = QWidget::sizeHint();
    if (!_options.embedded && window()) hint.setHeight(int(window()->height() * sheetHeightFraction));
    return hint;
}

void CommentPanel::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The minimum height is worked out again on each show, as the window may have changed size
    // since. A panel that is itself the window has no outer height to measure against and is
    // skipped.
    if (!_options.embedded && window() && window() != this) {
        setMinimumHeight(int(window()->height() * sheetHeightFraction));
    }
    // Later shows keep the list already there; to refresh it, load() has to be called.
    if (_loadStarted) return;
    _loadStarted = true;
    detachTask(this, load(), commentPanelSource());
}

// Each call takes the next generation number and compares it after the wait. If load 1 is still
// waiting when load 2 starts, load 1 finds 1 against 2 and leaves without touching the list, the
// error or the loading state; load 2 settles all three. When a current load fails, the former
// comments stay in place below the banner.
UiTask<> CommentPanel::load() {
    // A newer load replaces the answer of an older one still on its way.
    const quint64 generation = ++_loadGeneration;
    _loading = true;
    _errorMessage.reset();
    _render();
    // The exception is carried out of the try block so that the generation check below also drops
    // the failure of an outdated load.
    std::exception_ptr failure;
    try {
        QList<CommentEntry> comments = co_await _repository->listComments(_target);
        if (generation == _loadGeneration) _comments = std::move(comments);
    } catch (...) {
        failure = std::current_exception();
    }
    if (generation != _loadGeneration) co_return;
    if (failure) {
        _setFailure(failure);
    } else if (_options.onTopLevelCountChanged) {
        // Replies are left out of the count: five entries of which two are replies report 3. The
        // callback runs after a successful load, not after a failed one.
        const qsizetype count = std::count_if(_comments.cbegin(), _comments.cend(),
                                              [](const CommentEntry &entry) { return entry.isTopLevel(); });
        _options.onTopLevelCountChanged(count);
    }
    _loading = false;
    _render();
}

// Logs the failure and chooses the banner text, but draws nothing. Every caller has to call
// _render() afterwards for the message to appear.
void CommentPanel::_setFailure(std::exception_ptr failure) {
    AppDiagnostics::logError(failure, std::nullopt, commentPanelSource());
    try {
        // An exception_ptr doesn't reveal its type, so it is thrown again here to be sorted by the
        // handlers below.
        std::rethrow_exception(failure);
    } catch (const SocialApiException &error) {
        // A social API error without a usable message falls back to the general text, like any
        // other kind of exception.
        _errorMessage = TextRules::isBlank(error.message()) ? CommentCopy::actionFailed() : communityFailureText(error);
    } catch (...) {
        _errorMessage = CommentCopy::actionFailed();
    }
}

// Turns the flat list into threads in two passes, so a reply may stand before its parent in the
// list. The entries a, b (parent a), c, d (parent a) give a with b and d, then c with no replies;
// both levels keep the order of the list. A reply whose parent isn't among the top-level entries
// lands in no thread.
QList<CommentPanel::Thread> CommentPanel::_threads() const {
    QList<Thread> threads;
    QHash<QString, QList<CommentEntry>> replies;
    for (const CommentEntry &entry : _comments) {
        if (entry.isTopLevel()) {
            threads.append(Thread{entry, {}});
        } else {
            // The dereference relies on isTopLevel(): an entry that isn't top-level has a parent
            // id that is set and not blank. Trimming lets " a " find the thread with id "a".
            replies[TextRules::trim(*entry.parentId)].append(entry);
        }
    }
    for (Thread &thread : threads) thread.replies = replies.value(thread.top.id);
    return threads;
}

// Sends the composer's text as an edit when _editingId is set, otherwise as a new comment or a
// reply. The text is trimmed first, so spaces alone count as empty.
UiTask<> CommentPanel::_submit() {
    // The flag stays set until the reload after a successful send has finished, so a second click
    // in the meantime can't send the same text again.
    if (_submitting) co_return;
    const QString text = TextRules::trim(_input->toPlainText());
    const bool local = _target.kind == CommentTargetKind::localWork;
    // An empty local note is dropped without a message, while a server comment that is empty or
    // breaks the length rule shows the length error. Nothing has been sent at this point.
    if (text.isEmpty() || (!local && !FormInputRules::isComment(text))) {
        if (!local) _composerError = CommentCopy::lengthInvalid();
        _renderComposer();
        co_return;
    }
    _submitting = true;
    _errorMessage.reset();
    _composerError.reset();
    _render();
    // The coroutine works on its own copy, because _editingId belongs to the panel and can change
    // through a tile's menu while the call is under way.
    const std::optional<QString> editing = _editingId;
    std::exception_ptr failure;
    try {
        if (editing) {
            co_await _repository->updateComment(_target, *editing, text);
        } else {
            co_await _repository->createComment(_target, text, _replyParentId, _replyToUserId);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // On failure the typed text and the reply or edit state are left as they are, so the user can
    // simply submit again.
    if (failure) {
        _setFailure(failure);
        _submitting = false;
        _render();
        co_return;
    }
    _input->clear();
    if (_options.onSubmitted) _options.onSubmitted();
    _editingId.reset();
    _replyParentId.reset();
    _replyToUserId.reset();
    _replyName.reset();
    // The composer returns to its plain form before the reload. _submitting is still set, so the
    // button stays disabled with its ring until the new list is in.
    _renderComposer();
    // load() turns a failed listing into the banner itself, so the reset of _submitting below is
    // still reached.
    co_await load();
    _submitting = false;
    _renderComposer();
}

// The entry is taken by value because the coroutine can outlive the tile that started it: any
// redraw during the wait destroys the tile and its closures.
UiTask<> CommentPanel::_like(CommentEntry entry) {
    try {
        const CommentEntry liked = co_await _repository->likeComment(_target, entry.id);
        // The repository's answer replaces the entry with the same id, which updates the like
        // count without a reload. If a reload has removed that entry meanwhile, nothing matches
        // and the list stays as it is.
        for (CommentEntry &comment : _comments) {
            if (comment.id == entry.id) comment = liked;
        }
    } catch (...) {
        _setFailure(std::current_exception());
    }
    _render();
}

UiTask<> CommentPanel::_delete(CommentEntry entry) {
    SharedConfirmSheet question;
    question.title = _strings.deleteLabel;
    question.body = appText(MessageKeys::commentDeleteConfirmBody);
    question.confirmText = _strings.deleteLabel;
    question.cancelText = CommentCopy::cancel();
    question.objectPrefix = QStringLiteral("comment-delete-confirm");
    question.confirmName = QStringLiteral("delete");
    question.contentKey = QStringLiteral("comment-delete-confirm");
    question.cancelIsDefault = true;
    // Noted before the confirm sheet opens, since the sheet can take the focus itself and the
    // answer would then be lost.
    const QWidget *before = QApplication::focusWidget();
    const bool heldKeyboard = before && isAncestorOf(before);
    // Declining ends here, with the list and the banner untouched.
    if (!co_await showSharedConfirmSheet(this, question)) co_return;
    try {
        co_await _repository->deleteComment(_target, entry.id);
    } catch (...) {
        _setFailure(std::current_exception());
        _render();
        co_return;
    }
    // The list is fetched again rather than trimmed by hand, so it shows what the repository now
    // holds, including what became of the replies to a deleted comment.
    co_await load();
    // The reload rebuilds the tiles: the keyboard stays in the panel rather than falling out of its sheet.
    if (heldKeyboard && !QApplication::focusWidget()) _scroll->setFocus(Qt::OtherFocusReason);
}

// A report changes nothing in the list, so success needs neither a reload nor a redraw, just the
// short notice.
UiTask<> CommentPanel::_report(CommentEntry entry) {
    try {
        co_await _repository->reportComment(entry.id);
    } catch (...) {
        _setFailure(std::current_exception());
        _render();
        co_return;
    }
    AppSnackBar::show(this, CommentCopy::reportSubmitted());
}

// Replies have one level, so answering a reply joins the same thread. For reply r2 under c1 the
// parent sent is c1 and the addressee is r2's author; for c1 itself the parent is c1. Starting a
// reply ends an edit and drops whatever was typed.
void CommentPanel::_startReply(const CommentEntry &entry) {
    const QString parent = TextRules::trim(entry.parentId.value_or(QString()));
    _replyParentId = parent.isEmpty() ? entry.id : parent;
    const QString authorId = TextRules::trim(entry.author.id);
    // An author without a usable id leaves the addressee unset; the reply still goes to its
    // thread.
    _replyToUserId = authorId.isEmpty() ? std::nullopt : std::optional<QString>(entry.author.id);
    _replyName = _authorName(entry);
    _editingId.reset();
    _input->clear();
    _renderComposer();
    _input->setFocus(Qt::OtherFocusReason);
}

// The mirror of _startReply(): the reply fields are cleared, so editing and replying are not both
// set. The comment's text replaces what was in the field, with the cursor at its end.
void CommentPanel::_startEdit(const CommentEntry &entry) {
    _editingId = entry.id;
    _replyParentId.reset();
    _replyToUserId.reset();
    _replyName.reset();
    _renderComposer();
    _input->setPlainText(entry.content);
    _input->moveCursor(QTextCursor::End);
    _input->setFocus(Qt::OtherFocusReason);
}

// Either branch leads back to a plain new comment, because starting an edit clears the reply
// fields and starting a reply clears the edit. The typed text is dropped in both cases.
void CommentPanel::_cancelComposer() {
    if (_editingId) {
        _editingId.reset();
    } else {
        _replyParentId.reset();
        _replyToUserId.reset();
        _replyName.reset();
    }
    _input->clear();
    _renderComposer();
}

// With a blank id or no router around the panel the click does nothing.
void CommentPanel::_openAuthor(const CommentEntry &entry) {
    const QString authorId = TextRules::trim(entry.author.id);
    if (authorId.isEmpty()) return;
    if (AppRouter *router = AppRouter::of(this)) {
        router->pushNamed(QStringLiteral("community-author-profile"), {{QStringLiteral("authorId"), authorId}});
    }
}

// Closes the surface the panel lies in: the nearest enclosing sheet if there is one, otherwise the
// router's current page.
void CommentPanel::_locate() {
    for (QWidget *widget = parentWidget(); widget; widget = widget->parentWidget()) {
        if (auto *frame = qobject_cast<AppSheetFrame *>(widget)) {
            // The sheet's opener receives a CommentPanelResult as the sign that a comment was
            // tapped. The return below matters: without it the search would go on and the page
            // could be popped as well.
            frame->pop(QVariant::fromValue(CommentPanelResult{}));
            return;
        }
    }
    if (AppRouter *router = AppRouter::of(this)) router->pop();
}

// A name made of spaces counts as missing; any other name is passed on untrimmed.
QString CommentPanel::_authorName(const CommentEntry &entry) const {
    return TextRules::isBlank(entry.author.name) ? CommentCopy::anonymousAuthor() : entry.author.name;
}

// A full redraw is used because the tiles and the composer look up their catalogue texts while
// they are drawn.
void CommentPanel::_retranslate() { _render(); }

// The colours are read from the palette on each redraw. The banner's fill is the error colour at
// 12 percent and its border the same colour at 35 percent.
void CommentPanel::_render() {
    const QColor error = commentErrorColor(this);
    QColor fill = error;
    fill.setAlphaF(0.12);
    QColor border = error;
    border.setAlphaF(0.35);
    _errorBanner->setLook(fill, border, 10);
    _errorText->setStyleSheet(QStringLiteral("color: %1;").arg(error.name()));
    _errorText->setText(_errorMessage.value_or(QString()));
    _errorBanner->setVisible(_errorMessage.has_value());
    _renderBody();
    _renderComposer();
}

// Draws one of three bodies: the progress ring, the empty text or the threads. Loading is tested
// first, so the empty text doesn't appear while an answer is still awaited. The scroll position is
// read before anything is replaced.
void CommentPanel::_renderBody() {
    const int scrolled = _scroll->verticalScrollBar()->value();
    // After an earlier draw the header is a child of the old content and would be destroyed with
    // it, so it goes back to the panel first.
    if (_header) _header->setParent(this);
    if (_content) _content->deleteLater();
    auto *content = new QWidget();
    content->setObjectName(QStringLiteral("comment-panel-content"));
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (_header) {
        column->addWidget(_header);
        // setParent() hides a widget, so the header has to be shown again after its move.
        _header->show();
    }
    const SharedSchemeColors colors = SharedSchemeColors::current();
    if (_loading) {
        auto *box = new QWidget(content);
        box->setObjectName(QStringLiteral("comment-panel-loading"));
        box->setFixedHeight(120);
        auto *row = new QHBoxLayout(box);
        row->addWidget(new SharedProgressRing(28, colors.primary, box), 0, Qt::AlignCenter);
        column->addWidget(box);
        column->addStretch(1);
    } else if (_comments.isEmpty()) {
        auto *box = new QWidget(content);
        box->setObjectName(QStringLiteral("comment-panel-empty"));
        auto *empty = new QVBoxLayout(box);
        empty->setContentsMargins(16, 32, 16, 32);
        empty->setSpacing(6);
        QLabel *title = commentLabel(_strings.emptyTitle, QStringLiteral("titleSmall"), box);
        title->setStyleSheet(QStringLiteral("font-weight: 700;"));
        title->setAlignment(Qt::AlignHCenter);
        QLabel *description = commentLabel(_strings.emptyDescription, QStringLiteral("bodySmall"), box);
        description->setAlignment(Qt::AlignHCenter);
        description->setWordWrap(true);
        empty->addStretch(1);
        empty->addWidget(title);
        empty->addWidget(description);
        empty->addStretch(1);
        column->addWidget(box, 1);
    } else {
        const QList<Thread> threads = _threads();
        for (qsizetype i = 0; i < threads.size(); ++i) {
            // Dividers stand between threads, none before the first: three threads have two.
            if (i > 0) {
                auto *divider = new QFrame(content);
                divider->setFrameShape(QFrame::HLine);
                divider->setFixedHeight(1);
                divider->setStyleSheet(QStringLiteral("background-color: %1; border: none;").arg(colors.outlineVariant.name()));
                column->addWidget(divider);
            }
            // The floor is the thread's place in the current list, counted from 1. It isn't stored
            // with the comment, so when an earlier thread goes, the later ones move up by one.
            column->addWidget(_buildThread(threads[i], int(i + 1), content));
        }
        column->addStretch(1);
    }
    _content = content;
    // The scroll area destroys its former widget here, with every tile in it. Code that runs
    // inside a tile's own event therefore has to put off a redraw until that event is done, as the
    // replies toggle does.
    _scroll->setWidget(content);
    QPointer<QScrollArea> scroll = _scroll;
    // The new content has its scroll range only after it has been laid out, so the old position is
    // set on the next turn of the event loop. The scroll bar clamps it: 400 becomes 250 if the new
    // list ends there.
    QTimer::singleShot(0, this, [scroll, scrolled] {
        if (scroll) scroll->verticalScrollBar()->setValue(scrolled);
    });
}

// Builds one top-level comment with its replies indented below it. The capabilities are asked once
// and passed to all tiles of the thread, so these agree with one another.
QWidget *CommentPanel::_buildThread(const Thread &thread, int floor, QWidget *parent) {
    const CommentRepositoryCapabilities capabilities = _repository->describeCapabilities();
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("comment-thread-") + thread.top.id);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 10, 0, 10);
    column->setSpacing(6);
    column->addWidget(_buildTile(thread.top, floor, capabilities.canLocate, capabilities.canCompose, box));
    // The open threads are remembered by id outside the widgets, so a thread stays open through
    // redraws and reloads.
    const bool expanded = _expanded.contains(thread.top.id);
    // Closed, a thread shows its first two replies; mid() copes with shorter lists and gives back
    // what there is.
    const QList<CommentEntry> shown = expanded ? thread.replies : thread.replies.mid(0, 2);
    const SharedSchemeColors colors = SharedSchemeColors::current();
    for (const CommentEntry &reply : shown) {
        auto *tinted = new SharedRoundedBox(box);
        tinted->setLook(colors.surfaceContainer, Qt::transparent, 10);
        auto *inner = new QVBoxLayout(tinted);
        inner->setContentsMargins(10, 8, 10, 8);
        // Replies get no floor number, as floors count the threads.
        inner->addWidget(_buildTile(reply, std::nullopt, capabilities.canLocate, capabilities.canCompose, tinted));
        auto *indent = new QHBoxLayout();
        indent->setContentsMargins(40, 0, 0, 0);
        indent->addWidget(tinted);
        column->addLayout(indent);
    }
    // With two replies or fewer everything is already visible and there is no toggle. With five,
    // two are shown and the button names all five, not the three still hidden.
    if (thread.replies.size() > 2) {
        auto *toggle = new QPushButton(expanded ? CommentCopy::collapseReplies() : CommentCopy::viewReplies(thread.replies.size()), box);
        toggle->setObjectName(QStringLiteral("comment-replies-toggle-") + thread.top.id);
        toggle->setProperty("appButton", QStringLiteral("text"));
        toggle->setCursor(Qt::PointingHandCursor);
        // The closure needs its own copy of the id, because the thread belongs to a list that is
        // gone once the body has been drawn.
        const QString id = thread.top.id;
        connect(toggle, &QPushButton::clicked, this, [this, id] {
            // remove() tells whether the id was there, so one test closes an open thread or opens
            // a closed one.
            if (!_expanded.remove(id)) _expanded.insert(id);
            // Rebuilt once the click is done: the button itself goes.
            QTimer::singleShot(0, this, [this] { _renderBody(); });
        });
        auto *indent = new QHBoxLayout();
        indent->setContentsMargins(40, 0, 0, 0);
        indent->addWidget(toggle, 0, Qt::AlignLeft);
        column->addLayout(indent);
    }
    return box;
}

// Builds one comment, for a thread's top and for a reply alike; an unset floor leaves the number
// out. The closures hold copies of the entry and so don't depend on _comments, which a reload
// replaces.
QWidget *CommentPanel::_buildTile(const CommentEntry &entry, std::optional<int> floor, bool canLocate, bool canCompose,
                                  QWidget *parent) {
    const SharedSchemeColors colors = SharedSchemeColors::current();
    auto *tile = new SharedInkBox(parent);
    tile->setObjectName(QStringLiteral("comment-tile-") + entry.id);
    tile->setLook(Qt::transparent, Qt::transparent, 10);
    auto *column = new QVBoxLayout(tile);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    const QString name = _authorName(entry);

    auto *top = new QHBoxLayout();
    top->setSpacing(8);
    auto *avatarBox = new SharedInkBox(tile);
    avatarBox->setObjectName(QStringLiteral("comment-avatar-") + entry.id);
    avatarBox->setLook(Qt::transparent, Qt::transparent, 16);
    auto *avatarRow = new QHBoxLayout(avatarBox);
    avatarRow->setContentsMargins(0, 0, 0, 0);
    avatarRow->addWidget(new CommunityAvatar(name, entry.author.avatar, 16, avatarBox));
    QWidget *nameWidget = nullptr;
    // The author's own notes on this device have no community profile to open.
    if (entry.sourceKind == CommentSourceKind::localAnnotation) {
        QLabel *nameLabel = commentLabel(name, QStringLiteral("labelLarge"), tile);
        nameLabel->setStyleSheet(QStringLiteral("font-weight: 700;"));
        nameWidget = nameLabel;
    } else {
        auto *nameButton = new QPushButton(name, tile);
        nameButton->setProperty("appButton", QStringLiteral("text"));
        nameButton->setStyleSheet(QStringLiteral("font-weight: 700; padding: 0 4px; text-align: left;"));
        nameButton->setCursor(Qt::PointingHandCursor);
        connect(nameButton, &QPushButton::clicked, this, [this, entry] { _openAuthor(entry); });
        // The name button is the keyboard's way to the profile; the picture answers the mouse.
        avatarBox->setTappable(true);
        connect(avatarBox, &SharedInkBox::tapped, this, [this, entry] { _openAuthor(entry); });
        nameWidget = nameButton;
    }
    nameWidget->setObjectName(QStringLiteral("comment-author-") + entry.id);
    top->addWidget(avatarBox, 0, Qt::AlignVCenter);
    top->addWidget(nameWidget, 0, Qt::AlignVCenter);
    if (floor) {
        QLabel *floorLabel = commentLabel(commentFloorText(*floor), QStringLiteral("labelMedium"), tile);
        floorLabel->setObjectName(QStringLiteral("comment-floor-") + entry.id);
        top->addWidget(floorLabel);
    }
    QLabel *time = commentLabel(commentTimeText(entry.createdAt), QStringLiteral("bodySmall"), tile);
    time->setObjectName(QStringLiteral("comment-time-") + entry.id);
    top->addWidget(time);
    top->addStretch(1);
    // The icon is a mark without a handler of its own; the tap is handled by the whole tile at the
    // end of this method.
    if (canLocate) {
        auto *locate = new QLabel(tile);
        locate->setObjectName(QStringLiteral("comment-locate-") + entry.id);
        locate->setPixmap(sharedLineIcon(QStringLiteral("map"), colors.primary, 18).pixmap(18, 18));
        locate->setAccessibleName(appText(MessageKeys::commentLocate));
        locate->setToolTip(appText(MessageKeys::commentLocate));
        top->addWidget(locate);
    }
    column->addLayout(top);

    QLabel *content = commentLabel(entry.content, QStringLiteral("bodyMedium"), tile);
    content->setObjectName(QStringLiteral("comment-content-") + entry.id);
    content->setWordWrap(true);
    column->addWidget(content);
    // An unset quote is treated as blank, so the dereference below is reached only with a text
    // present.
    if (!TextRules::isBlank(entry.quotedText.value_or(QString()))) {
        QLabel *quote = commentLabel(CommentCopy::quotedSelection(*entry.quotedText), QStringLiteral("bodySmall"), tile);
        quote->setObjectName(QStringLiteral("comment-quote-") + entry.id);
        quote->setWordWrap(true);
        quote->setStyleSheet(QStringLiteral("color: %1;").arg(colors.onSurfaceVariant.name()));
        column->addWidget(quote);
    }

    auto *actions = new QHBoxLayout();
    actions->setSpacing(4);
    // The repository decides which actions a tile offers; a button for something it doesn't allow
    // is left out rather than disabled.
    if (_repository->canLike()) {
        auto *like = new QPushButton(sharedLineIcon(QStringLiteral("heart"), colors.onSurfaceVariant, 16),
                                     QString::number(entry.likeCount), tile);
        like->setObjectName(QStringLiteral("comment-like-") + entry.id);
        like->setProperty("appButton", QStringLiteral("text"));
        like->setAccessibleName(appText(MessageKeys::commentLike) + QStringLiteral(" ") + QString::number(entry.likeCount));
        like->setCursor(Qt::PointingHandCursor);
        connect(like, &QPushButton::clicked, this, [this, entry] { detachTask(this, _like(entry), commentPanelSource()); });
        actions->addWidget(like);
    }
    if (canCompose) {
        auto *reply = new QPushButton(sharedLineIcon(QStringLiteral("chatBubble"), colors.onSurfaceVariant, 16),
                                      CommentCopy::reply(), tile);
        reply->setObjectName(QStringLiteral("comment-reply-") + entry.id);
        reply->setProperty("appButton", QStringLiteral("text"));
        reply->setCursor(Qt::PointingHandCursor);
        connect(reply, &QPushButton::clicked, this, [this, entry] { _startReply(entry); });
        actions->addWidget(reply);
    }
    actions->addStretch(1);
    // Editing and deleting are decided for each entry, reporting for the repository as a whole. If
    // none of the three applies, the menu button isn't built, so there is no empty menu.
    const bool canEdit = _repository->canEdit(entry);
    const bool canDelete = _repository->canDelete(entry);
    const bool canReport = _repository->canReport();
    if (canEdit || canDelete || canReport) {
        auto *more = new QToolButton(tile);
        more->setObjectName(QStringLiteral("comment-menu-") + entry.id);
        more->setIcon(sharedLineIcon(QStringLiteral("moreHoriz"), colors.onSurfaceVariant, 18));
        more->setAutoRaise(true);
        more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
        // The button has no action of its own, so a press opens the menu at once.
        more->setPopupMode(QToolButton::InstantPopup);
        more->setAccessibleName(appText(MessageKeys::commentMoreActions));
        more->setToolTip(appText(MessageKeys::commentMoreActions));
        // setMenu() doesn't take ownership. As a child of the button the menu is destroyed
        // together with the tile.
        auto *menu = new QMenu(more);
        menu->setObjectName(QStringLiteral("comment-menu-list-") + entry.id);
        if (canEdit) {
            menu->addAction(_strings.edit, this, [this, entry] { _startEdit(entry); })->setObjectName(QStringLiteral("edit"));
        }
        if (canDelete) {
            menu->addAction(_strings.deleteLabel, this, [this, entry] {
                    detachTask(this, _delete(entry), commentPanelSource());
                })->setObjectName(QStringLiteral("delete"));
        }
        if (canReport) {
            menu->addAction(_strings.report, this, [this, entry] {
                    detachTask(this, _report(entry), commentPanelSource());
                })->setObjectName(QStringLiteral("report"));
        }
        more->setMenu(menu);
        actions->addWidget(more);
    }
    column->addLayout(actions);

    if (canLocate) {
        // The tile acts as one button, so assistive tools get the author and the text as its name,
        // for example "Ana: Lovely ending".
        tile->setAccessibleName(name + QStringLiteral(": ") + entry.content);
        tile->setTappable(true);
        tile->setFocusPolicy(Qt::StrongFocus);
        // Closing the sheet waits until the tap's event is done: the tile goes with it.
        const auto locate = [self = QPointer<CommentPanel>(this)] {
            QTimer::singleShot(0, self, [self] {
                if (self) self->_locate();
            });
        };
        // The tap and the accessible press share one handler, so both close the panel in the same
        // deferred way.
        connect(tile, &SharedInkBox::tapped, this, locate);
        sharedExposeAsButton(tile, locate);
    }
    return tile;
}

// Brings the composer in line with the repository and the panel's state, without touching the
// typed text. Composing allowed and signed in shows the composer; allowed but signed out shows the
// notice with the sign-in button; not allowed but with a notice shows the notice alone; neither
// hides the whole area.
void CommentPanel::_renderComposer() {
    const CommentRepositoryCapabilities capabilities = _repository->describeCapabilities();
    const bool signedIn = _repository->isAuthenticated();
    const bool showArea = capabilities.canCompose || capabilities.notice.has_value();
    _composerArea->setVisible(showArea);
    if (!showArea) return;
    const bool composing = capabilities.canCompose && signedIn;
    const SharedSchemeColors colors = SharedSchemeColors::current();
    _noticeBanner->setVisible(!composing);
    _noticeBanner->setLook(colors.primaryContainer, Qt::transparent, 10);
    // The repository's own notice goes before the general sign-in hint, also when the user is
    // signed out.
    _noticeText->setText(capabilities.notice.value_or(_strings.loginHint));
    _noticeAction->setText(appText(MessageKeys::userGoToLogin));
    _noticeAction->setVisible(capabilities.canCompose);
    _composer->setVisible(composing);
    if (!composing) return;

    const bool replying = _replyParentId.has_value();
    const bool editing = _editingId.has_value();
    // Embedded in a page, the composer stays small until an edit or a reply begins: the field is
    // kept between one and three lines high, otherwise between two and five.
    const bool compact = _options.embedded && !editing && !replying;
    const QString replyName = _replyName.value_or(CommentCopy::anonymousAuthor());
    _composerContext->setVisible(editing || replying);
    _composerContext->setText(editing ? CommentCopy::editingHint() : CommentCopy::replyingTo(replyName));
    _composerContext->setStyleSheet(editing ? QString() : QStringLiteral("color: %1;").arg(colors.primary.name()));
    // A hint set by the host wins in every state. Without it, a reply names the person addressed,
    // while a new comment and an edit use the panel's own hint.
    QString hint = _options.hintOverride.value_or(_strings.composerHint);
    if (replying && !editing) hint = _options.hintOverride.value_or(CommentCopy::replyingTo(replyName));
    _input->setPlaceholderText(hint);
    _input->setAccessibleName(hint);
    _input->setMinimumHeight(commentLinesHeight(_input, compact ? 1 : 2));
    _input->setMaximumHeight(commentLinesHeight(_input, compact ? 3 : 5));
    _counter->setVisible(!compact && _limiter);
    const QColor error = commentErrorColor(this);
    _composerErrorText->setStyleSheet(QStringLiteral("color: %1;").arg(error.name()));
    _composerErrorText->setText(_composerError.value_or(QString()));
    _composerErrorText->setVisible(_composerError.has_value());
    _cancel->setText(CommentCopy::cancel());
    _cancel->setVisible(editing || replying);
    _cancel->setEnabled(!_submitting);
    // The host's label replaces both the submit and the edit text. While sending, the visible text
    // gives way to the ring, but the accessible name keeps the label.
    const QString label = _options.submitLabelOverride.value_or(editing ? _strings.edit : _strings.submit);
    _submitButton->setText(_submitting ? QString() : label);
    _submitButton->setAccessibleName(label);
    _submitButton->setEnabled(!_submitting);
    _submitButton->setMinimumWidth(72);
    // The one-row form holds the button beside the field; the other one at the end of its row.
    QHBoxLayout *row = compact ? _inputRow : _buttonRow;
    // The button moves only when it isn't yet in the row it needs. When a reply starts in an
    // embedded panel, the form is no longer compact, the button row lacks the button, and so it
    // leaves the input row and is added after the cancel button. Later draws in the same form
    // leave it alone.
    if (row->indexOf(_submitButton) < 0) {
        (compact ? _buttonRow : _inputRow)->removeWidget(_submitButton);
        row->addWidget(_submitButton, 0, compact ? Qt::AlignBottom : Qt::Alignment());
    }
    _submitRing->setVisible(_submitting);
    // Centres the 16-pixel ring by the button's present size: a width of 72 puts it at x = 28.
    if (_submitting) _submitRing->move((_submitButton->width() - 16) / 2, (_submitButton->height() - 16) / 2);
}

// Hands the reader two factories, one that makes a comment repository over its local state and one
// that makes a panel for a given repository and target. The reader can thus open comments without
// naming either class.
ReaderCommentPanels commentReaderPanels() {
    ReaderCommentPanels panels;
    panels.localAnnotations = [](std::shared_ptr<ReaderLocalStateRepository> state) -> std::shared_ptr<CommentRepository> {
        return std::make_shared<LocalReaderAnnotationCommentRepository>(std::move(state));
    };
    panels.panel = [](std::shared_ptr<CommentRepository> repository, CommentTarget target) -> QWidget * {
        // The panel gets the default options and no parent, so the caller takes charge of the
        // widget. The same strings serve whichever repository comes in, and they are looked up
        // when a panel is made, not when the factories are.
        return new CommentPanel(std::move(repository), std::move(target), CommentCopy::remotePanelStrings());
    };
    return panels;
}

} // namespace inkvale
