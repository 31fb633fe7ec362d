#pragma once

#include "shared/data/json_support.h"

#include <QString>

#include <optional>
#include <vector>

namespace inkvale {

// "ivlegacy-<kind>-" and the first 32 hex digits of SHA-256 over "<product>|<kind>|<key>":
// the id a legacy work, chapter, idea or character gets here, fixed before anything is written.
QString legacyTargetId(const QString &product, const QString &kind, const QString &key);

// How the planners read legacy record data. A text value is a string of at least one
// character, never trimmed.
std::optional<QString> legacyTextValue(const Json &data, const char *key);
// A time value: a JSON integer not below 0, copied without a change of unit; else 0.
qint64 legacyTimeValue(const Json &data, const char *key);
// "sort": a JSON integer (1.5 is none), unsigned values past the signed range saturating; else 0.
qint64 legacySortValue(const Json &data);

// Record order: "sort" ascending, then legacy id by UTF-16 code units.
bool legacyRecordLess(qint64 leftSort, const QString &leftId, qint64 rightSort, const QString &rightId);

// One element of a payload store: its "legacyId" and a copy of its "data", with "sort" read once.
struct LegacyPayloadRecord {
    QString legacyId;
    Json data;
    qint64 sort = 0;
};

enum class LegacyRecordDefect { none, notAnObject, invalidFields };

// Reads a store list into `records`: an element must be an object with a non-empty string
// "legacyId" and an object "data". Stops at the first element that is not.
LegacyRecordDefect readLegacyPayloadRecords(const Json &list, std::vector<LegacyPayloadRecord> &records);

bool legacyRecordLess(const LegacyPayloadRecord &left, const LegacyPayloadRecord &right);

// Lower-case hex SHA-256 of the UTF-8 text: a plan's fingerprint over its compact JSON form,
// and the digests of bodies inside it.
QString legacySha256Hex(const QString &text);

class LegacyBackupSource;

// The payload's "stores" object once the payload is checked: the product and schema version 1,
// a "source" object that reads (LegacyBackupContractException when it breaks the contract) as
// exactly the given source, then "stores". Otherwise `defect` holds the failure message,
// worded for the planner (`planner` is "import" or "people"), and nothing is returned.
const Json *legacyPlanStores(const Json &payload, const LegacyBackupSource &given, const QString &planner,
                             QString &defect);

// The SHA-256 of a plan's compact fingerprint object: "planVersion" 1, "source", "works",
// "issues" and "conservation", in this order. `T::toJson` / `fingerprintJson` give the parts.
QString legacyPlanFingerprint(const LegacyBackupSource &source, Json works, Json issues, Json conservation);

template <typename Items, typename ToJson> Json legacyJsonList(const Items &items, ToJson toJson) {
    Json out = Json::array();
    for (const auto &item : items) {
        out.push_back(toJson(item));
    }
    return out;
}

} // namespace inkvale
