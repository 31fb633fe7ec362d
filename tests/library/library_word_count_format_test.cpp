/*
 * Pins down how word and chapter counts are written in Chinese and English. A table runs each
 * count through the plain and the compact form, and single checks cover the forms with a unit and
 * the bare decimal. The chapter counts are read under a locale scope, since their texts come from
 * the current localizations.
 */
#include "shared_kit_test_support.h"

#include "features/library/presentation/library_labels.h"
#include "shared/presentation/word_count_format.h"
#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// The unit is chosen before rounding: 9999 stays in thousands and becomes "10.0k", not "1.0w", and
// 999999 gives "1000k" in English, not "1m". The plain form keeps a trailing ".0", which the
// compact forms drop.
TEST(LibraryWordCountFormatTest, CountsRoundHalfUpOnTheExactQuotient) {
    const struct {
        qint64 count;
        const char *plain;
        const char *zh;
        const char *en;
    } cases[] = {
        {0, "0", "0", "0"},
        {999, "999", "999", "999"},
        {1000, "1.0k", "1000", "1k"},
        // 1.25 is exact: the half goes up. 9.95 is a little below: it goes down.
        {1250, "1.3k", "1250", "1.3k"},
        {9950, "9.9k", "9950", "9.9k"},
        {9999, "10.0k", "9999", "10k"},
        {10000, "1.0w", "1万", "10k"},
        {12345, "1.2w", "1.2万", "12.3k"},
        {12500, "1.3w", "1.3万", "12.5k"},
        {999999, "100.0w", "100万", "1000k"},
        {1000000, "100.0w", "100万", "1m"},
        {100000000, "10000.0w", "10000万", "100m"},
    };
    for (const auto &item : cases) {
        // The expected texts are UTF-8 literals and some hold 万, so they are converted with
        // fromUtf8; Latin-1 would garble them.
        EXPECT_EQ(formatWordCount(item.count), QString::fromUtf8(item.plain)) << item.count;
        EXPECT_EQ(formatWordCountCompact(item.count, QStringLiteral("zh_CN")), QString::fromUtf8(item.zh)) << item.count;
        EXPECT_EQ(formatWordCountCompact(item.count, QStringLiteral("en_US")), QString::fromUtf8(item.en)) << item.count;
    }
    EXPECT_EQ(formatWordCountStandalone(999, QStringLiteral("zh")), QStringLiteral("999字"));
    EXPECT_EQ(formatWordCountStandalone(1, QStringLiteral("en")), QStringLiteral("1 word"));
    EXPECT_EQ(formatWordCountStandalone(2, QStringLiteral("en")), QStringLiteral("2 words"));
    // Chinese counts in 万 and keeps its unit; it never reads the English "4.0k".
    EXPECT_EQ(formatWordCountStandalone(1000, QStringLiteral("zh")), QStringLiteral("1000字"));
    EXPECT_EQ(formatWordCountStandalone(4000, QStringLiteral("zh_CN")), QStringLiteral("4000字"));
    // English counts in thousands where Chinese counts in 万.
    EXPECT_EQ(formatWordCountStandalone(292000, QStringLiteral("en")), QStringLiteral("292k"));
    // 292000 / 10000 is 29.2, so the decimal stays, and the unit 字 follows 万.
    EXPECT_EQ(formatWordCountStandalone(292000, QStringLiteral("zh")), QStringLiteral("29.2万字"));
    // This form carries no unit, unlike the standalone "4000字" above.
    EXPECT_EQ(formatWordCountIn(4000, QStringLiteral("zh")), QStringLiteral("4000"));
    EXPECT_EQ(formatWordCountIn(12345, QStringLiteral("en")), QStringLiteral("12.3k"));
    // 999.999 rounds to 1000.0 and loses its ".0"; no larger unit is chosen at this level.
    EXPECT_EQ(compactDecimal(999.999), QStringLiteral("1000"));
    EXPECT_EQ(compactDecimal(1.5), QStringLiteral("1.5"));
}

// The chapter count per language, in the singular for one chapter in English.
TEST(LibraryWordCountFormatTest, ChapterCountsPerLanguage) {
    const struct {
        const char *locale;
        qint64 chapters;
        const char *chapterText;
    } rows[] = {
        {"en", 0, "0 chapters"}, {"en", 1, "1 chapter"}, {"en", 2, "2 chapters"},
        {"zh", 0, "0 章"},       {"zh", 1, "1 章"},      {"zh", 2, "2 章"},
    };
    for (const auto &row : rows) {
        // The scope lasts for one row. The localizations and the language flag are read after it,
        // so they belong to that row's language.
        test::LocaleScope scope{QString::fromLatin1(row.locale)};
        const auto l10n = AppLocalizations::of();
        ASSERT_TRUE(l10n);
        const bool chinese = libraryIsChinese();
        EXPECT_EQ(chinese, QLatin1String(row.locale) == QLatin1String("zh"));
        EXPECT_EQ(chapterCountText(*l10n, row.chapters, chinese), QString::fromUtf8(row.chapterText)) << row.locale;
    }
}

} // namespace
