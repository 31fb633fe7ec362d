/*
 * Walks an author from one outline beat to chapters written in the story, as a chain of coroutine
 * steps around runAiFlow. The steps share a ChapterFlowState: choosing chapters loads the block
 * and the chapter list, builds the slot plan and fills the targets, which the prompt, the parser
 * and the review sheet then rely on. Two sheets collect choices, one for how many slots to
 * generate and one for editing the candidates, and a last dialog must be accepted before the
 * service writes. The launching widget can vanish during a wait, so it is held in a QPointer and
 * checked again before further interface work or the write.
 */
#include "features/ai/presentation/rhythm_chapter_generation_flow.h"

#include "app/theme_service.h"
#include "features/ai/data/ai_error_feedback.h"
#include "features/ai/presentation/ai_flow_runner.h"
#include "features/ai/presentation/ai_generation_flow_support.h"
#include "features/ai/presentation/ai_run_notice_text.h"
#include "features/story/application/rhythm_chapter_generation_service.h"
#include "features/story/data/story_repository.h"
#include "l10n/message_keys.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>
#include <variant>

namespace inkvale {

namespace {

// The limits apply to trimmed text and are counted in QString units, so a title of exactly 80
// passes and one of 81 is refused. A character outside the basic plane, such as many emoji, counts
// as two.
constexpr qsizetype chapterTitleLimit = 80;
constexpr qsizetype chapterSummaryLimit = 600;
// Upper bound on earlier summaries quoted as context; _buildAdjacentContext stops collecting once
// it has this many lines.
constexpr qsizetype contextChapters = 4;

// Tells the author whether a slot will become a new chapter or fill in one that exists. Only the
// missing status counts as new; each other status gets the fill wording.
QString slotLine(const RhythmChapterSlot &slot) {
    return slot.status == RhythmChapterSlotStatus::missing
               ? aiFlowMessage(MessageKeys::aiRhythmChapterSlotNew, {{"number", slot.number}})
               : aiFlowMessage(MessageKeys::aiRhythmChapterSlotFill, {{"number", slot.number}});
}

// ---- Count sheet

class ChapterConfigContent : public QWidget {
public:
    // The generatable slots are copied out of the plan once, so the preview keeps working from one
    // fixed list however often the count changes.
    ChapterConfigContent(AppSheetFrame &frame, const RhythmTreeOutlineNode &beat, const RhythmChapterSlotPlan &plan)
        : _frame(&frame), _generatable(plan.generatableSlots()) {
        // Preselects three chapters, or fewer when the plan allows fewer: a maximum of 8 gives 3,
        // a maximum of 2 gives 2. The loop below checks the chip with the same number, so chip and
        // field start in agreement.
        _count = std::min(3, plan.maxGenerateCount());
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        QLabel *title = aiFlowLabel(beat.title, body, QStringLiteral("rhythm-chapter-beat-title"));
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        column->addWidget(title);
        QLabel *summary = aiFlowLabel(beat.summary, body, QStringLiteral("rhythm-chapter-beat-summary"));
        // Caps the beat summary at the height of four text lines plus 4 pixels, so a long summary
        // cannot push the count chips far down the sheet.
        summary->setMaximumHeight(summary->fontMetrics().lineSpacing() * 4 + 4);
        column->addWidget(summary);
        // The plan may have no range label; an empty string then goes through the same localizing
        // call.
        const QString label = aiFlowLocalizedChapterLine(plan.rangeLabel.value_or(QString()));
        const QStringList chipTexts = {
            aiFlowMessage(MessageKeys::aiRhythmChapterFactRange, {{"range", label}}),
            aiFlowMessage(MessageKeys::aiRhythmChapterFactComplete, {{"count", plan.withSummaryCount}}),
            aiFlowMessage(MessageKeys::aiRhythmChapterFactEmpty, {{"count", plan.emptySummaryCount}}),
            aiFlowMessage(MessageKeys::aiRhythmChapterFactAppendable, {{"count", plan.appendableCount}})};
        auto *facts = new QHBoxLayout;
        for (qsizetype i = 0; i < chipTexts.size(); ++i) {
            facts->addWidget(aiFlowLabel(chipTexts.at(i), body, QStringLiteral("rhythm-chapter-fact-%1").arg(i)));
        }
        facts->addStretch(1);
        column->addLayout(facts);
        column->addWidget(aiFlowLabel(aiFlowMessage(MessageKeys::aiFlowGenerateCount), body));
        auto *chips = new QHBoxLayout;
        auto *group = new QButtonGroup(body);
        // One chip per allowed count. The count doubles as the button id, which is what lets the
        // idClicked handler take its argument directly as the new count. A QButtonGroup is
        // exclusive by default, so checking one chip clears the others.
        for (int count = 1; count <= plan.maxGenerateCount(); ++count) {
            QPushButton *chip = aiFlowPushButton(QString::number(count), QStringLiteral("rhythm-chapter-count-%1").arg(count),
                                           QStringLiteral("outlined"), body);
            chip->setCheckable(true);
            chip->setChecked(count == _count);
            group->addButton(chip, count);
            chips->addWidget(chip);
        }
        chips->addStretch(1);
        column->addLayout(chips);
        connect(group, &QButtonGroup::idClicked, this, [this](int count) {
            _count = count;
            _showBatch();
        });
        column->addWidget(aiFlowLabel(aiFlowMessage(MessageKeys::aiRhythmChapterBatch), body));
        _batch = aiFlowLabel(QString(), body, QStringLiteral("rhythm-chapter-batch"));
        column->addWidget(_batch);
        column->addWidget(aiFlowLabel(aiFlowMessage(MessageKeys::aiRhythmChapterEstimate), body));
        column->addStretch(1);
        // Only the body scrolls. The button row is added to the outer layout afterwards and stays
        // in view with a long batch list.
        outer->addWidget(aiFlowScrolled(body), 1);
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        QPushButton *cancel = aiFlowPushButton(aiFlowMessage(MessageKeys::aiFlowCancel),
                                               QStringLiteral("rhythm-chapter-cancel"), QStringLiteral("text"), this);
        QPushButton *generate =
            aiFlowPushButton(aiFlowMessage(MessageKeys::aiFlowGenerate), QStringLiteral("rhythm-chapter-generate"),
                             QStringLiteral("filled"), this);
        row->addWidget(cancel);
        row->addWidget(generate);
        outer->addLayout(row);
        connect(cancel, &QPushButton::clicked, this, [this] {
            if (_frame) _frame->reject();
        });
        connect(generate, &QPushButton::clicked, this, [this] {
            // The sheet's answer is just the number; _showRhythmChapterConfigSheet turns it back
            // into slots from its own copy of the plan.
            if (_frame) _frame->pop(_count);
        });
        // Fills the preview for the preselected count. It has to come after _batch is created,
        // since _showBatch writes to that label.
        _showBatch();
    }

    // Takes slots from the front, so a count of 2 over slots 5, 6 and 8 means 5 and 6. A count
    // beyond the list yields the whole list, as mid() clamps. The sheet's caller cuts the list the
    // same way, which keeps the preview equal to what is generated.
    QList<RhythmChapterSlot> batch(int count) const { return _generatable.mid(0, count); }

private:
    void _showBatch() {
        QStringList lines;
        for (const RhythmChapterSlot &slot : batch(_count)) lines << slotLine(slot);
        _batch->setText(lines.join(QLatin1Char('\n')));
    }

    // Guarded because the button handlers reach the frame later; once the frame is destroyed the
    // pointer reads null and the click does nothing.
    QPointer<AppSheetFrame> _frame;
    QList<RhythmChapterSlot> _generatable;
    int _count = 1;
    QLabel *_batch = nullptr;
};

// ---- Review sheet

class ChapterReviewContent : public QWidget {
public:
    // Candidates, target numbers and slots are parallel lists: entry i of each must describe the
    // same chapter. The code reads them by a shared index without checking lengths, so a caller
    // must pass them equally long and in the same order.
    ChapterReviewContent(AppSheetFrame &frame, QList<RhythmChapterGenerationCandidate> candidates,
                         QList<qint64> targetNumbers, QList<RhythmChapterSlot> slotList)
        : _frame(&frame), _candidates(std::move(candidates)), _targets(std::move(targetNumbers)),
          _slotList(std::move(slotList)) {
        const AiFlowReviewSheet sheet = aiFlowReviewSheet(this, frame, QStringLiteral("rhythm-chapter"));
        for (qsizetype i = 0; i < _candidates.size(); ++i) {
            const RhythmChapterSlot &slot = _slotList.at(i);
            const bool missing = slot.status == RhythmChapterSlotStatus::missing;
            AiFlowReviewRowSpec spec;
            spec.prefix = QStringLiteral("rhythm-chapter");
            spec.index = i;
            spec.selectText = aiFlowMessage(MessageKeys::aiFlowChapterLabel, {{"number", slot.number}});
            spec.badge = missing ? aiFlowMessage(MessageKeys::aiRhythmChapterBadgeNew)
                                 : aiFlowMessage(MessageKeys::aiRhythmChapterBadgeFill);
            spec.titleLabel = aiFlowMessage(MessageKeys::aiRhythmChapterTitleLabel);
            spec.title = _candidates.at(i).title;
            // Only a new chapter gets an editable title. For an existing chapter the row shows a
            // note that its title is kept, and _selectedSelections takes the title from the slot
            // and not from the row.
            spec.titleEditable = missing;
            if (!missing) spec.titleNote = aiFlowMessage(MessageKeys::aiRhythmChapterTitleKept);
            spec.summaryLabel = aiFlowMessage(MessageKeys::aiRhythmChapterSummaryLabel);
            spec.summary = _candidates.at(i).summary;
            spec.summaryLines = 6;
            // Rows are appended in candidate order, so _rows.at(i) belongs to _candidates.at(i) in
            // the checks made on apply.
            _rows << aiFlowReviewRow(sheet, spec);
        }
        _error = sheet.error;
        connect(sheet.apply, &QPushButton::clicked, this, [this] { _apply(); });
    }

    // Carries the accepted selections out of the sheet. _showRhythmChapterReviewSheet replaces
    // this pointer with its own list right after construction, so the result outlives the widget;
    // _apply must therefore write through the pointer and not swap it.
    std::shared_ptr<QList<RhythmChapterGenerationSelection>> chosen = std::make_shared<QList<RhythmChapterGenerationSelection>>();

private:
    // The selections, or the Chinese text of the first rule a selected row breaks.
    std::variant<QList<RhythmChapterGenerationSelection>, QString> _selectedSelections() const {
        QList<RhythmChapterGenerationSelection> out;
        QSet<QString> titles;
        for (qsizetype i = 0; i < _candidates.size(); ++i) {
            // Unselected rows are skipped before any check, so a blank or overlong draft the
            // author has left out does not stop the others.
            if (!_rows.at(i).selected->isChecked()) continue;
            const RhythmChapterSlot &slot = _slotList.at(i);
            const RhythmChapterGenerationCandidate &candidate = _candidates.at(i);
            // The candidate, the requested target and the slot must agree on the chapter number.
            // This keeps a summary meant for chapter 6 from being written to chapter 7 if the
            // parallel lists ever fall out of step.
            if (candidate.number != _targets.at(i) || candidate.number != slot.number) {
                return aiFlowMessage(MessageKeys::aiRhythmChapterNumberMismatch);
            }
            // An existing chapter keeps its stored title, trimmed for the checks below; a new one
            // takes whatever the author left in the title field.
            const QString title = slot.chapter ? TextRules::trim(slot.chapter->title) : TextRules::trim(_rows.at(i).title->toPlainText());
            const QString summary = TextRules::trim(_rows.at(i).summary->toPlainText());
            if (title.isEmpty() || summary.isEmpty()) {
                return aiFlowMessage(MessageKeys::aiFlowTitleSummaryRequired);
            }
            if (title.size() > chapterTitleLimit || summary.size() > chapterSummaryLimit) {
                return aiFlowMessage(MessageKeys::aiRhythmChapterLengthLimits);
            }
            // Titles are compared after trimming and only among the selected rows, so two rows
            // differing merely in outer spaces count as duplicates. Other chapters of the work are
            // not looked at here.
            if (titles.contains(title)) {
                return aiFlowMessage(MessageKeys::aiRhythmChapterTitlesDiffer);
            }
            titles.insert(title);
            // The candidate is rebuilt from the edited texts, so later steps see the author's
            // wording and not the model's first answer.
            out << RhythmChapterGenerationSelection{slot, RhythmChapterGenerationCandidate{slot.number, title, summary}};
        }
        // New chapters must be chosen without skipping one, since leaving out an earlier one would
        // open a hole in the numbering. With 7, 8 and 9 missing, choosing 7 and 8 passes, while
        // choosing 7 and 9 fails: 8 sets the gap and 9 then meets it. Slots that already have a
        // chapter are ignored and may be left out freely.
        bool gap = false;
        for (qsizetype i = 0; i < _slotList.size(); ++i) {
            if (_slotList.at(i).status != RhythmChapterSlotStatus::missing) continue;
            if (!_rows.at(i).selected->isChecked()) gap = true;
            else if (gap) {
                return aiFlowMessage(MessageKeys::aiRhythmChapterMissingInOrder);
            }
        }
        return out;
    }

    // Either shows the first broken rule and leaves the sheet open for correction, or stores the
    // selections and closes. An empty selection passes the row checks, so it needs its own message
    // here.
    void _apply() {
        const auto checked = _selectedSelections();
        if (const QString *problem = std::get_if<QString>(&checked)) {
            _showError(*problem);
            return;
        }
        const auto &selections = std::get<QList<RhythmChapterGenerationSelection>>(checked);
        if (selections.isEmpty()) {
            _showError(aiFlowMessage(MessageKeys::aiRhythmChapterSelectOne));
            return;
        }
        *chosen = selections;
        // The frame only carries a plain true; the list itself has to be in *chosen before the
        // pop, because the waiting caller reads it as soon as the sheet answers.
        if (_frame) _frame->pop(true);
    }

    void _showError(const QString &text) {
        _error->setText(text);
        _error->show();
    }

    QPointer<AppSheetFrame> _frame;
    QList<RhythmChapterGenerationCandidate> _candidates;
    QList<qint64> _targets;
    QList<RhythmChapterSlot> _slotList;
    QList<AiFlowReviewRow> _rows;
    QLabel *_error = nullptr;
};

// Shared shell for the flow's notices with a single Close button. Text parameters are taken by
// value, so they live in the coroutine's own frame while the dialog is open.
QCoro::Task<> showCloseDialog(QWidget *context, QString title, QString key, std::function<QWidget *()> body) {
    AiFlowDialog dialog;
    dialog.title = std::move(title);
    // The key is copied and not moved, because the button key below is still derived from it:
    // "rhythm-chapter-error" gives "rhythm-chapter-error-close".
    dialog.contentKey = key;
    dialog.body = std::move(body);
    dialog.buttons = {
        AiFlowButton{aiFlowMessage(MessageKeys::aiFlowClose), true, key + QStringLiteral("-close"), true}};
    co_await showAiFlowDialog(context, dialog);
}

// Turns the exception into readable text before the dialog opens, so the body builder needs only a
// copied string and not the exception.
QCoro::Task<> showChapterErrorDialog(QWidget *context, std::exception_ptr error) {
    const QString text = aiRunNoticeText(describeAnalysisError(error));
    auto body = [text] { return aiFlowLabel(text, nullptr, QStringLiteral("rhythm-chapter-error-text")); };
    const QString title = aiFlowMessage(MessageKeys::aiFlowGenerationFailed);
    const QString key = QStringLiteral("rhythm-chapter-error");
    co_await showCloseDialog(context, title, key, body);
}

// Explains why the plan yields nothing to generate: the reason from _blockMessage, then the range
// with its complete, empty and missing counts, so the author can see what to change in the
// outline.
QCoro::Task<> showBlockedDialog(QWidget *context, RhythmChapterSlotPlan plan) {
    const QString message = _blockMessage(plan);
    const QString counts = aiFlowMessage(MessageKeys::aiRhythmChapterRangeCounts,
                                         {{"range", aiFlowLocalizedChapterLine(plan.rangeLabel.value_or(QString()))},
                                          {"complete", plan.withSummaryCount},
                                          {"empty", plan.emptySummaryCount},
                                          {"missing", plan.missingCount}});
    auto body = [message, counts] {
        auto *box = new QWidget;
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(aiFlowLabel(message, box, QStringLiteral("rhythm-chapter-blocked-message")));
        column->addWidget(aiFlowLabel(counts, box, QStringLiteral("rhythm-chapter-blocked-counts")));
        return box;
    };
    const QString title = aiFlowMessage(MessageKeys::aiRhythmChapterBlockedTitle);
    const QString key = QStringLiteral("rhythm-chapter-blocked");
    co_await showCloseDialog(context, title, key, body);
}

// Last stop before the write: lists each chosen chapter by number and title.
QCoro::Task<bool> showChapterFinalConfirm(QWidget *context, QList<RhythmChapterGenerationSelection> selections) {
    AiFlowDialog dialog;
    dialog.title = aiFlowMessage(selections.size() == 1 ? MessageKeys::aiRhythmChapterConfirmTitleOne
                                                        : MessageKeys::aiRhythmChapterConfirmTitle,
                                 {{"count", selections.size()}});
    dialog.contentKey = QStringLiteral("rhythm-chapter-final-confirm");
    dialog.body = [selections] {
        auto *box = new QWidget;
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(aiFlowLabel(aiFlowMessage(MessageKeys::aiRhythmChapterConfirmNote), box));
        for (const RhythmChapterGenerationSelection &selection : selections) {
            const QString line = aiFlowChapterLabel(selection.slot.number) + QStringLiteral(" · ") + selection.candidate.title;
            column->addWidget(aiFlowLabel(line, box));
        }
        return box;
    };
    dialog.buttons = {
        AiFlowButton{aiFlowMessage(MessageKeys::aiFlowCancel), false, QStringLiteral("rhythm-chapter-final-cancel")},
        AiFlowButton{aiFlowMessage(MessageKeys::aiRhythmChapterWrite), true,
                     QStringLiteral("rhythm-chapter-final-write"), true}};
    const std::optional<QVariant> answer = co_await showAiFlowDialog(context, dialog);
    // Write answers true and Cancel false. Closing the dialog without an answer leaves the
    // optional empty, which also counts as a refusal.
    co_return answer && answer->toBool();
}

// Hands the confirmed selections to the service and reports the outcome as a message. Failures end
// here as text and a false result, so they do not travel on to the flow's error dialog.
QCoro::Task<bool> writeChapters(QPointer<QWidget> context, std::shared_ptr<StoryRepository> repository, QString workId,
                                RhythmTreeOutlineNode beat, RhythmTreeOutlineNode parent, RhythmChapterSlotPlan plan,
                                QList<RhythmChapterGenerationSelection> selections, StoryBlock block) {
    RhythmChapterGenerationService service(repository);
    std::optional<RhythmChapterGenerationResult> result;
    QString failureText;
    try {
        result = co_await service.apply(beat, plan, parent, selections, block, workId);
    } catch (const RhythmChapterGenerationException &refusal) {
        failureText = aiRunNoticeText(refusal.message());
    } catch (...) {
        failureText = aiFlowFailureText(aiFlowMessage(MessageKeys::aiRhythmChapterWriteFailed),
                                        aiRunNoticeText(describeException(std::current_exception())));
    }
    // An empty result means one of the handlers ran, and failureText is then set.
    if (!result) {
        aiFlowShowMessage(context, failureText);
        co_return false;
    }
    aiFlowShowMessage(context, aiFlowMessage(MessageKeys::aiRhythmChapterCreated,
                                             {{"created", result->createdCount}, {"filled", result->filledCount}}));
    // A call that succeeds but creates and fills nothing still returns false, so callers can take
    // true to mean that the story changed.
    co_return result->createdCount + result->filledCount > 0;
}

// What the chapter flow's steps share.
struct ChapterFlowState {
    QPointer<QWidget> context;
    AiAccess access;
    AiBillingCallback billing;
    std::shared_ptr<StoryRepository> repository;
    QString workId;
    RhythmTreeOutlineNode beat;
    RhythmTreeOutlineNode parent;
    // Empty until chapterFlowChooseChapters has loaded it; that step returns false without a
    // block, which is why chapterFlowWrite may dereference it.
    std::optional<StoryBlock> block;
    QList<StoryChapter> chapters;
    RhythmChapterSlotPlan plan;
    // The slots the author chose, with targets and numbers derived from them entry by entry. All
    // three keep the same order, as the review sheet depends on matching indexes.
    QList<RhythmChapterSlot> chosen;
    QList<RhythmChapterGenerationTarget> targets;
    QList<qint64> numbers;
};
using ChapterFlowCandidates = QList<RhythmChapterGenerationCandidate>;
using ChapterFlowSelections = QList<RhythmChapterGenerationSelection>;

// The beat's block and the chapters, the plan, and the chapters the author chooses.
QCoro::Task<bool> chapterFlowChooseChapters(std::shared_ptr<ChapterFlowState> state) {
    const QPointer<QWidget> context = state->context;
    QString readFailure;
    try {
        // The block id is dereferenced unchecked, relying on runChapterFlow having turned away a
        // beat without one. Chapters are read only when the block was found.
        state->block = co_await state->repository->getBlock(*state->beat.blockId);
        if (state->block) state->chapters = co_await state->repository->listChapters(state->workId);
    } catch (...) {
        // Only the text is kept here; the message waits until the context has been checked below,
        // so a launcher closed during the read ends the flow silently.
        readFailure = aiRunNoticeText(describeException(std::current_exception()));
    }
    if (!context) co_return false;
    if (!readFailure.isEmpty()) {
        aiFlowShowMessage(context,
                          aiFlowFailureText(aiFlowMessage(MessageKeys::aiRhythmChapterLoadFailed), readFailure));
        co_return false;
    }
    if (!state->block) {
        aiFlowShowMessage(context, aiFlowMessage(MessageKeys::aiRhythmChapterNoSource));
        co_return false;
    }
    state->plan = _buildPlan(state->beat, state->chapters, state->parent);
    // A plan that cannot generate ends here with an explanation, before the count sheet opens and
    // before any prompt is built.
    if (!state->plan.canGenerate()) {
        co_await showBlockedDialog(context, state->plan);
        co_return false;
    }
    const std::optional<QList<RhythmChapterSlot>> chosen =
        co_await _showRhythmChapterConfigSheet(context, state->beat, state->plan);
    if (!chosen || chosen->isEmpty()) co_return false;
    state->chosen = *chosen;
    // An existing chapter passes its title along, a new one passes none. Slots 5 (titled) and 8
    // (no chapter) become the targets {5, title} and {8, empty}, with numbers 5 and 8.
    for (const RhythmChapterSlot &slot : *chosen) {
        std::optional<QString> existing;
        if (slot.chapter) existing = slot.chapter->title;
        state->targets << RhythmChapterGenerationTarget{slot.number, existing};
        state->numbers << slot.number;
    }
    co_return true;
}

// Needs the chapters and targets stored by chapterFlowChooseChapters, so it must run after it.
// Nothing is awaited inside; it is a coroutine only to return the task that the recipe takes.
QCoro::Task<SummaryAiPrompt> chapterFlowPrompt(std::shared_ptr<ChapterFlowState> state) {
    const QString adjacent = _buildAdjacentContext(state->beat, state->chapters, state->parent);
    co_return buildRhythmChapterGenerationPrompt(adjacent, state->beat.summary, state->beat.title, state->targets);
}

QCoro::Task<std::optional<ChapterFlowSelections>> chapterFlowReview(std::shared_ptr<ChapterFlowState> state,
                                                                    ChapterFlowCandidates candidates) {
    std::optional<ChapterFlowSelections> selections =
        co_await _showRhythmChapterReviewSheet(state->context, candidates, state->numbers, state->chosen);
    // An empty list is folded into "no answer", so the next step can count on at least one
    // selection.
    if (selections && selections->isEmpty()) selections.reset();
    co_return selections;
}

QCoro::Task<bool> chapterFlowWrite(std::shared_ptr<ChapterFlowState> state, ChapterFlowSelections selections) {
    const QPointer<QWidget> context = state->context;
    const bool confirmed = co_await showChapterFinalConfirm(context, selections);
    // The confirmation can stay open for long, and the launcher may be gone by the time it is
    // answered. In that case nothing is written, even after a yes.
    if (!confirmed || !context) co_return false;
    const bool written = co_await writeChapters(context, state->repository, state->workId, state->beat, state->parent,
                                                state->plan, selections, *state->block);
    co_return written;
}

QCoro::Task<bool> runChapterFlow(QPointer<QWidget> context, AiAccess access, AiBillingCallback billing,
                          std::shared_ptr<StoryRepository> repository, QString workId, RhythmTreeOutlineNode beat,
                          RhythmTreeOutlineNode parent) {
    // Captures the context by reference, which holds because the parameter lives in this
    // coroutine's frame and the lambda is used only in this function.
    const auto message = [&context](QLatin1StringView key) { aiFlowShowMessage(context, aiFlowMessage(key)); };
    // These guards run before any access check or database read and each names its own reason. The
    // last one is also what makes the later dereference of beat.blockId valid.
    if (beat.level != RhythmTreeOutlineLevel::beat) {
        message(MessageKeys::aiRhythmChapterOnlyBeats);
        co_return false;
    }
    if (beat.isPlaceholder()) {
        message(MessageKeys::aiRhythmChapterPlaceholder);
        co_return false;
    }
    if (TextRules::isBlank(beat.summary)) {
        message(MessageKeys::aiFlowSummaryFirst);
        co_return false;
    }
    if (!beat.blockId) {
        message(MessageKeys::aiRhythmChapterNoSource);
        co_return false;
    }
    // Each recipe callback holds its own reference to the state, so it stays alive for as long as
    // a step may still run. The parameters are moved in only after the guards, which still read
    // the beat.
    auto state = std::make_shared<ChapterFlowState>();
    state->context = context;
    state->access = access;
    state->billing = std::move(billing);
    state->repository = std::move(repository);
    state->workId = std::move(workId);
    state->beat = std::move(beat);
    state->parent = std::move(parent);
    AiFlowRecipe<ChapterFlowCandidates, ChapterFlowSelections> recipe;
    recipe.access = [state] {
        return aiRhythmFlowAccess(state->context, state->access, state->repository, state->billing);
    };
    recipe.prepare = [state](const AiAccessGrant &) { return chapterFlowChooseChapters(state); };
    recipe.prompt = [state] { return chapterFlowPrompt(state); };
    recipe.progress = {aiFlowMessage(MessageKeys::aiRhythmChapterProgress), QStringLiteral("rhythm-chapter-progress")};
    // The parser gets the same targets the prompt was built from, so the answer is judged against
    // exactly the chapters that were asked for.
    recipe.parse = [state](const QString &answer) {
        return parseRhythmChapterGenerationCandidates(answer, state->targets);
    };
    recipe.failed = [state](std::exception_ptr failure) { return showChapterErrorDialog(state->context, failure); };
    recipe.review = [state](ChapterFlowCandidates candidates) { return chapterFlowReview(state, std::move(candidates)); };
    recipe.apply = [state](ChapterFlowSelections selections) { return chapterFlowWrite(state, std::move(selections)); };
    QCoro::Task<bool> flow = runAiFlow(context, std::move(recipe));
    const bool written = co_await std::move(flow);
    co_return written;
}

} // namespace

// Reduces the stored chapters to snapshots and plans the beat's range against the parent's range
// and the ranges of its siblings, the facts behind the outside-parent and overlap refusals in
// _blockMessage.
RhythmChapterSlotPlan _buildPlan(const RhythmTreeOutlineNode &beat, const QList<StoryChapter> &chapters,
                                 const RhythmTreeOutlineNode &parent) {
    QList<RhythmChapterSnapshot> snapshots;
    for (const StoryChapter &chapter : chapters) snapshots << RhythmChapterGenerationService::_toSnapshot(chapter);
    return buildRhythmChapterSlotPlan(snapshots, beat.startChapter, beat.endChapter,
                                      RhythmChapterRange{parent.startChapter, parent.endChapter},
                                      RhythmChapterGenerationService::_siblingRanges(beat, parent));
}

// Quotes up to four summarized chapters from the parent's range, lowest numbers first, as
// background for the prompt. If none has a summary, the beat's own title and summary stand in, so
// the result is not an empty list.
QString _buildAdjacentContext(const RhythmTreeOutlineNode &beat, const QList<StoryChapter> &chapters,
                              const RhythmTreeOutlineNode &parent) {
    QList<StoryChapter> ordered = chapters;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const StoryChapter &a, const StoryChapter &b) { return a.sortOrder < b.sortOrder; });
    QStringList lines;
    for (const StoryChapter &chapter : ordered) {
        // Stored order starts at 0 while outline ranges count from 1. With a parent range of 5 to
        // 12, the chapter with sortOrder 4 is number 5 and is the first one inside.
        const qint64 number = chapter.sortOrder + 1;
        if (number < parent.startChapter || number > parent.endChapter || TextRules::isBlank(chapter.summary)) continue;
        // Title and summary go in through one arg() call, which replaces both markers in a single
        // pass. With chained calls, a title containing "%3" would have the summary inserted into
        // it.
        lines << QStringLiteral("第%1章 %2：%3").arg(number).arg(chapter.title, chapter.summary);
        if (lines.size() == contextChapters) break;
    }
    if (lines.isEmpty()) return QStringLiteral("本小节奏《%1》：%2").arg(beat.title, beat.summary);
    return lines.join(QLatin1Char('\n'));
}

// Gives each refusal its own text. The last two cases share the general "no targets" message after
// the switch, and without a default branch compilers can warn when a new enumerator is left
// unhandled.
QString _blockMessage(const RhythmChapterSlotPlan &plan) {
    switch (plan.block) {
    case RhythmChapterSlotBlock::invalidRange: return aiFlowMessage(MessageKeys::aiRhythmChapterBlockInvalidRange);
    case RhythmChapterSlotBlock::outsideParent: return aiFlowMessage(MessageKeys::aiRhythmChapterBlockOutsideParent);
    case RhythmChapterSlotBlock::overlapsSibling:
        return aiFlowMessage(MessageKeys::aiRhythmChapterBlockOverlapsSibling);
    case RhythmChapterSlotBlock::middleGap: return aiFlowMessage(MessageKeys::aiRhythmChapterBlockMiddleGap);
    case RhythmChapterSlotBlock::gapBeforeAppendPoint:
        return aiFlowMessage(MessageKeys::aiRhythmChapterBlockGapBeforeAppend);
    case RhythmChapterSlotBlock::allComplete: return aiFlowMessage(MessageKeys::aiRhythmChapterBlockAllComplete);
    case RhythmChapterSlotBlock::noTargets:
    case RhythmChapterSlotBlock::none:
        break;
    }
    return aiFlowMessage(MessageKeys::aiRhythmChapterBlockNoTargets);
}

// Returns the slots to generate, or nothing when the sheet is closed or cancelled.
QCoro::Task<std::optional<QList<RhythmChapterSlot>>> _showRhythmChapterConfigSheet(QWidget *context,
                                                                                   RhythmTreeOutlineNode beat,
                                                                                   RhythmChapterSlotPlan plan) {
    AppSheetConfig config = aiFlowSheetConfig(context, aiFlowMessage(MessageKeys::aiRhythmChapterConfigTitle),
                                              QStringLiteral("rhythm-chapter-config"));
    auto builder = [beat, plan](AppSheetFrame &frame) -> QWidget * { return new ChapterConfigContent(frame, beat, plan); };
    const std::optional<QVariant> answer = co_await AppSheet::show(context, config, std::move(builder));
    if (!answer) co_return std::nullopt;
    // Must cut the list as ChapterConfigContent::batch does, or the author would get other
    // chapters than those previewed.
    co_return plan.generatableSlots().mid(0, answer->toInt());
}

QCoro::Task<std::optional<QList<RhythmChapterGenerationSelection>>>
_showRhythmChapterReviewSheet(QWidget *context, QList<RhythmChapterGenerationCandidate> candidates,
                              QList<qint64> targetNumbers, QList<RhythmChapterSlot> slotList) {
    AppSheetConfig config =
        aiFlowSheetConfig(context,
                          aiFlowMessage(candidates.size() == 1 ? MessageKeys::aiRhythmChapterReviewTitleOne
                                                               : MessageKeys::aiRhythmChapterReviewTitle,
                                        {{"count", candidates.size()}}),
                          QStringLiteral("rhythm-chapter-review"));
    // Created out here so that the selections survive the sheet's widget, which may be destroyed
    // before this coroutine resumes.
    auto chosen = std::make_shared<QList<RhythmChapterGenerationSelection>>();
    auto builder = [candidates, targetNumbers, slotList, chosen](AppSheetFrame &frame) -> QWidget * {
        auto *content = new ChapterReviewContent(frame, candidates, targetNumbers, slotList);
        // Swapped in before the content is returned for display, so no click can reach the list
        // the widget made for itself.
        content->chosen = chosen;
        return content;
    };
    const std::optional<QVariant> answer = co_await AppSheet::show(context, config, std::move(builder));
    if (!answer) co_return std::nullopt;
    co_return *chosen;
}

QCoro::Task<bool> showRhythmChapterGenerationFlow(QWidget *contextWidget, AiAccess access,
                                                  AiBillingCallback onBillingSettled,
                                                  std::shared_ptr<StoryRepository> repository, QString workId,
                                                  RhythmTreeOutlineNode beat, RhythmTreeOutlineNode parent) {
    // Guards the raw pointer from the first line on, since every later step can suspend while the
    // user closes the page.
    const QPointer<QWidget> context(contextWidget);
    if (!context || !repository) co_return false;
    bool written = false;
    std::exception_ptr failure;
    try {
        written = co_await runChapterFlow(context, access, onBillingSettled, repository, workId, beat, parent);
    } catch (...) {
        // C++ does not allow co_await inside a catch handler, so the exception is stored and its
        // dialog shown after the block. In that case written keeps its initial false.
        failure = std::current_exception();
    }
    if (failure && context) co_await showChapterErrorDialog(context, failure);
    co_return written;
}

} // namespace inkvale
