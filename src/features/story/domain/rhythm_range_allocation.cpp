/*
 * Divides a run of chapters into adjacent, inclusive ranges by walking the weights once and giving
 * each part its share of the chapters and weight still left. Both functions use the same loop and
 * differ only in the least a part may get and the room kept back for later parts.
 */
#include "features/story/domain/rhythm_range_allocation.h"

#include <algorithm>
#include <cmath>

namespace inkvale {

QList<RhythmTreeChapterRange> allocateRhythmChapterRanges(qint64 firstChapter, qint64 chapterTotal,
                                                          const QList<qint64> &weights) {
    QList<RhythmTreeChapterRange> ranges;
    const qsizetype parts = weights.size();
    if (parts == 0) return ranges;
    ranges.reserve(parts);
    // With at least one chapter per part, the upper bound of the clamp below never drops under 1;
    // std::clamp is undefined when its bounds cross.
    qint64 remaining = std::max<qint64>(chapterTotal, parts);
    QList<qint64> counted;
    counted.reserve(parts);
    qint64 weightLeft = 0;
    for (qint64 weight : weights) {
        counted << std::max<qint64>(weight, 1);
        weightLeft += counted.last();
    }
    qint64 first = firstChapter;
    for (qsizetype i = 0; i < parts; ++i) {
        qint64 size = remaining;
        if (i < parts - 1) {
            // Each share is taken from what is still unassigned, so rounding never accumulates.
            const double share = double(remaining) * double(counted[i]) / double(weightLeft);
            // Ten chapters from 1 with weights 4, 4, 5, 5: 10*4/18 rounds to 2, 8*4/14 to 2,
            // 6*5/10 is 3 and the last part takes 3, so 1-2, 3-4, 5-7, 8-10.
            size = std::clamp<qint64>(std::llround(share), 1, remaining - (parts - i - 1));
        }
        ranges << RhythmTreeChapterRange{first, first + size - 1};
        first += size;
        remaining -= size;
        weightLeft -= counted[i];
    }
    return ranges;
}

QList<RhythmTreeChapterRange> allocateRhythmChapterRangesWithMinimums(qint64 firstChapter, qint64 chapterTotal,
                                                                      const QList<qint64> &weights,
                                                                      const QList<qint64> &minimums) {
    QList<RhythmTreeChapterRange> ranges;
    const qsizetype parts = weights.size();
    if (parts == 0) return ranges;
    QList<qint64> least;
    QList<qint64> counted;
    qint64 weightLeft = 0;
    qint64 leastTotal = 0;
    for (qsizetype i = 0; i < parts; ++i) {
        least << std::max<qint64>(1, i < minimums.size() ? minimums[i] : 1);
        counted << std::max<qint64>(weights[i], 1);
        weightLeft += counted.last();
        leastTotal += least.last();
    }
    qint64 remaining = std::max(chapterTotal, leastTotal);
    qint64 leastAfter = leastTotal;
    qint64 first = firstChapter;
    for (qsizetype i = 0; i < parts; ++i) {
        // Subtracted before use, so it holds the minimums of the later parts only.
        leastAfter -= least[i];
        qint64 size = remaining;
        if (i < parts - 1) {
            const double share = double(remaining) * double(counted[i]) / double(weightLeft);
            // Ten chapters, weights 1 and 3, minimums 4 and 2: the share 2.5 rounds to 3, the
            // minimum lifts it to 4, and the last part gets 6.
            size = std::clamp<qint64>(std::llround(share), least[i], remaining - leastAfter);
        }
        ranges << RhythmTreeChapterRange{first, first + size - 1};
        first += size;
        remaining -= size;
        weightLeft -= counted[i];
    }
    return ranges;
}

} // namespace inkvale
