#include "features/social_core/domain/social_json_readers.h"

#include "shared/domain/text_rules.h"

#include <cmath>
#include <limits>

namespace inkvale::socialjson {

namespace {
const Json &memberOf(const Json &object, const char *key) {
    static const Json absent;
    if (!object.is_object()) return absent;
    const auto it = object.find(key);
    return it == object.end() ? absent : *it;
}

QString stringOf(const Json &value) { return QString::fromStdString(value.get_ref<const std::string &>()); }
} // namespace

std::optional<QString> readText(const Json &value) {
    if (!value.is_string()) return std::nullopt;
    const QString trimmed = TextRules::trim(stringOf(value));
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

std::optional<QString> readText(const Json &object, const char *key) { return readText(memberOf(object, key)); }

bool readFlag(const Json &value) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) return value.get<double>() != 0.0;
    if (value.is_string()) {
        const QString text = stringOf(value);
        return text == QLatin1String("1") || text.toLower() == QLatin1String("true");
    }
    return false;
}

bool readFlag(const Json &object, const char *key) { return readFlag(memberOf(object, key)); }

bool readBoundFlag(const Json &value) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) return value.get<double>() != 0.0;
    if (value.is_string()) return TextRules::trim(stringOf(value)).toLower() == QLatin1String("true");
    return false;
}

bool readBoundFlag(const Json &object, const char *key) { return readBoundFlag(memberOf(object, key)); }

std::optional<qint64> readInteger(const Json &value) {
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) return std::nullopt;
        return static_cast<qint64>(number);
    }
    if (value.is_number_integer()) return value.get<qint64>();
    if (value.is_number_float()) {
        const double truncated = std::trunc(value.get<double>());
        // 2^63 itself does not fit; every double below it that is not NaN does.
        if (!(truncated >= -9223372036854775808.0 && truncated < 9223372036854775808.0)) return std::nullopt;
        return static_cast<qint64>(truncated);
    }
    if (value.is_string()) {
        bool ok = false;
        const qint64 parsed = TextRules::trim(stringOf(value)).toLongLong(&ok, 10);
        if (ok) return parsed;
    }
    return std::nullopt;
}

std::optional<qint64> readInteger(const Json &object, const char *key) { return readInteger(memberOf(object, key)); }

} // namespace inkvale::socialjson
