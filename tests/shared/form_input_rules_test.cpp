/*
 * Pins down the limits that form fields accept and how ledger timestamps are shown. Most length
 * rules count visible characters after trimming, and one table checks them at, just below and just
 * above their bounds; the email limit counts UTF-16 units instead. The timestamp tests fix the
 * process time zone first, because the shown text depends on it. Input the formatter can't read
 * has to come back unchanged.
 */
#include "shared/domain/form_input_rules.h"
#include "shared/domain/ledger_timestamp.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <ctime>

using namespace inkvale;

namespace {

// A count of 0 gives the empty string, which is how the "below" check tests rules whose lower
// bound is 1.
QString formRulesRepeat(const QString &unit, int count) { return unit.repeated(count); }

// Whole grapheme clusters count, not code units: the family is four emoji held together by
// joiners, 11 UTF-16 units but one character. Two flags in a row are four regional indicators and
// must be paired into 2. The last line shows that ideographic and no-break spaces are trimmed like
// plain ones.
TEST(FormInputRulesTest, VisibleLengthCountsWhatAReaderSees) {
    const QString family = QStringLiteral("👨‍👩‍👧‍👦");
    const QString flag = QStringLiteral("🇨🇳");
    const QString combined = QStringLiteral("e\u0301");
    const QString toned = QStringLiteral("👍🏽");
    EXPECT_EQ(FormInputRules::visibleLength(QStringLiteral("  ab  ")), 2);
    EXPECT_EQ(FormInputRules::visibleLength(family), 1);
    EXPECT_EQ(FormInputRules::visibleLength(flag + flag), 2);
    EXPECT_EQ(FormInputRules::visibleLength(combined), 1);
    EXPECT_EQ(FormInputRules::visibleLength(toned), 1);
    EXPECT_EQ(FormInputRules::visibleLength(QStringLiteral("\u3000书院\u00a0")), 2);
}

TEST(FormInputRulesTest, EveryRuleHoldsItsInclusiveBounds) {
    struct Bound {
        const char *name;
        bool (*rule)(const QString &);
        int low;
        int high;
    };
    // Both bounds are inclusive and given in visible characters. A changed limit in FormInputRules
    // needs its row changed here.
    const Bound bounds[] = {
        {"isPenName", FormInputRules::isPenName, 1, 30},
        {"isBio", FormInputRules::isBio, 0, 200},
        {"isPrivateMessage", FormInputRules::isPrivateMessage, 1, 1000},
        {"isComment", FormInputRules::isComment, 1, 500},
        {"isForumTitle", FormInputRules::isForumTitle, 2, 50},
        {"isForumContent", FormInputRules::isForumContent, 1, 10000},
        {"isCommunityName", FormInputRules::isCommunityName, 2, 8},
        {"isCommunityDescription", FormInputRules::isCommunityDescription, 12, 48},
        {"isFeedbackTitle", FormInputRules::isFeedbackTitle, 1, 200},
        {"isFeedbackDetails", FormInputRules::isFeedbackDetails, 1, 4000},
        {"isFeedbackContent", FormInputRules::isFeedbackContent, 1, 5000},
    };
    // CJK characters and whole emoji count one each; spaces around never count.
    for (const QString &unit : {QStringLiteral("书"), QStringLiteral("👨‍👩‍👧")}) {
        // The emoji is 8 UTF-16 units long, so 30 of them make 240 units and are still a valid pen
        // name, while 31 are refused.
        for (const Bound &bound : bounds) {
            // The added spaces make the text two characters longer than the limit, so this passes
            // only if trimming comes before counting.
            EXPECT_TRUE(bound.rule(QStringLiteral(" ") + formRulesRepeat(unit, bound.high) + QStringLiteral(" ")))
                << bound.name << " at " << bound.high;
            EXPECT_FALSE(bound.rule(formRulesRepeat(unit, bound.high + 1))) << bound.name << " above";
            EXPECT_TRUE(bound.rule(formRulesRepeat(unit, bound.low))) << bound.name << " at " << bound.low;
            // A bound of 0, as for isBio, has nothing below it, and blank text is valid there; the
            // null string after the loops covers that too.
            if (bound.low > 0) {
                EXPECT_FALSE(bound.rule(formRulesRepeat(unit, bound.low - 1))) << bound.name << " below";
                EXPECT_FALSE(bound.rule(QStringLiteral("   "))) << bound.name << " blank";
            }
        }
    }
    EXPECT_TRUE(FormInputRules::isBio(QString()));
}

TEST(FormInputRulesTest, EmailPatternAndLength) {
    // Space around the address is accepted, a trailing line break included, but none inside it;
    // the domain needs a dot with something after it.
    const struct {
        const char *text;
        bool valid;
    } cases[] = {
        {"a@b.co", true},
        {"  writer@example.org  ", true},
        {"name@domain", false},
        {"na me@example.org", false},
        {"a@@b.co", false},
        {"a@b .co", false},
        {"@b.co", false},
        {"a@b.", false},
        {"a@b.co\n", true},
        {"a@b.co\nx", false},
    };
    for (const auto &item : cases) {
        EXPECT_EQ(FormInputRules::isEmail(QString::fromUtf8(item.text)), item.valid) << item.text;
    }
    // 248 letters and the 6 characters of "@b.com" make exactly 254, which is accepted; the extra
    // "x" makes 255.
    const QString local = QStringLiteral("a").repeated(254 - 6);
    EXPECT_TRUE(FormInputRules::isEmail(local + QStringLiteral("@b.com")));
    EXPECT_FALSE(FormInputRules::isEmail(local + QStringLiteral("x@b.com")));
    // The limit counts UTF-16 units, so a character outside the basic plane counts twice.
    const QString wide = QStringLiteral("a").repeated(254 - 7) + QStringLiteral("😀");
    // 247 letters and an emoji of two units give 249, so the address has 255 units and is refused
    // although it has only 254 characters.
    EXPECT_EQ(wide.size(), 248 + 1);
    EXPECT_FALSE(FormInputRules::isEmail(wide + QStringLiteral("@b.com")));
}

// Runs the formatter with the device in another time zone.
class LedgerTimestampTest : public ::testing::Test {
protected:
    // Shanghai is eight hours ahead of UTC and has no summer time in the dates used, so the
    // expected values can be worked out by hand.
    void SetUp() override { setZone("Asia/Shanghai"); }
    void TearDown() override { setZone("UTC"); }
    // Changing TZ is not enough by itself: tzset() makes the C library read it again. The setting
    // holds for the whole process, and TearDown leaves it at UTC.
    static void setZone(const char *zone) {
        qputenv("TZ", zone);
        tzset();
    }
};

// Text without an offset is read as UTC, so 12:30 shows as 20:30. With -05:30, 12:30 is 18:00 UTC
// and so 02:00 the next day. Seconds and fractions are dropped, not rounded: 12:30:59,999 still
// shows minute 30. Hour 24 is taken as midnight of the next day.
TEST_F(LedgerTimestampTest, ReadsTheGrammarAndShowsLocalTime) {
    const struct {
        const char *input;
        const char *shown;
    } cases[] = {
        {"2024-05-01T12:30:00Z", "2024-05-01 20:30"},
        {"2024-05-01 12:30:00", "2024-05-01 20:30"},
        {"2024-05-01T12:30:00+08:00", "2024-05-01 12:30"},
        {"2024-05-01T12:30:00 +0800", "2024-05-01 12:30"},
        {"2024-05-01T12:30:00+08", "2024-05-01 12:30"},
        {"2024-05-01T12:30:00-05:30", "2024-05-02 02:00"},
        {"2024-05-01T12:30:00.123456Z", "2024-05-01 20:30"},
        {"2024-05-01 12:30:59,999 z", "2024-05-01 20:30"},
        {"20240501T1230", "2024-05-01 20:30"},
        {"2024-05-01T23", "2024-05-02 07:00"},
        {"2024-05-01", "2024-05-01 08:00"},
        {"  2024-05-01T12:30Z  ", "2024-05-01 20:30"},
        {"+012024-05-01T00:00Z", "12024-05-01 08:00"},
        {"2024-02-29T00:00Z", "2024-02-29 08:00"},
        {"2024-05-01T24:00Z", "2024-05-02 08:00"},
    };
    for (const auto &item : cases) {
        EXPECT_EQ(formatLedgerTimestamp(QString::fromLatin1(item.input)), QString::fromLatin1(item.shown)) << item.input;
    }
}

// Near misses of the accepted forms: 2023 has no 29 February, 24:00 is valid but 24:01 is not, a
// zone needs a time before it, and a small "t" is refused although a small "z" is read. Blank
// input keeps its spaces.
TEST_F(LedgerTimestampTest, AnythingElseComesBackAsGiven) {
    for (const char *text : {"   ", "", "yesterday", "2024-5-1", "2023-02-29T00:00Z", "2024-13-01", "2024-05-01T24:01Z",
                             "2024-05-01T12:60Z", "2024-05-01Z", "2024-05-01t12:30", "2024-05-01T12:30+0800x",
                             "1234567-01-01"}) {
        EXPECT_EQ(formatLedgerTimestamp(QString::fromLatin1(text)), QString::fromLatin1(text)) << text;
    }
}

} // namespace
