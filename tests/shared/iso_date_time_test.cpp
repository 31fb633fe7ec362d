#include "shared/data/iso_date_time.h"

#include <gtest/gtest.h>

using namespace inkvale;

TEST(IsoDateTimeTest, ZonedTimesAreUtcInstantsAndOthersLocalWallClockTimes) {
    const qint64 utcMs = QDateTime(QDate(2026, 3, 14), QTime(9, 5, 7, 123), Qt::UTC).toMSecsSinceEpoch();
    const struct {
        const char *text;
        std::optional<qint64> utcMs;
    } zoned[] = {
        {"2026-03-14T09:05:07.123Z", utcMs},
        {"2026-03-14T09:05:07.1Z", utcMs - 23},
        {"2026-03-14T09:05:07.123456Z", utcMs},
        {"2026-03-14T11:05:07.123+02:00", utcMs},
        {"2026-03-14T04:05:07.123-0500", utcMs},
    };
    for (const auto &c : zoned) {
        SCOPED_TRACE(c.text);
        const std::optional<QDateTime> read = parseIsoDateTime(QString::fromLatin1(c.text));
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->timeSpec(), Qt::UTC);
        EXPECT_EQ(read->toMSecsSinceEpoch(), *c.utcMs);
    }
    const std::optional<QDateTime> local = parseIsoDateTime(QStringLiteral("2026-03-14T09:05:07.123"));
    ASSERT_TRUE(local.has_value());
    EXPECT_EQ(local->timeSpec(), Qt::LocalTime);
    EXPECT_EQ(*local, QDateTime(QDate(2026, 3, 14), QTime(9, 5, 7, 123), Qt::LocalTime));
    for (const char *wrong : {"", "yesterday", "2026-02-30T09:05:07Z", "2026-03-14T25:00:00Z", "2026-03-14T09:05:07.Z"}) {
        EXPECT_FALSE(parseIsoDateTime(QString::fromLatin1(wrong)).has_value()) << wrong;
    }
}
