#pragma once

#include "features/story/domain/chapter_fact_snapshot.h"

#include <QList>
#include <QString>

namespace inkvale {

// How the facts of a chapter moved between two analysed texts, per entity (kind and
// canonical name).
struct ChapterFactDiff {
    // Current facts of entities the previous snapshot did not have.
    QList<ChapterFact> added;
    // Previous facts of entities the current snapshot does not have.
    QList<ChapterFact> removed;
    // Current facts of entities in both whose facts differ.
    QList<ChapterFact> changed;

    // False for a blank name and for an entity that appears in any of the three lists.
    bool isEntityUnchanged(const QString &canonicalName, ChapterFactKind kind) const;

    bool operator==(const ChapterFactDiff &) const = default;
};

// Compares two snapshots of one chapter; the lists follow the previous snapshot's entities,
// then the current one's new entities, each in first-seen order. Fails with the code
// "argument_error" when the snapshots belong to different chapters.
ChapterFactDiff diffChapterFacts(const ChapterFactSnapshot &previous, const ChapterFactSnapshot &current);

} // namespace inkvale
