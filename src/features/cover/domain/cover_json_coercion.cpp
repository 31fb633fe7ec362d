/*
 * Reads loosely typed Json without throwing on a wrong type: a mismatch gives an empty container,
 * an absent optional or a shared null, so callers can chain reads and apply their own defaults.
 */
#include "features/cover/domain/cover_json_coercion.h"

#include <cmath>
#include <limits>

namespace inkvale {

Json deepCopyValue(const Json &value) { return value; }

Json deepCopyJsonMap(const Json &value) { return asJsonMap(value); }

Json asJsonMap(const Json &value) { return value.is_object() ? value : Json::object(); }

Json asJsonList(const Json &value) { return value.is_array() ? value : Json::array(); }

std::optional<double> asDouble(const Json &value) {
    // The integer test also holds for unsigned values, so the inner test picks the matching read;
    // 18446744073709551615 read as signed would turn into -1.
    if (value.is_number_integer()) {
        return value.is_number_unsigned() ? double(value.get<std::uint64_t>()) : double(value.get<std::int64_t>());
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        if (std::isfinite(number)) return number;
    }
    return std::nullopt;
}

std::optional<qint64> asInt(const Json &value) {
    if (value.is_number_unsigned()) {
        const std::uint64_t number = value.get<std::uint64_t>();
        // Clamped before the cast, because 9223372036854775808 would wrap to a negative number.
        return number > std::uint64_t(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                          : qint64(number);
    }
    if (value.is_number_integer()) return value.get<qint64>();
    if (value.is_number_float()) {
        // Truncation leaves NaN and infinities as they are, so the finite check can follow it. 2.9
        // gives 2 and -2.9 gives -2.
        const double number = std::trunc(value.get<double>());
        if (!std::isfinite(number)) return std::nullopt;
        // As a double the largest qint64 rounds up to 2^63, one past the range, so equality has to
        // saturate too; casting it would be undefined.
        if (number >= 9.2233720368547758e18) return std::numeric_limits<qint64>::max();
        if (number <= -9.2233720368547758e18) return std::numeric_limits<qint64>::min();
        return qint64(number);
    }
    return std::nullopt;
}

Json copyJsonMapWithoutKeys(const Json &map, std::initializer_list<const char *> names) {
    Json copy = Json::object();
    if (!map.is_object()) return copy;
    for (auto it = map.begin(); it != map.end(); ++it) {
        bool skipped = false;
        for (const char *name : names) {
            if (it.key() == name) {
                skipped = true;
                break;
            }
        }
        if (!skipped) copy[it.key()] = it.value();
    }
    return copy;
}

const Json &jsonMember(const Json &object, const char *name) {
    // One shared null lets a miss return a reference that outlives the call. A hit refers into the
    // object itself and is valid only while that member exists.
    static const Json none;
    if (!object.is_object()) return none;
    const auto it = object.find(name);
    return it == object.end() ? none : *it;
}

} // namespace inkvale
