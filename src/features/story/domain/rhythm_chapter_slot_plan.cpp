/*
 * Lays a beat's chapter range out as slots and decides whether the AI may fill them. The builder
 * first checks the range itself, then the parent, then the siblings, and returns at the first
 * failure with no slots and zero counts. Only then does it walk the numbers, count each status and
 * judge the gaps, so a plan blocked at that stage still carries its slots. The plan's own methods
 * read the block and the statuses afterwards, which makes the block the single switch that stops
 * generation.
 */
#include "features/story/domain/rhythm_chapter_slot_plan.h"

#include "shared/domain/text_rules.h"

#include <QHash>

#include <algorithm>

namespace inkvale {

QString enumText(RhythmChapterSlotStatus status) {
    switch (status) {
    case RhythmChapterSlotStatus::missing:
        return QStringLiteral("missing");
    case RhythmChapterSlotStatus::existingEmptySummary:
        return QStringLiteral("existingEmptySummary");
    case RhythmChapterSlotStatus::existingWithSummary:
        return QStringLiteral("existingWithSummary");
    }
    // The switch has no default, so a compiler can warn when a new enumerator is left out; only a
    // value outside the enum gets here.
    return QStringLiteral("missing");
}

QString enumText(RhythmChapterSlotBlock block) {
    switch (block) {
    case RhythmChapterSlotBlock::none:
        return QStringLiteral("none");
    case RhythmChapterSlotBlock::invalidRange:
        return QStringLiteral("invalidRange");
    case RhythmChapterSlotBlock::outsideParent:
        return QStringLiteral("outsideParent");
    case RhythmChapterSlotBlock::overlapsSibling:
        return QStringLiteral("overlapsSibling");
    case RhythmChapterSlotBlock::middleGap:
        return QStringLiteral("middleGap");
    case RhythmChapterSlotBlock::gapBeforeAppendPoint:
        return QStringLiteral("gapBeforeAppendPoint");
    case RhythmChapterSlotBlock::allComplete:
        return QStringLiteral("allComplete");
    case RhythmChapterSlotBlock::noTargets:
        return QStringLiteral("noTargets");
    }
    return QStringLiteral("none");
}

QList<RhythmChapterSlot> RhythmChapterSlotPlan::generatableSlots() const {
    if (block != RhythmChapterSlotBlock::none) return {};
    QList<RhythmChapterSlot> result;
    for (const RhythmChapterSlot &slot : chapterSlots) {
        if (slot.status != RhythmChapterSlotStatus::existingWithSummary) result << slot;
    }
    std::stable_sort(result.begin(), result.end(),
                     [](const RhythmChapterSlot &a, const RhythmChapterSlot &b) { return a.number < b.number; });
    return result;
}

// Seven open slots give 5 and two give 2. A blocked plan gives 0, because its list of open slots
// is empty.
int RhythmChapterSlotPlan::maxGenerateCount() const {
    return std::min<int>(int(generatableSlots().size()), rhythmChapterGenerationMaxCount);
}

bool RhythmChapterSlotPlan::canGenerate() const {
    return block == RhythmChapterSlotBlock::none && maxGenerateCount() > 0;
}

// The first appendix found is the lowest only because the list is ascending. With chapters 1 to 8
// and an appendix at 9 the answer is 9, and with chapters 1 to 8 alone it is also 9.
qint64 _resolveNextAppendableChapterNumber(const QList<RhythmChapterSnapshot> &sortedByNumber) {
    for (const RhythmChapterSnapshot &chapter : sortedByNumber) {
        if (chapter.isAppendix()) return chapter.number;
    }
    if (!sortedByNumber.isEmpty()) {
        qint64 highest = sortedByNumber.first().number;
        for (const RhythmChapterSnapshot &chapter : sortedByNumber) highest = std::max(highest, chapter.number);
        return highest + 1;
    }
    return 1;
}

RhythmChapterSlotPlan buildRhythmChapterSlotPlan(const QList<RhythmChapterSnapshot> &chapters, qint64 beatStart,
                                                 qint64 beatEnd, const RhythmChapterRange &parent,
                                                 const QList<RhythmChapterRange> &siblings) {
    QList<RhythmChapterSnapshot> sorted = chapters;
    std::stable_sort(sorted.begin(), sorted.end(), [](const RhythmChapterSnapshot &a, const RhythmChapterSnapshot &b) {
        return a.number < b.number;
    });
    const qint64 nextAppendable = _resolveNextAppendableChapterNumber(sorted);
    QHash<qint64, RhythmChapterSnapshot> byNumber;
    // When two snapshots share a number, the later one in the sorted list replaces the earlier.
    for (const RhythmChapterSnapshot &chapter : sorted) byNumber.insert(chapter.number, chapter);

    RhythmChapterSlotPlan plan;
    // The bounds are tested before the subtraction, which therefore cannot overflow. A beat of 1
    // to 100000 has a difference of 99999 and passes; 1 to 100001 is refused.
    if (beatStart < 1 || beatEnd < beatStart || beatEnd - beatStart >= rhythmChapterSlotPlanMaxSpan) {
        plan.block = RhythmChapterSlotBlock::invalidRange;
        return plan;
    }
    if (parent.startChapter < 1 || parent.endChapter < parent.startChapter || beatStart < parent.startChapter ||
        beatEnd > parent.endChapter) {
        plan.block = RhythmChapterSlotBlock::outsideParent;
        return plan;
    }
    for (const RhythmChapterRange &sibling : siblings) {
        // Both ends are inclusive, so 3-5 and 5-8 overlap on chapter 5, while 3-5 and 6-8 only
        // touch. The siblings must not include the beat itself, or it would overlap its own range.
        if (sibling.startChapter <= beatEnd && beatStart <= sibling.endChapter) {
            plan.block = RhythmChapterSlotBlock::overlapsSibling;
            return plan;
        }
    }

    // These two are enough to judge the gaps in one ascending pass: where the first hole is, and
    // whether an existing chapter follows it.
    std::optional<qint64> lowestMissing;
    bool existingAfterMissing = false;
    for (qint64 number = beatStart; number <= beatEnd; ++number) {
        RhythmChapterSlot slot;
        slot.number = number;
        const auto found = byNumber.constFind(number);
        if (found == byNumber.constEnd()) {
            slot.status = RhythmChapterSlotStatus::missing;
            ++plan.missingCount;
            if (!lowestMissing) lowestMissing = number;
        } else {
            slot.chapter = *found;
            // A summary of whitespace alone counts as empty, so its chapter stays open for
            // generation.
            if (TextRules::isBlank(found->summary)) {
                slot.status = RhythmChapterSlotStatus::existingEmptySummary;
                ++plan.emptySummaryCount;
            } else {
                slot.status = RhythmChapterSlotStatus::existingWithSummary;
                ++plan.withSummaryCount;
            }
            if (lowestMissing) existingAfterMissing = true;
        }
        plan.chapterSlots << slot;
    }

    // Missing chapters can only be added at the end, in one unbroken run. For a beat 3-7 without
    // appendices, chapters 1 to 4 leave 5, 6 and 7 missing from the append point 5, so three may
    // be created. If chapter 6 also exists, 5 is a middle gap. If only 1 and 2 exist and the beat
    // is 4-7, chapter 3 would have to come first.
    if (lowestMissing) {
        if (existingAfterMissing) {
            plan.block = RhythmChapterSlotBlock::middleGap;
        } else if (*lowestMissing == nextAppendable) {
            plan.appendableCount = plan.missingCount;
        } else {
            plan.block = RhythmChapterSlotBlock::gapBeforeAppendPoint;
        }
    }
    // Reached with no block and nothing open, every slot already has a summary. This has to follow
    // the gap checks so that it does not hide their reason.
    if (plan.block == RhythmChapterSlotBlock::none && plan.emptySummaryCount == 0 && plan.missingCount == 0) {
        plan.block = RhythmChapterSlotBlock::allComplete;
    }
    plan.rangeLabel = QStringLiteral("第%1-%2章").arg(beatStart).arg(beatEnd);
    return plan;
}

} // namespace inkvale
