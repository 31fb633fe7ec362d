/*
 * Formats a double with one decimal by rounding its exact decimal expansion as text. Doing the
 * carry on digits avoids a second floating-point rounding and the ties-to-even result that printf
 * usually gives.
 */
#include "shared/domain/one_decimal.h"

#include <cmath>
#include <cstdio>

namespace inkvale {

QString formatOneDecimal(double value) {
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    const bool negative = value < 0;
    const double magnitude = std::fabs(value);
    // Every double's decimal expansion ends within 1,100 places; 1,100 digits are exact.
    static thread_local char digits[1500];
    // The largest double has 309 whole digits; with the point, 1,100 decimals and the terminator
    // that makes 1,411 bytes, which fits the buffer.
    std::snprintf(digits, sizeof digits, "%.1100f", magnitude);
    const QByteArray text(digits);
    const qsizetype point = text.indexOf('.');
    QByteArray whole = text.left(point);
    int tenth = text.at(point + 1) - '0';
    const QByteArray rest = text.mid(point + 2);
    // At or past one half of the last place: up.
    const bool up = !rest.isEmpty() && rest.at(0) >= '5';
    if (up) {
        // The carry runs left through the nines: 9.96 turns tenth 9 into 0 and "9" into "0", then
        // prepends "1" for "10.0".
        if (++tenth == 10) {
            tenth = 0;
            qsizetype index = whole.size() - 1;
            while (index >= 0 && whole.at(index) == '9') whole[index--] = '0';
            if (index < 0) whole.prepend('1');
            else whole[index] = char(whole.at(index) + 1);
        }
    }
    QString result = QString::fromLatin1(whole) + QLatin1Char('.') + QChar(u'0' + tenth);
    if (negative) result.prepend(QLatin1Char('-'));
    return result;
}

} // namespace inkvale
