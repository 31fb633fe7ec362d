/*
 * Checks where a quote is found in a source text and which part of the original text the resulting
 * span covers. A fixed table pins exact boundaries for chosen pairs. A seeded random test then
 * cuts pieces out of generated texts, disguises them and demands that each one is found again.
 * That test compares normalized text instead of offsets, because the same words may stand in more
 * than one place.
 */
#include "ai_test_support.h"

#include "features/ai/prompt/evidence_text_index.h"

#include <gtest/gtest.h>

#include <random>

using namespace inkvale;

namespace {

// Builds a new index for each call and turns the span into a pair, so that a table row can compare
// it with == and a missing match is simply nullopt.
std::optional<std::pair<qsizetype, qsizetype>> place(const QString &source, const QString &quote) {
    const std::optional<EvidenceSpan> span = EvidenceTextIndex(source).find(quote);
    if (!span) return std::nullopt;
    return std::make_pair(span->start, span->end);
}

using Span = std::optional<std::pair<qsizetype, qsizetype>>;

} // namespace

TEST(EvidenceTextIndexTest, PlacesQuotesAsTheTableSays) {
    // Offsets count UTF-16 units of the untouched source and the end is exclusive. In the
    // seven-unit row the prefix match covers 0 to 6 and then takes the full stop at index 6, which
    // gives 7. In the Markdown row the span starts at 6, past the line break at 3 and the two
    // asterisks at 4 and 5.
    const struct {
        const char *what;
        QString source;
        QString quote;
        Span expected;
    } cases[] = {
        {"a dropped mark inside lies in the span, the closing one after it does not",
         QStringLiteral("他说：“走吧。”"), QStringLiteral("他说：走吧。"), std::make_pair(0, 7)},
        {"a prefix match takes the exclamation mark that closes its sentence",
         QStringLiteral("他缓缓拔出长剑！众人退后。"), QStringLiteral("他缓缓拔出长剑指向敌人"), std::make_pair(0, 8)},
        {"but not a comma", QStringLiteral("他缓缓拔出长剑，众人退后。"), QStringLiteral("他缓缓拔出长剑指向敌人"),
         std::make_pair(0, 7)},
        {"an exact match never grows", QStringLiteral("他缓缓拔出长剑！众人退后。"), QStringLiteral("他缓缓拔出长剑"),
         std::make_pair(0, 7)},
        {"the first occurrence", QStringLiteral("风起。风起。"), QStringLiteral("风起。"), std::make_pair(0, 3)},
        {"a six-unit quote is found only whole", QStringLiteral("甲乙丙丁戊庚"), QStringLiteral("甲乙丙丁戊己"),
         std::nullopt},
        {"a seven-unit quote falls back to its six-unit prefix", QStringLiteral("甲乙丙丁戊己。后文"),
         QStringLiteral("甲乙丙丁戊己庚"), std::make_pair(0, 7)},
        {"case is kept", QStringLiteral("He said Hello there"), QStringLiteral("he said hello"), std::nullopt},
        {"quotation marks only", QStringLiteral("“”「」"), QStringLiteral("“”「」"), std::nullopt},
        {"a blank quote", QStringLiteral("正文"), QStringLiteral(" \u3000\n"), std::nullopt},
        {"Markdown marks, the at sign, full-width letters and broken lines",
         QStringLiteral("前言。\n**林舟**  抬头，\n\n看见#雾港 的@灯ABC１。"),
         QStringLiteral("林舟 抬头, 看见雾港 的灯ＡＢＣ1."), std::make_pair(6, 31)},
        {"full-width and half-width punctuation, runs of blanks and line breaks",
         QStringLiteral("前言。\n**林舟**  抬头，\n看见`雾港`的灯。"), QStringLiteral("林舟 抬头, 看见雾港的灯."),
         std::make_pair(6, 25)},
        {"the enumeration comma and the full stop fold", QStringLiteral("刀、剑。"), QStringLiteral("刀,剑."),
         std::make_pair(0, 4)},
        {"a prefix whose match ends at the text's end", QStringLiteral("前文 他转身离开了"),
         QStringLiteral("他转身离开了码头"), std::make_pair(3, 9)},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(place(c.source, c.quote), c.expected) << c.what;
    }
}

// Random texts and quotes cut from them, then disguised the way an AI copies text: other
// quotation marks, Markdown marks, full-width or half-width forms and extra blanks.
TEST(EvidenceTextIndexTest, FindsDisguisedSubstringsOfRandomTexts) {
    // The fixed seed repeats the same texts in each run, so a failure can be reproduced. Plain
    // remainders keep the draws independent of how a standard library implements its
    // distributions.
    std::mt19937 random(20261218);
    const QString chinese = QStringLiteral("林舟沈雁雾港灯火码头海风吹过他说走吧剑光一二三");
    const QString latin = QStringLiteral("abcdefXYZ0123");
    const QString punctuation = QStringLiteral("，。、！？；：,.!?;");
    const QString marks = QStringLiteral("“”‘’「」『』\"'*#`@");
    const QString blanks = QStringLiteral(" \n\t\u3000\r");
    // The string must not be empty, since its size is the divisor.
    auto pick = [&](const QString &from) { return from.at(int(random() % from.size())); };
    auto chance = [&](int percent) { return int(random() % 100) < percent; };

    int checked = 0;
    for (int round = 0; round < 3000; ++round) {
        QString source;
        const int length = 20 + int(random() % 200);
        while (source.size() < length) {
            // Of ten equally likely kinds, five give a Chinese character, two a Latin one, and
            // punctuation, marks and blanks get one each.
            const int kind = int(random() % 10);
            source += kind < 5 ? pick(chinese) : kind < 7 ? pick(latin) : kind < 8 ? pick(punctuation)
                                                          : kind < 9   ? pick(marks)
                                                                       : pick(blanks);
        }
        // The start is at most size - 1 and at least one unit is taken, so the cut is never empty.
        // With size 20 and start 19 the end can only be 20.
        const qsizetype from = random() % source.size();
        const qsizetype to = from + 1 + random() % (source.size() - from);
        const QString cut = source.mid(from, to - from);

        QString quote;
        for (qsizetype i = 0; i < cut.size(); ++i) {
            const char16_t unit = cut.at(i).unicode();
            if (chance(10)) quote += pick(marks);
            // Printable ASCII and its full-width forms lie 0xFEE0 apart, so A (0x41) becomes
            // 0xFF21. The listed marks are left out and keep their ASCII form.
            if (unit >= 0x21 && unit <= 0x7E && QStringLiteral("\"'*#`@").indexOf(QChar(unit)) < 0 && chance(30)) {
                quote += QChar(char16_t(unit + 0xFEE0));
            } else if (unit >= 0xFF01 && unit <= 0xFF5E && chance(30)) {
                quote += QChar(char16_t(unit - 0xFEE0));
            } else if (unit == u'。' && chance(30)) {
                // The Chinese full stop and enumeration comma lie outside the range shifted above,
                // so each needs its own branch to reach an ASCII partner.
                quote += QLatin1Char('.');
            } else if (unit == u'、' && chance(30)) {
                quote += QLatin1Char(',');
            } else {
                quote += QChar(unit);
            }
            // A blank may only join blanks that are there already.
            if (blanks.contains(QChar(unit)) && chance(40)) quote += pick(blanks);
        }
        // A cut of marks alone can normalize to nothing. Such a quote has no place in the text, so
        // the round is skipped and not counted.
        const QString normalizedQuote = EvidenceTextIndex::_normalize(quote);
        if (normalizedQuote.isEmpty()) continue;
        ++checked;

        const std::optional<EvidenceSpan> span = EvidenceTextIndex(source).find(quote);
        ASSERT_TRUE(span) << "source " << source.toStdString() << " quote " << quote.toStdString();
        ASSERT_LE(0, span->start);
        ASSERT_LE(span->start, span->end);
        ASSERT_LE(span->end, source.size());
        // The span may differ from the cut: the same text can occur earlier, and dropped marks at
        // its edges may lie outside. Equal normalized forms allow for both.
        EXPECT_EQ(EvidenceTextIndex::_normalize(source.mid(span->start, span->end - span->start)), normalizedQuote)
            << "source " << source.toStdString() << " quote " << quote.toStdString();
    }
    // Keeps the test from passing on skipped rounds: more than 2500 of the 3000 must have reached
    // the search.
    EXPECT_GT(checked, 2500);
}
