/*
 * Reads a decoded snapshot of key and value strings and produces a payload, an inventory of counts
 * and warnings, and a source description. extract checks the outer shape first, then gathers each
 * store's records, drops the example works across stores, and finally sanitizes what is left. The
 * exclusion has to wait until every store has been read, because topics, actors and actor lines
 * are matched against ids found among the books. One warnings array is passed through all these
 * steps, and string views into the snapshot avoid copying entries. Lists built from unordered maps
 * are sorted where their order would show in the result.
 */
#include "features/migration/data/legacy_snapshot_extractor.h"

#include "features/migration/domain/legacy_migration_exceptions.h"
#include "features/migration/domain/legacy_store_layout.h"
#include "shared/domain/text_rules.h"
#include "shared/domain/utf16_order.h"

#include <QStringList>

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace inkvale {

namespace {

// One parsed record on its way to the payload. Its data is still unsanitized, since the exclusion
// step reads members from it first.
struct LegacyRecord {
    std::string legacyId;
    std::string storageKey;
    Json data;
};

// Counts for one store. Indexed plus orphan ids equal missing plus malformed plus excluded plus
// exported records: 3 indexed and 1 orphan, with 1 missing and 1 excluded, leave 2 exported.
struct _MutableStoreStatistics {
    qint64 indexedIdCount = 0;
    qint64 orphanRecordCount = 0;
    qint64 missingRecordCount = 0;
    qint64 malformedRecordCount = 0;
    qint64 excludedRecordCount = 0;

    // The exported count is passed in because it is known only after the exclusion step.
    Json toJson(qint64 exportedRecordCount) const {
        Json object = Json::object();
        object["indexedIdCount"] = indexedIdCount;
        object["exportedRecordCount"] = exportedRecordCount;
        object["orphanRecordCount"] = orphanRecordCount;
        object["missingRecordCount"] = missingRecordCount;
        object["malformedRecordCount"] = malformedRecordCount;
        object["excludedRecordCount"] = excludedRecordCount;
        return object;
    }
};

struct _StoreExtractionResult {
    std::vector<LegacyRecord> records;
    _MutableStoreStatistics statistics;
};

// The snapshot's entries by key; the views point into the decoded snapshot, which outlives them.
using LegacyEntries = std::unordered_map<std::string_view, std::string_view>;

// Being noreturn, it lets callers dereference an iterator or optional right after the check that
// calls it.
[[noreturn]] void legacySnapshotFails(const char *message) { throw LegacySnapshotExtractionException(QString::fromLatin1(message)); }

// A warning names the store and the record id but carries none of the record's content.
void legacyWarn(Json &warnings, const char *code, const std::string &store, const std::string &legacyId) {
    Json warning = Json::object();
    warning["code"] = code;
    warning["store"] = store;
    warning["legacyId"] = legacyId;
    warnings.push_back(std::move(warning));
}

// A record entry's value as a JSON object, or nothing when it is no JSON (nested past the
// limit included) or not an object.
std::optional<Json> legacyRecordObject(std::string_view value) {
    // fromRawData wraps the bytes without copying them, so the view must stay valid during the
    // parse.
    std::optional<Json> decoded = json::tryParseBytes(QByteArray::fromRawData(value.data(), qsizetype(value.size())));
    if (!decoded || !decoded->is_object()) return std::nullopt;
    return decoded;
}

// UTF-16 order differs from plain byte order beyond the basic plane: U+1F600 sorts before U+FF21
// in UTF-16 but after it in UTF-8.
bool legacyUtf16Less(const std::string &a, const std::string &b) { return utf8LessInUtf16Order(a, b); }

// The trimmed "softversion" of the settings record with the lowest key that has one, or
// "unknown".
QString legacyInferredAppVersion(const LegacyEntries &entries) {
    static constexpr std::string_view prefix = "AppQJ34_Settings-";
    std::vector<std::string> keys;
    for (const auto &[key, value] : entries) {
        if (key.substr(0, prefix.size()) == prefix) keys.emplace_back(key);
    }
    // Map iteration has no fixed order, so sorting makes the chosen version repeatable. The order
    // is textual: a key ending in -10 is tried before one ending in -9.
    std::sort(keys.begin(), keys.end(), legacyUtf16Less);
    for (const std::string &key : keys) {
        const std::optional<Json> record = legacyRecordObject(entries.at(key));
        // Unusable settings records are passed over without a warning here; the store extraction
        // reports malformed ones.
        if (!record) continue;
        const auto version = record->find("softversion");
        if (version == record->end() || !version->is_string()) continue;
        const QString trimmed = TextRules::trim(json::toQString(version->get<std::string>()));
        if (!trimmed.isEmpty()) return trimmed;
    }
    return QStringLiteral("unknown");
}

// The ids after "S-" of every record entry of each store, found in one pass over the entries.
// No store key holds a hyphen, so the first one ends the store key.
std::unordered_map<std::string_view, std::vector<std::string_view>> legacyRecordIdsByStore(const LegacyEntries &entries) {
    std::unordered_map<std::string_view, std::vector<std::string_view>> ids;
    for (const auto &[key, value] : entries) {
        const std::size_t hyphen = key.find('-');
        // Skips keys without a hyphen, such as the index entries, and keys with nothing after it.
        // Later hyphens belong to the id: QJ_Books-a-b yields the id a-b.
        if (hyphen == std::string_view::npos || hyphen + 1 >= key.size()) continue;
        const std::string_view store = key.substr(0, hyphen);
        if (LegacyStoreLayout::isStoreKey(store)) ids[store].push_back(key.substr(hyphen + 1));
    }
    return ids;
}

// Merges a store's index with the records actually present. With the index "3, 1,,3" and records
// 1, 3 and 7, the indexed ids are 3 and 1, the second 3 gives a duplicate warning, the blank piece
// is ignored, and 7 is an orphan. The records come out as 3, 1, 7.
_StoreExtractionResult legacyExtractStore(const std::string &store, const LegacyEntries &entries,
                                          const std::vector<std::string_view> &recordIds, Json &warnings) {
    _StoreExtractionResult result;
    std::vector<std::string> indexed;
    std::unordered_set<std::string> listed;
    const auto index = entries.find(store);
    // The index is the entry whose key is the bare store name. Without it, every record found for
    // the store is treated as an orphan.
    if (index != entries.end()) {
        const QStringList pieces = QString::fromUtf8(index->second.data(), qsizetype(index->second.size())).split(QLatin1Char(','));
        for (const QString &piece : pieces) {
            const QString id = TextRules::trim(piece);
            if (id.isEmpty()) continue;
            std::string utf8 = id.toStdString();
            // The set tells whether an id is new, while the vector keeps the order of the index.
            if (listed.insert(utf8).second) {
                indexed.push_back(std::move(utf8));
            } else {
                legacyWarn(warnings, "duplicate_index_id", store, utf8);
            }
        }
    }
    result.statistics.indexedIdCount = qint64(indexed.size());
    std::vector<std::string> orphans;
    for (const std::string_view id : recordIds) {
        if (!listed.count(std::string(id))) orphans.emplace_back(id);
    }
    // The ids arrive in hash map order, so they are sorted to keep records and warnings
    // repeatable.
    std::sort(orphans.begin(), orphans.end(), legacyUtf16Less);
    result.statistics.orphanRecordCount = qint64(orphans.size());

    // Moves one id to the result, or counts it as missing or malformed. The missing case applies
    // to indexed ids, as orphan ids were taken from existing keys.
    const auto take = [&](const std::string &id, bool orphan) {
        std::string storageKey = store + '-' + id;
        const auto entry = entries.find(storageKey);
        if (entry == entries.end()) {
            legacyWarn(warnings, "missing_indexed_record", store, id);
            ++result.statistics.missingRecordCount;
            return;
        }
        std::optional<Json> data = legacyRecordObject(entry->second);
        if (!data) {
            legacyWarn(warnings, "malformed_record", store, id);
            ++result.statistics.malformedRecordCount;
            return;
        }
        result.records.push_back({id, std::move(storageKey), std::move(*data)});
        // Reported only after a successful parse; a malformed orphan gets the malformed_record
        // warning instead.
        if (orphan) legacyWarn(warnings, "orphan_record_recovered", store, id);
    };
    for (const std::string &id : indexed) take(id, false);
    for (const std::string &id : orphans) take(id, true);
    return result;
}

// A JSON value as the legacy app's text of it: a string as it is, anything else in its JSON
// form ("null" for an absent value).
std::string legacyValueText(const Json &data, const char *key) {
    const auto found = data.find(key);
    if (found == data.end()) return "null";
    if (found->is_string()) return found->get<std::string>();
    // Invalid UTF-8 is replaced instead of making dump throw. A numeric 12 becomes "12" and so
    // compares equal to a string id.
    return found->dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Leaves out the legacy app's example works and the topics, actors and actor lines of them.
void legacyExcludeSystemExamples(std::unordered_map<std::string, _StoreExtractionResult> &stores, Json &warnings) {
    std::unordered_set<std::string> systemWorkIds;
    for (const LegacyRecord &book : stores.at("QJ_Books").records) {
        const auto from = book.data.find("from");
        if (from == book.data.end() || !from->is_string() || from->get<std::string>() != "system") continue;
        systemWorkIds.insert(book.legacyId);
        const auto bid = book.data.find("bid");
        // A book can be referred to by its record id or by its bid, so both are collected. A null
        // bid is skipped because legacyValueText also returns "null" for an absent one, and adding
        // that would drop every record without a bid.
        if (bid != book.data.end() && !bid->is_null()) systemWorkIds.insert(legacyValueText(book.data, "bid"));
    }
    if (systemWorkIds.empty()) return;
    for (const std::string store : {"QJ_Books", "QJ_Actors", "QJ_ActorLines", "QJ_Topics"}) {
        _StoreExtractionResult &result = stores.at(store);
        std::vector<LegacyRecord> kept;
        kept.reserve(result.records.size());
        for (LegacyRecord &record : result.records) {
            // Books are matched by record id, the other stores by the bid they point to. If a
            // system book has id 5 and bid 12, topics with bid 5 or 12 are both left out.
            const std::string workKey = store == "QJ_Books" ? record.legacyId : legacyValueText(record.data, "bid");
            if (systemWorkIds.count(workKey)) {
                ++result.statistics.excludedRecordCount;
                legacyWarn(warnings, "system_example_excluded", store, record.legacyId);
            } else {
                kept.push_back(std::move(record));
            }
        }
        result.records = std::move(kept);
    }
}

// Only the members a settings store may carry.
Json legacyAllowedMembers(Json data, bool (*allowed)(std::string_view)) {
    Json kept = Json::object();
    Json::object_t &out = kept.get_ref<Json::object_t &>();
    for (auto &member : data.get_ref<Json::object_t &>()) {
        if (allowed(member.first)) out.emplace_back(member.first, std::move(member.second));
    }
    return kept;
}

// What of a record's data leaves the device. Credential fields go from every store, not only
// from the accounts: a protected work's record can hold its password too.
Json legacySanitizedData(const std::string &store, Json data) {
    // The allow-list runs first, and its result still goes through the credential filter.
    if (store == "AppQJ34_Settings") return LegacyStoreLayout::sanitized(legacyAllowedMembers(std::move(data), &LegacyStoreLayout::isWritingSetting));
    if (store == "APP_Settings") return LegacyStoreLayout::sanitized(legacyAllowedMembers(std::move(data), &LegacyStoreLayout::isApplicationSetting));
    return LegacyStoreLayout::sanitized(std::move(data));
}

} // namespace

LegacySnapshotExtraction LegacySnapshotExtractor::extract(LegacyBackupSourcePlatform platform, const QString &snapshotText) const {
    // The decoder's own message quotes the text it read, which holds the old account's
    // secrets: it goes nowhere.
    std::optional<Json> decoded = json::tryParse(snapshotText);
    if (!decoded || !decoded->is_object()) legacySnapshotFails("Legacy snapshot is not a valid JSON object.");
    const Json &snapshot = *decoded;

    const auto schemaVersion = snapshot.find("schemaVersion");
    // A floating-point 1.0 is refused here, as the version must be an integer in the JSON.
    if (schemaVersion == snapshot.end() || !schemaVersion->is_number_integer()) {
        legacySnapshotFails("Legacy snapshot field is missing or invalid: schemaVersion");
    }
    if (*schemaVersion != 1) legacySnapshotFails("Unsupported legacy snapshot schema version.");
    const auto sourceUrl = snapshot.find("sourceUrl");
    if (sourceUrl == snapshot.end() || !sourceUrl->is_string() || TextRules::isBlank(json::toQString(sourceUrl->get<std::string>()))) {
        legacySnapshotFails("Legacy snapshot field is missing or invalid: sourceUrl");
    }
    const auto entriesMember = snapshot.find("entries");
    if (entriesMember == snapshot.end() || !entriesMember->is_object()) legacySnapshotFails("Legacy snapshot entries must be an object.");
    // The views refer to strings owned by decoded, which must stay unchanged until the direct
    // values have been copied below.
    LegacyEntries entries;
    entries.reserve(entriesMember->size());
    for (auto it = entriesMember->begin(); it != entriesMember->end(); ++it) {
        // A value that is not a string fails the whole snapshot, unlike damage inside a string
        // value, which ends as a warning.
        if (!it.value().is_string()) legacySnapshotFails("Legacy snapshot entries must contain only string keys and values.");
        entries.emplace(std::string_view(it.key()), std::string_view(it.value().get_ref<const std::string &>()));
    }

    LegacyBackupSource source(LegacyBackupSource::productName(), platform, LegacyBackupSource::legacyPackageName(),
                              legacyInferredAppVersion(entries), json::toQString(sourceUrl->get<std::string>()));
    // Validated before the stores are read, so a bad source stops the work early.
    source.validate();

    Json warnings = Json::array();
    const auto recordIds = legacyRecordIdsByStore(entries);
    std::unordered_map<std::string, _StoreExtractionResult> stores;
    static const std::vector<std::string_view> noIds;
    // Going through storeKeys() fixes the order of the warnings and gives a store without any
    // entries an empty result, which the later at() calls rely on.
    for (const std::string &store : LegacyStoreLayout::storeKeys()) {
        const auto ids = recordIds.find(store);
        stores.emplace(store, legacyExtractStore(store, entries, ids == recordIds.end() ? noIds : ids->second, warnings));
    }
    legacyExcludeSystemExamples(stores, warnings);

    qint64 exportedEntryCount = 0;
    Json payloadStores = Json::object();
    Json statistics = Json::object();
    for (const std::string &store : LegacyStoreLayout::storeKeys()) {
        _StoreExtractionResult &result = stores.at(store);
        Json records = Json::array();
        records.get_ref<Json::array_t &>().reserve(result.records.size());
        for (LegacyRecord &record : result.records) {
            Json object = Json::object();
            object["legacyId"] = std::move(record.legacyId);
            object["storageKey"] = std::move(record.storageKey);
            object["data"] = legacySanitizedData(store, std::move(record.data));
            records.push_back(std::move(object));
        }
        exportedEntryCount += qint64(records.size());
        // The size is read while records is still filled; the next line moves it away.
        statistics[store] = result.statistics.toJson(qint64(records.size()));
        payloadStores[store] = std::move(records);
    }
    Json directValues = Json::object();
    for (const std::string &key : LegacyStoreLayout::directValueKeys()) {
        const auto value = entries.find(key);
        // Copies the text out of the snapshot. An absent key is left out instead of being written
        // as null.
        if (value != entries.end()) directValues[key] = std::string(value->second);
    }
    const qint64 directValueCount = qint64(directValues.size());
    // 40 records and 3 direct values count as 43. Index entries are included in sourceEntryCount
    // but not here, so the two totals can differ without any loss.
    exportedEntryCount += directValueCount;

    Json payload = Json::object();
    payload["schemaVersion"] = 1;
    payload["source"] = source.toJson();
    payload["stores"] = std::move(payloadStores);
    payload["directValues"] = std::move(directValues);

    // Must be taken before the warnings are moved into the inventory.
    const qint64 warningCount = qint64(warnings.size());
    Json inventory = Json::object();
    inventory["schemaVersion"] = 1;
    inventory["sourceEntryCount"] = qint64(entries.size());
    inventory["exportedEntryCount"] = exportedEntryCount;
    inventory["directValueCount"] = directValueCount;
    inventory["stores"] = std::move(statistics);
    inventory["warnings"] = std::move(warnings);
    return LegacySnapshotExtraction(std::move(source), std::move(payload), std::move(inventory), exportedEntryCount, warningCount);
}

} // namespace inkvale
