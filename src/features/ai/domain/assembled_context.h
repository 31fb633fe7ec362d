#pragma once

#include "features/ai/domain/context_block.h"

#include <QList>

namespace inkvale {

// The blocks one request is composed from, and what was left out.
struct AssembledContext {
    // Kept blocks, highest priority first.
    QList<ContextBlock> blocks;
    // Placeholders left out in analysis mode (in gathering order), then the blocks removed
    // for the budget (in the order they were removed).
    QList<DroppedContextBlock> dropped;
    // The kept blocks' own estimates, after the budget.
    qint64 totalTokens = 0;
    // As configured; 0 or less means none.
    qint64 tokenBudget = 0;

    bool operator==(const AssembledContext &) const = default;
};

// What the budget removed and what it kept, both in their original order.
struct ContextBudgetCut {
    QList<ContextBlock> removed;
    QList<ContextBlock> remaining;

    bool operator==(const ContextBudgetCut &) const = default;
};

} // namespace inkvale
