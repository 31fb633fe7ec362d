/*
 * Checks how chapters are cut into windows: sorted by number, trimmed, and split by chapter count
 * or summary length. The first test compares window contents and sizes; the second expects a
 * StateError with an exact message for each broken list. Small builders keep the chapter lists
 * short, and the planner is called directly with no database or widget.
 */
#include "ai_test_support.h"
#include "shared_kit_test_support.h"

#include "features/ai/domain/book_region_window_planner.h"
#include "shared/domain/app_exception.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// The id follows the number, so 4 gives "c4"; a row passes its own id to repeat one or to tell two
// equal numbers apart.
BookRegionChapter regionChapter(qint64 number, QString summary = QStringLiteral("概要"), QString id = {}) {
    if (id.isEmpty()) id = QStringLiteral("c%1").arg(number);
    return BookRegionChapter{id, number, std::move(summary)};
}

QList<qsizetype> windowSizes(const QList<BookRegionWindow> &windows) {
    QList<qsizetype> sizes;
    for (const BookRegionWindow &window : windows) sizes.append(window.chapters.size());
    return sizes;
}

} // namespace

TEST(BookRegionWindowPlannerTest, PlansConsecutiveWindowsWithinTheLimits) {
    EXPECT_TRUE(BookRegionWindowPlanner::plan({}).isEmpty());

    const QList<BookRegionChapter> shuffled{regionChapter(4), regionChapter(3, QStringLiteral("  三\n")), regionChapter(5)};
    const auto windows = BookRegionWindowPlanner::plan(shuffled);
    ASSERT_EQ(windows.size(), 1);
    EXPECT_EQ(windows[0].chapters, (QList<BookRegionChapter>{regionChapter(3, QStringLiteral("三")), regionChapter(4), regionChapter(5)}));
    // The planner sorts a copy: the caller's list still begins with 4.
    EXPECT_EQ(shuffled.first().chapterNumber, 4);

    // 21 two-character summaries are only 42 units, so the split comes from the limit of 20
    // chapters.
    QList<BookRegionChapter> twentyOne;
    for (int n = 1; n <= 21; ++n) twentyOne.append(regionChapter(n));
    EXPECT_EQ(windowSizes(BookRegionWindowPlanner::plan(twentyOne)), (QList<qsizetype>{20, 1}));

    // 3,000 units each: two never share a 5,000-unit window.
    const QList<BookRegionChapter> long3000{regionChapter(1, QString(3000, u'a')), regionChapter(2, QString(3000, u'b')),
                                            regionChapter(3, QString(3000, u'c'))};
    EXPECT_EQ(windowSizes(BookRegionWindowPlanner::plan(long3000)), (QList<qsizetype>{1, 1, 1}));

    // 5,000 ASCII letters are 1,250 estimated tokens: one full window.
    const auto full = BookRegionWindowPlanner::plan({regionChapter(1, QString(5000, u'x')), regionChapter(2)});
    // Chapter 1 uses up the whole budget, so even two more units open a second window.
    EXPECT_EQ(windowSizes(full), (QList<qsizetype>{1, 1}));

}

TEST(BookRegionWindowPlannerTest, FailsWithOneOfItsMessages) {
    // The expected messages are Chinese, so the locale is fixed first.
    const test::LocaleScope chinese(QStringLiteral("zh"));
    const QString order = QStringLiteral("区域导航要求无重复且连续的章节身份和顺序。");
    const struct {
        const char *name;
        QList<BookRegionChapter> chapters;
        QString message;
    } cases[] = {
        {"gap", {regionChapter(1), regionChapter(2), regionChapter(4)}, order},
        {"repeated id", {regionChapter(1), regionChapter(2, QStringLiteral("概要"), QStringLiteral("c1"))}, order},
        {"number 0", {regionChapter(0), regionChapter(1)}, order},
        {"same number twice", {regionChapter(1), regionChapter(1, QStringLiteral("概要"), QStringLiteral("other"))}, order},
        {"spaces only", {regionChapter(1), regionChapter(2, QStringLiteral(" \u3000\n"))}, QStringLiteral("第2章缺少可用概要。")},
        {"5,001 units", {regionChapter(7, QString(5001, u'x'))}, QStringLiteral("第7章概要已超过单窗口预算。")},
    };
    for (const auto &c : cases) {
        try {
            BookRegionWindowPlanner::plan(c.chapters);
            // Reached only when nothing was thrown; it is non-fatal, so the later rows still run.
            ADD_FAILURE() << c.name;
        } catch (const StateError &error) {
            EXPECT_EQ(error.message(), c.message) << c.name;
        }
    }
}
