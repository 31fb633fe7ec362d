#include "features/ai/presentation/rhythm_node_summary_flow.h"

#include "app/theme_service.h"
#include "features/ai/data/ai_error_feedback.h"
#include "features/ai/data/ai_prompt_config_store.h"
#include "features/ai/data/book_analysis_auto_adopter.h"
#include "features/ai/data/rhythm_hierarchy_reader.h"
#include "features/ai/data/rhythm_node_analysis_preflight_service.h"
#include "features/ai/data/rhythm_node_analysis_runner.h"
#include "features/ai/data/whole_book_analysis_repository.h"
#include "features/ai/presentation/ai_generation_flow_support.h"
#include "features/ai/presentation/ai_run_notice_text.h"
#include "features/story/data/story_repository.h"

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

enum class ResultAction { done, undo };

QString levelText(RhythmNodeAnalysisLevel level) {
    switch (level) {
    case RhythmNodeAnalysisLevel::book: return aiFlowText(QStringLiteral("全书"), QStringLiteral("Book"));
    case RhythmNodeAnalysisLevel::stage: return aiFlowText(QStringLiteral("大节奏"), QStringLiteral("Major rhythm"));
    case RhythmNodeAnalysisLevel::beat: return aiFlowText(QStringLiteral("小节奏"), QStringLiteral("Minor rhythm"));
    }
    return {};
}

QString closeText() { return aiFlowText(QStringLiteral("关闭"), QStringLiteral("Close")); }

// ---- Preview sheet

QWidget *buildSummaryPreflightContent(AppSheetFrame &frame, const RhythmNodeAnalysisPreflight &preflight) {
    auto *content = new QWidget;
    auto *outer = new QVBoxLayout(content);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(12);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(aiFlowLabel(aiFlowText(QStringLiteral("目标层级："), QStringLiteral("Target level: ")) +
                                      levelText(preflight.level),
                                  body, QStringLiteral("rhythm-summary-level")));
    using Status = RhythmNodeAnalysisChildStatus;
    const QString counts =
        aiFlowText(QStringLiteral("下级 %1 个：就绪 %2，计划 %3，过期 %4，缺失 %5，阻塞 %6。"),
                   QStringLiteral("%1 children: %2 ready, %3 planned, %4 stale, %5 missing, %6 blocked."))
            .arg(preflight.children.size())
            .arg(preflight.countChildren(Status::ready))
            .arg(preflight.countChildren(Status::planned))
            .arg(preflight.countChildren(Status::stale))
            .arg(preflight.countChildren(Status::missing))
            .arg(preflight.countChildren(Status::blocked));
    column->addWidget(aiFlowLabel(counts, body, QStringLiteral("rhythm-summary-children")));

    QCheckBox *overwrite = nullptr;
    if (preflight.targetIsManual) {
        overwrite = new QCheckBox(aiFlowText(QStringLiteral("覆盖人工概要"), QStringLiteral("Overwrite author summary")), body);
        overwrite->setObjectName(QStringLiteral("rhythm-summary-overwrite"));
        overwrite->setAccessibleName(overwrite->text());
        column->addWidget(overwrite);
        column->addWidget(aiFlowLabel(aiFlowText(QStringLiteral("开启后本次 AI 总结会替换当前人工概要。"),
                                                 QStringLiteral("The AI summary will replace the current author summary.")),
                                      body));
    }
    if (!preflight.hardBlocks.isEmpty()) {
        column->addWidget(aiFlowBlockList(aiRunNoticeTexts(preflight.hardBlocks), QString(), true, body, QStringLiteral("rhythm-summary-blocks")));
    }
    if (!preflight.warnings.isEmpty()) {
        column->addWidget(aiFlowBlockList(aiRunNoticeTexts(preflight.warnings), QString(), false, body, QStringLiteral("rhythm-summary-warnings")));
    }
    if (preflight.estimatedCalls > 0) {
        QString estimate = aiFlowText(QStringLiteral("预计 %1 次模型调用"), preflight.estimatedCalls == 1 ? QStringLiteral("Estimated %1 model call")
                                                                                    : QStringLiteral("Estimated %1 model calls"))
                               .arg(preflight.estimatedCalls);
        if (preflight.estimatedCost) {
            estimate += aiFlowText(QStringLiteral("，参考消耗 "), QStringLiteral("; reference cost ")) +
                        _formatCost(preflight.estimatedCost->toDouble());
        }
        column->addWidget(aiFlowLabel(estimate, body, QStringLiteral("rhythm-summary-estimate")));
    }
    if (!preflight.completePlanTitles.isEmpty()) {
        column->addWidget(aiFlowLabel(aiFlowText(QStringLiteral("将先补齐以下下级："), QStringLiteral("Will complete these children first:")) +
                                          preflight.completePlanTitles.join(QStringLiteral("、")),
                                      body, QStringLiteral("rhythm-summary-plan")));
    }
    QLabel *resolve = aiFlowErrorLabel(aiFlowText(QStringLiteral("请先处理上面的阻断项。"), QStringLiteral("Resolve the blockers above first.")),
                                 body, QStringLiteral("rhythm-summary-resolve"));
    column->addWidget(resolve);
    column->addStretch(1);
    outer->addWidget(aiFlowScrolled(body), 1);

    auto *row = new QHBoxLayout;
    row->addStretch(1);
    QPushButton *cancel = aiFlowPushButton(aiFlowText(QStringLiteral("取消"), QStringLiteral("Cancel")),
                                 QStringLiteral("rhythm-summary-cancel"), QStringLiteral("text"), content);
    QPushButton *complete = aiFlowPushButton(aiFlowText(QStringLiteral("补齐下级后总结"), QStringLiteral("Complete children, then summarize")),
                                   QStringLiteral("rhythm-summary-complete"), QStringLiteral("tonal"), content);
    QPushButton *start = aiFlowPushButton(aiFlowText(QStringLiteral("开始总结"), QStringLiteral("Start summarizing")),
                                QStringLiteral("rhythm-summary-start"), QStringLiteral("filled"), content);
    row->addWidget(cancel);
    row->addWidget(complete);
    row->addWidget(start);
    outer->addLayout(row);

    QPointer<QCheckBox> guardedSwitch(overwrite);
    const auto refresh = [preflight, guardedSwitch, complete, start, resolve] {
        const bool on = guardedSwitch && guardedSwitch->isChecked();
        const bool startAllowed =
            preflight.canRunDirectly || (preflight.targetIsManual && on && preflight.canRunDirectlyAfterManualOverride);
        const bool completionAllowed = preflight.canCompleteDescendants && (!preflight.targetIsManual || on);
        start->setVisible(startAllowed);
        complete->setVisible(completionAllowed);
        resolve->setVisible(!startAllowed && !completionAllowed);
    };
    refresh();
    if (overwrite) QObject::connect(overwrite, &QCheckBox::toggled, content, refresh);
    QPointer<AppSheetFrame> guarded(&frame);
    QObject::connect(cancel, &QPushButton::clicked, content, [guarded] {
        if (guarded) guarded->reject();
    });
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
    AiFlowDialog dialog;
    dialog.title = title;
    dialog.contentKey = key;
    dialog.body = std::move(body);
    dialog.buttons = {AiFlowButton{closeText(), QStringLiteral("close"), key + QStringLiteral("-close"), true}};
    co_await showAiFlowDialog(context, dialog);
}

QCoro::Task<ResultAction> showResultDialog(QWidget *context, RhythmNodeAnalysisOutcome outcome) {
    AiFlowDialog dialog;
    dialog.title = outcome.targetWritten
                       ? aiFlowText(QStringLiteral("总结完成"), QStringLiteral("Summarization complete"))
                       : aiFlowText(QStringLiteral("目标节点未写入"), QStringLiteral("Target summary not updated"));
    dialog.contentKey = QStringLiteral("rhythm-summary-result");
    dialog.dismissible = false;
    dialog.width = 460;
    dialog.body = [outcome] {
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        column->addWidget(aiFlowLabel(aiFlowText(QStringLiteral("新概要"), QStringLiteral("New summary")), body));
        QWidget *summary = aiFlowBlockList({}, outcome.summary, false, body, QStringLiteral("rhythm-summary-result-text"));
        column->addWidget(summary);
        column->addWidget(aiFlowLabel(aiFlowText(QStringLiteral("写入 %1，跳过 %2，失败 %3；调用 %4 次，消耗 %5。"),
                                                 outcome.modelCalls == 1 ? QStringLiteral("%1 written, %2 skipped, %3 failed; %4 call, %5 used.")
                                                                         : QStringLiteral("%1 written, %2 skipped, %3 failed; %4 calls, %5 used."))
                                          .arg(outcome.written)
                                          .arg(outcome.skipped)
                                          .arg(outcome.failed)
                                          .arg(outcome.modelCalls)
                                          .arg(_formatCost(outcome.cost.toDouble())),
                                      body, QStringLiteral("rhythm-summary-result-counts")));
        if (!outcome.notes.isEmpty()) column->addWidget(aiFlowBlockList(aiRunNoticeTexts(outcome.notes), QString(), false, body));
        QStringList failures;
        for (const QString &failure : outcome.failures) failures << aiRunFailureLineText(failure);
        if (!failures.isEmpty()) column->addWidget(aiFlowBlockList(failures, QString(), false, body));
        return body;
    };
    if (outcome.written >= 1) {
        dialog.buttons << AiFlowButton{aiFlowText(QStringLiteral("撤销本次总结"), QStringLiteral("Undo this run")),
                                       static_cast<int>(ResultAction::undo), QStringLiteral("rhythm-summary-result-undo")};
    }
    dialog.buttons << AiFlowButton{aiFlowText(QStringLiteral("完成"), QStringLiteral("Done")),
                                   static_cast<int>(ResultAction::done), QStringLiteral("rhythm-summary-result-done"), true};
    const std::optional<QVariant> answer = co_await showAiFlowDialog(context, dialog);
    co_return answer && answer->toInt() == static_cast<int>(ResultAction::undo) ? ResultAction::undo : ResultAction::done;
}

QCoro::Task<> showSummaryErrorDialog(QWidget *context, std::exception_ptr error) {
    const QString text = aiRunNoticeText(describeAnalysisError(error));
    auto body = [text] { return aiFlowLabel(text); };
    const QString title = aiFlowText(QStringLiteral("总结失败"), QStringLiteral("Summarization failed"));
    const QString key = QStringLiteral("rhythm-summary-error");
    co_await showInfoDialog(context, title, key, body);
}

// ---- Run

struct RunState {
    bool cancelRequested = false;
    std::optional<RhythmNodeAnalysisProgress> progress;
};

class NodeSummaryProgressBody : public QWidget {
public:
    NodeSummaryProgressBody() {
        setFixedWidth(380);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        _bar = new QProgressBar(this);
        _bar->setTextVisible(false);
        _bar->setAccessibleName(aiFlowText(QStringLiteral("总结进度"), QStringLiteral("Summary progress")));
        _line = aiFlowLabel(aiFlowText(QStringLiteral("准备开始总结…"), QStringLiteral("Preparing…")), this,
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

    void setProgress(const RhythmNodeAnalysisProgress &p) {
        _bar->show();
        if (p.total <= 0) {
            _bar->setRange(0, 0);
        } else {
            _bar->setRange(0, 1000);
            _bar->setValue(static_cast<int>(std::clamp(double(p.index) / double(p.total), 0.0, 1.0) * 1000));
        }
        _line->setText(QStringLiteral("%1 %2/%3 · %4").arg(levelText(p.level)).arg(p.index).arg(p.total).arg(p.title));
        _message->setVisible(!p.message.isEmpty());
        _message->setText(aiRunNoticeText(p.message));
        _usage->show();
        _usage->setText(aiFlowText(QStringLiteral("调用 %1 次，消耗 %2"), QStringLiteral("%1 calls, %2 used"))
                            .arg(p.modelCalls)
                            .arg(_formatCost(p.cost.toDouble())));
    }

private:
    QProgressBar *_bar = nullptr;
    QLabel *_line = nullptr;
    QLabel *_message = nullptr;
    QLabel *_usage = nullptr;
};

QCoro::Task<RhythmNodeSummaryFlowResult> afterRun(QPointer<QWidget> context, RhythmNodeAnalysisOutcome outcome,
                                                  std::shared_ptr<StoryRepository> repository,
                                                  std::shared_ptr<WholeBookAnalysisRepository> runs) {
    RhythmNodeSummaryFlowResult result;
    result.changed = outcome.written > 0;
    if (outcome.cancelled) {
        aiFlowShowMessage(context, aiFlowText(QStringLiteral("已取消总结"), QStringLiteral("Summary cancelled")));
        co_return result;
    }
    if (outcome.written < 1) {
        const RhythmNodeAnalysisOutcome shown = outcome;
        auto body = [shown] {
            auto *box = new QWidget;
            auto *column = new QVBoxLayout(box);
            column->setContentsMargins(0, 0, 0, 0);
            column->addWidget(aiFlowLabel(aiFlowText(QStringLiteral("跳过 %1 个节点，失败 %2 个。"), QStringLiteral("%1 skipped, %2 failed."))
                                              .arg(shown.skipped)
                                              .arg(shown.failed),
                                          box));
            if (!shown.failures.isEmpty()) column->addWidget(aiFlowBlockList(shown.failures, QString(), false, box));
            return box;
        };
        const QString title = aiFlowText(QStringLiteral("没有写入概要"), QStringLiteral("No summary written"));
        const QString key = QStringLiteral("rhythm-summary-no-writes");
        co_await showInfoDialog(context, title, key, body);
        co_return result;
    }
    const ResultAction action = co_await showResultDialog(context, outcome);
    if (!context) co_return result;
    if (action == ResultAction::done) {
        if (outcome.targetWritten) {
            result.summary = outcome.summary;
        } else {
            aiFlowShowMessage(context, aiFlowText(QStringLiteral("目标节点未写入概要，本次只补写了部分下级"),
                                                  QStringLiteral("Target summary was not updated; only some children were written")));
        }
        co_return result;
    }
    BookAnalysisAutoAdopter adopter(repository, runs);
    try {
        const RollbackReport report = co_await adopter.rollbackRun(outcome.runId);
        aiFlowShowMessage(context, aiFlowRollbackText(report));
    } catch (...) {
        aiFlowShowMessage(context, aiFlowRollbackFailureText(std::current_exception()));
    }
    co_return result;
}

QCoro::Task<RhythmNodeSummaryFlowResult> runSummaryFlow(QPointer<QWidget> context, AiAccessTokenReader tokenReader,
                                                 AiBillingCallback onBillingSettled,
                                                 std::shared_ptr<StoryRepository> repository, QString workId,
                                                 QString nodeId) {
    RhythmNodeSummaryFlowResult nothing;
    const auto config = std::make_shared<AiPromptConfigStore>(repository->sharedDatabase());
    const AiFlowPreambleTexts preambleTexts = aiRhythmFlowPreambleTexts();
    const std::optional<AiFlowSettings> settings = co_await aiFlowPreamble(context, config, tokenReader, preambleTexts);
    if (!settings) co_return nothing;
    const auto runs = std::make_shared<WholeBookAnalysisRepository>(repository->sharedDatabase());
    RhythmNodeAnalysisPreflightService preflights(repository, runs, std::make_shared<RhythmHierarchyReader>(repository));
    RhythmNodeAnalysisPreflight preflight = co_await preflights.build(nodeId, workId, false);
    if (!context) co_return nothing;
    const std::optional<_PreflightDecision> decision = co_await _showRhythmNodePreflightSheet(context, preflight);
    if (!decision || !context) co_return nothing;
    if (decision->allowManualOverwrite) {
        preflight = co_await preflights.build(nodeId, workId, true);
        if (!context) co_return nothing;
    }
    const bool allowed = preflight.canRunDirectly || (decision->completeDescendants && preflight.canCompleteDescendants);
    if (!allowed) {
        const QStringList blocks = preflight.hardBlocks;
        auto body = [blocks] {
            return aiFlowBlockList(blocks, aiFlowText(QStringLiteral("当前节点缺少可用素材"), QStringLiteral("This node has no usable material")),
                                   false);
        };
        const QString title = aiFlowText(QStringLiteral("暂时无法总结"), QStringLiteral("Cannot summarize yet"));
        const QString key = QStringLiteral("rhythm-summary-blocked");
        co_await showInfoDialog(context, title, key, body);
        co_return nothing;
    }

    auto state = std::make_shared<RunState>();
    auto ai = std::make_shared<BackendAiService>(settings->baseUrl, tokenReader, onBillingSettled);
    RhythmNodeAnalysisRunner runner(repository, runs, ai, std::make_shared<RhythmHierarchyReader>(repository));
    auto *body = new NodeSummaryProgressBody;
    QPointer<NodeSummaryProgressBody> guardedBody(body);
    std::shared_ptr<AiFlowProgressDialog> dialog;
    const QList<AiFlowButton> buttons = {AiFlowButton{aiFlowText(QStringLiteral("取消"), QStringLiteral("Cancel")),
                                                      QStringLiteral("cancel"), QStringLiteral("rhythm-summary-progress-cancel")}};
    const auto dialogRef = std::make_shared<std::weak_ptr<AiFlowProgressDialog>>();
    // Cancel closes the dialog at once; the runner stops before its next node.
    const auto onCancel = [state, dialogRef](const QVariant &) {
        state->cancelRequested = true;
        if (const std::shared_ptr<AiFlowProgressDialog> open = dialogRef->lock()) open->dismiss();
    };
    dialog = std::make_shared<AiFlowProgressDialog>(context, aiFlowText(QStringLiteral("正在向上总结"), QStringLiteral("Summarizing upward")),
                                                    QStringLiteral("rhythm-summary-progress"), body, buttons, onCancel);
    *dialogRef = dialog;
    const RhythmNodeAnalysisRunner::CancelCheck isCancelled = [state] { return state->cancelRequested; };
    const RhythmNodeAnalysisRunner::ProgressCallback onProgress = [guardedBody](const RhythmNodeAnalysisProgress &p) {
        if (guardedBody) guardedBody->setProgress(p);
    };
    std::optional<RhythmNodeAnalysisOutcome> outcome;
    std::exception_ptr failure;
    try {
        outcome = co_await runner.run(preflight, decision->allowManualOverwrite, decision->completeDescendants,
                                      isCancelled, onProgress);
    } catch (...) {
        failure = std::current_exception();
    }
    co_await dialog->close();
    ai->dispose();
    if (!context) {
        nothing.changed = outcome && outcome->written > 0;
        co_return nothing;
    }
    if (failure) {
        co_await showSummaryErrorDialog(context, failure);
        co_return nothing;
    }
    RhythmNodeSummaryFlowResult result = co_await afterRun(context, *outcome, repository, runs);
    co_return result;
}

} // namespace

QString _formatCost(double cost) {
    if (cost == 0) return QStringLiteral("0");
    return aiFlowTwoDecimals(cost);
}

QCoro::Task<std::optional<_PreflightDecision>> _showRhythmNodePreflightSheet(QWidget *context,
                                                                             RhythmNodeAnalysisPreflight preflight) {
    const QString title = aiFlowText(QStringLiteral("向上总结「%1」"), QStringLiteral("Summarize \"%1\"")).arg(preflight.title);
    AppSheetConfig config = aiFlowSheetConfig(context, title, QStringLiteral("rhythm-summary-preflight"));
    auto builder = [preflight](AppSheetFrame &frame) { return buildSummaryPreflightContent(frame, preflight); };
    const std::optional<QVariant> answer = co_await AppSheet::show(context, config, std::move(builder));
    if (!answer) co_return std::nullopt;
    const QVariantMap map = answer->toMap();
    _PreflightDecision decision;
    decision.completeDescendants = map.value(QStringLiteral("complete")).toBool();
    decision.allowManualOverwrite = map.value(QStringLiteral("overwrite")).toBool();
    co_return decision;
}

QCoro::Task<RhythmNodeSummaryFlowResult> showRhythmNodeSummaryFlow(QWidget *contextWidget, AiAccessTokenReader tokenReader,
                                                                   AiBillingCallback onBillingSettled,
                                                                   std::shared_ptr<StoryRepository> repository,
                                                                   QString workId, RhythmTreeOutlineNode node) {
    const QPointer<QWidget> context(contextWidget);
    RhythmNodeSummaryFlowResult result;
    if (!context || !repository) co_return result;
    const QString nodeId = node.id();
    std::exception_ptr failure;
    try {
        result = co_await runSummaryFlow(context, tokenReader, onBillingSettled, repository, workId, nodeId);
    } catch (...) {
        failure = std::current_exception();
    }
    // A preview that fails to build still reaches the author.
    if (failure && context) co_await showSummaryErrorDialog(context, failure);
    co_return result;
}

} // namespace inkvale
