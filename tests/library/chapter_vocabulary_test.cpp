/*
 * Table-driven checks of three pure parts of the story domain: the word count of mixed Latin and
 * CJK text, the chapter number and title text, and the conversion of work and chapter types from
 * and to their stored names. In the tables a row pairs an input with the exact result, and a loop
 * runs the rows through the function under test. No state is shared between rows or tests, so a
 * row can be added or moved freely. The failure messages print the input or the expected text,
 * which is how a failing row is found.
 */
#include "features/story/domain/chapter_title_formatter.h"
#include "features/story/domain/plumet_types.h"
#include "features/story/domain/word_count_calculator.h"

#include <gtest/gtest.h>

using namespace inkvale;

// The total is one for a run of ASCII letters and digits plus one for a CJK character, so the
// first row is two words and two characters, 4. An apostrophe, hyphen, dot or underscore joins two
// runs only when it stands alone between them: "e-mail" is one token, "a..b" is two. In
// "我用GPT-4写了3.5章" the tokens GPT-4 and 3.5 and five characters make 7.
TEST(WordCountTest, CountsLatinTokensAndCjkUnits) {
    const struct {
        QString text;
        qsizetype words;
    } cases[] = {
        {QStringLiteral("Hello, world! 你好"), 4},
        {QStringLiteral("e-mail rev2.0.1"), 2},
        {QStringLiteral("ＡＢＣ １２３"), 0},                    // full-width letters and digits
        {QStringLiteral(" \t\n") + QChar(0x3000) + QChar(0xFEFF), 0},
        {QString(), 0},
        {QStringLiteral("don't don’t 3.14 foo_bar"), 4},
        {QStringLiteral("a..b a__b a- -a a - b"), 8},           // joiners only between two runs
        {QStringLiteral("café naïve"), 3},                       // accented letters split tokens
        {QStringLiteral("我用GPT-4写了3.5章"), 7},
        {QStringLiteral("ひらがなカタカナ한국어"), 11},
        {QStringLiteral("𠀀😀"), 0},                             // astral characters count nothing
        {QStringLiteral("a😀b"), 2},
        {QStringLiteral("a") + QChar(0x200D) + QStringLiteral("b"), 2}, // a zero-width joiner is no joiner
        {QStringLiteral("a") + QChar(0x2018) + QStringLiteral("b"), 2}, // only the right single quote joins
        {QStringLiteral("，。、「」《》"), 0},
        {QStringLiteral("'quoted' (paren)"), 2},
        {QStringLiteral("x") + QChar(0xD800) + QStringLiteral("y"), 2}, // a lone surrogate splits
    };
    for (const auto &c : cases) EXPECT_EQ(countMixedLanguageWords(c.text), c.words) << c.text.toStdString();
}

// The rows take the first and last unit of a counted range and its neighbours outside: 0x3040 to
// 0x30FF, 0x3400 to 0x4DBF, 0x4E00 to 0x9FFF, 0xAC00 to 0xD7AF and 0xF900 to 0xFAFF. Moving an
// edge by one unit fails a row.
TEST(WordCountTest, CjkRangeBoundaries) {
    const struct {
        char16_t unit;
        qsizetype words;
    } cases[] = {
        {0x303F, 0}, {0x3040, 1}, {0x30FF, 1}, {0x3100, 0}, {0x33FF, 0}, {0x3400, 1}, {0x4DBF, 1},
        {0x4DC0, 0}, {0x4DFF, 0}, {0x4E00, 1}, {0x9FFF, 1}, {0xA000, 0}, {0xABFF, 0}, {0xAC00, 1},
        {0xD7AF, 1}, {0xD7B0, 0}, {0xF8FF, 0}, {0xF900, 1}, {0xFAFF, 1}, {0xFB00, 0},
    };
    for (const auto &c : cases) {
        // The cast prints the code unit as a hexadecimal number, in the same form as the table.
        EXPECT_EQ(countMixedLanguageWords(QString(QChar(c.unit))), c.words) << std::hex << int(c.unit);
    }
}

// The first text is 400001 characters long and still one token, and a trailing joiner adds
// nothing. A count that recursed at every joiner would be strained by this depth. In the last line
// 中 ends the token before it, so a pair gives 2 and a thousand pairs 2000.
TEST(WordCountTest, LongJoinedRunsAreOneToken) {
    EXPECT_EQ(countMixedLanguageWords(QStringLiteral("a-").repeated(200000) + QStringLiteral("a")), 1);
    EXPECT_EQ(countMixedLanguageWords(QStringLiteral("a-").repeated(200000)), 1);
    EXPECT_EQ(countMixedLanguageWords(QStringLiteral("中a").repeated(1000)), 2000);
}

// Skipped places between non-zero digits give a single 零, as in 1001, 一千零一. A leading ten drops
// its 一 (11 is 十一), but a ten further in keeps it (110 is 一百一十). Above 9999 the count of ten
// thousands is written as a numeral of its own before 万: 10010000 is 1001 of them, 一千零一万.
TEST(ChapterTitleTest, ChineseNumerals) {
    const struct {
        qint64 number;
        QString numeral;
    } cases[] = {
        {1, QStringLiteral("一")},
        {10, QStringLiteral("十")},
        {11, QStringLiteral("十一")},
        {20, QStringLiteral("二十")},
        {100, QStringLiteral("一百")},
        {101, QStringLiteral("一百零一")},
        {110, QStringLiteral("一百一十")},
        {1001, QStringLiteral("一千零一")},
        {1010, QStringLiteral("一千零一十")},
        {10000, QStringLiteral("一万")},
        {10010, QStringLiteral("一万零一十")},
        {10100, QStringLiteral("一万零一百")},
        {99999, QStringLiteral("九万九千九百九十九")},
        // Past the rule's range the groups of ten thousand go on.
        {100000, QStringLiteral("十万")},
        {100001, QStringLiteral("十万零一")},
        {110000, QStringLiteral("十一万")},
        {120345, QStringLiteral("十二万零三百四十五")},
        {1000000, QStringLiteral("一百万")},
        {10010000, QStringLiteral("一千零一万")},
        {99999999, QStringLiteral("九千九百九十九万九千九百九十九")},
        // Outside: decimal digits.
        {100000000, QStringLiteral("100000000")},
        {0, QStringLiteral("0")},
        {-3, QStringLiteral("-3")},
    };
    for (const auto &c : cases) EXPECT_EQ(chineseChapterNumeral(c.number), c.numeral) << c.number;
}

TEST(ChapterTitleTest, FormatsTitles) {
    // The spaces around the title show that it is trimmed before it is joined to the number.
    const QString title = QStringLiteral(" 风起 ");
    const auto chapter = PlumetChapterKind::chapter;
    // A language code starting with zh in either case selects the Chinese form, and the other
    // codes here, ja included, the English one. The style picks both the word and the digits in
    // Chinese, but only the word in English: huiCn gives 第十二回 or "Part 12". Prefaces, and chapters
    // with numbering off, keep the bare title.
    const struct {
        bool autoNumbering;
        int number;
        PlumetChapterKind kind;
        QString language;
        ChapterNumberStyle style;
        QString title;
        QString expected;
    } cases[] = {
        {true, 12, chapter, QStringLiteral("zh_CN"), ChapterNumberStyle::huiCn, title, QStringLiteral("第十二回 风起")},
        {true, 12, chapter, QStringLiteral("en"), ChapterNumberStyle::huiCn, title, QStringLiteral("Part 12 风起")},
        {true, 12, chapter, QStringLiteral("en"), ChapterNumberStyle::huiCn, QStringLiteral("  "), QStringLiteral("Part 12")},
        {true, 12, PlumetChapterKind::preface, QStringLiteral("zh"), ChapterNumberStyle::huiCn, title, QStringLiteral("风起")},
        {false, 12, chapter, QStringLiteral("zh"), ChapterNumberStyle::huiCn, title, QStringLiteral("风起")},
        {true, 0, chapter, QStringLiteral("zh"), ChapterNumberStyle::chapterCn, QString(), QStringLiteral("第0章")},
        {true, 3, chapter, QStringLiteral("ZH-Hant"), ChapterNumberStyle::keArabic, title, QStringLiteral("第3课 风起")},
        {true, 3, chapter, QStringLiteral("zh"), ChapterNumberStyle::chapterArabic, title, QStringLiteral("第3章 风起")},
        {true, 3, chapter, QStringLiteral("ja"), ChapterNumberStyle::keCn, title, QStringLiteral("Lesson 3 风起")},
        {true, 3, chapter, QStringLiteral("en_US"), ChapterNumberStyle::chapterCn, title, QStringLiteral("Chapter 3 风起")},
        {true, 100000, chapter, QStringLiteral("zh"), ChapterNumberStyle::chapterCn, QString(), QStringLiteral("第十万章")},
        // A title that is only its number (the default name) is not said twice.
        {true, 1, chapter, QStringLiteral("en"), ChapterNumberStyle::chapterArabic, QStringLiteral(" Chapter 1 "), QStringLiteral("Chapter 1")},
        {true, 2, chapter, QStringLiteral("zh"), ChapterNumberStyle::chapterArabic, QStringLiteral("第 2 章"), QStringLiteral("第2章")},
        {true, 2, chapter, QStringLiteral("en"), ChapterNumberStyle::chapterArabic, QStringLiteral("Chapter 1"), QStringLiteral("Chapter 2 Chapter 1")},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(formatChapterTitle(c.autoNumbering, c.number, c.kind, c.language, c.style, c.title), c.expected)
            << c.expected.toStdString();
    }
}

// An empty stored name falls back to the long novel. Chapter kinds are matched by exact case, so
// "Preface" with a capital reads as an ordinary chapter.
TEST(PlumetTypesTest, StorageNamesDefaultsAndCapabilities) {
    EXPECT_EQ(plumetGenreFromStorage(QStringLiteral("novel")), PlumetGenre::longNovel);
    EXPECT_EQ(plumetGenreFromStorage(QStringLiteral("medium-short")), PlumetGenre::mediumShort);
    EXPECT_EQ(plumetGenreFromStorage(QString()), PlumetGenre::longNovel);
    EXPECT_EQ(plumetChapterKindFromStorage(QStringLiteral("Preface")), PlumetChapterKind::chapter);
    EXPECT_EQ(plumetChapterKindFromStorage(QStringLiteral("appendix")), PlumetChapterKind::appendix);
    // The stored name has to read back as the same genre, or a saved work would come back as
    // another type.
    for (const auto genre : {PlumetGenre::longNovel, PlumetGenre::mediumShort, PlumetGenre::ebook, PlumetGenre::article}) {
        EXPECT_EQ(plumetGenreFromStorage(toStorage(genre)), genre);
    }
    const auto ebook = PlumetGenreCapabilities::of(PlumetGenre::ebook);
    // The braces fill the fields in declaration order, so reordering the struct changes what is
    // compared. The outer parentheses keep the commas from splitting the macro's arguments.
    EXPECT_EQ(ebook, (PlumetGenreCapabilities{false, PlumetDesignSurface::rhythmOnly, true, true}));
    EXPECT_FALSE(PlumetGenreCapabilities::of(PlumetGenre::mediumShort).multipleChapters);
    EXPECT_EQ(PlumetGenreCapabilities::of(PlumetGenre::longNovel).designSurface, PlumetDesignSurface::full);
    EXPECT_EQ(remoteWorkKindOf(PlumetGenre::longNovel), PlumetRemoteWorkKind::novel);
    EXPECT_EQ(enumText(PlumetChapterKind::preface), QStringLiteral("PlumetChapterKind.preface"));
}
