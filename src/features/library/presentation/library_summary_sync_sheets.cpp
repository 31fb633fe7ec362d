/*
 * Holds the sheets around summary synchronisation: one shows which summaries a change touches and
 * asks for a direction, one compares a current summary with a suggested one, and one lists the
 * outcome of a sync. Each sheet is a coroutine that builds its content in a callback, waits for
 * AppSheet::show and reads the popped value as the answer. The results view opens the review sheet
 * from its pending rows and records decisions in a State object shared with the coroutine that
 * showed it. Once the results sheet has closed, that coroutine runs the ancestor callback for the
 * accepted ids.
 */
#include "features/library/presentation/library_summary_sync_sheets.h"
#include "features/story/domain/story_refusal.h"

#include "app/platform/app_tasks.h"
#include "app/shell/app_sheet.h"
#include "app/shell/app_snack_bar.h"
#include "features/ai/data/ai_error_feedback.h"
#include "features/ai/data/ai_exceptions.h"
#include "features/ai/presentation/ai_generation_flow_support.h"
#include "features/ai/presentation/ai_run_notice_text.h"
#include "features/story/data/story_repository.h"
#include "l10n/localization_runtime.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_wrapped_text.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// Passed to detachTask along with the reviews started from a pending row.
constexpr QLatin1StringView summarySheetsTaskSource{"summary-sync"};

QLabel *plainLabel(const QString &text, QWidget *parent, bool selectable = false) {
    auto *label = new QLabel(text, parent);
    // Names and summaries are free text. Left to its automatic format, a QLabel would render text
    // that looks like markup instead of showing it as written.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (selectable) {
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        label->setAccessibleName(text);
    }
    return label;
}

// A status word: short, so no wrapping to measure at every width (three
// hundred rows of wrapped labels are measured again at each size query of the list).
QLabel *oneLine(const QString &text, QWidget *parent) {
    QLabel *label = plainLabel(text, parent);
    label->setWordWrap(false);
    return label;
}

// A row's icon, in a column of one width so the titles beside it line up.
QLabel *rowIcon(const QString &text, QWidget *parent) {
    QLabel *label = oneLine(text, parent);
    label->setAlignment(Qt::AlignCenter);
    // The width comes from the font height, not from the glyph: with a font 20 high, both "–" and
    // "✓" get a column 20 wide, and the column grows with the font.
    label->setFixedWidth(label->fontMetrics().height());
    return label;
}

QLabel *heading(const QString &text, QWidget *parent) {
    QLabel *label = plainLabel(text, parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

// A row's title: a name that may wrap, measured once rather than at every size query.
QWidget *rowTitle(const QString &text, QWidget *parent) {
    auto *title = new SharedWrappedText(text, parent);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    // Lets a click on the title reach the button beneath it when the title sits in a pending row.
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    return title;
}

QPushButton *button(const QString &text, const char *objectName, const char *role, QWidget *parent) {
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(objectName));
    b->setAccessibleName(text);
    // Without a role it is the sheet's quiet secondary action, flat as in the confirmations,
    // never the platform's grey box.
    if (role) {
        b->setProperty("appButton", QLatin1String(role));
    } else {
        b->setFlat(true);
    }
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// Joins the names in the order of the ids. With ids a and b and a name "Arc" for a alone, the
// result is "Arc → b", since an id without a name stands for itself.
QString joinedNames(const QStringList &ids, const QHash<QString, QString> &names) {
    QStringList shown;
    shown.reserve(ids.size());
    for (const QString &id : ids) shown << summaryTargetName(names, id);
    return shown.join(QStringLiteral(" → "));
}

} // namespace

// QHash::value gives an empty string for an unknown id, so a missing name and a blank one both
// fall back to the id and a row is not left untitled.
QString summaryTargetName(const QHash<QString, QString> &names, const QString &id) {
    const QString name = names.value(id);
    return TextRules::isBlank(name) ? id : name;
}

// Turns a stored exception into text for the user by rethrowing it and sorting it by type. The AI
// exceptions are tried before the general AppException. A null pointer throws nothing and, like an
// unknown type, ends at the general retry text.
QString summaryFlowErrorText(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const AiGatewayException &gateway) {
        return aiDisplayErrorMessage(gateway.code());
    } catch (const AiInsufficientPointsException &) {
        return aiDisplayErrorMessage(AiInsufficientPointsException::codeValue);
    } catch (const AiAuthRequiredException &) {
        return aiDisplayErrorMessage(AiClientCodes::unauthorized);
    } catch (const AppException &refusal) {
        // A client failure with an AI code ("backend_not_configured", network) reads as the AI
        // message; a refusal keeps its own text.
        const QString fallback =
            TextRules::isBlank(refusal.message()) ? appText(QStringLiteral("communityRetryTitle")) : refusal.message();
        // The code is looked up first, with the exception's own message as the fallback. A blank
        // message is replaced by the retry text above, so the fallback is not blank on account of
        // the exception.
        return aiDisplayErrorMessage(refusal.code(), fallback);
    } catch (...) {
    }
    return appText(QStringLiteral("communityRetryTitle"));
}

// ---------------------------------------------------------------- impact

QCoro::Task<std::optional<SummaryPropagationIntent>> showSummaryImpactSheet(QWidget *context, SummaryImpactPlan plan,
                                                                            QHash<QString, QString> names,
                                                                            bool canSync) {
    AppSheetConfig config;
    config.title = appText(QStringLiteral("rhythmTree.summaryImpact.title"));
    config.maxWidth = 560;
    config.contentKey = QStringLiteral("summary-impact-sheet");
    // The lambda captures copies of the plan and the names, so the content does not depend on the
    // coroutine's own parameters.
    const AppSheet::Builder builder = [plan, names, canSync](AppSheetFrame &frame) -> QWidget * {
        auto *content = new QWidget;
        content->setObjectName(QStringLiteral("summary-impact"));
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(plainLabel(appText(QStringLiteral("rhythmTree.summaryImpact.body")), content));
        const QString ancestorCount = QString::number(plan.ancestorIds.size());
        column->addWidget(heading(appText(QStringLiteral("rhythmTree.summaryImpact.ancestors"),
                                          {{QStringLiteral("count"), ancestorCount}}),
                                  content));
        // The heading with its count is shown even for zero; only the path below it is left out
        // when there are no ancestors. The descendants follow the same pattern.
        if (!plan.ancestorIds.isEmpty()) {
            QLabel *path = plainLabel(joinedNames(plan.ancestorIds, names), content, true);
            path->setObjectName(QStringLiteral("summary-impact-ancestors"));
            column->addWidget(path);
        }
        const QString descendantCount = QString::number(plan.descendantIds.size());
        column->addWidget(heading(appText(QStringLiteral("rhythmTree.summaryImpact.descendants"),
                                          {{QStringLiteral("count"), descendantCount}}),
                                  content));
        if (!plan.descendantIds.isEmpty()) {
            // Below a long beat lie dozens of chapters: one row each reads as a list where a
            // chain would run on as one paragraph. Below the book lie every beat and chapter,
            // so the rows are one wrapped text, which a label would lay out again at each size
            // query of the sheet.
            QStringList rows;
            rows.reserve(plan.descendantIds.size());
            for (const QString &id : plan.descendantIds) rows << summaryTargetName(names, id);
            auto *path = new SharedWrappedText(rows.join(QLatin1Char('\n')), content);
            path->setObjectName(QStringLiteral("summary-impact-descendants"));
            path->setAccessibleName(path->text());
            column->addWidget(path);
        }
        // The frame serves as the context object of the connections below, so they end with it,
        // and the click handlers capture this pointer by value.
        AppSheetFrame *sheet = &frame;
        // A direction is offered only when syncing is allowed and there is something in that
        // direction. With 3 ancestors and 0 descendants, the upward button appears and the
        // downward one does not; with canSync false, only the close button remains.
        if (canSync && !plan.ancestorIds.isEmpty()) {
            QPushButton *up = button(appText(QStringLiteral("rhythmTree.summaryImpact.summarizeUpward")),
                                     "summary-impact-upward", "tonal", content);
            QObject::connect(up, &QPushButton::clicked, sheet,
                             [sheet] { sheet->pop(int(SummaryPropagationIntent::summarizeUpward)); });
            column->addWidget(up);
        }
        if (canSync && !plan.descendantIds.isEmpty()) {
            QPushButton *down = button(appText(QStringLiteral("rhythmTree.summaryImpact.reviseDownward")),
                                       "summary-impact-downward", "tonal", content);
            QObject::connect(down, &QPushButton::clicked, sheet,
                             [sheet] { sheet->pop(int(SummaryPropagationIntent::reviseDownward)); });
            column->addWidget(down);
        }
        QPushButton *close =
            button(appText(QStringLiteral("rhythmTree.summaryImpact.close")), "summary-impact-close", nullptr, content);
        QObject::connect(close, &QPushButton::clicked, sheet, [sheet] { sheet->pop(); });
        column->addWidget(close, 0, Qt::AlignRight);
        column->addStretch(1);
        return aiFlowScrolled(content);
    };
    const std::optional<QVariant> answer = co_await AppSheet::show(context, config, builder);
    // The close button pops without a value, so it ends here just like a sheet that gives no
    // answer. The test is for a valid variant and not for a nonzero number, so an enumerator with
    // the value 0 would still count as a choice.
    if (!answer || !answer->isValid()) co_return std::nullopt;
    co_return static_cast<SummaryPropagationIntent>(answer->toInt());
}

// ---------------------------------------------------------------- review

QCoro::Task<bool> showSummaryChangeReviewSheet(QWidget *context, QString graphId, SummaryPreparedChange change,
                                               std::shared_ptr<StoryRepository> repository, QString workId,
                                               QString targetName) {
    // Only a change still waiting for review may be shown. Any other state throws before a sheet
    // opens, and the exception reaches whoever awaits the task.
    if (change.state != SummaryProposalState::needsReview) {
        throw StoryRefusal(StoryRefusal::summaryReviewNeedsPending);
    }
    // The widget may be destroyed while the sheet is open or the approval is running, so it is
    // tested again after each wait.
    const QPointer<QWidget> caller(context);
    AppSheetConfig config;
    config.title = appText(QStringLiteral("rhythmTree.changeReview.title"));
    if (!targetName.isEmpty()) config.title += QStringLiteral(" · ") + targetName;
    config.maxWidth = 560;
    config.contentKey = QStringLiteral("summary-change-review-sheet");
    // The sheet needs only the texts of the proposal. The whole change stays with the coroutine,
    // which passes it to the repository on approval.
    const SummaryChangeProposal proposal = change.proposal;
    const AppSheet::Builder builder = [proposal](AppSheetFrame &frame) -> QWidget * {
        auto *box = new QWidget;
        box->setObjectName(QStringLiteral("summary-change-review"));
        auto *outer = new QVBoxLayout(box);
        outer->setContentsMargins(0, 0, 0, 0);
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(plainLabel(appText(QStringLiteral("rhythmTree.changeReview.body")), content));
        column->addWidget(heading(appText(QStringLiteral("rhythmTree.changeReview.current")), content));
        QLabel *current = plainLabel(proposal.previousSummary, content, true);
        current->setObjectName(QStringLiteral("summary-review-current"));
        column->addWidget(current);
        column->addWidget(heading(appText(QStringLiteral("rhythmTree.changeReview.suggested")), content));
        QLabel *suggested = plainLabel(proposal.summary, content, true);
        suggested->setObjectName(QStringLiteral("summary-review-suggested"));
        column->addWidget(suggested);
        column->addStretch(1);
        // Only the texts scroll. The two buttons are added to the outer layout below, so they stay
        // in view however long the summaries are.
        outer->addWidget(aiFlowScrolled(content), 1);
        auto *actions = new QHBoxLayout();
        actions->addStretch(1);
        AppSheetFrame *sheet = &frame;
        QPushButton *keep =
            button(appText(QStringLiteral("rhythmTree.changeReview.keepOriginal")), "summary-review-keep", nullptr, box);
        QObject::connect(keep, &QPushButton::clicked, sheet, [sheet] { sheet->pop(false); });
        QPushButton *accept =
            button(appText(QStringLiteral("rhythmTree.changeReview.accept")), "summary-review-accept", "filled", box);
        QObject::connect(accept, &QPushButton::clicked, sheet, [sheet] { sheet->pop(true); });
        actions->addWidget(keep);
        actions->addWidget(accept);
        outer->addLayout(actions);
        return box;
    };
    const std::optional<QVariant> answer = co_await AppSheet::show(context, config, builder);
    // A sheet closed without an answer counts the same as keeping the original. If the calling
    // widget has gone by now, false is returned and nothing is written, even after an accept.
    if (!answer || !answer->toBool() || !caller) co_return false;
    std::exception_ptr failure;
    try {
        // The one write in this flow. When it throws, the user gets the reason in a snack bar and
        // the caller gets false, so the change is not recorded as accepted.
        co_await repository->approvePendingSummary(graphId, change, workId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (caller) {
            AppSnackBar::show(caller, appText(QStringLiteral("rhythmTree.changeReview.notUpdated"),
                                              {{QStringLiteral("error"), summaryFlowErrorText(failure)}}));
        }
        co_return false;
    }
    // The snack bar needs a living widget but the result does not: once the approval has gone
    // through, true is returned even if the caller has disappeared.
    if (caller) AppSnackBar::show(caller, appText(QStringLiteral("rhythmTree.changeReview.updated")));
    co_return true;
}

// ---------------------------------------------------------------- results

SummarySyncResultsView::SummarySyncResultsView(SummaryBatchResult result, std::shared_ptr<State> state,
                                               SummarySyncResultsOptions options, AppSheetFrame *frame,
                                               QWidget *parent)
    : QWidget(parent), _result(std::move(result)), _state(std::move(state)), _options(std::move(options)),
      _frame(frame) {
    setObjectName(QStringLiteral("summary-sync-results"));
    // Counted once: accepting or keeping changes the rows, not what the sync brought.
    _counts = appText(QStringLiteral("rhythmTree.syncResult.summary"),
                      {{QStringLiteral("applied"), QString::number(_result.appliedTargetIds.size())},
                       {QStringLiteral("unchanged"), QString::number(_result.unchangedTargetIds.size())},
                       {QStringLiteral("pending"), QString::number(_result.pendingChanges.size())},
                       {QStringLiteral("failed"), QString::number(_result.errorsByTarget.size())}});
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The rows sit in a widget of their own inside the scroll area, so _rebuild can empty and
    // refill them while the scroll area around them stays.
    _list = new QWidget;
    _rows = new QVBoxLayout(_list);
    _rows->setContentsMargins(0, 0, 0, 0);
    _rows->setSpacing(4);
    outer->addWidget(aiFlowScrolled(_list), 1);
    // Comes last because it reads the counts text and fills the layout created above.
    _rebuild();
}

// Finds the row by the targetId property set in _rebuild. Rows on their way out have already lost
// their object name, so a search right after a rebuild finds the new row. Returns null when the id
// has no pending row.
QPushButton *SummarySyncResultsView::pendingRow(const QString &targetId) const {
    const QList<QPushButton *> rows =
        _list->findChildren<QPushButton *>(QStringLiteral("summary-sync-pending-row"), Qt::FindDirectChildrenOnly);
    for (QPushButton *row : rows) {
        if (row->property("targetId").toString() == targetId) return row;
    }
    return nullptr;
}

// Marks as kept whatever is still undecided and leaves earlier decisions alone: with three pending
// changes and one accepted, the other two become kept. It changes only the shared state and the
// rows and does not call the repository.
void SummarySyncResultsView::keepAll() {
    for (const SummaryPreparedChange &change : std::as_const(_result.pendingChanges)) {
        const QString &id = change.proposal.targetId;
        if (!_state->accepted.contains(id) && !_state->kept.contains(id)) _state->kept << id;
    }
    _rebuild();
}

UiTask<> SummarySyncResultsView::_review(SummaryPreparedChange change) {
    // What is needed across the wait is copied into the coroutine first, because the view may be
    // destroyed while the review sheet is open. After the wait, members are used only once the
    // frame is known to be alive and unfinished.
    const std::shared_ptr<State> state = _state;
    const QPointer<AppSheetFrame> frame = _frame;
    const auto review = _options.review;
    const bool accepted = co_await review(this, change);
    // A change accepted after the results sheet closed is written but offers nothing further.
    if (!accepted || !frame || frame->isFinished()) co_return;
    const QString id = change.proposal.targetId;
    // The id may have been decided during the wait. Together with the same test in keepAll, this
    // keeps an id in at most one of the two lists, and only once.
    if (state->accepted.contains(id) || state->kept.contains(id)) co_return;
    state->accepted << id;
    _rebuild();
}

// Throws away all rows and builds them again from the result and the shared state: the counts, the
// updated targets, the unchanged ones, the pending ones, the failures and the close button. It
// runs at construction and after a decision, so the rows need no updating in place.
void SummarySyncResultsView::_rebuild() {
    while (QLayoutItem *item = _rows->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // A row may be going away inside its own click: hidden and unnamed now, deleted later.
            widget->hide();
            widget->setObjectName(QString());
            widget->deleteLater();
        }
        // Deleting the layout item frees the item alone; the widget it held is deleted separately
        // through deleteLater.
        delete item;
    }
    // The old button is already queued for deletion, and with fewer than two pending changes no
    // new one takes its place.
    _keepAll = nullptr;
    QLabel *counts = plainLabel(_counts, _list);
    counts->setObjectName(QStringLiteral("summary-sync-counts"));
    _rows->addWidget(counts);
    // Two is the least for which one button saves a step. The size counts decided changes too, so
    // the button does not vanish as the author works through the list.
    if (_result.pendingChanges.size() >= 2) {
        _keepAll = button(appText(QStringLiteral("rhythmTree.syncResult.keepAll")), "summary-sync-keep-all", "outlined",
                          _list);
        connect(_keepAll, &QPushButton::clicked, this, &SummarySyncResultsView::keepAll);
        _rows->addWidget(_keepAll, 0, Qt::AlignLeft);
    }
    // An error's text may run long and wraps; the status words do not.
    const auto staticRow = [this](const QString &icon, const QString &title, const QString &subtitle, bool wraps) {
        auto *row = new QFrame(_list);
        row->setObjectName(QStringLiteral("summary-sync-row"));
        auto *line = new QHBoxLayout(row);
        line->addWidget(rowIcon(icon, row));
        auto *texts = new QVBoxLayout();
        texts->addWidget(rowTitle(title, row));
        texts->addWidget(wraps ? plainLabel(subtitle, row) : oneLine(subtitle, row));
        line->addLayout(texts, 1);
        row->setAccessibleName(title + QStringLiteral(" · ") + subtitle);
        _rows->addWidget(row);
    };
    const QHash<QString, QString> &names = _options.names;
    for (const QString &id : std::as_const(_result.appliedTargetIds)) {
        staticRow(QStringLiteral("✓"), summaryTargetName(names, id), appText(QStringLiteral("rhythmTree.syncResult.updated")),
                  false);
    }
    for (const QString &id : std::as_const(_result.unchangedTargetIds)) {
        staticRow(QStringLiteral("–"), summaryTargetName(names, id),
                  appText(QStringLiteral("rhythmTree.syncResult.unchanged")), false);
    }
    for (const SummaryPreparedChange &change : std::as_const(_result.pendingChanges)) {
        const QString id = change.proposal.targetId;
        const bool accepted = _state->accepted.contains(id);
        // Accepted is tested first, so the subtitle below has exactly one of three states:
        // accepted, kept or needing review.
        const bool kept = !accepted && _state->kept.contains(id);
        const QString subtitle = appText(accepted ? QStringLiteral("rhythmTree.syncResult.accepted")
                                         : kept   ? QStringLiteral("rhythmTree.syncResult.keptOriginal")
                                                  : QStringLiteral("rhythmTree.syncResult.needsReview"));
        const QString title = summaryTargetName(names, id);
        auto *row = new QPushButton(_list);
        row->setObjectName(QStringLiteral("summary-sync-pending-row"));
        row->setProperty("targetId", id);
        row->setFlat(true);
        row->setAccessibleName(title + QStringLiteral(" · ") + subtitle);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(8, 6, 8, 6);
        line->addWidget(rowIcon(QStringLiteral("⟳"), row));
        auto *texts = new QVBoxLayout();
        texts->addWidget(rowTitle(title, row));
        texts->addWidget(oneLine(subtitle, row));
        line->addLayout(texts, 1);
        line->addWidget(rowIcon(QStringLiteral("›"), row));
        // The labels cover much of the button; without this they could take the mouse events meant
        // for it. The title is handled in rowTitle, which sets the same attribute itself.
        for (QLabel *label : row->findChildren<QLabel *>()) label->setAttribute(Qt::WA_TransparentForMouseEvents);
        // A QPushButton takes its size hint from its own text and icon, which are empty here, and
        // not from a layout placed inside it. Without this minimum the row could be squeezed below
        // the height of its contents.
        row->setMinimumHeight(line->sizeHint().height());
        // Only a change still waiting for the author opens its review.
        row->setEnabled(!accepted && !kept);
        const QPointer<SummarySyncResultsView> self(this);
        // Each row captures its own copy of the change, so a click does not depend on the loop
        // variable. The review is a coroutine, and detachTask lets it run on after the click
        // handler returns.
        connect(row, &QPushButton::clicked, this, [self, change] {
            if (self) detachTask(self, self->_review(change), summarySheetsTaskSource);
        });
        _rows->addWidget(row);
    }
    for (auto it = _result.errorsByTarget.cbegin(); it != _result.errorsByTarget.cend(); ++it) {
        // A target's failure is kept as "Bad state: <message>"; the author reads the message alone,
        // in the interface language.
        QString failure = it.value();
        static const QString statePrefix = QStringLiteral("Bad state: ");
        // The prefix is 11 characters long, so "Bad state: timeout" becomes "timeout"; a text
        // without the prefix is left as it is.
        if (failure.startsWith(statePrefix)) failure = failure.mid(statePrefix.size());
        // The text is passed twice, as the code to look up and as the fallback, since the stored
        // string may be either a code or a readable message. This is the one static row whose
        // subtitle may wrap.
        staticRow(QStringLiteral("!"), summaryTargetName(names, it.key()), aiRunNoticeText(aiDisplayErrorMessage(failure, failure)), true);
    }
    QPushButton *close = button(appText(QStringLiteral("rhythmTree.syncResult.close")), "summary-sync-close", nullptr, _list);
    connect(close, &QPushButton::clicked, this, [this] {
        // Pops without a value: the decisions are already in the shared state, so the sheet has no
        // answer to carry.
        if (_frame) _frame->pop();
    });
    _rows->addWidget(close, 0, Qt::AlignRight);
    _rows->addStretch(1);
}

QCoro::Task<> showSummarySyncResultsSheet(QWidget *context, QString graphId,
                                          std::function<QCoro::Task<>(QString targetId)> onAncestorReview,
                                          std::shared_ptr<StoryRepository> repository, SummaryBatchResult result,
                                          QString workId, SummarySyncResultsOptions options) {
    // Created here and not in the view, because the accepted ids are read after the sheet has
    // closed and the view may be gone.
    const auto state = std::make_shared<SummarySyncResultsView::State>();
    // A caller may supply its own review step. Otherwise the review sheet above is used, with its
    // graph, repository and work captured by value so that they last as long as the options do.
    if (!options.review) {
        const QHash<QString, QString> names = options.names;
        options.review = [graphId, repository, workId, names](QWidget *from, SummaryPreparedChange change) {
            // The name has to be looked up before the change is moved into the call on the next
            // line.
            const QString name = summaryTargetName(names, change.proposal.targetId);
            return showSummaryChangeReviewSheet(from, graphId, std::move(change), repository, workId, name);
        };
    }
    AppSheetConfig config;
    config.title = appText(QStringLiteral("rhythmTree.syncResult.title"));
    config.maxWidth = 640;
    const double fraction = appSheetContentHeightFraction(context);
    // The same fraction as minimum and maximum fixes the height, so the sheet does not change size
    // when a decision rebuilds the rows.
    config.minHeightFraction = fraction;
    config.maxHeightFraction = fraction;
    config.contentKey = QStringLiteral("summary-sync-results-sheet");
    const AppSheet::Builder builder = [result, state, options](AppSheetFrame &frame) -> QWidget * {
        return new SummarySyncResultsView(result, state, options, &frame);
    };
    co_await AppSheet::show(context, config, builder);
    // A copy, so the loop below walks a list that cannot change while it waits.
    const QStringList accepted = state->accepted;
    if (!onAncestorReview) co_return;
    // The callbacks run one after another in the order of acceptance: with A accepted before B,
    // B's starts only when A's has finished. Kept changes trigger none, and an exception from one
    // callback ends the loop and reaches the caller.
    for (const QString &id : accepted) co_await onAncestorReview(id);
}

} // namespace inkvale
