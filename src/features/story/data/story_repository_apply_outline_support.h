#pragma once

#include "shared/data/json_support.h"
#include "shared/domain/text_rules.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <optional>

// Shared by the outline apply modes: the outline's node and edge types and the two ways a
// payload member is read.
namespace inkvale::outline_apply {

inline constexpr QLatin1StringView treeKind{"rhythm_tree"};
inline constexpr QLatin1StringView bookType{"rhythm_book"};
inline constexpr QLatin1StringView stageType{"rhythm_major"};
inline constexpr QLatin1StringView beatType{"rhythm_minor"};
inline constexpr QLatin1StringView bookEdge{"book_to_major"};
inline constexpr QLatin1StringView stageEdge{"major_to_minor"};
inline constexpr QLatin1StringView ancillaryType{"rhythm_ancillary"};
inline constexpr QLatin1StringView ancillaryEdge{"book_to_ancillary"};

// A text member, trimmed; missing or null is empty, any other type a type error.
inline QString text(const Json &payload, const char *key) { return TextRules::trim(json::strictString(payload, key)); }

// A number member truncated toward zero; none when missing or not a number.
inline std::optional<qint64> number(const Json &payload, const char *key) {
    const auto found = payload.find(key);
    if (found == payload.end()) return std::nullopt;
    if (found->is_number_integer()) {
        return found->is_number_unsigned() ? qint64(std::min<quint64>(found->get<quint64>(), INT64_MAX))
                                           : found->get<qint64>();
    }
    if (found->is_number_float()) {
        const double value = found->get<double>();
        if (!(value == value)) return std::nullopt;
        return qint64(std::clamp(value, -9.2e18, 9.2e18));
    }
    return std::nullopt;
}

} // namespace inkvale::outline_apply
