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

// Whether the payload's "source" object reads (LegacyBackupContractException when it breaks
// the contract) as exactly the given source, compared in its compact JSON form.
class LegacyBackupSource;
bool legacyPayloadSourceMatches(const Json &sourceObject, const LegacyBackupSource &given);

} // namespace inkvale
