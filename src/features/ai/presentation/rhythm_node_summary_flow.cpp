/*
 * Has a model summarize one node of the rhythm outline, with an optional pass over its descendants
 * first. The path runs from a preflight and its decision sheet, through a batch run with a
 * progress panel, to a result dialog that can roll the run back. The steps share a
 * NodeSummaryFlowState: nodeSummaryPrepare must fill its preflight, decision and runner before
 * nodeSummaryRun uses them. Cancelling only sets a flag there, which the runner polls, so nodes
 * written before that remain and are reported as a change.
 */
#include "features/ai/presentation/rhythm_node_summary_flow.h"

#include "app/theme_service.h"
#include "features/ai/data/ai_error_feedback.h"
#include "features/ai/data/book_analysis_auto_adopter.h"
#include "features/ai/data/rhythm_hierarchy_reader.h"
#include "features/ai/data/rhythm_node_analysis_preflight_service.h"
#include "features/ai/data/rhythm_node_analysis_runner.h"
#include "features/ai/data/whole_book_analysis_repository.h"
#include "features/ai/presentation/ai_flow_runner.h"
#include "features/ai/presentation/ai_generation_flow_support.h"
#include "features/ai/presentation/ai_run_notice_text.h"
#include "features/story/data/story_repository.h"
#include "l10n/message_keys.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace inkvale {

namespace {

// Travels through the dialog's QVariant as an int, so showResultDialog casts it on the way in and
// again when comparing the answer.
enum class ResultAction { done, undo };

// All three levels return inside the switch; the empty string after it only covers a value outside
// the enumerators.
QString levelText(RhythmNodeAnalysisLevel level) {
    switch (level) {
    case RhythmNodeAnalysisLevel::book: return aiFlowMessage(MessageKeys::aiRhythmSummaryLevelBook);
    case RhythmNodeAnalysisLevel::stage: return aiFlowMessage(MessageKeys::aiRhythmSummaryLevelStage);
    case RhythmNodeAnalysisLevel::beat: return aiFlowMessage(MessageKeys::aiRhythmSummaryLevelBeat);
    }
    return {};
}

QString closeText() { return aiFlowMessage(MessageKeys::aiFlowClose); }

// ---- Preview sheet

QWidget *buildSummaryPreflightContent(AppSheetFrame &frame, const RhythmNodeAnalysisPreflight &preflight) {
    // Builds the preview from the preflight and wires its buttons. The widget decides nothing
    // about the run itself: it pops a small map that _showRhythmNodePreflightSheet turns into a
    // decision, and nodeSummaryPrepare checks that decision once more.
    auto *content = new QWidget;
    auto *outer = new QVBoxLayout(content);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(12);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(
        aiFlowLabel(aiFlowMessage(MessageKeys::aiRhythmSummaryTargetLevel, {{"level", levelText(preflight.level)}}),
                    body, QStringLiteral("rhythm-summary-level")));
    using Status = RhythmNodeAnalysisChildStatus;
    // One child uses a separate message key for the singular. The count is the total of the
    // children, followed by a breakdown by status.
    const QString counts = aiFlowMessage(preflight.children.size() == 1 ? MessageKeys::aiRhythmSummaryChildCountsOne
                                                                        : MessageKeys::aiRhythmSummaryChildCounts,
                                         {{"count", preflight.children.size()},
                                          {"ready", preflight.countChildren(Status::ready)},
                                          {"planned", preflight.countChildren(Status::planned)},
                                          {"stale", preflight.countChildren(Status::stale)},
                                          {"missing", preflight.countChildren(Status::missing)},
                                          {"blocked", preflight.countChildren(Status::blocked)}});
    column->addWidget(aiFlowLabel(counts, body, QStringLiteral("rhythm-summary-children")));

    // Stays null unless the target's summary was written by hand. The code below has to cope with
    // both cases, which is why it reads the switch only through a guarded pointer.
    QCheckBox *overwrite = nullptr;
    if (preflight.targetIsManual) {
        overwrite = new QCheckBox(aiFlowMessage(MessageKeys::aiRhythmSummaryOverwriteAuthorSummary), body);
        overwrite->setObjectName(QStringLiteral("rhythm-summary-overwrite"));
        overwrite->setAccessibleName(overwrite->text());
        column->addWidget(overwrite);
        column->addWidget(aiFlowLabel(aiFlowMessage(MessageKeys::aiRhythmSummaryOverwriteHint), body));
    }
    if (!preflight.hardBlocks.isEmpty()) {
        column->addWidget(aiFlowBlockList(aiRunNoticeTexts(preflight.hardBlocks), QString(), true, body, QStringLiteral("rhythm-summary-blocks")));
    }
    if (!preflight.warnings.isEmpty()) {
        column->addWidget(aiFlowBlockList(aiRunNoticeTexts(preflight.warnings), QString(), false, body, QStringLiteral("rhythm-summary-warnings")));
    }
    // No estimate line appears when no calls are expected. The cost is optional: if known, the
    // finished call text is placed inside a second message that adds it.
    if (preflight.estimatedCalls > 0) {
        QString estimate = aiFlowMessage(preflight.estimatedCalls == 1 ? MessageKeys::aiRhythmSummaryEstimateOne
                                                                       : MessageKeys::aiRhythmSummaryEstimate,
                                         {{"count", preflight.estimatedCalls}});
        if (preflight.estimatedCost) {
            estimate =
                aiFlowMessage(MessageKeys::aiRhythmSummaryEstimateCost,
                              {{"estimate", estimate}, {"cost", _formatCost(preflight.estimatedCost->toDouble())}});
        }
        column->addWidget(aiFlowLabel(estimate, body, QStringLiteral("rhythm-summary-estimate")));
    }
    if (!preflight.completePlanTitles.isEmpty()) {
        column->addWidget(aiFlowLabel(aiFlowMessage(MessageKeys::aiRhythmSummaryPlanChildren,
                                                    {{"titles", preflight.completePlanTitles.join(
                                                                    aiFlowMessage(MessageKeys::aiFlowListSeparator))}}),
                                      body, QStringLiteral("rhythm-summary-plan")));
    }
    // Shown only while neither run button is available; refresh() sets its visibility together
    // with theirs, so the author is not left with a lone Cancel and no reason.
    QLabel *resolve = aiFlowErrorLabel(aiFlowMessage(MessageKeys::aiRhythmSummaryResolveBlockers), body,
                                       QStringLiteral("rhythm-summary-resolve"));
    column->addWidget(resolve);
    column->addStretch(1);
    outer->addWidget(aiFlowScrolled(body), 1);

    auto *row = new QHBoxLayout;
    row->addStretch(1);
    QPushButton *cancel = aiFlowPushButton(aiFlowMessage(MessageKeys::aiFlowCancel),
                                           QStringLiteral("rhythm-summary-cancel"), QStringLiteral("text"), content);
    QPushButton *complete =
        aiFlowPushButton(aiFlowMessage(MessageKeys::aiRhythmSummaryCompleteThenStart),
                         QStringLiteral("rhythm-summary-complete"), QStringLiteral("tonal"), content);
    QPushButton *start = aiFlowPushButton(aiFlowMessage(MessageKeys::aiRhythmSummaryStart),
                                          QStringLiteral("rhythm-summary-start"), QStringLiteral("filled"), content);
    row->addWidget(cancel);
    row->addWidget(complete);
    row->addWidget(start);
    outer->addLayout(row);

    // Null when there is no checkbox, which the lambdas read as "overwrite off". It also turns
    // null if the checkbox is destroyed before a handler runs.
    QPointer<QCheckBox> guardedSwitch(overwrite);
    // Derives the visible buttons from the preflight and the overwrite switch. Take a manual
    // target with canRunDirectly and canCompleteDescendants false and
    // canRunDirectlyAfterManualOverride true: with the switch off only the hint shows, with it on
    // Start appears and the hint goes.
    const auto refresh = [preflight, guardedSwitch, complete, start, resolve] {
        const bool on = guardedSwitch && guardedSwitch->isChecked();
        const bool startAllowed =
            preflight.canRunDirectly || (preflight.targetIsManual && on && preflight.canRunDirectlyAfterManualOverride);
        // Completing the descendants also ends in writing the target, so a manual target needs the
        // switch on here as well.
        const bool completionAllowed = preflight.canCompleteDescendants && (!preflight.targetIsManual || on);
        start->setVisible(startAllowed);
        complete->setVisible(completionAllowed);
        resolve->setVisible(!startAllowed && !completionAllowed);
    };
    // Called once by hand, because toggled only fires on a change and the buttons would otherwise
    // start out all visible.
    refresh();
    // Using content as the receiver ends the connection along with the widget, so refresh cannot
    // run on buttons that were deleted with it.
    if (overwrite) QObject::connect(overwrite, &QCheckBox::toggled, content, refresh);
    QPointer<AppSheetFrame> guarded(&frame);
    QObject::connect(cancel, &QPushButton::clicked, content, [guarded] {
        if (guarded) guarded->reject();
    });
    // Both run buttons share this path and differ only in the "complete" flag. The two keys must
    // match those read in _showRhythmNodePreflightSheet; a mismatch would raise no error and
    // simply read as false.
    const auto decide = [guarded, guardedSwitch](bool completeDescendants) {
        if (!guarded) return;
        QVariantMap decision;
        decision.insert(QStringLiteral("complete"), completeDescendants);
        decision.insert(QStringLiteral("overwrite"), guardedSwitch && guardedSwitch->isChecked());
        guarded->pop(decision);
    };
    QObject::connect(complete, &QPushButton::clicked, content, [decide] { decide(true); });
    QObject::connect(start, &QPushButton::clicked, content, [decide] { decide(false); });
    return content;
}

// ---- Dialogs

QCoro::Task<> showInfoDialog(QWidget *context, QString title, QString key, std::function<QWidget *()> body) {
    // Common frame for the one-button notices of this flow. The Close button's value is not used,
    // since the answer of the dialog is dropped.
    AiFlowDialog dialog;
    dialog.title = title;
    dialog.contentKey = key;
    dialog.body = std::move(body);
    dialog.buttons = {AiFlowButton{closeText(), QStringLiteral("close"), key + QStringLiteral("-close"), true}};
    co_await showAiFlowDialog(context, dialog);
}

// Shows the new summary, the counts and cost, and any notes or failures, then reports whether the
// author wants to keep or undo the run. The title changes when other nodes were written but the
// target was not.
QCoro::Task<ResultAction> showResultDialog(QWidget *context, RhythmNodeAnalysisOutcome outcome) {
    AiFlowDialog dialog;
    dialog.title = outcome.targetWritten ? aiFlowMessage(MessageKeys::aiRhythmSummaryResultTitle)
                                         : aiFlowMessage(MessageKeys::aiRhythmSummaryTargetNotWritten);
    dialog.contentKey = QStringLiteral("rhythm-summary-result");
    // Not dismissible, so the choice between Done and Undo is made with a button and not by a
    // stray click beside the dialog.
    dialog.dismissible = false;
    dialog.width = 460;
    dialog.body = [outcome] {
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        column->addWidget(aiFlowLabel(aiFlowMessage(MessageKeys::aiRhythmSummaryNewSummary), body));
        QWidget *summary = aiFlowBlockList({}, outcome.summary, false, body, QStringLiteral("rhythm-summary-result-text"));
        column->addWidget(summary);
        column->addWidget(aiFlowLabel(aiFlowMessage(outcome.modelCalls == 1 ? MessageKeys::aiRhythmSummaryOutcomeOne
                                                                            : MessageKeys::aiRhythmSummaryOutcome,
                                                    {{"written", outcome.written},
                                                     {"skipped", outcome.skipped},
                                                     {"failed", outcome.failed},
                                                     {"calls", outcome.modelCalls},
                                                     {"cost", _formatCost(outcome.cost.toDouble())}}),
                                      body, QStringLiteral("rhythm-summary-result-counts")));
        if (!outcome.notes.isEmpty()) column->addWidget(aiFlowBlockList(aiRunNoticeTexts(outcome.notes), QString(), false, body));
        QStringList failures;
        // Failure lines are turned into display text one at a time, unlike the notes, which are
        // converted as a list.
        for (const QString &failure : outcome.failures) failures << aiRunFailureLineText(failure);
        if (!failures.isEmpty()) column->addWidget(aiFlowBlockList(failures, QString(), false, body));
        return body;
    };
    // Undo is offered only when the run wrote something, as there would be nothing to roll back
    // otherwise.
    if (outcome.written >= 1) {
        dialog.buttons << AiFlowButton{aiFlowMessage(MessageKeys::aiRhythmSummaryUndo),
                                       static_cast<int>(ResultAction::undo),
                                       QStringLiteral("rhythm-summary-result-undo")};
    }
    dialog.buttons << AiFlowButton{aiFlowMessage(MessageKeys::aiRhythmSummaryDone),
                                   static_cast<int>(ResultAction::done), QStringLiteral("rhythm-summary-result-done"),
                                   true};
    const std::optional<QVariant> answer = co_await showAiFlowDialog(context, dialog);
    // Only an explicit Undo counts as undo. A missing answer, for instance when the dialog goes
    // away with its parent, falls to done, so a rollback is not started by accident.
    co_return answer && answer->toInt() == static_cast<int>(ResultAction::undo) ? ResultAction::undo : ResultAction::done;
}

// Used both as the recipe's failure handler and by the entry function for exceptions that leave
// the flow. The text is worked out first, so the body builder keeps only a string.
QCoro::Task<> showSummaryErrorDialog(QWidget *context, std::exception_ptr error) {
    const QString text = aiRunNoticeText(describeAnalysisError(error));
    auto body = [text] { return aiFlowLabel(text); };
    const QString title = aiFlowMessage(MessageKeys::aiRhythmSummaryFailedTitle);
    const QString key = QStringLiteral("rhythm-summary-error");
    co_await showInfoDialog(context, title, key, body);
}

// ---- Run

class NodeSummaryProgressBody : public QWidget {
public:
    // Starts with just the "preparing" line. The bar, message and usage rows exist from the
    // beginning but stay hidden until setProgress has real values for them.
    NodeSummaryProgressBody() {
        setFixedWidth(380);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        _bar = new QProgressBar(this);
        _bar->setTextVisible(false);
        _bar->setAccessibleName(aiFlowMessage(MessageKeys::aiRhythmSummaryProgressName));
        _line = aiFlowLabel(aiFlowMessage(MessageKeys::aiRhythmSummaryPreparing), this,
                            QStringLiteral("rhythm-summary-progress-line"));
        _message = aiFlowLabel(QString(), this, QStringLiteral("rhythm-summary-progress-message"));
        _usage = aiFlowLabel(QString(), this, QStringLiteral("rhythm-summary-progress-usage"));
        column->addWidget(_bar);
        column->addWidget(_line);
        column->addWidget(_message);
        column->addWidget(_usage);
        _bar->hide();
        _message->hide();
        _usage->hide();
    }

    // Called by the runner's progress callback with the figures so far; each call replaces the
    // whole display, and nothing is added up here.
    void setProgress(const RhythmNodeAnalysisProgress &p) {
        _bar->show();
        // Without a known total the range 0 to 0 makes QProgressBar show its busy animation. The
        // branch also keeps the division below from running with a zero total.
        if (p.total <= 0) {
            _bar->setRange(0, 0);
        } else {
            _bar->setRange(0, 1000);
            // Scales to thousandths for a smoother bar: index 3 of 8 gives 0.375 and thus 375. The
            // clamp keeps an index past the total at a full bar.
            _bar->setValue(static_cast<int>(std::clamp(double(p.index) / double(p.total), 0.0, 1.0) * 1000));
        }
        // The title is inserted last on purpose of order: chained arg() calls search the text
        // again each time, so a title containing "%2" would be altered if a number came after it.
        _line->setText(QStringLiteral("%1 %2/%3 · %4").arg(levelText(p.level)).arg(p.index).arg(p.total).arg(p.title));
        // The row disappears again when a later update has no message, so an old notice does not
        // linger beside a new node.
        _message->setVisible(!p.message.isEmpty());
        _message->setText(aiRunNoticeText(p.message));
        _usage->show();
        _usage->setText(
            aiFlowMessage(p.modelCalls == 1 ? MessageKeys::aiRhythmSummaryUsageOne : MessageKeys::aiRhythmSummaryUsage,
                          {{"calls", p.modelCalls}, {"cost", _formatCost(p.cost.toDouble())}}));
    }

private:
    QProgressBar *_bar = nullptr;
    QLabel *_line = nullptr;
    QLabel *_message = nullptr;
    QLabel *_usage = nullptr;
};

// Turns the runner's outcome into the flow's result and the matching message or dialog. There are
// four ends: cancelled, nothing written, kept, and undone.
QCoro::Task<RhythmNodeSummaryFlowResult> afterRun(QPointer<QWidget> context, RhythmNodeAnalysisOutcome outcome,
                                                  std::shared_ptr<StoryRepository> repository,
                                                  std::shared_ptr<WholeBookAnalysisRepository> runs) {
    RhythmNodeSummaryFlowResult result;
    // Set before the branches, so a run cancelled after two written nodes still reports a change.
    // Such nodes stay in the story; this path offers no rollback.
    result.changed = outcome.written > 0;
    if (outcome.cancelled) {
        aiFlowShowMessage(context, aiFlowMessage(MessageKeys::aiRhythmSummaryCancelled));
        co_return result;
    }
    // With no node written there is nothing to keep or undo, so a plain notice with the skipped
    // and failed counts replaces the result dialog.
    if (outcome.written < 1) {
        const RhythmNodeAnalysisOutcome shown = outcome;
        auto body = [shown] {
            auto *box = new QWidget;
            auto *column = new QVBoxLayout(box);
            column->setContentsMargins(0, 0, 0, 0);
            column->addWidget(aiFlowLabel(aiFlowMessage(MessageKeys::aiRhythmSummarySkippedFailed,
                                                        {{"skipped", shown.skipped}, {"failed", shown.failed}}),
                                          box));
            if (!shown.failures.isEmpty()) column->addWidget(aiFlowBlockList(shown.failures, QString(), false, box));
            return box;
        };
        const QString title = aiFlowMessage(MessageKeys::aiRhythmSummaryNoWritesTitle);
        const QString key = QStringLiteral("rhythm-summary-no-writes");
        co_await showInfoDialog(context, title, key, body);
        co_return result;
    }
    const ResultAction action = co_await showResultDialog(context, outcome);
    // Gone with its launcher: nobody is left to reload or to undo for.
    if (!context) co_return RhythmNodeSummaryFlowResult{};
    // The summary is handed back only if the target itself was written. When just some descendants
    // were, the author gets a message and the summary field stays unset, while changed remains
    // true.
    if (action == ResultAction::done) {
        if (outcome.targetWritten) {
            result.summary = outcome.summary;
        } else {
            aiFlowShowMessage(context, aiFlowMessage(MessageKeys::aiRhythmSummaryTargetNotWrittenPartly));
        }
        co_return result;
    }
    // Undo rolls back by run id, so it covers the nodes of this run and not just the target. It
    // uses the same repositories that the run was recorded with.
    BookAnalysisAutoAdopter adopter(repository, runs);
    try {
        const RollbackReport report = co_await adopter.rollbackRun(outcome.runId);
        aiFlowShowMessage(context, aiFlowRollbackText(report));
    } catch (...) {
        // A failed rollback is reported as a message and not thrown on, so the flow still returns
        // a result. After either outcome changed stays true and no summary is set.
        aiFlowShowMessage(context, aiFlowRollbackFailureText(std::current_exception()));
    }
    co_return result;
}

// What the summary flow's steps share.
struct NodeSummaryFlowState {
    QPointer<QWidget> context;
    AiAccess access;
    AiBillingCallback billing;
    std::shared_ptr<StoryRepository> repository;
    QString workId;
    QString nodeId;
    // Created in nodeSummaryPrepare and shared by the preflight, the runner and the rollback, so
    // all of them work on the same run records.
    std::shared_ptr<WholeBookAnalysisRepository> runs;
    // Holds the latest build; it is replaced when the author allows overwriting, and the runner
    // gets whatever is here at the start of the run.
    RhythmNodeAnalysisPreflight preflight;
    NodeSummaryPreflightDecision decision;
    std::shared_ptr<RhythmNodeAnalysisRunner> runner;
    // Owned by the progress panel and not by the state. It turns null when the panel closes, which
    // can happen while the run is still finishing its current node.
    QPointer<NodeSummaryProgressBody> body;
    // The runner asks it before each node.
    bool cancelRequested = false;
};

// Returns true only when a permitted run is ready in state->runner. Each wait is followed by a
// context check, since the launcher may close while the preflight loads or the sheet is open.
QCoro::Task<bool> nodeSummaryPrepare(std::shared_ptr<NodeSummaryFlowState> state, std::shared_ptr<BackendAiService> ai) {
    const QPointer<QWidget> context = state->context;
    const std::shared_ptr<StoryRepository> repository = state->repository;
    // Runs are timed on the clock the story's own writes use.
    state->runs = std::make_shared<WholeBookAnalysisRepository>(repository->sharedDatabase(), repository->clock());
    // One service instance serves both builds below, so the second differs only in its overwrite
    // argument.
    RhythmNodeAnalysisPreflightService preflights(repository, state->runs,
                                                  std::make_shared<RhythmHierarchyReader>(repository));
    // The first build assumes no permission to overwrite; the sheet presents its flags and lets
    // the author grant it.
    state->preflight = co_await preflights.build(state->nodeId, state->workId, false);
    if (!context) co_return false;
    const std::optional<NodeSummaryPreflightDecision> decision =
        co_await _showRhythmNodePreflightSheet(context, state->preflight);
    if (!decision || !context) co_return false;
    state->decision = *decision;
    // Permission changes what is runnable, so the preflight is built afresh with it. This also
    // picks up story changes made while the sheet was open.
    if (decision->allowManualOverwrite) {
        state->preflight = co_await preflights.build(state->nodeId, state->workId, true);
        if (!context) co_return false;
    }
    const RhythmNodeAnalysisPreflight &preflight = state->preflight;
    // The final check uses the current preflight and the author's choice. Completing descendants
    // counts only if it was asked for: with canRunDirectly false and canCompleteDescendants true,
    // Start alone is refused and Complete goes on.
    const bool allowed = preflight.canRunDirectly || (decision->completeDescendants && preflight.canCompleteDescendants);
    if (!allowed) {
        const QStringList blocks = preflight.hardBlocks;
        auto body = [blocks] {
            return aiFlowBlockList(blocks, aiFlowMessage(MessageKeys::aiRhythmSummaryNoMaterial), false);
        };
        const QString title = aiFlowMessage(MessageKeys::aiRhythmSummaryBlockedTitle);
        const QString key = QStringLiteral("rhythm-summary-blocked");
        co_await showInfoDialog(context, title, key, body);
        co_return false;
    }
    // The AI service from the access grant is moved into the runner here, after the last refusal,
    // so a flow that stops earlier never creates one.
    state->runner = std::make_shared<RhythmNodeAnalysisRunner>(repository, state->runs, std::move(ai),
                                                               std::make_shared<RhythmHierarchyReader>(repository));
    co_return true;
}

// Connects the runner to the shared state: it reads the cancel flag and sends progress to the
// panel. The callbacks hold the state by shared pointer, so they stay valid while the run is
// suspended.
QCoro::Task<RhythmNodeAnalysisOutcome> nodeSummaryRun(std::shared_ptr<NodeSummaryFlowState> state) {
    const RhythmNodeAnalysisRunner::CancelCheck isCancelled = [state] { return state->cancelRequested; };
    const RhythmNodeAnalysisRunner::ProgressCallback onProgress = [state](const RhythmNodeAnalysisProgress &p) {
        // Updates are dropped once the panel is gone; the run itself goes on to its next cancel
        // check.
        if (state->body) state->body->setProgress(p);
    };
    // A local reference keeps the runner alive until its coroutine has finished, whatever happens
    // to the state's own pointer.
    const std::shared_ptr<RhythmNodeAnalysisRunner> runner = state->runner;
    const NodeSummaryPreflightDecision decision = state->decision;
    QCoro::Task<RhythmNodeAnalysisOutcome> running = runner->run(state->preflight, decision.allowManualOverwrite,
                                                                 decision.completeDescendants, isCancelled, onProgress);
    RhythmNodeAnalysisOutcome outcome = co_await std::move(running);
    co_return outcome;
}

// Packs the inputs into the shared state and describes the batch flow as a set of callbacks. The
// state is reached only through shared pointers captured by value, so no callback depends on this
// function's locals.
QCoro::Task<RhythmNodeSummaryFlowResult> runSummaryFlow(QPointer<QWidget> context, AiAccess access,
                                                        AiBillingCallback onBillingSettled,
                                                        std::shared_ptr<StoryRepository> repository, QString workId,
                                                        QString nodeId) {
    auto state = std::make_shared<NodeSummaryFlowState>();
    state->context = context;
    state->access = access;
    state->billing = std::move(onBillingSettled);
    state->repository = std::move(repository);
    state->workId = std::move(workId);
    state->nodeId = std::move(nodeId);
    AiBatchFlowRecipe<RhythmNodeAnalysisOutcome, RhythmNodeSummaryFlowResult> recipe;
    recipe.access = [state] {
        return aiRhythmFlowAccess(state->context, state->access, state->repository, state->billing);
    };
    // The grant's service is passed straight on to the preparation step, which gives it to the
    // runner; the state does not store it.
    recipe.prepare = [state](const AiAccessGrant &grant) { return nodeSummaryPrepare(state, grant.service); };
    recipe.progress.title = aiFlowMessage(MessageKeys::aiRhythmSummaryProgressTitle);
    recipe.progress.contentKey = QStringLiteral("rhythm-summary-progress");
    // The panel's body is registered in the state as it is built. Without this the progress
    // callback would have no widget to update.
    recipe.progress.body = [state]() -> QWidget * {
        auto *body = new NodeSummaryProgressBody;
        state->body = body;
        return body;
    };
    recipe.progress.buttons = {AiFlowButton{aiFlowMessage(MessageKeys::aiFlowCancel), QStringLiteral("cancel"),
                                            QStringLiteral("rhythm-summary-progress-cancel")}};
    // Cancel closes the panel at once; the runner stops before its next node.
    recipe.progress.onButton = [state](const QVariant &) { state->cancelRequested = true; };
    recipe.progress.buttonsClose = true;
    recipe.run = [state] { return nodeSummaryRun(state); };
    // Stopping from outside uses the same flag as the Cancel button, so there is one way for a run
    // to end early.
    recipe.halt = [state] { state->cancelRequested = true; };
    recipe.failed = [state](std::exception_ptr failure) { return showSummaryErrorDialog(state->context, failure); };
    recipe.result = [state](RhythmNodeAnalysisOutcome outcome) {
        return afterRun(state->context, std::move(outcome), state->repository, state->runs);
    };
    QCoro::Task<RhythmNodeSummaryFlowResult> flow = runAiBatchFlow(context, std::move(recipe));
    RhythmNodeSummaryFlowResult result = co_await std::move(flow);
    co_return result;
}

} // namespace

// An exact zero is shown as a bare "0", which sets a run without cost apart from one whose small
// cost merely rounds down in the two-decimal form.
QString _formatCost(double cost) {
    if (cost == 0) return QStringLiteral("0");
    return aiFlowTwoDecimals(cost);
}

// Shows the preview and reads back the author's choice. An empty result means the sheet was closed
// without starting, which is different from a decision with both flags false: that one is a plain
// Start.
QCoro::Task<std::optional<NodeSummaryPreflightDecision>> _showRhythmNodePreflightSheet(QWidget *context,
                                                                                       RhythmNodeAnalysisPreflight preflight) {
    const QString title = aiFlowMessage(MessageKeys::aiRhythmSummaryPreflightTitle, {{"title", preflight.title}});
    AppSheetConfig config = aiFlowSheetConfig(context, title, QStringLiteral("rhythm-summary-preflight"));
    // The preflight is copied into the builder, so the sheet does not depend on the caller's
    // object while it is open.
    auto builder = [preflight](AppSheetFrame &frame) { return buildSummaryPreflightContent(frame, preflight); };
    const std::optional<QVariant> answer = co_await AppSheet::show(context, config, std::move(builder));
    if (!answer) co_return std::nullopt;
    // A key absent from the map gives an invalid QVariant, and toBool() on it is false, so an
    // unknown choice means no overwriting and no descendants.
    const QVariantMap map = answer->toMap();
    NodeSummaryPreflightDecision decision;
    decision.completeDescendants = map.value(QStringLiteral("complete")).toBool();
    decision.allowManualOverwrite = map.value(QStringLiteral("overwrite")).toBool();
    co_return decision;
}

// Entry point: does nothing without a launcher widget or a repository, and otherwise runs the flow
// and keeps its exceptions from reaching the caller.
QCoro::Task<RhythmNodeSummaryFlowResult> showRhythmNodeSummaryFlow(QWidget *contextWidget, AiAccess access,
                                                                   AiBillingCallback onBillingSettled,
                                                                   std::shared_ptr<StoryRepository> repository,
                                                                   QString workId, RhythmTreeOutlineNode node) {
    const QPointer<QWidget> context(contextWidget);
    RhythmNodeSummaryFlowResult result;
    if (!context || !repository) co_return result;
    // Only the id goes into the flow. The preflight loads the node's data by it, so the result
    // does not rest on the copy the caller had on screen.
    const QString nodeId = node.id();
    std::exception_ptr failure;
    try {
        result = co_await runSummaryFlow(context, access, onBillingSettled, repository, workId, nodeId);
    } catch (...) {
        // Stored for later because co_await is not permitted inside a catch handler; the dialog
        // opens after the block, and only if the launcher still exists.
        failure = std::current_exception();
    }
    // A preview that fails to build still reaches the author.
    if (failure && context) co_await showSummaryErrorDialog(context, failure);
    // After a failure this is still the initial result from the top of the function, as the
    // assignment in the try block did not take place.
    co_return result;
}

} // namespace inkvale
