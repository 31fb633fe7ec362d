#pragma once

#include "features/reader/domain/reader_records.h"
#include "features/story/domain/foreshadowing.h"

#include <QList>
#include <QString>

namespace inkvale {

// Planted and paid-off passages of the open chapter drawn as underlines. They are never
// stored: the page rebuilds them with every load of the foreshadowing records and adds them
// to the chapter's stored annotations. A stored annotation on exactly the same range hides a
// mark; merely overlapping ranges both show.
QList<ReaderAnnotationSnapshot> buildForeshadowingMarks(const QString &chapterId, const QString &chapterTitle,
                                                        const QList<ForeshadowingEntry> &entries,
                                                        const QList<ReaderAnnotationSnapshot> &existingAnnotations,
                                                        const QString &workId);

bool isForeshadowingMarkId(const QString &id);

} // namespace inkvale
