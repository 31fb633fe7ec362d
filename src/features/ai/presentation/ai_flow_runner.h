#pragma once

#include "features/ai/data/ai_access.h"
#include "features/ai/data/backend_ai_service.h"
#include "features/ai/data/summary_ai_relay.h"
#include "features/ai/presentation/ai_generation_flow_support.h"
#include "features/story/domain/summary_ai_prompt.h"
#include "l10n/message_keys.h"

#include <QPointer>
#include <QProgressBar>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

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

} // namespace inkvale
