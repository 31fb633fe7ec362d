/*
 * Runs the reader's text search through its steps: scanning one chapter, building a locator for
 * one hit, and merging chapter scans into one outcome. The first test compares a table of texts
 * with the offsets, the cap flag and the first hit's details. The merge takes scans one at a time
 * and returns false when the search should stop. The limits held here are twelve hits for a
 * chapter and eighty for a whole search.
 */
#include "features/reader/domain/reader_book_search.h"

#include <gtest/gtest.h>

using namespace inkvale;
namespace search = inkvale::reader_editor_search;

TEST(ReaderEditorSearchTest, ScansOneChapter) {
    const QString tenAhead = QStringLiteral("0123456789");
    const struct {
        const char *name;
        QString query;
        QString text;
        // Offsets index the original text, and hits never overlap: "aaa" in "aaaaa" hits at 0, and
        // the two characters left from 3 are too few for another.
        QList<int> offsets;
        // True as soon as twelve hits are found, even when the text holds no thirteenth.
        bool capped;
        // The preview reaches 48 characters past the hit and turns a line break into a space:
        // after the x at 10 come that space and 47 of the 60 y.
        QString firstPreview;
    } cases[] = {
        {"non-overlapping", QStringLiteral("aaa"), QStringLiteral("aaaaa"), {0}, false, QStringLiteral("aaaaa")},
        {"case by lower-casing", QStringLiteral("BELL"), QStringLiteral("The bell, the Bell."), {4, 14}, false,
         QStringLiteral("The bell, the Bell.")},
        {"no width folding", QStringLiteral("ａ"), QStringLiteral("a A"), {}, false, QString()},
        // "İ" lower-cases to two characters; the offsets after it stay the text's own.
        {"after a dotted capital I", QStringLiteral("bell"), QStringLiteral("İstanbul bell"), {9}, false,
         QStringLiteral("İstanbul bell")},
        {"a dotted capital I in the query", QStringLiteral("İstanbul"), QStringLiteral("in İSTANBUL, İstanbul"), {3, 13},
         false, QStringLiteral("in İSTANBUL, İstanbul")},
        {"preview window and line breaks", QStringLiteral("x"), tenAhead + QStringLiteral("x\n") + QString(60, QLatin1Char('y')),
         {10}, false, tenAhead + QStringLiteral("x ") + QString(47, QLatin1Char('y'))},
        {"twelve is capped", QStringLiteral("o"), QString(12, QLatin1Char('o')), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
         true, QString(12, QLatin1Char('o'))},
        {"thirteen gives twelve", QStringLiteral("o"), QString(13, QLatin1Char('o')), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
         true, QString(13, QLatin1Char('o'))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const search::ChapterScan scan = search::scanChapter(QStringLiteral("c"), QStringLiteral("One"), c.query, c.text);
        QList<int> offsets;
        for (const auto &result : scan.results) offsets << result.offset;
        EXPECT_EQ(offsets, c.offsets);
        EXPECT_EQ(scan.capped, c.capped);
        if (scan.results.isEmpty()) continue;
        const ReaderEditorSearchResult &first = scan.results.first();
        EXPECT_EQ(first.preview, c.firstPreview);
        EXPECT_EQ(first.query, c.query);
        EXPECT_EQ(first.displayTitle, QStringLiteral("One"));
        // The quote keeps the text's own case: BELL finds "bell" at 4, and "bell" is what the
        // locator holds.
        EXPECT_EQ(first.locator.quote, c.text.mid(first.offset, c.query.size()));
        EXPECT_EQ(first.locator.startOffset, first.offset);
        EXPECT_EQ(first.locator.contentHash, readerTextContentHash(c.text));
    }
}

TEST(ReaderEditorSearchTest, LocatorNeedsTheQueryAtTheOffset) {
    const QString text = QStringLiteral("Harbour bells ring.");
    // "bells" starts at 8, and case does not matter. The refusals below are one place too early, a
    // negative offset, one beyond the 19 characters, and an empty query at a valid offset.
    EXPECT_TRUE(search::buildLocator(QStringLiteral("c"), 8, QStringLiteral("BELLS"), text));
    EXPECT_FALSE(search::buildLocator(QStringLiteral("c"), 7, QStringLiteral("bells"), text));
    EXPECT_FALSE(search::buildLocator(QStringLiteral("c"), -1, QStringLiteral("bells"), text));
    EXPECT_FALSE(search::buildLocator(QStringLiteral("c"), 30, QStringLiteral("bells"), text));
    EXPECT_FALSE(search::buildLocator(QStringLiteral("c"), 0, QString(), text));
}

TEST(ReaderEditorSearchTest, MergeStopsAtEighty) {
    // Seven chapters of twelve hits each: the search stops at 80 and says it was cut short.
    ReaderEditorSearchOutcome outcome;
    int merged = 0;
    for (int chapter = 0; chapter < 7; ++chapter) {
        const search::ChapterScan scan = search::scanChapter(QString::number(chapter), QString(), QStringLiteral("o"), QString(12, QLatin1Char('o')));
        ++merged;
        if (!search::mergeScan(outcome, scan, chapter == 0)) break;
    }
    // Six chapters give 72 hits, so the seventh adds only 8 of its 12. Reaching 7 shows that the
    // first six merges returned true.
    EXPECT_EQ(merged, 7);
    EXPECT_EQ(outcome.results.size(), 80);
    EXPECT_TRUE(outcome.truncated);
    EXPECT_EQ(outcome.currentChapterHits, 12);

    // A capped chapter marks the outcome, and later chapters are still searched.
    ReaderEditorSearchOutcome capped;
    EXPECT_TRUE(search::mergeScan(capped, search::scanChapter(QStringLiteral("a"), {}, QStringLiteral("o"), QString(13, QLatin1Char('o'))), false));
    EXPECT_TRUE(search::mergeScan(capped, search::scanChapter(QStringLiteral("b"), {}, QStringLiteral("o"), QStringLiteral("o")), true));
    // Twelve kept from the first chapter plus one from the second. Only the second was merged as
    // current, hence the count of 1 below.
    EXPECT_EQ(capped.results.size(), 13);
    EXPECT_TRUE(capped.truncated);
    EXPECT_EQ(capped.currentChapterHits, 1);
}
