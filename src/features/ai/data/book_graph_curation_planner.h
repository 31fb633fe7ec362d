#pragma once

#include "features/ai/domain/book_entity_evolution.h"
#include "shared/data/json_support.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace inkvale {

class StoryRepository;

// What the book-level view may do with one entity; stored by name.
enum class BookGraphPlanAction { updateExisting, proposeNew, keepChapterOnly, review };

QString memberName(BookGraphPlanAction action);

struct BookGraphPlanEntry {
    BookEntityEvolution evolution;
    BookGraphPlanAction action = BookGraphPlanAction::review;
    QString reason;

    // {"identityKey", "action", "reason"}, as stored beside the book summary.
    Json toJson() const;

    bool operator==(const BookGraphPlanEntry &) const = default;
};

// The decision for one evolution once its target is known; reads and writes nothing.
BookGraphPlanEntry planBookGraphCandidate(bool authorOwnedTarget, const BookEntityEvolution &evolution,
                                          bool hasTarget, bool verifiedStableSource);

// One entry per evolution, in order. Per call the chapter list and the cards are read once,
// each chapter's snapshot decoded at most once and each target block read at most once.
QCoro::Task<QList<BookGraphPlanEntry>> buildBookGraphCurationPlan(QList<BookEntityEvolution> evolutions,
                                                                  StoryRepository &repository, QString workId);

// The compact text of the candidate's stored object. Both texts below are compared across
// runs, so their form never changes: compact, non-ASCII as is, integers without a fraction.
QString bookGraphCandidateFingerprint(const BookFactCandidate &candidate);
// The identity of one proposed update: entity, block revision, latest state and the evidence
// sorted by chapter id, then fact key (code-unit order).
QString bookGraphProposalKey(const QList<BookFactEvidence> &evidence, const QString &latestState,
                             const QString &entityId, qint64 blockRevision);

// Per non-blank change line: {"change", "verifiedAnchors" (at most 6), "reviewRequired"}.
Json linkBookSemanticChanges(const QList<BookFactCandidate> &candidates, const QStringList &changes);

// Whether the entry's proposal may be applied without the author: an update of an entity
// seen the same way in at least three chapters, in a statement of 1 to 200 UTF-16 units.
bool mayAutoApplyBookGraphEntry(const BookGraphPlanEntry &entry);

} // namespace inkvale
