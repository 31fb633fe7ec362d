/*
 * Parses server timestamps into UTC instants and writes them as short local times.
 * parseLedgerTimestamp splits the text with one pattern, checks the ranges the pattern cannot
 * express, and computes the epoch seconds with its own calendar arithmetic, which, unlike QDate,
 * has a year 0. formatLedgerTimestamp builds on it and hands the original text back whenever
 * parsing gives nothing.
 */
#include "shared/domain/ledger_timestamp.h"

#include "shared/domain/text_rules.h"

#include <QRegularExpression>

namespace inkvale {

namespace {

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar with a year 0.
qint64 ledgerDaysFromCivil(qint64 year, int month, int day) {
    // January and February count as the end of the previous year, which puts the leap day last and
    // keeps it out of the month lengths below.
    year -= month <= 2 ? 1 : 0;
    // Integer division truncates towards zero, so negative years are shifted first to round down:
    // year -1 gives era -1 and year 399 of that era.
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const qint64 yearOfEra = year - era * 400;
    // Months count from March as 0; the fraction yields the days before each, such as 31 for April
    // and 61 for May.
    const qint64 dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era of 400 years has 146097 days, and 719468 is the day number of 1970-01-01 counted from
    // 0000-03-01, so that date gives 0.
    return era * 146097 + dayOfEra - 719468;
}

bool ledgerIsLeapYear(qint64 year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must be 1 to 12, since it indexes the table; the parser tests it before calling.
int ledgerDaysInMonth(qint64 year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && ledgerIsLeapYear(year) ? 29 : days[month - 1];
}

} // namespace

std::optional<QDateTime> parseLedgerTimestamp(const QString &text, bool *zoned) {
    static const QRegularExpression grammar(QStringLiteral(
        "^([+-]?[0-9]{4,6})-?([0-9]{2})-?([0-9]{2})"
        "(?:[ T]([0-9]{2})(?::?([0-9]{2})(?::?([0-9]{2})(?:[.,]([0-9]+))?)?)?"
        "( ?[zZ]| ?([-+])([0-9]{2})(?::?([0-9]{2}))?)?)?\\z"));
    const QRegularExpressionMatch match = grammar.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const auto number = [&match](int group) { return match.captured(group).toLongLong(); };
    const qint64 year = number(1);
    const int month = int(number(2));
    const int day = int(number(3));
    const int hour = int(number(4));
    const int minute = int(number(5));
    const int second = int(number(6));
    const QString fraction = match.captured(7);
    // Pads or cuts the fraction to three digits without rounding: "5" gives 500 and "1239" gives
    // 123.
    const int millisecond = fraction.isEmpty() ? 0 : (fraction + QStringLiteral("00")).left(3).toInt();
    // Hour 24 is allowed only as exactly 24:00, which the sum below turns into midnight of the
    // next day.
    if (month < 1 || month > 12 || day < 1 || day > ledgerDaysInMonth(year, month) || minute > 59 || second > 59 ||
        hour > 24 || (hour == 24 && (minute > 0 || second > 0 || millisecond > 0))) {
        return std::nullopt;
    }
    // Written only once the date and time have passed, so an earlier failure leaves the caller's
    // flag untouched.
    if (zoned) *zoned = match.capturedLength(8) > 0;
    qint64 offsetMinutes = 0;
    if (match.capturedLength(9) > 0) {
        const int offsetHour = int(number(10));
        const int offsetMinute = int(number(11));
        if (offsetHour > 23 || offsetMinute > 59) {
            return std::nullopt;
        }
        offsetMinutes = (offsetHour * 60 + offsetMinute) * (match.captured(9) == QLatin1String("-") ? -1 : 1);
    }
    // The offset is subtracted to reach UTC: 10:00+08:00 becomes 02:00.
    const qint64 seconds = ledgerDaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second -
                           offsetMinutes * 60;
    return QDateTime::fromMSecsSinceEpoch(seconds * 1000 + millisecond, Qt::UTC);
}

QString formatLedgerTimestamp(const QString &text) {
    const QString trimmed = TextRules::trim(text);
    if (trimmed.isEmpty()) {
        return text;
    }
    // The pattern admits no surrounding white space, hence the trimmed text here; failures still
    // return the untrimmed original.
    const std::optional<QDateTime> instant = parseLedgerTimestamp(trimmed);
    if (!instant || !instant->isValid()) {
        return text;
    }
    const QDateTime local = instant->toLocalTime();
    const QDate date = local.date();
    const QTime time = local.time();
    // Qt's calendar has no year 0; the text keeps the ISO numbering.
    const int year = date.year() < 0 ? date.year() + 1 : date.year();
    const auto two = [](int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    return QString::number(year) + QLatin1Char('-') + two(date.month()) + QLatin1Char('-') + two(date.day()) +
           QLatin1Char(' ') + two(time.hour()) + QLatin1Char(':') + two(time.minute());
}

} // namespace inkvale
