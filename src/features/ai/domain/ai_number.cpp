/*
 * Adds, subtracts and converts a number held as either qint64 or double, with the held kind
 * choosing the path.
 */
#include "features/ai/domain/ai_number.h"

namespace inkvale {

double AiNumber::toDouble() const {
    if (const auto *integer = std::get_if<qint64>(&_value)) return double(*integer);
    return std::get<double>(_value);
}

AiNumber AiNumber::operator+(const AiNumber &other) const {
    if (isInteger() && other.isInteger()) return AiNumber(std::get<qint64>(_value) + std::get<qint64>(other._value));
    // 2 + 1.0 gives decimal 3.0, which does not compare equal to integer 3.
    return AiNumber(toDouble() + other.toDouble());
}

AiNumber AiNumber::operator-(const AiNumber &other) const {
    if (isInteger() && other.isInteger()) return AiNumber(std::get<qint64>(_value) - std::get<qint64>(other._value));
    return AiNumber(toDouble() - other.toDouble());
}

Json AiNumber::toJson() const {
    if (const auto *integer = std::get_if<qint64>(&_value)) return Json(*integer);
    return Json(std::get<double>(_value));
}

AiNumber AiNumber::read(const Json &object, const char *key, AiNumber fallback) {
    // Runs before the null check so that a value of the wrong type is rejected first. The double
    // is used only for decimals; integers are read again below, since a double cannot hold every
    // integer above 2^53.
    const double asNumber = json::strictNumber(object, key, 0);
    const auto member = object.find(key);
    if (member == object.end() || member->is_null()) return fallback;
    if (member->is_number_integer()) return AiNumber(json::strictInt(object, key, 0));
    return AiNumber(asNumber);
}

AiNumber AiNumber::read(const Json &object, const char *key) { return read(object, key, AiNumber()); }

} // namespace inkvale
