/*
 * Turns string lists, optional strings and durations into the plain values that stored analysis
 * records use.
 */
#pragma once

#include "shared/data/json_support.h"

#include <QStringList>

#include <chrono>
#include <optional>

namespace inkvale::analysis_json {

// Order and duplicates are kept; an empty list gives an empty array, not null.
inline Json stringArray(const QStringList &texts) {
    Json list = Json::array();
    for (const QString &text : texts) list.push_back(json::string(text));
    return list;
}

// A present but empty text is not null.
inline Json stringOrNull(const std::optional<QString> &text) { return text ? json::string(*text) : Json(nullptr); }

// Stored durations are whole seconds, truncated toward zero.
inline qint64 wholeSeconds(std::chrono::microseconds duration) { return duration.count() / 1'000'000; }

} // namespace inkvale::analysis_json
