/*
 * Reads loosely typed JSON into Qt values without throwing on a wrong type: the result is then
 * none, false or an empty list. Each keyed overload fetches its member through memberOf and passes
 * it to the overload that takes a value, so a missing member, a null and a parent that is not an
 * object all read alike. Text is trimmed before use except in readFlag.
 */
#include "features/social_core/domain/social_json_readers.h"

#include "shared/domain/text_rules.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace inkvale::socialjson {

namespace {
// The result refers into object or to a static null, so object has to outlive it.
const Json &memberOf(const Json &object, const char *key) {
    static const Json absent;
    if (!object.is_object()) return absent;
    const auto it = object.find(key);
    return it == object.end() ? absent : *it;
}

// get_ref throws when the value is not a string, so callers test is_string first.
QString stringOf(const Json &value) { return QString::fromStdString(value.get_ref<const std::string &>()); }
} // namespace

std::optional<QString> readText(const Json &value) {
    if (!value.is_string()) return std::nullopt;
    const QString trimmed = TextRules::trim(stringOf(value));
    // Blank text counts as absent: " Ann " gives "Ann", and "  " gives none.
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

std::optional<QString> readText(const Json &object, const char *key) { return readText(memberOf(object, key)); }

bool readFlag(const Json &value) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) return value.get<double>() != 0.0;
    if (value.is_string()) {
        // The text is compared untrimmed: "1" and "TRUE" are true, " true" is not.
        const QString text = stringOf(value);
        return text == QLatin1String("1") || text.toLower() == QLatin1String("true");
    }
    return false;
}

bool readFlag(const Json &object, const char *key) { return readFlag(memberOf(object, key)); }

bool readBoundFlag(const Json &value) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) return value.get<double>() != 0.0;
    // Differs from readFlag on text: " True " is true here because it is trimmed, but "1" is
    // false.
    if (value.is_string()) return TextRules::trim(stringOf(value)).toLower() == QLatin1String("true");
    return false;
}

bool readBoundFlag(const Json &object, const char *key) { return readBoundFlag(memberOf(object, key)); }

std::optional<qint64> readInteger(const Json &value) {
    // This test has to come first, because is_number_integer also holds for unsigned values. A
    // number above the qint64 maximum would otherwise be converted to a wrong value instead of
    // giving none.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) return std::nullopt;
        return static_cast<qint64>(number);
    }
    if (value.is_number_integer()) return value.get<qint64>();
    if (value.is_number_float()) {
        // Cuts toward zero, so 2.9 gives 2 and -2.9 gives -2. The range test that follows is
        // written as a negation so that NaN, which fails every comparison, is refused before the
        // cast.
        const double truncated = std::trunc(value.get<double>());
        // 2^63 itself does not fit; every double below it that is not NaN does.
        if (!(truncated >= -9223372036854775808.0 && truncated < 9223372036854775808.0)) return std::nullopt;
        return static_cast<qint64>(truncated);
    }
    if (value.is_string()) {
        bool ok = false;
        // Text must be a whole decimal integer: "12.5" gives none, although the number 12.5 gives
        // 12.
        const qint64 parsed = TextRules::trim(stringOf(value)).toLongLong(&ok, 10);
        if (ok) return parsed;
    }
    return std::nullopt;
}

std::optional<qint64> readInteger(const Json &object, const char *key) { return readInteger(memberOf(object, key)); }

std::optional<double> readDecimal(const Json &value) {
    double number = 0.0;
    if (value.is_number()) {
        number = value.get<double>();
    } else if (value.is_string()) {
        // QString::toDouble alone would also take "inf", "nan" and hexadecimal forms.
        static const QRegularExpression decimal(QStringLiteral("^[+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?\\z"));
        const QString text = TextRules::trim(stringOf(value));
        // Forms such as "5.", ".5" and "-1e3" pass; "1,5" and "" do not.
        if (!decimal.match(text).hasMatch()) return std::nullopt;
        bool ok = false;
        number = text.toDouble(&ok);
        if (!ok) return std::nullopt;
    } else {
        return std::nullopt;
    }
    // Catches an infinity or NaN that was stored as a JSON number, which the text check never
    // sees.
    if (!std::isfinite(number)) return std::nullopt;
    return number;
}

std::optional<double> readDecimal(const Json &object, const char *key) { return readDecimal(memberOf(object, key)); }

QStringList readTextList(const Json &value) {
    QStringList list;
    if (!value.is_array()) return list;
    for (const Json &element : value) {
        // Skipped elements leave no gap, so positions can shift: ["a", 3, " ", "b"] gives "a" and
        // "b".
        if (std::optional<QString> text = readText(element)) list.append(std::move(*text));
    }
    return list;
}

QStringList readTextList(const Json &object, const char *key) { return readTextList(memberOf(object, key)); }

std::optional<QDateTime> parseDateTime(const QString &text) {
    // Groups 1 to 3 hold the date, 4 to 7 the time and its fraction, 8 the whole zone, and 9 to 11
    // the offset's sign, hours and minutes. The zone is nested in the time part, so a date
    // followed directly by "Z" is refused, as is a fraction of more than six digits.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,6}))?)?(Z|([+-])(\d{2}):?(\d{2}))?)?\z)"));
    const QRegularExpressionMatch match = pattern.match(TextRules::trim(text));
    if (!match.hasMatch()) return std::nullopt;
    const auto number = [&match](int group) { return match.captured(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    // Fraction digits past the millisecond are dropped, not rounded, so 59.9999 stays in its second.
    const QString fraction = match.captured(7);
    // Zeros are appended before the cut so that a short fraction keeps its scale: "5" becomes 500
    // ms, "05" becomes 50 ms and "1234" becomes 123 ms.
    const int milliseconds = fraction.isEmpty() ? 0 : (fraction + QStringLiteral("00")).left(3).toInt();
    // A date alone is its midnight.
    const QTime time(match.captured(4).isEmpty() ? 0 : number(4), match.captured(5).isEmpty() ? 0 : number(5),
                     match.captured(6).isEmpty() ? 0 : number(6), milliseconds);
    // The pattern checks digits, not ranges: 2024-02-30 or 25:00 gets this far and is refused
    // here.
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    QDateTime result;
    if (match.captured(8) == QLatin1String("Z")) {
        result = QDateTime(date, time, Qt::UTC);
    } else if (!match.captured(8).isEmpty()) {
        const int hours = number(10);
        const int minutes = number(11);
        if (hours > 23 || minutes > 59) return std::nullopt;
        const int sign = match.captured(9) == QLatin1String("-") ? -1 : 1;
        // The sign covers hours and minutes together: "-05:30" gives -(5 * 3600 + 30 * 60) =
        // -19800 seconds.
        result = QDateTime(date, time, Qt::OffsetFromUTC, sign * (hours * 3600 + minutes * 60));
    } else {
        // Text without a zone is taken as the device's local time, so it can name different
        // instants on different devices.
        result = QDateTime(date, time, Qt::LocalTime);
    }
    if (!result.isValid()) return std::nullopt;
    return result;
}

std::optional<QDateTime> readDateTime(const Json &value) {
    const std::optional<QString> text = readText(value);
    if (!text) return std::nullopt;
    return parseDateTime(*text);
}

std::optional<QDateTime> readDateTime(const Json &object, const char *key) { return readDateTime(memberOf(object, key)); }

} // namespace inkvale::socialjson
