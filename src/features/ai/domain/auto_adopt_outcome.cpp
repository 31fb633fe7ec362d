/*
 * Labels a failed suggestion and adds two adoption outcomes into a new one. Neither method changes
 * its operands, so a caller can start from a default outcome, all zeros, and add results one by
 * one.
 */
#include "features/ai/domain/auto_adopt_outcome.h"

namespace inkvale {

QString AutoAdoptFailure::label() const {
    // Only emptiness is tested, so the title has to be trimmed beforehand; a blank one would leave
    // the separator hanging.
    return title.isEmpty() ? mode : mode + QStringLiteral(" · ") + title;
}

AutoAdoptOutcome AutoAdoptOutcome::operator+(const AutoAdoptOutcome &other) const {
    // Each field is added by hand: a counter new to the struct but left out here stays 0 in every
    // sum, with no compile error.
    AutoAdoptOutcome sum;
    sum.charactersCreated = charactersCreated + other.charactersCreated;
    sum.charactersUpdated = charactersUpdated + other.charactersUpdated;
    sum.eventsCreated = eventsCreated + other.eventsCreated;
    sum.relationshipsChanged = relationshipsChanged + other.relationshipsChanged;
    sum.worldFactsCreated = worldFactsCreated + other.worldFactsCreated;
    sum.worldFactsUpdated = worldFactsUpdated + other.worldFactsUpdated;
    sum.chapterFactsAdded = chapterFactsAdded + other.chapterFactsAdded;
    sum.chapterFactsChanged = chapterFactsChanged + other.chapterFactsChanged;
    sum.chapterFactsRemoved = chapterFactsRemoved + other.chapterFactsRemoved;
    sum.unchangedGraphSkipped = unchangedGraphSkipped + other.unchangedGraphSkipped;
    sum.identityConflicts = identityConflicts + other.identityConflicts;
    sum.duplicatesSkipped = duplicatesSkipped + other.duplicatesSkipped;
    sum.quotaSkipped = quotaSkipped + other.quotaSkipped;
    sum.skipped = skipped + other.skipped;
    sum.failed = failed + other.failed;
    sum.needsReview = needsReview + other.needsReview;
    sum.factionsWritten = factionsWritten + other.factionsWritten;
    sum.powerStagesWritten = powerStagesWritten + other.powerStagesWritten;
    sum.foreshadowingsWritten = foreshadowingsWritten + other.foreshadowingsWritten;
    // Makes the order of operands matter, though the counters don't depend on it.
    sum.failures = failures + other.failures;
    return sum;
}

} // namespace inkvale
