#pragma once

#include "features/story/domain/story_block_draft.h"

#include <QList>

namespace inkvale {

// Splits `chapterTotal` chapters from `firstChapter` on into one adjacent range per weight,
// each as large as its share of what is still unassigned (rounded half away from zero, at
// least one chapter, leaving one for each later part); the last part takes the rest. A
// weight below 1 counts as 1, and with fewer chapters than weights every part still gets
// one, running past the given total. No weights give no ranges.
QList<RhythmTreeChapterRange> allocateRhythmChapterRanges(qint64 firstChapter, qint64 chapterTotal,
                                                          const QList<qint64> &weights);

// Splits `chapterTotal` chapters from `firstChapter` on over the weights as the shared
// allocation does, except that part i gets at least minimums[i] chapters (and at least one):
// with minimums of one each, the two agree. The total used is at least the minimums' sum.
QList<RhythmTreeChapterRange> allocateRhythmChapterRangesWithMinimums(qint64 firstChapter, qint64 chapterTotal,
                                                                      const QList<qint64> &weights,
                                                                      const QList<qint64> &minimums);

} // namespace inkvale
