/*
 * Converts a day's statistics to and from JSON, and gives the date text that store keys and JSON
 * share.
 */
#include "features/stats/domain/stat_snapshot.h"

namespace inkvale {

QString statDatePart(const QDateTime &date) { return date.toLocalTime().date().toString(Qt::ISODate); }

Json StatSnapshot::toJson() const {
    Json json = Json::object();
    json["date"] = json::string(statDatePart(date));
    // Readers thus find an object here even if values was set to something else.
    json["values"] = values.is_object() ? values : Json::object();
    return json;
}

StatSnapshot StatSnapshot::fromJson(const Json &json) {
    StatSnapshot snapshot;
    const QDate day = QDate::fromString(json::readString(json, "date"), Qt::ISODate);
    // Only the date is stored, so a snapshot read back stands at local midnight.
    if (day.isValid()) snapshot.date = day.startOfDay();
    // Named: iterating the items of a temporary would read it after its end.
    const Json values = json::readObject(json, "values");
    for (const auto &[name, value] : values.items()) {
        if (value.is_number()) snapshot.values[name] = value;
    }
    return snapshot;
}

} // namespace inkvale
