/*
 * Shows a batch of AI suggestions as cards, with the story's present values beside the proposed
 * ones, and lets the reader accept, apply or reject them one by one. The entry coroutine at the
 * end notes which rows are applied already, opens the sheet, waits for it to close and for running
 * actions to finish, then reports the chapters that gained an applied row. The sheet loads its
 * rows and previews before it builds a card; after an action it reads the row again and swaps in a
 * fresh card. Sheet and entry coroutine share one tracker, because an action can outlast the
 * sheet.
 */
#include "features/ai/presentation/chapter_analysis_review_sheet.h"

#include "app/app_theme_tokens.h"
#include "app/diagnostics/app_diagnostics.h"
#include "app/platform/ui_task.h"
#include "app/shell/app_sheet.h"
#include "app/theme_service.h"
#include "features/ai/presentation/ai_sheet_widgets.h"
#include "features/story/data/story_repository.h"
#include "l10n/message_keys.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_rounded_box.h"
#include "shared/presentation/shared_wrap_layout.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScopeGuard>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

#include <qcoro/qcorosignal.h>

namespace inkvale {

namespace {

// The source name given to the detached tasks and to the log line of a failed load.
constexpr QLatin1StringView reviewTaskSource{"ai.review"};

// Read anew on each call, so a card rebuilt after an action takes the colours of the theme in
// force at that moment.
const AppColorScheme &reviewScheme() { return ThemeService::instance()->theme().scheme; }

// The failure's own text, as the repository raised it.
QString reviewFailureText(std::exception_ptr failure) {
    // Rethrowing is the way to get at the type behind the pointer. The pointer must not be null;
    // both callers test it first.
    try {
        std::rethrow_exception(failure);
    } catch (const AppException &error) {
        return error.message();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
    }
    // Reached when the thrown object is neither of the two types above, since the last handler
    // swallows it and falls through.
    return QStringLiteral("Unknown error");
}

// The kind of a failure for the log: its code, never its text (which may quote the story).
QString reviewFailureKind(std::exception_ptr failure) {
    // Unlike reviewFailureText, a plain std::exception gets no handler of its own here, so its
    // what() text stays out of the log and the fixed word is returned.
    try {
        std::rethrow_exception(failure);
    } catch (const AppException &error) {
        return error.code();
    } catch (...) {
    }
    return QStringLiteral("exception");
}

// What the AI wrote is shown cut and breakable, as on the panel, so a huge answer never holds
// the window in text layout; the suggestion itself stays whole.
QLabel *reviewLabel(const QString &text, QWidget *parent, const char *role = "bodyMedium") {
    auto *label = new QLabel(parent);
    // Plain text keeps Qt from guessing at rich text: a "<b>" in the model's answer is shown as
    // typed.
    label->setTextFormat(Qt::PlainText);
    label->setText(aiLabelText(text));
    label->setWordWrap(true);
    label->setProperty("appText", QString::fromLatin1(role));
    return label;
}

constexpr qsizetype reviewChipChars = 40;
// Caps the tags and the detail rows of a card separately: of 130 details the first 100 get a row,
// while a shorter list is shown whole.
constexpr qsizetype reviewShownDetails = 100;

QLabel *reviewChip(const QString &text, const QColor &fill, const QColor &ink, QWidget *parent) {
    auto *chip = new QLabel(parent);
    chip->setTextFormat(Qt::PlainText);
    chip->setText(aiLabelText(text, reviewChipChars));
    chip->setObjectName(QStringLiteral("reviewChip"));
    // The colours become fixed style text here, so the chip keeps them until its card is built
    // again.
    chip->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 10px; padding: 2px 10px; }")
                            .arg(AppColors::css(fill), AppColors::css(ink)));
    return chip;
}

// Turns a blank value into the catalogue's placeholder, so that a side or row never looks
// unfinished; "  Ada " is shown as "Ada".
QString reviewShown(const QString &value, const ChapterAnalysisReviewStrings &strings) {
    return TextRules::isBlank(value) ? strings.text(MessageKeys::aiAnalysisReviewEmpty) : value.trimmed();
}

// One side of a comparison: its caption above the value.
QWidget *valueColumn(const QString &caption, const QString &value, const ChapterAnalysisReviewStrings &strings) {
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(reviewLabel(caption, column, "bodySmall"));
    QLabel *shown = reviewLabel(reviewShown(value, strings), column);
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(shown);
    // Takes up the spare height, so a short value stays at the top beside a longer one on the
    // other side.
    layout->addStretch(1);
    return column;
}

QWidget *comparisonPanel(const QString &label, const QString &current, const QString &proposed,
                         const ChapterAnalysisReviewStrings &strings, const QString &name) {
    auto *panel = new SharedRoundedBox;
    panel->setObjectName(name);
    panel->setLook(reviewScheme().surfaceContainerLow, reviewScheme().outlineVariant, 10);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(6);
    QLabel *heading = reviewLabel(label, panel, "bodySmall");
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    column->addWidget(heading);
    // This layout has no widget yet, so the two columns added to it stay parentless until
    // addLayout below hangs it under the panel's layout, which makes them children of the panel.
    auto *sides = new QHBoxLayout;
    sides->setSpacing(12);
    // Both sides get the stretch 1 and so share the spare width evenly.
    sides->addWidget(valueColumn(strings.text(MessageKeys::aiAnalysisReviewSideCurrent), current, strings), 1);
    sides->addWidget(valueColumn(strings.text(MessageKeys::aiAnalysisReviewSideProposed), proposed, strings), 1);
    column->addLayout(sides);
    return panel;
}

QWidget *detailRow(const SuggestionPreviewDetail &detail, const ChapterAnalysisReviewStrings &strings) {
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    QLabel *label = reviewLabel(detail.label, row, "bodySmall");
    // A fixed width lines up the values of all detail rows, however long their labels are.
    label->setFixedWidth(96);
    // Keeps the label level with the first line when the value wraps.
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    line->addWidget(label);
    line->addWidget(reviewLabel(reviewShown(detail.value, strings), row), 1);
    return row;
}

// The object name is also the key by which a card's button is found later. A null look gives a
// flat button without the "appButton" property.
QPushButton *reviewButton(const QString &text, const char *look, const QString &name, QWidget *parent) {
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAccessibleName(text);
    if (look) {
        button->setProperty("appButton", QString::fromLatin1(look));
    } else {
        button->setFlat(true);
    }
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Gives the object name of an action's button, both when a card is built and when button()
// searches for it, so the two cannot drift apart.
const char *actionName(ChapterAnalysisReviewSheet::Action action) {
    switch (action) {
    case ChapterAnalysisReviewSheet::Action::accept: return "reviewAccept";
    case ChapterAnalysisReviewSheet::Action::apply: return "reviewApply";
    case ChapterAnalysisReviewSheet::Action::reject: return "reviewReject";
    }
    return "";
}

} // namespace

// Lowers the count of running actions without going below zero, and signals only at zero. With two
// running, the first end leaves 1 and stays silent; the second reaches 0 and wakes settled().
void ReviewActionTracker::end() {
    if (_running > 0) --_running;
    if (_running == 0) emit idle();
}

// Returns at once when nothing runs, as no signal would come to wake it. The count is tested again
// after each signal, because another action may have begun in the meantime.
QCoro::Task<> ReviewActionTracker::settled() {
    while (_running > 0) co_await qCoro(this, &ReviewActionTracker::idle);
}

// Builds the whole frame of widgets with the spinner in front and starts loading as its last step.
// The cards come later, from _showLoaded.
ChapterAnalysisReviewSheet::ChapterAnalysisReviewSheet(std::shared_ptr<StoryRepository> repository,
                                                       QStringList suggestionIds,
                                                       std::shared_ptr<ReviewActionTracker> tracker,
                                                       AppSheetFrame *frame, QWidget *parent)
    : QWidget(parent), _repository(std::move(repository)), _ids(std::move(suggestionIds)), _tracker(std::move(tracker)),
      _frame(frame), _strings(ChapterAnalysisReviewStrings::of(this)) {
    setObjectName(QStringLiteral("chapterAnalysisReviewDialog"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 16);
    column->setSpacing(12);
    // The count is 0 until the rows are there; _showLoaded then puts in the real number.
    _title = reviewLabel(_strings.dialogTitle(0), this, "titleMedium");
    _title->setObjectName(QStringLiteral("reviewTitle"));
    column->addWidget(_title);

    // One box serves both a failed load and a failed action. It stays hidden while _error is
    // empty.
    _errorBox = reviewLabel(QString(), this);
    _errorBox->setObjectName(QStringLiteral("reviewError"));
    _errorBox->setTextInteractionFlags(Qt::TextSelectableByMouse);
    const QColor error = reviewScheme().error;
    _errorBox->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 10px; padding: 10px; }")
                                 .arg(AppColors::css(AppColors::atAlpha(error, 0.12)), AppColors::css(error)));
    _errorBox->hide();
    column->addWidget(_errorBox);

    // The order in which the pages are added matters: the spinner becomes page 0 and the list page
    // 1, the index that the loading code switches to.
    _stack = new QStackedWidget(this);
    auto *spinnerPage = new QWidget;
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    auto *ring = new SharedProgressRing(28, reviewScheme().primary, spinnerPage);
    ring->setObjectName(QStringLiteral("reviewLoading"));
    spinnerLayout->addStretch(1);
    spinnerLayout->addWidget(ring, 0, Qt::AlignCenter);
    spinnerLayout->addStretch(1);
    _stack->addWidget(spinnerPage);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    auto *listHost = new QWidget;
    listHost->setAutoFillBackground(false);
    _list = new QVBoxLayout(listHost);
    // The 6 pixels on the right keep the cards clear of the scroll bar.
    _list->setContentsMargins(0, 0, 6, 0);
    _list->setSpacing(12);
    QLabel *hint = reviewLabel(_strings.text(MessageKeys::aiAnalysisReviewHint), listHost, "bodySmall");
    hint->setObjectName(QStringLiteral("reviewHint"));
    _list->addWidget(hint);
    // This stretch has to stay the last item, as _showLoaded inserts its cards just before it; it
    // also pushes a short list to the top.
    _list->addStretch(1);
    scroll->setWidget(listHost);
    _stack->addWidget(scroll);
    // Gives the sheet a steady least height, so it does not shrink around the small spinner.
    _stack->setMinimumHeight(360);
    column->addWidget(_stack, 1);

    auto *footer = new QHBoxLayout;
    footer->addStretch(1);
    _done =
        reviewButton(_strings.text(MessageKeys::aiAnalysisReviewDone), "filled", QStringLiteral("reviewDone"), this);
    connect(_done, &QPushButton::clicked, this, [this] {
        if (_frame) _frame->pop();
    });
    footer->addWidget(_done);
    column->addLayout(footer);

    // Comes last because the task ends by writing to the title, the list and the stack, which must
    // exist by then.
    detachTask(this, _loadSuggestions(), reviewTaskSource);
}

// Hands out a copy, or nothing for an id without a loaded preview, so a later change to _previews
// does not touch what the caller holds.
std::optional<AnalysisSuggestionPreview> ChapterAnalysisReviewSheet::preview(const QString &suggestionId) const {
    const auto found = _previews.constFind(suggestionId);
    if (found == _previews.constEnd()) return std::nullopt;
    return *found;
}

// Null when the id has no card, and also when the card's status does not offer that action.
QPushButton *ChapterAnalysisReviewSheet::button(const QString &suggestionId, Action action) const {
    QWidget *holder = card(suggestionId);
    return holder ? holder->findChild<QPushButton *>(QString::fromLatin1(actionName(action))) : nullptr;
}

// Reads all rows first, then builds all previews, and fills the sheet's fields only once both
// passes have succeeded. A single failing row therefore ends in an error with no cards, not in
// half a list.
UiTask<> ChapterAnalysisReviewSheet::_loadSuggestions() {
    const std::shared_ptr<StoryRepository> repository = _repository;
    const QStringList ids = _ids;
    const ChapterAnalysisReviewStrings strings = _strings;
    QList<StorySuggestion> rows;
    QHash<QString, AnalysisSuggestionPreview> previews;
    std::exception_ptr failure;
    try {
        for (const QString &id : ids) {
            const QString current = id;
            StorySuggestion row = co_await repository->getSuggestionOrThrow(current);
            rows << row;
        }
        for (const StorySuggestion &row : rows) {
            const StorySuggestion current = row;
            AnalysisSuggestionPreview built = co_await _buildPreview(repository, current, strings);
            previews.insert(row.id, built);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    _loading = false;
    if (failure) {
        // Only the kind of failure goes to the log; its full text is for the box on the sheet.
        AppDiagnostics::logFlow(reviewTaskSource, QStringLiteral("loading the suggestions failed: ") + reviewFailureKind(failure));
        _error = reviewFailureText(failure);
        _showError();
        // Leaves the spinner page on failure too, or the ring would go on turning under the error.
        _stack->setCurrentIndex(1);
        co_return;
    }
    _suggestions = rows;
    _previews = previews;
    _showLoaded();
}

void ChapterAnalysisReviewSheet::_showLoaded() {
    _title->setText(_strings.dialogTitle(_suggestions.size()));
    for (const StorySuggestion &suggestion : _suggestions) {
        QWidget *built = _buildCard(suggestion);
        _cards.insert(suggestion.id, built);
        // Inserts before the closing stretch, which keeps the order of the ids. With the hint and
        // the stretch there are 2 items, so the first card goes to index 1 and the next to index
        // 2.
        _list->insertWidget(_list->count() - 1, built);
    }
    _orderFocusChain();
    _stack->setCurrentIndex(1);
}

// Chains the focus from the title through the cards from top to bottom and on to Done. Qt's
// default follows creation order, which would put Done, built in the constructor, ahead of the
// cards. It has to run again whenever a card is replaced.
void ChapterAnalysisReviewSheet::_orderFocusChain() {
    QWidget *previous = _title;
    for (int i = 0; i < _list->count(); ++i) {
        QWidget *shown = _list->itemAt(i)->widget();
        // Passes over the stretch, which has no widget, and the hint, which is not a card.
        if (!shown || !_cards.values().contains(shown)) continue;
        // Children in the order they were built, which is the order of the card's layout.
        for (QWidget *child : shown->findChildren<QWidget *>()) {
            // Labels that are selectable by mouse only take click focus, so in practice the
            // buttons remain.
            if (!(child->focusPolicy() & Qt::TabFocus)) continue;
            QWidget::setTabOrder(previous, child);
            previous = child;
        }
    }
    QWidget::setTabOrder(previous, _done);
}

// Brings the box in line with _error, so callers set or clear that field first.
void ChapterAnalysisReviewSheet::_showError() {
    _errorBox->setText(_error.value_or(QString()));
    _errorBox->setVisible(_error.has_value());
}

// Builds a card from the row and its entry in _previews, so a new preview has to be stored before
// this is called. Without an entry the card falls back to a general heading and the status chip
// alone.
QWidget *ChapterAnalysisReviewSheet::_buildCard(const StorySuggestion &suggestion) {
    const AppColorScheme &scheme = reviewScheme();
    const std::optional<AnalysisSuggestionPreview> shown = preview(suggestion.id);
    auto *card = new SharedRoundedBox;
    card->setObjectName(QStringLiteral("review-card-") + suggestion.id);
    // A scheme may leave the container colours unset; an invalid colour is replaced by its plainer
    // counterpart, here and for the chips.
    card->setLook(scheme.surfaceContainer.isValid() ? scheme.surfaceContainer : scheme.surface, scheme.outlineVariant, 14);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);

    QLabel *heading = reviewLabel(shown ? shown->heading : _strings.text(MessageKeys::aiAnalysisReviewAnalysisResult),
                                  card, "titleMedium");
    heading->setObjectName(QStringLiteral("reviewHeading"));
    column->addWidget(heading);

    auto *chips = new QWidget(card);
    chips->setObjectName(QStringLiteral("reviewChips"));
    auto *wrap = new SharedWrapLayout(6, 6, chips);
    wrap->setContentsMargins(0, 0, 0, 0);
    QLabel *status = reviewChip(_strings.statusLabel(suggestion.status), scheme.primaryContainer.isValid() ? scheme.primaryContainer : scheme.primary,
                                scheme.onPrimaryContainer.isValid() ? scheme.onPrimaryContainer : scheme.onPrimary, chips);
    status->setObjectName(QStringLiteral("reviewStatus"));
    wrap->addWidget(status);
    if (shown) {
        for (const QString &tag : shown->tags.mid(0, reviewShownDetails)) {
            wrap->addWidget(reviewChip(tag, scheme.surfaceContainerHigh.isValid() ? scheme.surfaceContainerHigh : scheme.surface,
                                       scheme.onSurfaceVariant, chips));
        }
    }
    column->addWidget(chips);

    if (shown && shown->hasTitleComparison()) {
        column->addWidget(comparisonPanel(_strings.text(MessageKeys::aiAnalysisReviewFieldTitle), shown->currentTitle,
                                          shown->proposedTitle, _strings, QStringLiteral("reviewTitleComparison")));
    }
    if (shown && shown->hasSummaryComparison()) {
        column->addWidget(comparisonPanel(_strings.text(MessageKeys::aiAnalysisReviewFieldSummary),
                                          shown->currentSummary, shown->proposedSummary, _strings,
                                          QStringLiteral("reviewSummaryComparison")));
    }
    if (shown && !shown->details.isEmpty()) {
        auto *box = new SharedRoundedBox(card);
        box->setObjectName(QStringLiteral("reviewDetails"));
        box->setLook(scheme.surfaceContainerLow, scheme.outlineVariant, 10);
        auto *details = new QVBoxLayout(box);
        details->setContentsMargins(10, 8, 10, 8);
        details->setSpacing(4);
        QLabel *title = reviewLabel(_strings.text(MessageKeys::aiAnalysisReviewDetails), box, "bodySmall");
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        details->addWidget(title);
        for (const SuggestionPreviewDetail &detail : shown->details.mid(0, reviewShownDetails)) {
            details->addWidget(detailRow(detail, _strings));
        }
        column->addWidget(box);
    }

    // The status decides the buttons: "proposed" gives accept and reject, "accepted" gives apply
    // and reject, and any other status, such as "applied", gives none and no button row.
    QList<Action> actions;
    if (suggestion.status == QLatin1String("proposed")) {
        actions = {Action::accept, Action::reject};
    } else if (suggestion.status == QLatin1String("accepted")) {
        // An accepted read-only note has nothing to apply, so it keeps reject alone. A row with an
        // unreadable payload does not count as read-only and still offers apply.
        if (!_isReadOnlyAnalysis(suggestion)) actions << Action::apply;
        actions << Action::reject;
    }
    if (!actions.isEmpty()) {
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        for (const Action action : actions) {
            QString text;
            // Stays null for reject, which makes that button flat.
            const char *look = nullptr;
            switch (action) {
            case Action::accept:
                text = _strings.text(MessageKeys::aiAnalysisReviewAccept);
                look = "outlined";
                break;
            case Action::apply:
                text = _strings.text(MessageKeys::aiAnalysisReviewApply);
                look = "filled";
                break;
            case Action::reject: text = _strings.text(MessageKeys::aiAnalysisReviewReject); break;
            }
            QPushButton *button = reviewButton(text, look, QString::fromLatin1(actionName(action)), card);
            // The click handler needs its own copy of the id, since the row passed in by reference
            // need not live as long as the button.
            const QString id = suggestion.id;
            connect(button, &QPushButton::clicked, this,
                    [this, id, action] { detachTask(this, _runAction(id, action), reviewTaskSource); });
            buttons->addWidget(button);
        }
        buttons->addStretch(1);
        column->addLayout(buttons);
    }
    // A card built while its action is still running must not accept a second click. _runAction
    // therefore clears the id from _busy before it replaces the card.
    if (_busy.contains(suggestion.id)) {
        for (QPushButton *button : card->findChildren<QPushButton *>()) button->setEnabled(false);
    }
    return card;
}

void ChapterAnalysisReviewSheet::_replaceCard(const QString &suggestionId) {
    QWidget *old = _cards.value(suggestionId);
    const auto found = std::find_if(_suggestions.cbegin(), _suggestions.cend(),
                                    [&](const StorySuggestion &row) { return row.id == suggestionId; });
    if (!old || found == _suggestions.cend()) return;
    QWidget *fresh = _buildCard(*found);
    // The index is read while the old card is still in the layout. With the old card at 2, the
    // fresh one goes in at 2, the old one moves to 3 and is then taken out.
    const int index = _list->indexOf(old);
    _list->insertWidget(index, fresh);
    _list->removeWidget(old);
    // Leaving the layout does not hide a widget, so without this the old card would stay visible
    // over the list until it is deleted.
    old->hide();
    // Deletion waits for the event loop, so a click handler of the old card that is still on the
    // stack can finish first.
    old->deleteLater();
    // Must come before _orderFocusChain, which recognises cards by looking them up in _cards.
    _cards.insert(suggestionId, fresh);
    _orderFocusChain();
    // The button pressed may be gone with the old card: the keyboard stays on this card.
    if (_focusedWhenBusy.remove(suggestionId)) {
        for (QWidget *child : fresh->findChildren<QWidget *>()) {
            if ((child->focusPolicy() & Qt::TabFocus) && child->isEnabled()) {
                child->setFocus(Qt::OtherFocusReason);
                break;
            }
        }
    }
}

// Locks or unlocks a card's buttons and remembers in _focusedWhenBusy whether the keyboard was on
// it. That mark is used up here after a failure, or in _replaceCard after a success.
void ChapterAnalysisReviewSheet::_setCardBusy(const QString &suggestionId, bool busy) {
    QWidget *holder = card(suggestionId);
    if (!holder) return;
    QWidget *focus = QApplication::focusWidget();
    // Checked before the buttons are disabled, because Qt moves the focus away from a widget that
    // becomes disabled.
    if (busy && focus && holder->isAncestorOf(focus)) _focusedWhenBusy.insert(suggestionId);
    for (QPushButton *button : holder->findChildren<QPushButton *>()) button->setEnabled(!busy);
    // A failed action keeps its buttons: the keyboard goes back to the card.
    if (!busy && _focusedWhenBusy.remove(suggestionId)) {
        for (QPushButton *button : holder->findChildren<QPushButton *>()) {
            if (button->isEnabled()) {
                button->setFocus(Qt::OtherFocusReason);
                break;
            }
        }
    }
}

// Runs one action, reads the row again and swaps its card. The id is taken by value because the
// coroutine goes on after the click handler that started it has returned.
UiTask<> ChapterAnalysisReviewSheet::_runAction(QString suggestionId, Action action) {
    // A second start for the same suggestion is dropped, while actions on other cards may run side
    // by side.
    if (_busy.contains(suggestionId)) co_return;
    const std::shared_ptr<StoryRepository> repository = _repository;
    const std::shared_ptr<ReviewActionTracker> tracker = _tracker;
    const ChapterAnalysisReviewStrings strings = _strings;
    _busy.insert(suggestionId);
    // Starting an action on any card clears the message left by an earlier failure.
    _error.reset();
    _showError();
    _setCardBusy(suggestionId, true);
    // Counted before the first co_await, so a dialog closed in the middle of the action already
    // finds it in the tracker.
    tracker->begin();
    // Done waits for every action: it ends on the tracker also when the sheet went meanwhile.
    auto ending = qScopeGuard([tracker] { tracker->end(); });

    std::optional<StorySuggestion> row;
    std::optional<AnalysisSuggestionPreview> fresh;
    std::exception_ptr failure;
    try {
        switch (action) {
        case Action::accept: co_await repository->acceptSuggestion(suggestionId); break;
        // Applied from the review, so an author-owned relationship event counts as reviewed.
        case Action::apply: co_await repository->applySuggestion(suggestionId, true); break;
        case Action::reject: co_await repository->rejectSuggestion(suggestionId); break;
        }
        // The stored row is read back rather than the new status assumed, so the card shows what
        // the repository now holds. A failure here or in the preview takes the same path as a
        // failed action.
        StorySuggestion reread = co_await repository->getSuggestionOrThrow(suggestionId);
        row = reread;
        const StorySuggestion current = *row;
        AnalysisSuggestionPreview built = co_await _buildPreview(repository, current, strings);
        fresh = built;
    } catch (...) {
        failure = std::current_exception();
    }
    // Without the dismissal the guard would end the action a second time on return. With two
    // actions running, the count would fall from 2 to 0 while one was still at work, and settled()
    // would return too early.
    ending.dismiss();
    tracker->end();
    // Must precede _replaceCard, or _buildCard would disable the fresh card's buttons.
    _busy.remove(suggestionId);
    if (failure) {
        _error = strings.actionError(reviewFailureText(failure));
        _showError();
        _setCardBusy(suggestionId, false);
        co_return;
    }
    for (StorySuggestion &existing : _suggestions) {
        if (existing.id == suggestionId) existing = *row;
    }
    // The row and the preview are both renewed before _replaceCard, which builds the card from
    // them.
    _previews.insert(suggestionId, *fresh);
    _replaceCard(suggestionId);
}

// Opens the review and returns after it has closed, its actions have ended and the callbacks have
// run. Only rows that turned "applied" in between are reported.
QCoro::Task<> showChapterAnalysisReviewDialog(QWidget *context, ChapterAnalysisAppliedCallback onApplied,
                                              std::shared_ptr<StoryRepository> repository, QStringList suggestionIds) {
    // The widget can be destroyed while the rows are being read, so it is held by a guarded
    // pointer and tested again before the sheet opens on it.
    const QPointer<QWidget> screen(context);
    if (!repository) co_return;
    // Unreadable rows count as applied before, so they are never reported.
    QSet<QString> appliedBefore;
    for (const QString &id : suggestionIds) {
        const QString current = id;
        try {
            const StorySuggestion row = co_await repository->getSuggestionOrThrow(current);
            if (row.status == QLatin1String("applied")) appliedBefore.insert(id);
        } catch (...) {
            appliedBefore.insert(id);
        }
    }
    if (!screen) co_return;

    // Created here rather than in the sheet, because it is still awaited after the sheet has
    // closed.
    const auto tracker = std::make_shared<ReviewActionTracker>();
    AppSheetConfig config;
    config.title = QString();
    config.maxWidth = 720;
    // The sheet widget draws its own title, so the frame's header is switched off.
    config.showHeader = false;
    config.showDragHandle = false;
    config.dismissible = true;
    config.headerSpacing = 0;
    const QStringList ids = suggestionIds;
    AppSheet::Builder builder = [repository, ids, tracker](AppSheetFrame &frame) -> QWidget * {
        return new ChapterAnalysisReviewSheet(repository, ids, tracker, &frame);
    };
    QWidget *host = screen.data();
    co_await AppSheet::show(host, config, builder);
    // An apply still running when the dialog closed is reported too.
    co_await tracker->settled();

    // Keeps the chapters in the order in which they are first met, while workOf maps them to their
    // work and filters repeats. Applied rows for c1, c2 and c1 again give the list c1, c2.
    QStringList chapters;
    QHash<QString, QString> workOf;
    for (const QString &id : suggestionIds) {
        if (appliedBefore.contains(id)) continue;
        const QString current = id;
        try {
            const StorySuggestion row = co_await repository->getSuggestionOrThrow(current);
            // The status is read anew, so an apply that finished after closing counts as well. A
            // row without a chapter has nothing to report.
            if (row.status != QLatin1String("applied") || !row.chapterId || row.chapterId->isEmpty()) continue;
            // The test has to come before the insert below, or no chapter would ever be added.
            if (!workOf.contains(*row.chapterId)) chapters << *row.chapterId;
            workOf.insert(*row.chapterId, row.workId);
        } catch (...) {
        }
    }
    // The callback is optional; without one the results are dropped.
    if (!onApplied) co_return;
    for (const QString &chapterId : chapters) {
        const QString workId = workOf.value(chapterId);
        const QString chapter = chapterId;
        try {
            // The callbacks run one after another, and one that throws does not keep the next
            // chapter from being reported. They run whether or not the widget given as context
            // still exists.
            co_await onApplied(workId, chapter);
        } catch (...) {
        }
    }
}

} // namespace inkvale
