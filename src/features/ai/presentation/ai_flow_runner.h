#pragma once

#include "features/ai/data/ai_access.h"
#include "features/ai/data/backend_ai_service.h"
#include "features/ai/data/summary_ai_relay.h"
#include "features/ai/presentation/ai_generation_flow_support.h"
#include "features/story/domain/summary_ai_prompt.h"
#include "l10n/message_keys.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QProgressBar>
#include <QVariant>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace inkvale {

// The progress dialog an AI flow shows while the model answers: an endless bar under the text.
struct AiFlowProgressText {
    QString text;
    QString contentKey;
    // A fixed bar height; 0 keeps the bar's own.
    int barHeight = 0;
};

// One AI flow declared as its steps. `runAiFlow` runs them in this order and ends the flow
// quietly when a step answers nothing or false, or when the launcher is gone after any wait.
// Each flow keeps what the steps share in a state of its own that the steps capture; steps
// are plain callables that return the task of a free coroutine.
template <typename Parsed, typename Kept = Parsed>
struct AiFlowRecipe {
    // The granted service, or nothing when the flow ends (the step told the author why).
    std::function<QCoro::Task<std::optional<AiAccessGrant>>()> access;
    // What the author chooses before the call (a count, the chapters); false ends the flow.
    // Optional.
    std::function<QCoro::Task<bool>(const AiAccessGrant &)> prepare;
    // What to ask. Built before the progress dialog opens; a failure here is reported as a
    // failed call.
    std::function<QCoro::Task<SummaryAiPrompt>()> prompt;
    AiFlowProgressText progress;
    // The model's answer; by default the relay's over the granted service. Optional.
    std::function<QCoro::Task<QString>(std::shared_ptr<BackendAiService>, SummaryAiPrompt)> call;
    // The answer read into proposals; throws on an answer that cannot be read.
    std::function<Parsed(const QString &answer)> parse;
    // Reports a failed prompt, call or parse other than a format error (which shows the shared
    // "invalid format" bar). Runs only while the launcher is there.
    std::function<QCoro::Task<>(std::exception_ptr failure)> failed;
    // What the author keeps of the proposals; nothing ends the flow.
    std::function<QCoro::Task<std::optional<Kept>>(Parsed)> review;
    // Writes what was kept; the flow's result.
    std::function<QCoro::Task<bool>(Kept)> apply;
};

// The progress panel of a batch run: the flow's own body and buttons over the run.
struct AiFlowBatchProgress {
    QString title;
    QString contentKey;
    // Built as the run starts; the panel owns it. Optional.
    std::function<QWidget *()> body;
    QList<AiFlowButton> buttons;
    std::function<void(const QVariant &answer)> onButton;
    // A press also closes the panel at once; the run still ends on its own.
    bool buttonsClose = false;
};

// A flow whose call is a batch (a run per node or chapter) with its own progress, pause and
// cancel, declared as its steps. `runAiBatchFlow` runs them in this order and ends the flow
// quietly, answering a default `Result`, when a step answers nothing or false, or when the
// launcher is gone after any wait.
template <typename Outcome, typename Result>
struct AiBatchFlowRecipe {
    // The granted service, or nothing when the flow ends (the step told the author why).
    std::function<QCoro::Task<std::optional<AiAccessGrant>>()> access;
    // What the author chooses before the run (a preview, a stored run to go on with), and the
    // batch's runner over the granted service; false ends the flow. Optional.
    std::function<QCoro::Task<bool>(const AiAccessGrant &)> prepare;
    AiFlowBatchProgress progress;
    // The batch, under the progress panel.
    std::function<QCoro::Task<Outcome>()> run;
    // Asks the batch to stop after its current item when the launcher goes while it runs:
    // nobody is left to see what it writes. Optional.
    std::function<void()> halt;
    // Reports a failed run. Runs only while the launcher is there.
    std::function<QCoro::Task<>(std::exception_ptr failure)> failed;
    // What the run came to: the flow's result sheet and what the author does there; the flow's
    // result while the launcher is still there afterwards.
    std::function<QCoro::Task<Result>(Outcome)> result;
};

// The rhythm flows' access step: the story's settings and clock, the caller's billing and the
// rhythm preamble's texts.
inline QCoro::Task<std::optional<AiAccessGrant>> aiRhythmFlowAccess(QPointer<QWidget> context, AiAccess access,
                                                                   std::shared_ptr<StoryRepository> repository,
                                                                   AiBillingCallback billing) {
    const AiFlowPreambleTexts preambleTexts = aiRhythmFlowPreambleTexts();
    AiAccessRequest request = AiAccessRequest::forStory(repository, std::move(billing));
    co_return co_await aiFlowPreamble(context, access, request, preambleTexts);
}

inline QCoro::Task<QString> aiFlowRelayCall(std::shared_ptr<BackendAiService> service, SummaryAiPrompt prompt) {
    SummaryAiRelay relay(*service);
    co_return co_await relay.generate(std::move(prompt));
}

// What one awaited step of a flow came to: its value or its failure, and whether what started
// it is still current after the wait. A flow whose sheet stays open as its progress display
// (the sheet keeps its granted service across calls) runs each of its calls as such a step.
template <typename T>
struct AiFlowStepOutcome {
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    std::optional<Value> value;
    std::exception_ptr failure;
    // False when the launcher went away or closed during the wait: the flow ends quietly.
    bool current = false;

    bool succeeded() const { return current && !failure; }
};

// Awaits `step`, keeps its failure, and asks `isCurrent` once the wait is over. Both are the
// caller's named locals, which outlive the wait.
template <typename T>
QCoro::Task<AiFlowStepOutcome<T>> awaitAiFlowStep(QCoro::Task<T> &step, const std::function<bool()> &isCurrent) {
    AiFlowStepOutcome<T> outcome;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(step);
            outcome.value.emplace();
        } else {
            outcome.value = co_await std::move(step);
        }
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    outcome.current = isCurrent && isCurrent();
    co_return outcome;
}

// Runs `recipe` for the launcher `context`; the granted service is disposed of when it ends.
template <typename Parsed, typename Kept>
QCoro::Task<bool> runAiFlow(QPointer<QWidget> context, AiFlowRecipe<Parsed, Kept> recipe) {
    if (!context) co_return false;
    const std::optional<AiAccessGrant> grant = co_await recipe.access();
    if (!grant || !context) co_return false;
    const AiServiceDisposal disposal(grant->service);
    if (recipe.prepare) {
        const bool ready = co_await recipe.prepare(*grant);
        if (!ready || !context) co_return false;
    }

    std::optional<Parsed> parsed;
    std::exception_ptr failure;
    {
        std::optional<AiFlowProgressDialog> dialog;
        bool gone = false;
        try {
            const SummaryAiPrompt prompt = co_await recipe.prompt();
            gone = !context;
            if (!gone) {
                auto *bar = new QProgressBar;
                bar->setRange(0, 0);
                bar->setTextVisible(false);
                if (recipe.progress.barHeight > 0) bar->setFixedHeight(recipe.progress.barHeight);
                bar->setAccessibleName(recipe.progress.text);
                dialog.emplace(context, recipe.progress.text, recipe.progress.contentKey, bar);
                QString answer;
                if (recipe.call) {
                    answer = co_await recipe.call(grant->service, prompt);
                } else {
                    answer = co_await aiFlowRelayCall(grant->service, prompt);
                }
                gone = !context;
                if (!gone) parsed = recipe.parse(answer);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (dialog) co_await dialog->close();
        if (gone || !context) co_return false;
    }
    if (failure) {
        if (aiFlowIsFormatError(failure)) {
            aiFlowShowMessage(context, aiFlowMessage(MessageKeys::aiFlowInvalidFormat));
        } else if (recipe.failed) {
            co_await recipe.failed(failure);
        }
        co_return false;
    }

    const std::optional<Kept> kept = co_await recipe.review(std::move(*parsed));
    if (!kept || !context) co_return false;
    const bool applied = co_await recipe.apply(*kept);
    co_return applied;
}

// Runs the batch `recipe` for the launcher `context`; the granted service is disposed of when
// it ends.
template <typename Outcome, typename Result>
QCoro::Task<Result> runAiBatchFlow(QPointer<QWidget> context, AiBatchFlowRecipe<Outcome, Result> recipe) {
    if (!context) co_return Result{};
    const std::optional<AiAccessGrant> grant = co_await recipe.access();
    if (!grant || !context) co_return Result{};
    const AiServiceDisposal disposal(grant->service);
    if (recipe.prepare) {
        const bool ready = co_await recipe.prepare(*grant);
        if (!ready || !context) co_return Result{};
    }

    std::optional<Outcome> outcome;
    std::exception_ptr failure;
    {
        const AiFlowBatchProgress &progress = recipe.progress;
        const auto panelRef = std::make_shared<std::weak_ptr<AiFlowProgressDialog>>();
        const std::function<void(const QVariant &)> onButton = [panelRef, press = progress.onButton,
                                                                closes = progress.buttonsClose](const QVariant &answer) {
            if (press) press(answer);
            if (!closes) return;
            if (const std::shared_ptr<AiFlowProgressDialog> open = panelRef->lock()) open->dismiss();
        };
        QWidget *body = progress.body ? progress.body() : nullptr;
        const auto panel = std::make_shared<AiFlowProgressDialog>(context, progress.title, progress.contentKey, body,
                                                                  progress.buttons, onButton);
        *panelRef = panel;
        const std::function<void()> halt = recipe.halt;
        const QMetaObject::Connection watch = QObject::connect(context.data(), &QObject::destroyed, [halt] {
            if (halt) halt();
        });
        try {
            QCoro::Task<Outcome> running = recipe.run();
            outcome = co_await std::move(running);
        } catch (...) {
            failure = std::current_exception();
        }
        QObject::disconnect(watch);
        co_await panel->close();
    }
    if (!context) co_return Result{};
    if (failure) {
        if (recipe.failed) {
            QCoro::Task<> reporting = recipe.failed(failure);
            co_await std::move(reporting);
        }
        co_return Result{};
    }
    QCoro::Task<Result> finishing = recipe.result(std::move(*outcome));
    Result result = co_await std::move(finishing);
    if (!context) co_return Result{};
    co_return result;
}

} // namespace inkvale
