#pragma once

#include "features/ai/prompt/prompt_composer.h"

#include <QList>

namespace inkvale {

struct PromptBudgetResult {
    // The blocks kept, in their input order.
    QList<ContextBlock> blocks;
    // The estimate of the whole prompt composed from `blocks`.
    qint64 promptTokens = 0;
    qint64 tokenBudget = 0;

    bool operator==(const PromptBudgetResult &) const = default;
};

// Fits a request's prompt into its token budget by leaving out optional context blocks,
// lowest priority first, and measuring the whole composed prompt after each drop. Required
// blocks are never dropped and at most twelve blocks go per call, so the result may still be
// over budget; callers read that from `promptTokens`.
class PromptBudgetEnforcer {
public:
    static constexpr int maxDrops = 12;

    // `blocks` in the assembler's priority order. The inputs are passed unchanged to every
    // composition, so the measured prompt is the one the caller sends when it composes the
    // kept blocks with the same inputs. A budget of 0 or less composes once and drops nothing.
    PromptBudgetResult enforce(const QList<ContextBlock> &blocks, qint64 tokenBudget, AiFunctionType function,
                               const PromptRequestInputs &inputs = {}, const PromptComposer *composer = nullptr) const;

    // Each message's estimate rounded up on its own, summed.
    static qint64 measure(const QList<ChatMessage> &messages);
};

} // namespace inkvale
