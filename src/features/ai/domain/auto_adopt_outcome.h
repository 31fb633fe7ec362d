#pragma once

#include <QList>
#include <QString>

namespace inkvale {

// One suggestion whose accept or apply failed during adoption.
struct AutoAdoptFailure {
    QString mode;
    // Trimmed; may be empty.
    QString title;
    // The failure's description (a gateway code, or its text without "Bad state: ").
    QString message;

    // "<mode> · <title>", or the mode alone without a title.
    QString label() const;

    bool operator==(const AutoAdoptFailure &) const = default;
};

// What adopting one chapter's suggestions did; the runner adds these into the run's metrics.
struct AutoAdoptOutcome {
    qint64 charactersCreated = 0;
    qint64 charactersUpdated = 0;
    qint64 eventsCreated = 0;
    qint64 relationshipsChanged = 0;
    qint64 worldFactsCreated = 0;
    qint64 worldFactsUpdated = 0;
    qint64 chapterFactsAdded = 0;
    qint64 chapterFactsChanged = 0;
    qint64 chapterFactsRemoved = 0;
    qint64 unchangedGraphSkipped = 0;
    qint64 identityConflicts = 0;
    // Always 0 here; kept for the metrics.
    qint64 duplicatesSkipped = 0;
    qint64 quotaSkipped = 0;
    qint64 skipped = 0;
    qint64 failed = 0;
    qint64 needsReview = 0;
    qint64 factionsWritten = 0;
    qint64 powerStagesWritten = 0;
    qint64 foreshadowingsWritten = 0;
    QList<AutoAdoptFailure> failures;

    // Counters summed; the left operand's failures, then the right one's.
    AutoAdoptOutcome operator+(const AutoAdoptOutcome &other) const;

    bool operator==(const AutoAdoptOutcome &) const = default;
};

// How the inbox groups a suggestion.
enum class AiSuggestionReviewKind { adoptable, orphanFact, readOnlyNote };

// What one rollback did with the run's reversible items.
struct RollbackReport {
    qint64 rolledBack = 0;
    qint64 skipped = 0;
    qint64 failed = 0;
    // Entries (blocks, lanes, chapter summaries) whose items were left because the author
    // changed them since; several items of one entry count once.
    qint64 kept = 0;

    bool operator==(const RollbackReport &) const = default;
};

} // namespace inkvale
