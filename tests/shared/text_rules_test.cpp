/*
 * Pins down the text helpers on the inputs where whitespace sets, regex dialects, UTF-8 and UTF-16
 * tend to disagree. Most tests are tables of input and expected result, run in a loop that names
 * the failing row. The later tests build on two guarantees: encoding never emits a lone surrogate,
 * and cutting never creates one. Inputs are written as code points or raw bytes where the
 * character would be invisible or invalid in source.
 */
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace inkvale;

TEST(TextRulesTest, TrimAndBlankUseTheScriptWhitespaceSet) {
    const QString ideographic = QString(QChar(0x3000));
    const QString nbsp = QString(QChar(0x00A0));
    const QString bom = QString(QChar(0xFEFF));
    // The ideographic space leads while the no-break space and the byte order mark trail, so both
    // ends are exercised.
    EXPECT_EQ(TextRules::trim(ideographic + QStringLiteral("正文") + nbsp + bom), QStringLiteral("正文"));
    EXPECT_TRUE(TextRules::isBlank(ideographic + nbsp + QStringLiteral("\t\n") + bom));
    EXPECT_FALSE(TextRules::isBlank(QString(QChar(0x200B)))); // zero-width space is not whitespace
    EXPECT_EQ(TextRules::trimLeft(QStringLiteral("  a ")), QStringLiteral("a "));
    EXPECT_EQ(TextRules::trimRight(QStringLiteral("  a ")), QStringLiteral("  a"));
}

// The translated pattern is what gets compiled, so the table tests scriptPattern and not the raw
// text. A bare "$" or "." must take the script meaning, while an escaped or bracketed one must
// stay a literal character.
TEST(TextRulesTest, ScriptPatternsMatchLikeScriptRegexes) {
    const struct {
        QString pattern;
        QString subject;
        bool matches;
    } cases[] = {
        {QStringLiteral("^abc$"), QStringLiteral("abc\n"), false}, // PCRE's own "$" would accept this
        {QStringLiteral("^abc$"), QStringLiteral("abc"), true},
        {QStringLiteral("^\\s+$"), QString(QChar(0x3000)), true},
        {QStringLiteral("^[\\s,]+$"), QStringLiteral(",") + QChar(0x00A0), true},
        {QStringLiteral("^\\S+$"), QStringLiteral("a") + QChar(0xFEFF), false},
        {QStringLiteral("^a\\$b$"), QStringLiteral("a$b"), true},
        {QStringLiteral("^[$]$"), QStringLiteral("$"), true},
        {QStringLiteral("^a.b$"), QStringLiteral("a\u2028b"), false}, // "." stops at every line terminator
        {QStringLiteral("^a.b$"), QStringLiteral("a\rb"), false},
        {QStringLiteral("^a.b$"), QStringLiteral("a中b"), true},
        {QStringLiteral("^a[.]b$"), QStringLiteral("a.b"), true},
        {QStringLiteral("^a\\.b$"), QStringLiteral("axb"), false},
        {QStringLiteral("^[\\u4e00-\\u9fff]+$"), QStringLiteral("中文"), true},
        {QStringLiteral("^\\uFF08$"), QStringLiteral("（"), true},
    };
    for (const auto &c : cases) {
        const QRegularExpression re(TextRules::scriptPattern(c.pattern));
        // An invalid expression never matches, so without this stop it would satisfy the rows that
        // expect false.
        ASSERT_TRUE(re.isValid()) << c.pattern.toStdString();
        EXPECT_EQ(re.match(c.subject).hasMatch(), c.matches) << c.pattern.toStdString();
    }
}

TEST(TextRulesTest, StrictUtf8) {
    const struct {
        QByteArray bytes;
        std::optional<qsizetype> invalidAt;
    } cases[] = {
        {QByteArray("plain"), std::nullopt},
        {QByteArray("\xE4\xB8\xAD\xF0\x9F\x98\x80"), std::nullopt},
        {QByteArray("ab\xFF"), 2},
        {QByteArray("\xC0\xAF"), 0},               // overlong
        {QByteArray("x\xED\xA0\x80"), 1},          // encoded surrogate
        {QByteArray("\xF4\x90\x80\x80"), 0},       // past U+10FFFF
        {QByteArray("\xE4\xB8"), 0},               // cut short
    };
    for (const auto &c : cases) {
        // The offset is that of the first byte of the bad sequence, not of the byte that proves it
        // bad: "x" followed by an encoded surrogate gives 1, and a sequence cut short after two
        // bytes gives 0.
        EXPECT_EQ(TextRules::firstInvalidUtf8Offset(c.bytes), c.invalidAt) << c.bytes.toHex().toStdString();
    }
    EXPECT_THROW(TextRules::decodeUtf8Strict(QByteArray("ab\xFF")), AppException);
    // The byte order mark is kept as a U+FEFF character, so a caller that wants it gone has to
    // remove it.
    EXPECT_EQ(TextRules::decodeUtf8Strict(QByteArray("\xEF\xBB\xBFhi")), QString(QChar(0xFEFF)) + QStringLiteral("hi"));
}

TEST(TextRulesTest, LoneSurrogatesBecomeReplacementCharacters) {
    QString text = QStringLiteral("a");
    text += QChar(0xD800);
    text += QStringLiteral("b");
    text += QChar(0xDC00);
    // A valid pair right after a lone low half: it must come through unchanged while its neighbour
    // is replaced.
    text += QStringLiteral("😀");
    const QString fixed = TextRules::replaceLoneSurrogates(text);
    EXPECT_EQ(fixed, QStringLiteral("a\uFFFDb\uFFFD😀"));
    // Encodes the unrepaired text, so encodeUtf8 has to make the same replacement itself for the
    // strict decoder to accept its bytes.
    EXPECT_EQ(TextRules::decodeUtf8Strict(TextRules::encodeUtf8(text)), fixed);
}

TEST(TextRulesTest, GraphemeClusters) {
    const QString family = QStringLiteral("👨‍👩‍👧");
    const QString flag = QStringLiteral("🇨🇳");
    const QString accented = QStringLiteral("e\u0301");
    // The joined family is 8 UTF-16 units, the flag 4, the accented letter 2 and the ideograph 1:
    // 15 units, but 4 clusters.
    EXPECT_EQ(TextRules::graphemeCount(family + flag + accented + QStringLiteral("中")), 4);
    EXPECT_EQ(TextRules::graphemePrefix(family + flag + QStringLiteral("abc"), 2), family + flag);
    EXPECT_EQ(TextRules::graphemeCount(QString()), 0);
}

TEST(TextRulesTest, Utf16CutsNeverLeaveHalfAPair) {
    const QString grin = QString::fromUtf16(u"\U0001F600");
    const QString text = QStringLiteral("ab") + grin + QStringLiteral("c"); // a b hi lo c
    const struct {
        qsizetype count;
        QString head;
        QString tail;
    } cases[] = {
        {0, QString(), QString()},
        {2, QStringLiteral("ab"), QStringLiteral("c")},       // the tail would start on the low half
        {3, QStringLiteral("ab"), grin + QStringLiteral("c")}, // the head would end on the high half
        {4, QStringLiteral("ab") + grin, QStringLiteral("b") + grin + QStringLiteral("c")},
        {5, text, text},
        {9, text, text},
    };
    for (const auto &c : cases) {
        // A half pair at the cut is dropped, so a result can be one unit shorter than asked. At
        // count 3 the head "a b hi" shrinks to "ab", while the tail "hi lo c" is whole. A count
        // past the length returns the full text.
        EXPECT_EQ(TextRules::cutUtf16(text, c.count), c.head) << c.count;
        EXPECT_EQ(TextRules::cutUtf16Tail(text, c.count), c.tail) << c.count;
        // Checked apart from the expected strings, so a wrong expectation in the table cannot hide
        // a split pair.
        EXPECT_FALSE(TextRules::hasLoneSurrogate(TextRules::cutUtf16(text, c.count)));
        EXPECT_FALSE(TextRules::hasLoneSurrogate(TextRules::cutUtf16Tail(text, c.count)));
    }
}
