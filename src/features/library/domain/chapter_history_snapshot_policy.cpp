/*
 * Decides whether a chapter state deserves a history snapshot through a series of refusals, of
 * which force lifts only the interval and word-count ones.
 */
#include "features/library/domain/chapter_history_snapshot_policy.h"

#include "shared/domain/text_rules.h"

#include <cstdlib>

namespace inkvale {

const ChapterHistorySnapshotPolicy ChapterHistorySnapshotPolicy::standard{};

bool ChapterHistorySnapshotPolicy::shouldPersist(const Inputs &inputs) const {
    if (TextRules::isBlank(inputs.currentHash)) return false;
    if (inputs.lastHash && inputs.currentHash == *inputs.lastHash) return false;
    const bool hasLast = inputs.lastHash && !TextRules::isBlank(*inputs.lastHash) && inputs.lastSnapshotAtMs > 0;
    if (hasLast && !inputs.force) {
        if (inputs.nowMs - inputs.lastSnapshotAtMs < minimumIntervalMs) return false;
        // The difference is absolute, so cutting 100 words counts like adding them; 99 changed
        // words are refused even after 700 seconds.
        if (std::llabs(inputs.currentWordCount - inputs.lastWordCount) < minimumWordDelta) return false;
    }
    return true;
}

} // namespace inkvale
