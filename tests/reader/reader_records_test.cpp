/*
 * Pins down how a reader locator, meaning offsets plus a quote and its surrounding text, finds its
 * place again after the chapter text changes. A small builder feeds a table of resolve cases. The
 * later tests build locators from real text, repair them against edited text, and check the JSON
 * form and the chapter lookups of a book snapshot. The tests share no state, so they can run in
 * any order.
 */
#include "features/reader/domain/reader_records.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Leaves contentHash and version at their defaults, which LocatorJson expects to be written as ""
// and 1.
ReaderTextLocator readerLocator(qint64 start, qint64 end, const QString &quote, const QString &prefix = QString(),
                                const QString &suffix = QString()) {
    ReaderTextLocator locator;
    locator.chapterId = QStringLiteral("c1");
    locator.startOffset = start;
    locator.endOffset = end;
    locator.quote = quote;
    locator.prefix = prefix;
    locator.suffix = suffix;
    return locator;
}

} // namespace

// Locator and text -> the range it resolves to.
TEST(ReaderRecordsTest, ResolveLocator) {
    struct Case {
        const char *name;
        ReaderTextLocator locator;
        QString text;
        // nullopt means the locator has no place in the text.
        std::optional<ReaderTextRange> range;
    };
    const QString ten = QStringLiteral("0123456789");
    // Rows whose stored offsets no longer hold the quote exercise the search. In "ab---ab--ab" the
    // quote sits at 0, 5 and 9, and from start 6 the distances are 6, 1 and 3, so 5 wins. In
    // "<ab!yy<ab>" the hit at 1 is nearer but matches only the prefix, while the one at 7 matches
    // both sides.
    const QList<Case> cases = {
        {"in place", readerLocator(10, 14, "abcd"), ten + "abcd--", ReaderTextRange{10, 14}},
        {"moved by five, context still matches", readerLocator(10, 14, "abcd", "789", "--"), "xxxxx" + ten + "abcd--",
         ReaderTextRange{15, 19}},
        {"equal scores: the nearer", readerLocator(6, 8, "ab"), "ab---ab--ab", ReaderTextRange{5, 7}},
        {"equal scores and distance: the earlier", readerLocator(4, 6, "ab"), "xxab--ab", ReaderTextRange{2, 4}},
        {"prefix and suffix beat nearness", readerLocator(0, 2, "ab", "<", ">"), "<ab!yy<ab>", ReaderTextRange{7, 9}},
        {"end clamped before the exact test", readerLocator(2, 99, "cdef"), "abcdef", ReaderTextRange{2, 6}},
        {"start equal to end", readerLocator(2, 2, "ab"), "abab", std::nullopt},
        {"empty quote", readerLocator(0, 2, ""), "abab", std::nullopt},
        {"empty text", readerLocator(0, 2, "ab"), "", std::nullopt},
        {"quote gone", readerLocator(0, 2, "zz"), "abab", std::nullopt},
    };
    for (const Case &c : cases) {
        // Puts the row's name into a failure message, since all rows share one EXPECT.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.locator.resolveRangeIn(c.text), c.range);
    }
    // 'aaa' in 'aaaaaa' is found at 0 and 3 only (an overlapping search would pick 2).
    EXPECT_EQ(readerLocator(2, 9, "aaa").resolveRangeIn(QStringLiteral("aaaaaa")), (ReaderTextRange{3, 6}));
}

TEST(ReaderRecordsTest, BuildAndRepairLocators) {
    const QString text = QString(50, QLatin1Char('x')) + QStringLiteral("HIT") + QString(10, QLatin1Char('y'));
    // Only five characters precede offset 5, so the prefix is cut short at the start of the text.
    const ReaderTextLocator near = _buildReaderTextLocator(QStringLiteral("c1"), 5, 8, QStringLiteral("q"), text);
    EXPECT_EQ(near.prefix.size(), 5);
    // The prefix stops at 32 of the 50 characters available; the suffix gets just the 10 that
    // remain.
    const ReaderTextLocator far = _buildReaderTextLocator(QStringLiteral("c1"), 50, 53, QStringLiteral("HIT"), text);
    EXPECT_EQ(far.prefix, QString(32, QLatin1Char('x')));
    EXPECT_EQ(far.suffix, QString(10, QLatin1Char('y')));
    EXPECT_EQ(far.contentHash, readerTextContentHash(text));
    EXPECT_EQ(far.version, 1);

    // Repair moves the locator onto its new place and takes the quote from the text.
    const QString edited = QStringLiteral("new ") + text;
    // Four characters inserted in front shift HIT from 50 to 54. The old range now reads "xxx", so
    // the quote has to be searched for.
    const ReaderTextLocator repaired = repairReaderTextLocator(far, edited);
    EXPECT_EQ(repaired.startOffset, 54);
    EXPECT_EQ(repaired.endOffset, 57);
    EXPECT_EQ(repaired.prefix, far.prefix);
    EXPECT_EQ(repaired.contentHash, readerTextContentHash(edited));
    EXPECT_EQ(repairReaderTextLocator(far, text), far);
    // With the quote gone, the locator comes back unchanged, old offsets and hash included.
    EXPECT_EQ(repairReaderTextLocator(far, QStringLiteral("nothing")), far);
}

TEST(ReaderRecordsTest, LocatorJson) {
    const ReaderTextLocator locator = readerLocator(3, 7, "quote", "pre", "suf");
    // Comparing the dumped string fixes the key order as well as the names and values.
    EXPECT_EQ(json::dump(locator.toJson()),
              QStringLiteral(R"({"chapterId":"c1","startOffset":3,"endOffset":7,"quote":"quote","prefix":"pre",)"
                             R"("suffix":"suf","contentHash":"","version":1})"));
    EXPECT_EQ(ReaderTextLocator::fromJson(locator.toJson()), locator);

    // 3.0 is a floating-point number in JSON, so the offset falls back to 0 instead of becoming 3.
    // Missing keys take defaults, but a quote of the wrong type throws.
    const ReaderTextLocator sparse = ReaderTextLocator::fromJson(Json::parse(R"({"chapterId":"c","startOffset":3.0})"));
    EXPECT_EQ(sparse.startOffset, 0);
    EXPECT_EQ(sparse.quote, QString());
    EXPECT_EQ(sparse.version, 1);
    EXPECT_ANY_THROW(ReaderTextLocator::fromJson(Json::parse(R"({"chapterId":"c","quote":5})")));
}

TEST(ReaderRecordsTest, BookSnapshot) {
    ReaderBookSnapshot book = ReaderBookSnapshot::empty(QStringLiteral("w1"));
    EXPECT_EQ(book.workId, QStringLiteral("w1"));
    EXPECT_EQ(book.initialChapterIndex(), 0);
    // The id "b" appears twice on purpose: the index lookup takes the first match, while loading
    // content fills both chapters.
    book.chapters = {ReaderChapterSnapshot{QStringLiteral("a")}, ReaderChapterSnapshot{QStringLiteral("b")},
                     ReaderChapterSnapshot{QStringLiteral("b")}};
    book.initialChapterId = QStringLiteral("b");
    EXPECT_EQ(book.initialChapterIndex(), 1);
    // An unknown id falls back to the first chapter.
    book.initialChapterId = QStringLiteral("gone");
    EXPECT_EQ(book.initialChapterIndex(), 0);

    const ReaderBookSnapshot loaded = book.withChapterContent(QStringLiteral("b"), QStringLiteral("text"));
    EXPECT_FALSE(loaded.chapters.at(0).isContentLoaded);
    for (int i : {1, 2}) {
        EXPECT_TRUE(loaded.chapters.at(i).isContentLoaded);
        EXPECT_EQ(loaded.chapters.at(i).content, QStringLiteral("text"));
    }
    // An id that matches no chapter yields an equal snapshot, not an error.
    EXPECT_EQ(book.withChapterContent(QStringLiteral("none"), QStringLiteral("text")), book);
}
