/*
 * Follows dates from JSON text into QDateTime and back out: readDateTime parses a value,
 * CallItem::fromJson carries it into a call's fields, and callDeadlineText writes it for sending.
 * Text that does not parse gives nullopt, never a corrected date. Reading keeps the written offset
 * but writing turns it into UTC, so only local and UTC texts can come back unchanged.
 */
#include "features/call_for_works/domain/call_draft.h"
#include "features/call_for_works/domain/call_item.h"
#include "features/social_core/domain/social_json_readers.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// These run in the machine's zone and again under TZ=Asia/Shanghai and TZ=America/New_York: a
// value keeps the date, time and zone written, whatever the zone of the machine reading it.

struct DateCase {
    const char *text;
    // "local", "utc", an offset in seconds as "+28800", or "absent".
    const char *zone;
    // Date and time stay empty in the "absent" rows, where they are not compared.
    QDate date;
    QTime time;
};

TEST(CallDatesTest, AValueKeepsTheDateTimeAndZoneItWasWrittenIn) {
    // A date alone means local midnight, and a zero offset is read as UTC. Fractions may have up
    // to six digits and are cut to milliseconds, so .123456 gives 123, while seven digits are
    // refused. Impossible dates such as 30 February are refused rather than rolled over into
    // March, as are hour 24, year 0, an offset without minutes and a zone after a bare date.
    const std::vector<DateCase> cases = {
        {"2025-03-07T16:30:00Z", "utc", {2025, 3, 7}, {16, 30}},
        {"2025-03-07T00:00:00+08:00", "+28800", {2025, 3, 7}, {0, 0}},
        {"2025-03-07T23:30:00-0500", "-18000", {2025, 3, 7}, {23, 30}},
        {"2025-03-07T09:15:00+00:00", "utc", {2025, 3, 7}, {9, 15}},
        {"2025-03-07T09:15:00", "local", {2025, 3, 7}, {9, 15}},
        {"2025-03-07 09:15", "local", {2025, 3, 7}, {9, 15}},
        {"2025-03-07T09:15:00.5Z", "utc", {2025, 3, 7}, {9, 15, 0, 500}},
        {"2025-03-07T09:15:00.123456Z", "utc", {2025, 3, 7}, {9, 15, 0, 123}},
        {"  2025-03-07  ", "local", {2025, 3, 7}, {0, 0}},
        {"0999-12-31T23:59:59Z", "utc", {999, 12, 31}, {23, 59, 59}},
        {"0042-01-02", "local", {42, 1, 2}, {0, 0}},
        {"2024-02-29T12:00:00Z", "utc", {2024, 2, 29}, {12, 0}},
        {"2025-02-30", "absent", {}, {}},
        {"2025-02-29T12:00:00Z", "absent", {}, {}},
        {"2025-13-01", "absent", {}, {}},
        {"2025-03-07T24:00:00", "absent", {}, {}},
        {"2025-03-07T09:60:00", "absent", {}, {}},
        {"2025-03-07T09:15:00.1234567Z", "absent", {}, {}},
        {"2025-03-07T09:15:00+24:00", "absent", {}, {}},
        {"2025-03-07T09:15:00+08", "absent", {}, {}},
        {"2025-3-7", "absent", {}, {}},
        {"0000-01-01", "absent", {}, {}},
        {"20250307", "absent", {}, {}},
        {"2025-03-07Z", "absent", {}, {}},
        {"next week", "absent", {}, {}},
        {"", "absent", {}, {}},
    };
    for (const DateCase &c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<QDateTime> value = socialjson::readDateTime(Json(c.text));
        const QString zone = QLatin1String(c.zone);
        if (zone == QLatin1String("absent")) {
            EXPECT_EQ(value, std::nullopt);
            continue;
        }
        // A failure here ends the whole test, which keeps the lines below from dereferencing an
        // empty optional.
        ASSERT_TRUE(value);
        EXPECT_EQ(value->date(), c.date);
        EXPECT_EQ(value->time(), c.time);
        // The kind of zone is checked separately because QDateTime compares instants: two equal
        // values can still differ in the zone they hold.
        if (zone == QLatin1String("local")) {
            EXPECT_EQ(value->timeSpec(), Qt::LocalTime);
        } else if (zone == QLatin1String("utc")) {
            EXPECT_EQ(value->timeSpec(), Qt::UTC);
        } else {
            EXPECT_EQ(value->timeSpec(), Qt::OffsetFromUTC);
            // Offsets are in seconds, positive to the east: +08:00 is 8 * 3600 = 28800.
            EXPECT_EQ(value->offsetFromUtc(), zone.toInt());
        }
    }
    // A number is never taken for a timestamp or a compact date, and an array is not searched for
    // a date inside it.
    for (const Json &notText : {Json(12), Json(20250307.0), Json(nullptr), Json::array({"2025-03-07"})}) {
        EXPECT_EQ(socialjson::readDateTime(notText), std::nullopt);
    }
    // Midnight in China is still the 6th in UTC; the instant is kept beside the date.
    const QDateTime china = *socialjson::readDateTime(Json("2025-03-07T00:00:00+08:00"));
    EXPECT_EQ(china.toUTC(), QDateTime(QDate(2025, 3, 6), QTime(16, 0), Qt::UTC));
}

TEST(CallDatesTest, CallsShowTheDayTheServerWrote) {
    // No single conversion would pass both checks: moving to +08:00 would put the deadline on the
    // 8th, and moving to UTC would put fetchedAt on the 6th.
    const CallItem item = CallItem::fromJson(Json{{"deadline", "2025-03-07T16:30:00Z"}, {"fetchedAt", "2025-03-07T00:00:00+08:00"}});
    ASSERT_TRUE(item.deadline && item.fetchedAt);
    EXPECT_EQ(item.deadline->date(), QDate(2025, 3, 7));
    EXPECT_EQ(item.fetchedAt->date(), QDate(2025, 3, 7));
}

// A local value keeps its clock time and gets no zone mark. An offset value is converted first, so
// midnight on the 5th at +08:00 is sent as 16:00 on the 4th with a Z. Milliseconds take three
// digits and the year four, even when they are zero or short.
TEST(CallDatesTest, ADeadlineIsSentLocalWithoutZoneOrAsItsUtcInstant) {
    EXPECT_EQ(callDeadlineText(QDateTime(QDate(2026, 3, 5), QTime(0, 0), Qt::LocalTime)),
              QStringLiteral("2026-03-05T00:00:00.000"));
    EXPECT_EQ(callDeadlineText(QDateTime(QDate(2026, 3, 5), QTime(23, 59, 59, 7), Qt::UTC)),
              QStringLiteral("2026-03-05T23:59:59.007Z"));
    EXPECT_EQ(callDeadlineText(QDateTime(QDate(2026, 3, 5), QTime(0, 0), Qt::OffsetFromUTC, 8 * 3600)),
              QStringLiteral("2026-03-04T16:00:00.000Z"));
    EXPECT_EQ(callDeadlineText(QDateTime(QDate(999, 1, 2), QTime(3, 4, 5), Qt::UTC)), QStringLiteral("0999-01-02T03:04:05.000Z"));
    // What is read back is sent back unchanged.
    for (const char *text : {"2026-03-05T00:00:00.000", "2026-03-05T08:30:00.250Z"}) {
        EXPECT_EQ(callDeadlineText(*socialjson::readDateTime(Json(text))), QLatin1String(text));
    }
}

} // namespace
