/*
 * Parses typed text into a signed 64-bit number: it strips the sign and the base prefix, checks
 * the remaining characters, then converts and tests the range.
 */
#include "features/call_for_works/domain/call_parse_int64.h"

#include <limits>

namespace inkvale {

std::optional<qint64> callParseInt64(const QString &text) {
    QStringView digits(text);
    bool negative = false;
    if (digits.startsWith(u'+') || digits.startsWith(u'-')) {
        negative = digits.front() == u'-';
        digits = digits.mid(1);
    }
    int base = 10;
    if (digits.startsWith(u"0x") || digits.startsWith(u"0X")) {
        base = 16;
        digits = digits.mid(2);
    }
    // Catches "", "-" and "0x", which have nothing left to convert.
    if (digits.isEmpty()) return std::nullopt;
    for (const QChar c : digits) {
        const bool decimal = c >= u'0' && c <= u'9';
        const bool hex = (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        // Refuses spaces and a second sign, as in "+-5", before the conversion sees them; "-0x10"
        // passes and gives -16.
        if (!decimal && !(base == 16 && hex)) return std::nullopt;
    }
    // The magnitude is read unsigned so that the most negative value still parses.
    bool ok = false;
    const qulonglong magnitude = digits.toULongLong(&ok, base);
    if (!ok) return std::nullopt;
    constexpr qulonglong largest = static_cast<qulonglong>(std::numeric_limits<qint64>::max());
    if (!negative) {
        if (magnitude > largest) return std::nullopt;
        return static_cast<qint64>(magnitude);
    }
    if (magnitude > largest + 1) return std::nullopt;
    // The magnitude of the minimum is one above the largest qint64, so it is returned directly
    // instead of being cast and negated.
    return magnitude == largest + 1 ? std::numeric_limits<qint64>::min() : -static_cast<qint64>(magnitude);
}

} // namespace inkvale
