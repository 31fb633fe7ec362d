#pragma once

#include "shared/data/json_support.h"

#include <QDateTime>

namespace inkvale {

// The statistics of one local calendar day: metric name to number ("reading_seconds",
// "word_count", "chapters_created"). Integers stay integers, real numbers stay real.
struct StatSnapshot {
    // The day it stands for; loads of recent days keep the time of day of the load.
    QDateTime date;
    // A JSON object of numbers; empty when nothing was stored.
    Json values = Json::object();

    // {"date": "YYYY-MM-DD", "values": {...}}.
    Json toJson() const;
    // Tolerant: a missing or unreadable date gives an invalid date, non-numbers are dropped.
    static StatSnapshot fromJson(const Json &json);

    bool operator==(const StatSnapshot &) const = default;
};

// The date part of a statistics key: the local calendar date as "YYYY-MM-DD".
QString statDatePart(const QDateTime &date);

} // namespace inkvale
