/*
 * Checks how story clues and their payoffs become underline marks in a chapter, and how the payoff
 * picker reports a choice. The mark tests build entries and stored annotations with small helpers,
 * pass them to buildForeshadowingMarks and compare the resulting ids, anchors, texts and colours.
 * The picker test runs the picker as a detached coroutine over a real widget, clicks a row or the
 * cancel button, and waits for the answer to arrive through pointers to local variables.
 */
#include "shared_kit_test_support.h"
#include "test_support.h"

#include "app/platform/app_tasks.h"
#include "app/shell/app_sheet.h"
#include "features/library/presentation/foreshadowing_marks.h"
#include "features/library/presentation/foreshadowing_payoff_picker.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

const QString markChapter = QStringLiteral("c1");

// Paragraph and offsets are optional so that a case can leave one out and check that no mark
// results. The excerpt becomes the mark's selectedText.
ForeshadowingAnchor markAnchor(const QString &chapterId, std::optional<qint64> paragraph, std::optional<qint64> start,
                               std::optional<qint64> end, const QString &excerpt = QStringLiteral("passage")) {
    return ForeshadowingAnchor{chapterId, paragraph, start, end, excerpt};
}

// The title is derived from the id, so entry e1 is called "Title e1", the text expected after the
// label in a mark's body. The work id matches the w1 passed to buildForeshadowingMarks.
ForeshadowingEntry markEntry(const QString &id, std::optional<ForeshadowingAnchor> plant,
                             std::optional<ForeshadowingAnchor> payoff = std::nullopt) {
    ForeshadowingEntry entry;
    entry.id = id;
    entry.workId = QStringLiteral("w1");
    entry.title = QStringLiteral("Title ") + id;
    entry.plant = std::move(plant);
    entry.payoff = std::move(payoff);
    return entry;
}

// Its trailing anchor values, 0 and nullopt, equal those of a generated mark, so chapter,
// paragraph, start and end alone decide whether the two anchors are equal.
ReaderAnnotationSnapshot storedUnderline(const QString &chapterId, qint64 paragraph, qint64 start, qint64 end) {
    ReaderAnnotationSnapshot annotation;
    annotation.id = QStringLiteral("stored-1");
    annotation.chapterId = chapterId;
    annotation.anchor = ReaderAnchor{chapterId, paragraph, start, end, 0, std::nullopt};
    annotation.type = ReaderAnnotationType::underline;
    return annotation;
}

} // namespace

TEST(ForeshadowingMarks, AMarkIsAnAmberOrGreenUnderlineWithAFixedLabel) {
    const QList<ReaderAnnotationSnapshot> marks = buildForeshadowingMarks(
        markChapter, QStringLiteral("Chapter one"),
        {markEntry(QStringLiteral("e1"), markAnchor(markChapter, 3, 10, 24, QStringLiteral("the key")),
                   markAnchor(markChapter, 7, 0, 5, QStringLiteral("opens")))},
        {}, QStringLiteral("w1"));
    ASSERT_EQ(marks.size(), 2);
    const ReaderAnnotationSnapshot &plant = marks.at(0);
    EXPECT_EQ(plant.id, QStringLiteral("foreshadowing:plant:e1"));
    EXPECT_EQ(plant.workId, QStringLiteral("w1"));
    EXPECT_EQ(plant.chapterId, markChapter);
    EXPECT_EQ(plant.chapterTitle, QStringLiteral("Chapter one"));
    EXPECT_EQ(plant.anchor, (ReaderAnchor{markChapter, 3, 10, 24, 0, std::nullopt}));
    EXPECT_EQ(plant.selectedText, QStringLiteral("the key"));
    EXPECT_EQ(plant.body, QStringLiteral("伏笔\uFF1ATitle e1"));
    EXPECT_EQ(plant.type, ReaderAnnotationType::underline);
    EXPECT_EQ(plant.highlightColor, QStringLiteral("#B07A2A"));
    EXPECT_EQ(plant.createdAt, 0);
    EXPECT_EQ(plant.updatedAt, 0);
    const ReaderAnnotationSnapshot &payoff = marks.at(1);
    EXPECT_EQ(payoff.id, QStringLiteral("foreshadowing:payoff:e1"));
    EXPECT_EQ(payoff.anchor, (ReaderAnchor{markChapter, 7, 0, 5, 0, std::nullopt}));
    EXPECT_EQ(payoff.body, QStringLiteral("回收\uFF1ATitle e1"));
    EXPECT_EQ(payoff.highlightColor, QStringLiteral("#2E9E7A"));
}

// A range counts as taken only when chapter, paragraph, start and end all match: a stored 2 to 6
// hides a plant at 2 to 6, while a stored 3 to 6 leaves it, though they share characters. A range
// needs its start below its end, so 4 to 4 and 6 to 2 give nothing.
TEST(ForeshadowingMarks, SkippedAndDeduplicatedAnchors) {
    const QString other = QStringLiteral("c2");
    const struct {
        const char *name;
        QList<ForeshadowingEntry> entries;
        QList<ReaderAnnotationSnapshot> existing;
        QStringList ids;
    } cases[] = {
        {"planted elsewhere, paid off here",
         {markEntry("a", markAnchor(other, 1, 0, 4), markAnchor(markChapter, 2, 0, 4))},
         {},
         {"foreshadowing:payoff:a"}},
        {"two plants on one range: the first entry wins",
         {markEntry("a", markAnchor(markChapter, 1, 2, 6)), markEntry("b", markAnchor(markChapter, 1, 2, 6))},
         {},
         {"foreshadowing:plant:a"}},
        {"a payoff on its own plant's range",
         {markEntry("a", markAnchor(markChapter, 1, 2, 6), markAnchor(markChapter, 1, 2, 6))},
         {},
         {"foreshadowing:plant:a"}},
        {"a stored underline on the same range hides the plant",
         {markEntry("a", markAnchor(markChapter, 1, 2, 6))},
         {storedUnderline(markChapter, 1, 2, 6)},
         {}},
        {"a stored annotation that only overlaps does not",
         {markEntry("a", markAnchor(markChapter, 1, 2, 6))},
         {storedUnderline(markChapter, 1, 3, 6)},
         {"foreshadowing:plant:a"}},
        {"a stored annotation of another chapter does not",
         {markEntry("a", markAnchor(markChapter, 1, 2, 6))},
         {storedUnderline(other, 1, 2, 6)},
         {"foreshadowing:plant:a"}},
        {"empty and reversed ranges",
         {markEntry("a", markAnchor(markChapter, 1, 4, 4)), markEntry("b", markAnchor(markChapter, 1, 6, 2))},
         {},
         {}},
        {"missing paragraph or offsets",
         {markEntry("a", markAnchor(markChapter, std::nullopt, 0, 4)), markEntry("b", markAnchor(markChapter, 1, std::nullopt, 4)),
          markEntry("c", markAnchor(markChapter, 1, 0, std::nullopt))},
         {},
         {}},
        {"no anchors at all", {markEntry("a", std::nullopt)}, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList ids;
        for (const ReaderAnnotationSnapshot &mark :
             buildForeshadowingMarks(markChapter, QStringLiteral("T"), c.entries, c.existing, QStringLiteral("w1"))) {
            ids << mark.id;
        }
        EXPECT_EQ(ids, c.ids);
    }
}

// The prefix includes the plant or payoff part and its colon, so "foreshadowing:e1" is refused,
// while "foreshadowing:payoff:" passes with no entry id after it.
TEST(ForeshadowingMarks, MarkIdsAreRecognisedByTheirPrefix) {
    const struct {
        const char *id;
        bool mark;
    } cases[] = {
        {"foreshadowing:payoff:anything-at-all", true},
        {"foreshadowing:plant:e1", true},
        {"foreshadowing:payoff:", true},
        {"3f2c9a10-annotation", false},
        {"foreshadowing:e1", false},
        {"", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(isForeshadowingMarkId(QString::fromUtf8(c.id)), c.mark);
    }
}

// The picker lists the planted entries with their thread, or their summary when the thread
// is empty, and answers the tapped one; without entries it offers only the cancel action.
TEST(ForeshadowingPayoffPicker, ListsEntriesAndAnswersTheChosenOne) {
    const LocaleScope locale(QStringLiteral("en"));
    QWidget window;
    window.resize(900, 700);
    window.show();
    ForeshadowingEntry withThread = markEntry(QStringLiteral("a"), std::nullopt);
    // Both fields are filled, to show that the thread wins over the summary.
    withThread.thread = QStringLiteral("The lost key");
    withThread.summary = QStringLiteral("unused");
    ForeshadowingEntry withoutThread = markEntry(QStringLiteral("b"), std::nullopt);
    withoutThread.summary = QStringLiteral("A stranger at the pier");

    const struct {
        const char *name;
        QList<ForeshadowingEntry> entries;
        int tap;  // -1: cancel
        std::optional<QString> chosen;
    } cases[] = {
        {"tap the second", {withThread, withoutThread}, 1, QStringLiteral("b")},
        {"cancel", {withThread}, -1, std::nullopt},
        {"empty", {}, -1, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh for each case and written by the coroutine through pointers, so the case waits for
        // done before these go out of scope. The answer is stored before the flag, so a true flag
        // means the answer is ready.
        bool done = false;
        std::optional<ForeshadowingEntry> answer;
        // The lambda captures nothing and takes its data as parameters, because parameters are
        // copied into the coroutine frame, while captures would vanish with the temporary lambda
        // at the end of this statement.
        detachTask([](QWidget *context, QList<ForeshadowingEntry> entries, bool *finished,
                      std::optional<ForeshadowingEntry> *out) -> QCoro::Task<> {
            *out = co_await showForeshadowingPayoffPicker(context, entries);
            *finished = true;
        }(&window, c.entries, &done, &answer));
        AppSheetFrame *frame = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (frame = AppSheetFrame::topmostIn(&window)) != nullptr; }, 5000));
        // The pattern accepts only a trailing number, which keeps the cancel button, also a
        // QPushButton under the same prefix, out of the row count.
        const QList<QPushButton *> rows = frame->findChildren<QPushButton *>(QRegularExpression("^foreshadowing-payoff-\\d+$"));
        ASSERT_EQ(rows.size(), c.entries.size());
        auto *empty = frame->findChild<QLabel *>(QStringLiteral("foreshadowing-payoff-empty"));
        EXPECT_EQ(empty != nullptr, c.entries.isEmpty());
        if (empty) {
            EXPECT_EQ(empty->text(), QStringLiteral("No unresolved foreshadowing to pay off"));
        }
        if (c.entries.size() == 2) {
            // Subtitle labels share one object name across rows, so the lookup goes through the
            // numbered row button first.
            const auto subtitle = [&](int index) {
                return frame->findChild<QPushButton *>(QStringLiteral("foreshadowing-payoff-%1").arg(index))
                    ->findChild<QLabel *>(QStringLiteral("foreshadowing-payoff-subtitle"))
                    ->text();
            };
            EXPECT_EQ(subtitle(0), QStringLiteral("Storyline: The lost key"));
            EXPECT_EQ(subtitle(1), QStringLiteral("A stranger at the pier"));
        }
        // Rows are numbered from zero in entry order: tap 1 clicks foreshadowing-payoff-1 and
        // should answer entry b, while -1 picks the cancel button.
        QPushButton *target = c.tap >= 0 ? frame->findChild<QPushButton *>(QStringLiteral("foreshadowing-payoff-%1").arg(c.tap))
                                         : frame->findChild<QPushButton *>(QStringLiteral("foreshadowing-payoff-cancel"));
        ASSERT_TRUE(target);
        target->click();
        ASSERT_TRUE(waitUntil([&] { return done; }, 5000));
        EXPECT_EQ(answer ? std::optional<QString>(answer->id) : std::nullopt, c.chosen);
    }
}
