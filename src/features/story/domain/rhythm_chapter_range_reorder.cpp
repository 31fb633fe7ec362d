#include "features/story/domain/rhythm_chapter_range_policy.h"

#include "shared/domain/app_exception.h"

#include <algorithm>
#include <set>
#include <vector>

namespace inkvale {

namespace {

// What a beat needs of the pool: one number per chapter, or its span when it has none.
qint64 redistributeDemandOf(const RhythmBeatSlot &beat) {
    if (!beat.chapters.isEmpty()) return beat.chapters.size();
    return beat.range.isEmpty() ? 1 : beat.range.endChapter - beat.range.startChapter + 1;
}

} // namespace

QList<RhythmBeatSlot> RhythmChapterRangePolicy::assignChapters(const QList<RhythmBeatSlot> &beats,
                                                               const QList<RhythmChapterSlot> &chapters) {
    QList<RhythmBeatSlot> result = beats;
    for (RhythmBeatSlot &beat : result) beat.chapters.clear();
    // Candidates by order, then by place in the sequence: the first that holds a number owns it.
    QList<qsizetype> byOrder;
    byOrder.reserve(beats.size());
    for (qsizetype i = 0; i < beats.size(); ++i) byOrder << i;
    std::stable_sort(byOrder.begin(), byOrder.end(),
                     [&beats](qsizetype a, qsizetype b) { return beats[a].order < beats[b].order; });
    for (const RhythmChapterSlot &chapter : chapters) {
        if (chapter.kind != QLatin1String("chapter")) continue;
        for (qsizetype index : std::as_const(byOrder)) {
            const RhythmChapterNumberRange &range = beats[index].range;
            if (range.startChapter <= chapter.number && chapter.number <= range.endChapter) {
                result[index].chapters << chapter.chapterId;
                break;
            }
        }
    }
    return result;
}

RhythmChapterRangePlan RhythmChapterRangePolicy::redistribute(const QHash<QString, qint64> &chapterNumbers,
                                                              const std::optional<RhythmChapterNumberRange> &parentRange,
                                                              const QList<RhythmBeatSlot> &beats) {
    // A set: with large empty beats the "not yet in the pool" test must not scan a list.
    std::set<qint64> pool;
    for (const RhythmBeatSlot &beat : beats) {
        if (!beat.chapters.isEmpty()) {
            for (const QString &id : beat.chapters) {
                const auto it = chapterNumbers.constFind(id);
                if (it != chapterNumbers.constEnd()) pool.insert(*it);
            }
        } else {
            for (qint64 n = beat.range.startChapter; n <= beat.range.endChapter; ++n) pool.insert(n);
        }
    }
    if (parentRange) {
        pool.erase(pool.begin(), pool.lower_bound(parentRange->startChapter));
        pool.erase(pool.upper_bound(parentRange->endChapter), pool.end());
        qint64 demand = 0;
        for (const RhythmBeatSlot &beat : beats) demand += redistributeDemandOf(beat);
        for (qint64 n = parentRange->startChapter; qint64(pool.size()) < demand && n <= parentRange->endChapter; ++n) {
            pool.insert(n);
        }
    }
    const std::vector<qint64> numbers(pool.begin(), pool.end());

    RhythmChapterRangePlan plan;
    size_t cursor = 0;
    for (const RhythmBeatSlot &beat : beats) {
        const qint64 need = redistributeDemandOf(beat);
        if (qint64(numbers.size() - cursor) < need) {
            plan.rangeUpdates << RhythmBeatRangeUpdate{beat.id, beat.range};
            continue;
        }
        if (!beat.chapters.isEmpty()) {
            QStringList ordered = beat.chapters;
            std::stable_sort(ordered.begin(), ordered.end(), [&chapterNumbers](const QString &a, const QString &b) {
                return chapterNumbers.value(a) < chapterNumbers.value(b);
            });
            for (qsizetype k = 0; k < ordered.size(); ++k) {
                plan.chapterUpdates << RhythmChapterNumberUpdate{ordered[k], numbers[cursor + size_t(k)]};
            }
        }
        plan.rangeUpdates << RhythmBeatRangeUpdate{beat.id, {numbers[cursor], numbers[cursor + size_t(need) - 1]}};
        cursor += size_t(need);
    }
    return plan;
}

RhythmChapterRangePlan RhythmChapterRangePolicy::absorbSiblings(qint64 newEnd, const RhythmChapterNumberRange &parentRange,
                                                                const QList<RhythmBeatSlot> &siblings, qint64 newStart,
                                                                const QString &targetId) {
    QList<RhythmBeatSlot> sorted = siblings;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const RhythmBeatSlot &a, const RhythmBeatSlot &b) { return a.order < b.order; });
    const auto target = std::find_if(sorted.cbegin(), sorted.cend(),
                                     [&targetId](const RhythmBeatSlot &slot) { return slot.id == targetId; });
    RhythmChapterRangePlan plan;
    if (target == sorted.cend()) return plan;
    const qsizetype index = target - sorted.cbegin();
    const qint64 start = std::max(newStart, parentRange.startChapter);
    const qint64 end = std::max(std::min(newEnd, parentRange.endChapter), start);

    // A neighbour squeezed to nothing would leave the beats overlapping or reversed.
    const auto refuseEmpty = [](const RhythmChapterNumberRange &range) {
        if (range.isEmpty()) throw StateError(QStringLiteral("相邻小节奏至少需要保留 1 章"));
    };
    if (index > 0) {
        const RhythmBeatSlot &previous = sorted[index - 1];
        if (start != previous.range.endChapter + 1) {
            const RhythmChapterNumberRange range{previous.range.startChapter, start - 1};
            refuseEmpty(range);
            plan.rangeUpdates << RhythmBeatRangeUpdate{previous.id, range};
        }
    }
    if (start != target->range.startChapter || end != target->range.endChapter) {
        plan.rangeUpdates << RhythmBeatRangeUpdate{target->id, {start, end}};
    }
    if (index + 1 < sorted.size()) {
        const RhythmBeatSlot &next = sorted[index + 1];
        if (next.range.startChapter != end + 1) {
            const RhythmChapterNumberRange range{end + 1, next.range.endChapter};
            refuseEmpty(range);
            plan.rangeUpdates << RhythmBeatRangeUpdate{next.id, range};
        }
    }
    return plan;
}

} // namespace inkvale
