#pragma once

#include "features/ai/domain/book_fact_candidate.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace inkvale {

// How one entity changed over the book.
struct BookEntityEvolution {
    static constexpr qsizetype maxTurns = 5;
    static constexpr qsizetype maxEvolutions = 100;

    BookFactCandidate candidate;
    // Chapter numbers of its earliest and latest usable evidence.
    int earliestChapter = 0;
    int latestChapter = 0;
    // The first distinct non-blank statement.
    QString firstState;
    // The last non-blank statement.
    QString latestState;
    // Distinct non-blank statements in chapter order; past 5, the first 4 and the latest state.
    QStringList turns;
    // The identity is a name, not an entity id.
    bool needsIdentityReview = false;

    Json toJson() const;

    bool operator==(const BookEntityEvolution &) const = default;
};

// The evolutions of the candidates with evidence in known chapters (`chapterNumbers` maps a
// chapter id to its number), most signals first, then the latest chapter last seen, then the
// identity key; at most 100.
QList<BookEntityEvolution> prepareBookEntityEvolutions(const QList<BookFactCandidate> &candidates,
                                                       const QHash<QString, int> &chapterNumbers);

} // namespace inkvale
