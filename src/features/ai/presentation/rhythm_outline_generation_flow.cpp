/*
 * Has the AI propose child nodes for an outline node and writes the ones the author keeps beneath
 * it. runOutlineFlow turns away unsuitable nodes, then fills an AiFlowRecipe whose callbacks share
 * one OutlineFlowState through a shared_ptr. The count has to be chosen before the prompt and the
 * parser run, since both read it from that state, and the same step creates the mutation service
 * that later does the writing. Chapter ranges are previewed twice: for the count asked for, and
 * again for the number of candidates kept. The two sheets hand their results back as QVariants,
 * which the functions that open them unpack.
 */
#include "features/ai/presentation/rhythm_outline_generation_flow.h"

#include "app/platform/app_tasks.h"
#include "app/theme_service.h"
#include "features/ai/data/ai_error_feedback.h"
#include "features/ai/presentation/ai_flow_runner.h"
#include "features/ai/presentation/ai_generation_flow_support.h"
#include "features/ai/presentation/ai_run_notice_text.h"
#include "features/story/application/rhythm_tree_mutation_service.h"
#include "features/story/data/story_repository.h"
#include "l10n/message_keys.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace inkvale {

namespace {

constexpr QLatin1StringView outlineFlowSource{"rhythm_outline_generation"};
// Both limits are compared with QString::size() after trimming, so they count UTF-16 units: a
// character outside the basic plane, such as most emoji, uses two.
constexpr qsizetype outlineTitleLimit = 80;
constexpr qsizetype outlineSummaryLimit = 400;

// Used by the count sheet and the final confirmation, so both word a range the same way.
QString rangeText(const RhythmChildRange &range) {
    return aiFlowChapterRange(range.startChapter, range.endChapter);
}

// ---- Count sheet

class GenerationConfigContent : public QWidget {
public:
    // Builds every widget first and calls _loadPreview() last, because that call touches
    // _generate, _progress, _error and _ranges, which are null until they are created here.
    GenerationConfigContent(AppSheetFrame &frame, std::shared_ptr<RhythmTreeMutationService> mutations,
                            RhythmTreeOutlineNode node)
        : _frame(&frame), _mutations(std::move(mutations)), _node(std::move(node)) {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        QLabel *title = aiFlowLabel(_node.title, this, QStringLiteral("rhythm-generate-node-title"));
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        column->addWidget(title);
        QLabel *summary = aiFlowLabel(_node.summary, this, QStringLiteral("rhythm-generate-node-summary"));
        // Caps the summary at four text lines plus 4 pixels, so a long one cannot push the count
        // chips down. With a line spacing of 16 the cap is 68.
        summary->setMaximumHeight(summary->fontMetrics().lineSpacing() * 4 + 4);
        column->addWidget(summary);

        column->addWidget(aiFlowLabel(aiFlowMessage(MessageKeys::aiFlowGenerateCount), this));
        auto *chips = new QHBoxLayout;
        auto *group = new QButtonGroup(this);
        group->setExclusive(true);
        for (int count = 1; count <= rhythmAiChildBatchMaxCount; ++count) {
            auto *chip = aiFlowPushButton(QString::number(count), QStringLiteral("rhythm-generate-count-%1").arg(count),
                                    QStringLiteral("outlined"), this);
            chip->setCheckable(true);
            chip->setChecked(count == _count);
            // The count doubles as the button id, so idClicked delivers it directly and no lookup
            // from chip to number is needed.
            group->addButton(chip, count);
            chips->addWidget(chip);
        }
        chips->addStretch(1);
        column->addLayout(chips);
        // idClicked reports user clicks only. Checking the default chip above therefore starts no
        // load, and the constructor has to request the first preview itself.
        connect(group, &QButtonGroup::idClicked, this, [this](int count) { _selectCount(count); });

        column->addWidget(aiFlowLabel(aiFlowMessage(MessageKeys::aiRhythmOutlineRangePreview), this));
        _progress = new QProgressBar(this);
        // An equal minimum and maximum puts the bar in its busy state, as the preview reports no
        // measurable progress.
        _progress->setRange(0, 0);
        _progress->setTextVisible(false);
        _progress->setAccessibleName(aiFlowMessage(MessageKeys::aiRhythmOutlineRangePreview));
        column->addWidget(_progress);
        _error = aiFlowErrorLabel(QString(), this, QStringLiteral("rhythm-generate-preview-error"));
        _error->hide();
        column->addWidget(_error);
        _ranges = aiFlowLabel(QString(), this, QStringLiteral("rhythm-generate-preview-ranges"));
        _ranges->hide();
        column->addWidget(_ranges);
        column->addWidget(aiFlowLabel(aiFlowMessage(MessageKeys::aiRhythmOutlineEstimate), this));
        column->addStretch(1);
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        QPushButton *cancel = aiFlowPushButton(aiFlowMessage(MessageKeys::aiFlowCancel),
                                               QStringLiteral("rhythm-generate-cancel"), QStringLiteral("text"), this);
        _generate = aiFlowPushButton(aiFlowMessage(MessageKeys::aiFlowGenerate),
                                     QStringLiteral("rhythm-generate-confirm"), QStringLiteral("filled"), this);
        row->addWidget(cancel);
        row->addWidget(_generate);
        column->addLayout(row);
        connect(cancel, &QPushButton::clicked, this, [this] {
            if (_frame) _frame->reject();
        });
        connect(_generate, &QPushButton::clicked, this, [this] {
            // Pops the count only once a preview for it has loaded, which repeats the condition
            // that enables the button. The value travels as an int and is read back with toInt()
            // in _showRhythmOutlineConfigSheet.
            if (_frame && _previewLoaded) _frame->pop(_count);
        });
        _loadPreview();
    }

    // Clicking the chip that is already selected also lands here and loads again. That is how a
    // failed preview is retried, as the sheet has no separate retry button.
    void _selectCount(int count) {
        _count = count;
        _previewLoaded = false;
        _loadPreview();
    }

    // Starts a preview for the current count and locks Generate until it arrives. Each call takes
    // a new number: if the author picks 4 and then 5 while the first preview for 3 is pending, the
    // requests are 1, 2 and 3, and only the answer to number 3 is shown.
    void _loadPreview() {
        const int request = ++_request;
        _previewLoaded = false;
        _generate->setEnabled(false);
        _progress->show();
        _error->hide();
        _ranges->hide();
        // The coroutine lambda captures nothing and takes all it needs as by-value parameters.
        // Parameters are copied into the coroutine frame, while captures would live in this local
        // closure, which is gone once _loadPreview() returns and the load is still suspended.
        const auto load = [](QPointer<GenerationConfigContent> self, std::shared_ptr<RhythmTreeMutationService> mutations,
                             int count, QString nodeId, int number) -> QCoro::Task<> {
            // Stays empty when the preview throws, which lets _applyPreview tell a failure from a
            // list that did arrive.
            std::optional<QList<RhythmChildRange>> ranges;
            QString failure;
            try {
                ranges = co_await mutations->previewChildRanges(count, nodeId);
            } catch (const std::exception &error) {
                failure = aiRunNoticeText(describeException(error));
            }
            // Only the latest request counts; older ones may finish after it.
            if (!self || self->_request != number) co_return;
            self->_applyPreview(ranges, failure);
        };
        // Nobody awaits the load, so it may outlive the sheet. The QPointer made from this turns
        // null in that case, and the shared_ptr copy keeps the service alive until the call ends.
        detachTask(load(this, _mutations, _count, _node.id(), request), outlineFlowSource);
    }

    // Ends the loading state in either case. Without ranges the failure text is shown and Generate
    // stays disabled; the text is ignored when ranges are present.
    void _applyPreview(const std::optional<QList<RhythmChildRange>> &ranges, const QString &failure) {
        _progress->hide();
        _previewLoaded = ranges.has_value();
        _generate->setEnabled(_previewLoaded);
        if (!ranges) {
            _error->setText(failure);
            _error->show();
            return;
        }
        QStringList lines;
        for (qsizetype i = 0; i < ranges->size(); ++i) {
            // Numbers start at 1 for the reader, so index 0 becomes "1: " followed by its range.
            lines << QStringLiteral("%1: %2").arg(i + 1).arg(rangeText(ranges->at(i)));
        }
        _ranges->setText(lines.join(QStringLiteral("    ")));
        _ranges->show();
    }

private:
    // Guarded, so the button handlers do nothing if the frame has already been destroyed.
    QPointer<AppSheetFrame> _frame;
    std::shared_ptr<RhythmTreeMutationService> _mutations;
    RhythmTreeOutlineNode _node;
    // The default count. The constructor checks the matching chip and the first preview uses it,
    // so chip and preview agree from the start.
    int _count = 3;
    // False while a load is running and after one has failed.
    bool _previewLoaded = false;
    // Number of the newest preview request. It only goes up, so a late answer can be recognized by
    // its lower number.
    int _request = 0;
    QProgressBar *_progress = nullptr;
    QLabel *_error = nullptr;
    QLabel *_ranges = nullptr;
    QPushButton *_generate = nullptr;
};

// ---- Review sheet

class CandidateReviewContent : public QWidget {
public:
    // Builds one editable row per candidate and keeps the row handles, because _apply() reads the
    // text as the author left it, not the candidates passed in.
    CandidateReviewContent(AppSheetFrame &frame, const QList<RhythmAiChildBatchCandidate> &candidates)
        : _frame(&frame) {
        const AiFlowReviewSheet sheet = aiFlowReviewSheet(this, frame, QStringLiteral("rhythm-generate"));
        for (qsizetype i = 0; i < candidates.size(); ++i) {
            AiFlowReviewRowSpec spec;
            spec.prefix = QStringLiteral("rhythm-generate");
            spec.index = i;
            spec.selectText = aiFlowMessage(MessageKeys::aiRhythmOutlineItem, {{"number", i + 1}});
            spec.titleLabel = aiFlowMessage(MessageKeys::aiRhythmOutlineTitle);
            spec.title = candidates.at(i).title;
            spec.summaryLabel = aiFlowMessage(MessageKeys::aiRhythmOutlineSummary);
            spec.summary = candidates.at(i).summary;
            _rows << aiFlowReviewRow(sheet, spec);
        }
        _error = sheet.error;
        connect(sheet.apply, &QPushButton::clicked, this, [this] { _apply(); });
    }

    // Checks the selected rows from top to bottom and stops at the first problem, leaving the
    // sheet and its edits open. Unselected rows are skipped before any check, so a blank or
    // repeated title there blocks nothing.
    void _apply() {
        QList<RhythmAiChildBatchCandidate> kept;
        QStringList titles;
        for (const AiFlowReviewRow &row : std::as_const(_rows)) {
            if (!row.selected->isChecked()) continue;
            // The trimmed text is both what is checked and what is returned. A title of 80 units
            // followed by a space passes, while 81 units without outer spaces are refused.
            const QString title = TextRules::trim(row.title->toPlainText());
            const QString summary = TextRules::trim(row.summary->toPlainText());
            QString problem;
            if (title.isEmpty() || summary.isEmpty()) {
                problem = aiFlowMessage(MessageKeys::aiFlowTitleSummaryRequired);
            } else if (title.size() > outlineTitleLimit || summary.size() > outlineSummaryLimit) {
                problem = aiFlowMessage(MessageKeys::aiRhythmOutlineLengthLimits);
            } else if (titles.contains(title)) {
                problem = aiFlowMessage(MessageKeys::aiRhythmOutlineTitlesDiffer);
            }
            if (!problem.isEmpty()) {
                _showError(problem);
                return;
            }
            titles << title;
            kept << RhythmAiChildBatchCandidate{title, summary};
        }
        // Reached with an empty list only when no row was selected, since a selected row has
        // either been kept or ended the method.
        if (kept.isEmpty()) {
            _showError(aiFlowMessage(MessageKeys::aiRhythmOutlineSelectOne));
            return;
        }
        // Each candidate is packed as a two-string list, title first.
        // _showRhythmOutlineReviewSheet unpacks by position, so the order must change in both
        // places together.
        QVariantList rows;
        for (const RhythmAiChildBatchCandidate &candidate : kept) rows << QVariant(QStringList{candidate.title, candidate.summary});
        if (_frame) _frame->pop(rows);
    }

private:
    void _showError(const QString &text) {
        _error->setText(text);
        _error->show();
    }

    QPointer<AppSheetFrame> _frame;
    QList<AiFlowReviewRow> _rows;
    QLabel *_error = nullptr;
};

// Asks once more before anything is written, listing each title beside the range it would get. The
// lists are taken by value because the coroutine suspends while the dialog is open.
QCoro::Task<bool> showOutlineFinalConfirm(QWidget *context, QList<RhythmAiChildBatchCandidate> candidates,
                                   QList<RhythmChildRange> ranges) {
    AiFlowDialog dialog;
    dialog.title = aiFlowMessage(candidates.size() == 1 ? MessageKeys::aiRhythmOutlineConfirmTitleOne
                                                        : MessageKeys::aiRhythmOutlineConfirmTitle,
                                 {{"count", candidates.size()}});
    dialog.contentKey = QStringLiteral("rhythm-generate-final-confirm");
    dialog.body = [candidates, ranges] {
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        // Created without a parent; adding it to the layout of body makes body its owner.
        column->addWidget(aiFlowLabel(aiFlowMessage(MessageKeys::aiRhythmOutlineConfirmNote)));
        // Candidate i is paired with range i, and the loop stops at the shorter list so that
        // neither is read past its end.
        for (qsizetype i = 0; i < candidates.size() && i < ranges.size(); ++i) {
            column->addWidget(aiFlowLabel(candidates.at(i).title + QStringLiteral(" · ") + rangeText(ranges.at(i)), body,
                                          QStringLiteral("rhythm-generate-final-line-%1").arg(i)));
        }
        return body;
    };
    dialog.buttons = {
        AiFlowButton{aiFlowMessage(MessageKeys::aiFlowCancel), false, QStringLiteral("rhythm-generate-final-cancel")},
        AiFlowButton{aiFlowMessage(MessageKeys::aiRhythmOutlineCreate), true,
                     QStringLiteral("rhythm-generate-final-create"), true}};
    const std::optional<QVariant> answer = co_await showAiFlowDialog(context, dialog);
    // A dialog closed without an answer counts as a no, just like an answer of false.
    co_return answer && answer->toBool();
}

QCoro::Task<> showOutlineErrorDialog(QWidget *context, std::exception_ptr error) {
    AiFlowDialog dialog;
    dialog.title = aiFlowMessage(MessageKeys::aiFlowGenerationFailed);
    dialog.contentKey = QStringLiteral("rhythm-generate-error");
    // The text is worked out before the dialog opens, so the body builder needs only a string and
    // not the exception.
    const QString text = aiRunNoticeText(describeAnalysisError(error));
    dialog.body = [text] { return aiFlowLabel(text); };
    dialog.buttons = {AiFlowButton{aiFlowMessage(MessageKeys::aiFlowClose), true,
                                   QStringLiteral("rhythm-generate-error-close"), true}};
    co_await showAiFlowDialog(context, dialog);
}

// Gives the text of an expected refusal, meaning a StateError or an AppException with the code
// "invalid_argument", and an empty string for anything else. Callers branch on that emptiness. The
// pointer must hold an exception, as rethrowing a null one is undefined.
QString refusalText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const StateError &refusal) {
        return aiRunNoticeText(refusal.message());
    } catch (const AppException &refusal) {
        if (refusal.code() == QLatin1String("invalid_argument")) return aiRunNoticeText(refusal.message());
    } catch (...) {
    }
    return {};
}

// What the outline flow's steps share.
struct OutlineFlowState {
    // The widget can be destroyed during any await, so it is held weakly and has to be checked
    // again after each one.
    QPointer<QWidget> context;
    AiAccess access;
    AiBillingCallback billing;
    std::shared_ptr<StoryRepository> repository;
    QString workId;
    RhythmTreeOutlineNode node;
    // Null until outlineFlowChooseCount creates it.
    std::shared_ptr<RhythmTreeMutationService> mutations;
    // 0 until the author confirms the count sheet. The prompt and the parser both use this value,
    // so the number asked for and the number given to the parser match.
    int count = 0;
};
using OutlineFlowCandidates = QList<RhythmAiChildBatchCandidate>;

// Returns false when the sheet closes without a count, and state->count then keeps its old value.
QCoro::Task<bool> outlineFlowChooseCount(std::shared_ptr<OutlineFlowState> state) {
    state->mutations = std::make_shared<RhythmTreeMutationService>(state->repository);
    const std::optional<int> count = co_await _showRhythmOutlineConfigSheet(state->context, state->mutations, state->node);
    if (!count) co_return false;
    state->count = *count;
    co_return true;
}

// Loads the work at this point because the prompt also includes its summary, which the node does
// not carry. A failed load leaves as an exception.
QCoro::Task<SummaryAiPrompt> outlineFlowPrompt(std::shared_ptr<OutlineFlowState> state) {
    const StoryWork work = co_await state->repository->getWorkOrThrow(state->workId);
    const RhythmTreeOutlineNode &node = state->node;
    // The prompt's own words for the level, not a text the author reads.
    const QString label = node.level == RhythmTreeOutlineLevel::book ? QStringLiteral("大节奏") : QStringLiteral("小节奏");
    // The node's summary goes in before its title. Both are strings, so swapping them would still
    // compile and only garble the prompt.
    co_return buildRhythmAiChildBatchPrompt(state->count, label, node.summary, node.title, TextRules::trim(work.summary));
}

// Folds an empty selection into "no answer", so the step that creates nodes is not handed an empty
// list.
QCoro::Task<std::optional<OutlineFlowCandidates>> outlineFlowReview(std::shared_ptr<OutlineFlowState> state,
                                                                    OutlineFlowCandidates proposed) {
    std::optional<OutlineFlowCandidates> kept = co_await _showRhythmOutlineReviewSheet(state->context, proposed);
    if (kept && kept->isEmpty()) kept.reset();
    co_return kept;
}

// Previews ranges for the kept candidates, asks for a last confirmation, then creates the nodes.
// Every exit before createChildrenBatch leaves the story unwritten, and the result is true only if
// at least one node came back.
QCoro::Task<bool> outlineFlowCreate(std::shared_ptr<OutlineFlowState> state, OutlineFlowCandidates kept) {
    const QPointer<QWidget> context = state->context;
    // The author may have kept fewer than were asked for: the ranges follow the kept count.
    QList<RhythmChildRange> ranges;
    std::exception_ptr rangeFailure;
    try {
        const int keptCount = static_cast<int>(kept.size());
        const QString nodeId = state->node.id();
        ranges = co_await state->mutations->previewChildRanges(keptCount, nodeId);
    } catch (...) {
        rangeFailure = std::current_exception();
    }
    // Checked before the failure is looked at: with the widget gone there is nowhere to show a
    // message or ask for confirmation, so even a failed preview ends quietly.
    if (!context) co_return false;
    if (rangeFailure) {
        const QString refusal = refusalText(rangeFailure);
        // A refusal is explained here and ends the step, while an unexpected failure leaves as the
        // original exception for the caller to handle.
        if (refusal.isEmpty()) std::rethrow_exception(rangeFailure);
        aiFlowShowMessage(context, refusal);
        co_return false;
    }
    // Every kept candidate needs a range of its own. With 3 kept and 2 ranges returned, nothing is
    // created.
    if (ranges.size() != kept.size()) {
        aiFlowShowMessage(context, aiFlowMessage(MessageKeys::aiRhythmOutlineRangesIncomplete));
        co_return false;
    }
    const bool confirmed = co_await showOutlineFinalConfirm(context, kept, ranges);
    // The widget may have gone while the dialog was open, so a yes alone is not enough to start
    // writing.
    if (!confirmed || !context) co_return false;

    // Set only when the batch call returns, which keeps a failed call apart from one that returned
    // no nodes.
    std::optional<qsizetype> created;
    QString failureText;
    try {
        const QString parentId = state->node.id();
        // Only the candidates and the parent id are passed on. The ranges previewed above served
        // the check and the confirmation and are not handed over.
        const QList<StoryGraphNode> nodes = co_await state->mutations->createChildrenBatch(kept, parentId);
        created = nodes.size();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        failureText = refusalText(failure);
        // Unlike the preview step, a failure while writing is not rethrown: what refusalText does
        // not recognize gets a general description, so it ends as a message here.
        if (failureText.isEmpty()) failureText = aiRunNoticeText(describeException(failure));
    }
    if (!created) {
        aiFlowShowMessage(context, failureText);
        co_return false;
    }
    // Reports the number of nodes returned, not the number of candidates sent.
    aiFlowShowMessage(context, aiFlowMessage(*created == 1 ? MessageKeys::aiRhythmOutlineCreatedOne
                                                           : MessageKeys::aiRhythmOutlineCreated,
                                             {{"count", *created}}));
    co_return *created > 0;
}

// The three guards run before any recipe step, so a beat, a placeholder or a node with a blank
// summary is refused before access is requested or the AI is asked for anything.
QCoro::Task<bool> runOutlineFlow(QPointer<QWidget> context, AiAccess access, AiBillingCallback billing,
                          std::shared_ptr<StoryRepository> repository, QString workId, RhythmTreeOutlineNode node) {
    if (node.level == RhythmTreeOutlineLevel::beat) {
        aiFlowShowMessage(context, aiFlowMessage(MessageKeys::aiRhythmOutlineBeatNoChildren));
        co_return false;
    }
    if (node.isPlaceholder()) {
        aiFlowShowMessage(context, aiFlowMessage(MessageKeys::aiRhythmOutlinePlaceholderNoChildren));
        co_return false;
    }
    if (TextRules::isBlank(node.summary)) {
        aiFlowShowMessage(context, aiFlowMessage(MessageKeys::aiFlowSummaryFirst));
        co_return false;
    }
    // The initializer stops at node, leaving mutations and count at their defaults. The node,
    // repository, work id and billing callback are moved in, so from here on they must be read
    // from state and not from the parameters.
    auto state = std::make_shared<OutlineFlowState>(
        OutlineFlowState{context, access, std::move(billing), std::move(repository), std::move(workId), std::move(node)});
    AiFlowRecipe<OutlineFlowCandidates> recipe;
    // Each callback captures the shared_ptr by value, so the state lives as long as any callback
    // or step still needs it.
    recipe.access = [state] {
        return aiRhythmFlowAccess(state->context, state->access, state->repository, state->billing);
    };
    recipe.prepare = [state](const AiAccessGrant &) { return outlineFlowChooseCount(state); };
    recipe.prompt = [state] { return outlineFlowPrompt(state); };
    recipe.progress = {aiFlowMessage(MessageKeys::aiRhythmOutlineProgress), QStringLiteral("rhythm-generate-progress"), 80};
    // Reads the count when an answer is parsed. Copying it while the recipe is being filled would
    // capture 0.
    recipe.parse = [state](const QString &answer) { return parseRhythmAiChildBatchCandidates(answer, state->count); };
    recipe.failed = [state](std::exception_ptr failure) { return showOutlineErrorDialog(state->context, failure); };
    recipe.review = [state](OutlineFlowCandidates proposed) { return outlineFlowReview(state, std::move(proposed)); };
    recipe.apply = [state](OutlineFlowCandidates kept) { return outlineFlowCreate(state, std::move(kept)); };
    QCoro::Task<bool> flow = runAiFlow(context, std::move(recipe));
    const bool created = co_await std::move(flow);
    co_return created;
}

} // namespace

// Returns nullopt when the sheet ends without an answer, and otherwise the count popped by the
// Generate button. The builder holds its own copies of the service and the node.
QCoro::Task<std::optional<int>> _showRhythmOutlineConfigSheet(QWidget *context,
                                                              std::shared_ptr<RhythmTreeMutationService> mutations,
                                                              RhythmTreeOutlineNode node) {
    AppSheetConfig config = aiFlowSheetConfig(context, aiFlowMessage(MessageKeys::aiRhythmOutlineConfigTitle),
                                              QStringLiteral("rhythm-generate-config"));
    auto builder = [mutations, node](AppSheetFrame &frame) -> QWidget * {
        return new GenerationConfigContent(frame, mutations, node);
    };
    const std::optional<QVariant> answer = co_await AppSheet::show(context, config, std::move(builder));
    if (!answer) co_return std::nullopt;
    co_return answer->toInt();
}

// Shows the candidates for editing and turns the popped rows back into candidates. No answer gives
// nullopt, which differs from an empty list.
QCoro::Task<std::optional<QList<RhythmAiChildBatchCandidate>>>
_showRhythmOutlineReviewSheet(QWidget *context, QList<RhythmAiChildBatchCandidate> candidates) {
    AppSheetConfig config =
        aiFlowSheetConfig(context,
                          aiFlowMessage(candidates.size() == 1 ? MessageKeys::aiRhythmOutlineReviewTitleOne
                                                               : MessageKeys::aiRhythmOutlineReviewTitle,
                                        {{"count", candidates.size()}}),
                          QStringLiteral("rhythm-generate-review"));
    auto builder = [candidates](AppSheetFrame &frame) -> QWidget * { return new CandidateReviewContent(frame, candidates); };
    const std::optional<QVariant> answer = co_await AppSheet::show(context, config, std::move(builder));
    if (!answer) co_return std::nullopt;
    QList<RhythmAiChildBatchCandidate> kept;
    for (const QVariant &row : answer->toList()) {
        const QStringList texts = row.toStringList();
        // Reads the title and summary by position, so a row without exactly two strings is dropped
        // instead of being indexed out of range.
        if (texts.size() == 2) kept << RhythmAiChildBatchCandidate{texts.at(0), texts.at(1)};
    }
    co_return kept;
}

// Entry point of the flow. A null widget or repository ends it at once with false and no message.
QCoro::Task<bool> showRhythmOutlineGenerationFlow(QWidget *contextWidget, AiAccess access,
                                                  AiBillingCallback onBillingSettled,
                                                  std::shared_ptr<StoryRepository> repository, QString workId,
                                                  RhythmTreeOutlineNode node) {
    // The raw pointer is wrapped before the first suspension, so later checks notice if the widget
    // has been destroyed.
    const QPointer<QWidget> context(contextWidget);
    if (!context || !repository) co_return false;
    bool created = false;
    // C++ does not allow co_await inside a catch handler, so the exception is carried out of it
    // and the dialog is awaited afterwards. If the widget is gone by then, the failure is dropped
    // and the result stays false.
    std::exception_ptr failure;
    try {
        created = co_await runOutlineFlow(context, access, onBillingSettled, repository, workId, node);
    } catch (...) {
        failure = std::current_exception();
    }
    // What the flow does not handle itself still reaches the author.
    if (failure && context) co_await showOutlineErrorDialog(context, failure);
    co_return created;
}

} // namespace inkvale
