/*
 * Checks how a slot plan is built from a chapter list, a requested range, the parent's range and
 * the siblings' ranges. Number-and-mark pairs are expanded into chapter snapshots, the builder
 * turns those into a plan, and the plan is flattened to one line of text, so a table row can pin
 * block, slots, counts and label with a single comparison. A second test pins the next appendable
 * number on its own.
 */
#include "features/story/domain/rhythm_chapter_slot_plan.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Chapters by number: "+" has a summary, "-" has none, "A" is an appendix without one.
QList<RhythmChapterSnapshot> slotChapters(const QList<std::pair<qint64, char>> &numbered) {
    QList<RhythmChapterSnapshot> list;
    for (const auto &[number, mark] : numbered) {
        RhythmChapterSnapshot chapter;
        chapter.id = QStringLiteral("c%1").arg(number);
        chapter.number = number;
        // Sort orders count from zero, so a skipped number leaves a hole in them too: chapters 1-5
        // and 7 get orders 0-4 and 6.
        chapter.sortOrder = number - 1;
        // Blank but not empty: a space and an ideographic space, so the plan must ignore Unicode
        // whitespace to see that no summary exists.
        chapter.summary = mark == '+' ? QStringLiteral("概要") : QStringLiteral(" \u3000");
        chapter.kind = mark == 'A' ? QStringLiteral("appendix") : QStringLiteral("chapter");
        list << chapter;
    }
    return list;
}

// Both ends are included; a first number above the last gives an empty list.
QList<std::pair<qint64, char>> numberRun(qint64 first, qint64 last, char mark) {
    QList<std::pair<qint64, char>> list;
    for (qint64 n = first; n <= last; ++n) list.append({n, mark});
    return list;
}

// "<block> slots=<n:status...> append=<n> gen=<numbers> max=<n> can=<0|1> <label>".
QString describedSlotPlan(const RhythmChapterSlotPlan &plan) {
    QStringList statuses;
    for (const RhythmChapterSlot &slot : plan.chapterSlots) {
        // Nine characters still tell existingW from existingE; "missing" is shorter and stays
        // whole.
        statuses << QString::number(slot.number) + u':' + enumText(slot.status).left(9);
    }
    QStringList generatable;
    for (const RhythmChapterSlot &slot : plan.generatableSlots()) generatable << QString::number(slot.number);
    // An absent label prints as a dash, which keeps it apart from an empty one.
    return QStringLiteral("%1 slots=%2 append=%3 gen=%4 max=%5 can=%6 %7")
        .arg(enumText(plan.block), statuses.join(u','), QString::number(plan.appendableCount), generatable.join(u','),
             QString::number(plan.maxGenerateCount()), QString::number(plan.canGenerate()),
             plan.rangeLabel.value_or(QStringLiteral("-")));
}

// Rejected ranges come back without slots or label, while gaps and complete ranges still list
// their slots but offer nothing to generate.
TEST(RhythmChapterSlotPlanTest, BlockTestsInOrder) {
    struct Case {
        const char *name;
        QList<RhythmChapterSnapshot> chapters;
        qint64 first;
        qint64 last;
        RhythmChapterRange parent;
        QList<RhythmChapterRange> siblings;
        QString expected;
    };
    // In the first row chapter 4 is done, 5 lacks a summary and 6 is missing, so append counts
    // only 6 while gen holds 5 and 6. Eight generatable slots still give max=5. Ranges include
    // both ends: sibling 5-7 collides with 3-5 at chapter 5, but 1-3 beside 4-6 is allowed.
    const Case cases[] = {
        {"summarised, empty and missing at the end", slotChapters(numberRun(1, 3, '+') + QList{std::pair{4LL, '+'}, {5LL, '-'}}), 4,
         6, {1, 20}, {{1, 3}},
         "none slots=4:existingW,5:existingE,6:missing append=1 gen=5,6 max=2 can=1 第4-6章"},
        {"first missing is not the next chapter", slotChapters(numberRun(1, 3, '+')), 5, 8, {1, 20}, {},
         "gapBeforeAppendPoint slots=5:missing,6:missing,7:missing,8:missing append=0 gen= max=0 can=0 第5-8章"},
        {"hole in the sort orders", slotChapters(numberRun(1, 5, '+') + QList{std::pair{7LL, '+'}}), 5, 8, {1, 20}, {},
         "middleGap slots=5:existingW,6:missing,7:existingW,8:missing append=0 gen= max=0 can=0 第5-8章"},
        {"all summarised", slotChapters(numberRun(1, 3, '+')), 1, 3, {1, 3}, {},
         "allComplete slots=1:existingW,2:existingW,3:existingW append=0 gen= max=0 can=0 第1-3章"},
        {"appendix takes the append point", slotChapters(numberRun(1, 10, '+') + QList{std::pair{11LL, 'A'}}), 11, 12, {1, 20},
         {}, "gapBeforeAppendPoint slots=11:existingE,12:missing append=0 gen= max=0 can=0 第11-12章"},
        {"range below 1", slotChapters(numberRun(1, 3, '+')), 0, 3, {1, 20}, {}, "invalidRange slots= append=0 gen= max=0 can=0 -"},
        {"range reversed", slotChapters({}), 4, 3, {1, 20}, {}, "invalidRange slots= append=0 gen= max=0 can=0 -"},
        {"outside the stage", slotChapters({}), 3, 9, {1, 8}, {}, "outsideParent slots= append=0 gen= max=0 can=0 -"},
        {"stage range reversed", slotChapters({}), 3, 4, {5, 1}, {}, "outsideParent slots= append=0 gen= max=0 can=0 -"},
        {"touches a sibling", slotChapters({}), 3, 5, {1, 20}, {{1, 2}, {5, 7}},
         "overlapsSibling slots= append=0 gen= max=0 can=0 -"},
        {"eight to generate", slotChapters(numberRun(1, 6, '-')), 1, 8, {1, 8}, {},
         "none slots=1:existingE,2:existingE,3:existingE,4:existingE,5:existingE,6:existingE,7:missing,8:missing "
         "append=2 gen=1,2,3,4,5,6,7,8 max=5 can=1 第1-8章"},
        {"a damaged span too long to lay out", slotChapters({}), 1, 4'000'000'000LL, {1, 4'000'000'000LL}, {},
         "invalidRange slots= append=0 gen= max=0 can=0 -"},
    };
    for (const Case &c : cases) {
        // The rows share one assertion, so the trace names the one that failed.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describedSlotPlan(buildRhythmChapterSlotPlan(c.chapters, c.first, c.last, c.parent, c.siblings)), c.expected);
    }
}

// An appendix does not move the number on: chapters 1-4 plus appendix 5 still give 5. In the
// appendix row above the next number is therefore 11, and missing slot 12 counts as a gap.
TEST(RhythmChapterSlotPlanTest, NextAppendableNumber) {
    EXPECT_EQ(_resolveNextAppendableChapterNumber({}), 1);
    EXPECT_EQ(_resolveNextAppendableChapterNumber(slotChapters(numberRun(1, 4, '+'))), 5);
    EXPECT_EQ(_resolveNextAppendableChapterNumber(slotChapters(numberRun(1, 4, '+') + QList{std::pair{5LL, 'A'}})), 5);
}

} // namespace
