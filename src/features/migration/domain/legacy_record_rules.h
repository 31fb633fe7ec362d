#pragma once

#include "shared/data/json_support.h"

#include "shared/domain/sha256_digest.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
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

// A store element read in place: the payload outlives the plan's build, so its data is not copied.
struct LegacyPayloadRecordRef {
    QString legacyId;
    const Json *data = nullptr;
    qint64 sort = 0;
};

// As readLegacyPayloadRecords, pointing into `list` instead of copying.
LegacyRecordDefect readLegacyPayloadRecordRefs(const Json &list, std::vector<LegacyPayloadRecordRef> &records);

bool legacyRecordLess(const LegacyPayloadRecordRef &left, const LegacyPayloadRecordRef &right);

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

class LegacyFingerprintWriter;

// The same digest, the "works" and "issues" items written by the callbacks (one value each).
QString legacyStreamPlanFingerprint(const LegacyBackupSource &source,
                                    const std::function<void(LegacyFingerprintWriter &)> &works,
                                    const std::function<void(LegacyFingerprintWriter &)> &issues,
                                    const Json &conservation);

// Compact JSON written straight into SHA-256: the same bytes `json::dump` gives for the value
// the same calls would build, without building it. A plan of ten thousand characters otherwise
// spends most of its time making and dumping a copy of itself.
class LegacyFingerprintWriter {
public:
    LegacyFingerprintWriter();

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // A member name: a plain ASCII literal, written as it is.
    void key(std::string_view name);
    void string(const QString &text);
    void integer(qint64 value);
    void null();
    void json(const Json &value);

    // Lower-case hex SHA-256 of everything written.
    QString sha256Hex();

private:
    void separate();
    void flushIfFull();

    Sha256Digest _hash;
    std::string _buffer;
    std::vector<bool> _first;
    bool _afterKey = false;
};

// The same calls building the value itself, for a record's `fingerprintJson`.
class LegacyFingerprintJsonBuilder {
public:
    void beginObject() { open(Json::object()); }
    void endObject() { close(); }
    void beginArray() { open(Json::array()); }
    void endArray() { close(); }
    void key(std::string_view name) { _key = std::string(name); }
    void string(const QString &text) { json(Json(json::toStd(text))); }
    void integer(qint64 value) { json(Json(value)); }
    void null() { json(Json(nullptr)); }
    void json(Json value);

    Json take() { return std::move(_result); }

private:
    void open(Json value);
    void close();

    std::vector<std::pair<std::string, Json>> _open;
    std::string _key;
    Json _result;
};

// Writes the text, or null when there is none.
template <typename Out> void legacyFingerprintText(Out &out, const std::optional<QString> &text) {
    if (text) {
        out.string(*text);
    } else {
        out.null();
    }
}

template <typename Items, typename ToJson> Json legacyJsonList(const Items &items, ToJson toJson) {
    Json out = Json::array();
    for (const auto &item : items) {
        out.push_back(toJson(item));
    }
    return out;
}

} // namespace inkvale
