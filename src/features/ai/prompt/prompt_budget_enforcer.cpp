/*
 * Shrinks a prompt to a token budget by composing it, estimating its size and dropping one
 * optional block at a time until it fits or a limit is reached. The input list is never changed: a
 * parallel list of flags records what is kept, and the working list is rebuilt from it for each
 * measurement.
 */
#include "features/ai/prompt/prompt_budget_enforcer.h"

#include "features/ai/prompt/token_budget.h"

#include <algorithm>
#include <vector>

namespace inkvale {

qint64 PromptBudgetEnforcer::measure(const QList<ChatMessage> &messages) {
    qint64 total = 0;
    for (const ChatMessage &message : messages) total += estimateTokens(message.content);
    return total;
}

PromptBudgetResult PromptBudgetEnforcer::enforce(const QList<ContextBlock> &blocks, qint64 tokenBudget,
                                                 AiFunctionType function, const PromptRequestInputs &inputs,
                                                 const PromptComposer *composer) const {
    // Declared in the function's own scope so that the reference below stays valid through all the
    // compositions.
    const PromptComposer defaultComposer;
    const PromptComposer &compose = composer ? *composer : defaultComposer;

    // Decided once on what came in: dropping the block later removes its section, not the flag.
    const auto hasEnabled = [&](QLatin1StringView key) {
        return std::any_of(blocks.begin(), blocks.end(), [&](const ContextBlock &b) { return b.key == key && b.enabled; });
    };
    const bool includeWorldRules = hasEnabled(QLatin1String("worldRule"));
    const bool includeWritingNorms = hasEnabled(QLatin1String("writingNorms"));

    // Blocks are tracked by position, so two equal blocks are still two blocks.
    std::vector<bool> kept(blocks.size(), true);
    const auto working = [&] {
        QList<ContextBlock> out;
        for (qsizetype i = 0; i < blocks.size(); ++i) {
            if (kept[i]) out << blocks[i];
        }
        return out;
    };
    const auto measureWorking = [&] {
        return measure(compose.compose(working(), includeWorldRules, function, inputs, includeWritingNorms));
    };

    qint64 tokens = measureWorking();
    // Returns the input list as it came, yet still with a real estimate, because the measurement
    // is made first.
    if (tokenBudget <= 0) return {blocks, tokens, tokenBudget};

    std::vector<qsizetype> candidates;
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        if (!blocks[i].required) candidates.push_back(i);
    }
    // The stable sort makes equal priorities go in input order, earlier first: priorities 5, 1, 1
    // are tried at positions 1, 2, 0.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&](qsizetype a, qsizetype b) { return blocks[a].priority < blocks[b].priority; });

    int dropped = 0;
    for (const qsizetype index : candidates) {
        // Tested before each drop, so a prompt that already fits loses nothing and dropping stops
        // at the first fit. The whole prompt is measured again because losing a block can also
        // remove its heading.
        if (tokens <= tokenBudget || dropped >= maxDrops) break;
        kept[index] = false;
        ++dropped;
        tokens = measureWorking();
    }
    return {working(), tokens, tokenBudget};
}

} // namespace inkvale
