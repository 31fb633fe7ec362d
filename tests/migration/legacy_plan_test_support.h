#pragma once

#include "features/migration/domain/legacy_backup_source.h"
#include "shared/data/json_support.h"

#include <QString>

#include <string>

namespace inkvale::test {

// Payloads as the archive codec and the cloud decoder hand them to the planners.

inline LegacyBackupSource legacyPlanSource(const QString &version = QStringLiteral("3.4.0")) {
    return LegacyBackupSource(QStringLiteral("dav_odure"), LegacyBackupSourcePlatform::android,
                              QStringLiteral("com.quorle.penmoor"), version,
                              QStringLiteral("file:///android_asset/www/index.html"));
}

inline Json legacyPlanRecord(const std::string &id, Json data) {
    Json record = Json::object();
    record["legacyId"] = id;
    record["storageKey"] = "key-" + id;
    record["data"] = std::move(data);
    return record;
}

inline Json legacyNovel(const std::string &id, const std::string &name = "Tide") {
    return legacyPlanRecord(id, Json{{"bid", id}, {"booktype", "novel"}, {"name", name}});
}

// The payload with the given stores (an object of store key to record list).
inline Json legacyPlanPayload(Json stores) {
    return Json{{"schemaVersion", 1},
                {"source", legacyPlanSource().toJson()},
                {"stores", std::move(stores)},
                {"directValues", Json::object()}};
}

} // namespace inkvale::test
