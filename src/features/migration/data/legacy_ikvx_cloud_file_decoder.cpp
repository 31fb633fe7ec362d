/*
 * Turns the text of one cloud document into a snapshot extraction: a payload of stores plus an
 * inventory of counts. decode checks the document's shape first, then passes the book and the
 * three lists through one CloudStoreBuilder per store, which strips token fields and normalises
 * identifiers. The book goes first because its identifier becomes the default work of the other
 * records. Any failed check throws and ends the whole decode, so a partial result is never
 * returned.
 */
#include "features/migration/data/legacy_ikvx_cloud_file_decoder.h"

#include "features/migration/domain/legacy_migration_exceptions.h"
#include "features/migration/domain/legacy_store_layout.h"
#include "shared/domain/text_rules.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace inkvale {

namespace {

constexpr std::array<std::string_view, 6> cloudTokenFields = {"access_token", "refresh_token", "sessionkey",
                                                              "sessionuid",   "authorization", "clientsecret"};
constexpr std::array<const char *, 5> cloudReferenceFields = {"parentid", "rid", "rparentid", "from", "to"};

[[noreturn]] void cloudFails(const QString &code) { throw LegacyIkvxCloudFileException(code); }

bool cloudIsTokenField(std::string_view key) {
    // Lower case only: punctuation stays, so "accessToken" is no token field here.
    const bool ascii = std::all_of(key.begin(), key.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    std::string lower;
    if (ascii) {
        lower.reserve(key.size());
        for (const char c : key) lower.push_back(c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c);
    } else {
        // Unicode lower-casing can map a non-ASCII letter onto an ASCII one: the Kelvin sign
        // U+212A becomes "k", so a token name spelled with it is still caught. The ASCII branch
        // gets by without the conversion to QString.
        lower = QString::fromUtf8(key.data(), qsizetype(key.size())).toLower().toStdString();
    }
    return std::find(cloudTokenFields.begin(), cloudTokenFields.end(), lower) != cloudTokenFields.end();
}

// The value without token fields at any depth; members keep their order. The depth is bounded
// by the JSON entry's nesting limit.
Json cloudWithoutTokens(Json value) {
    if (value.is_object()) {
        Json result = Json::object();
        // Appending to the underlying list keeps the member order and skips a key search per
        // member; the keys come from an object that already holds them once.
        Json::object_t &out = result.get_ref<Json::object_t &>();
        for (auto &member : value.get_ref<Json::object_t &>()) {
            if (!cloudIsTokenField(member.first)) out.emplace_back(member.first, cloudWithoutTokens(std::move(member.second)));
        }
        return result;
    }
    if (value.is_array()) {
        // Each element is moved out and its cleaned form put back in the same slot, so the array
        // keeps its length and order.
        for (Json &element : value.get_ref<Json::array_t &>()) element = cloudWithoutTokens(std::move(element));
    }
    return value;
}

// 1 to 128 of A–Z, a–z, 0–9, "_" and "-": a trimmed string that is not blank, or the digits of an
// integer of 0 or more.
std::optional<std::string> cloudIdentifier(const Json &value) {
    std::string text;
    if (value.is_string()) {
        text = TextRules::trim(json::toQString(value.get<std::string>())).toStdString();
    } else if (value.is_number_unsigned()) {
        // The unsigned case comes first because values above the signed 64-bit maximum, such as
        // 18446744073709551615, would not survive a read as int64. The number 42 becomes "42"; -1,
        // 1.5 and true give none.
        text = std::to_string(value.get<std::uint64_t>());
    } else if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
        text = std::to_string(value.get<std::int64_t>());
    } else {
        return std::nullopt;
    }
    // The size is in bytes, which equals the character count for whatever passes the ASCII check
    // below.
    if (text.empty() || text.size() > 128) return std::nullopt;
    const bool valid = std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
    if (!valid) return std::nullopt;
    return text;
}

// Collects the cleaned records of one store. Identifiers are unique per builder, so a topic and an
// actor may share one, but two topics may not.
class CloudStoreBuilder {
public:
    explicit CloudStoreBuilder(std::string store) : _store(std::move(store)) {}

    // Cleans one record and appends it; `work` is the enclosing work's identifier, none for the
    // work itself. Returns the record's identifier.
    std::string add(Json record, const std::optional<std::string> &work) {
        Json data = cloudWithoutTokens(std::move(record));
        auto id = data.find("id");
        // A missing id and a null id count the same, and only the book may then use its bid
        // instead. An id that is present but malformed does not fall back; it fails.
        const Json *idSource = id == data.end() || id->is_null() ? nullptr : &*id;
        if (!idSource && _store == "QJ_Books") {
            const auto bid = data.find("bid");
            if (bid != data.end()) idSource = &*bid;
        }
        const std::optional<std::string> identifier = idSource ? cloudIdentifier(*idSource) : std::nullopt;
        if (!identifier) fail("id");
        // Uniqueness is checked on the normalised text, so the number 7 and the string " 7 "
        // collide.
        if (!_identifiers.insert(*identifier).second) cloudFails(QStringLiteral("duplicate_record_id:") + QString::fromStdString(_store));
        // Adding a missing id can move the object's members, so idSource must not be used after
        // this line and bid is looked up afresh.
        data["id"] = *identifier;
        const auto bid = data.find("bid");
        if (bid != data.end() && !bid->is_null()) {
            const std::optional<std::string> workId = cloudIdentifier(*bid);
            if (!workId) fail("bid");
            *bid = *workId;
        } else {
            // The book has no enclosing work, so its bid becomes its own identifier; the other
            // records get the book's.
            data["bid"] = work.value_or(*identifier);
        }
        for (const char *field : cloudReferenceFields) {
            const auto reference = data.find(field);
            if (reference == data.end()) continue;
            // A blank string means no reference and the member is dropped. Other values must be
            // valid identifiers, null included, or the decode fails with a code such as
            // "invalid_identifier:QJ_Actors.rid".
            if (reference->is_string() && TextRules::isBlank(json::toQString(reference->get<std::string>()))) {
                data.erase(reference);
                continue;
            }
            const std::optional<std::string> target = cloudIdentifier(*reference);
            if (!target) fail(field);
            *reference = *target;
        }
        Json entry = Json::object();
        entry["legacyId"] = *identifier;
        // Record 12 of QJ_Topics gets the key "QJ_Topics-12".
        entry["storageKey"] = _store + '-' + *identifier;
        entry["data"] = std::move(data);
        _records.push_back(std::move(entry));
        return *identifier;
    }

    // Moves the list out, so it is called once, after the last add.
    Json takeRecords() { return std::move(_records); }

private:
    [[noreturn]] void fail(const char *field) const {
        cloudFails(QStringLiteral("invalid_identifier:%1.%2").arg(QString::fromStdString(_store), QLatin1String(field)));
    }

    std::string _store;
    std::unordered_set<std::string> _identifiers;
    Json _records = Json::array();
};

// The document's list member, every element an object.
Json &cloudRecordList(Json &document, const char *member) {
    const auto found = document.find(member);
    if (found == document.end() || !found->is_array()) cloudFails(QStringLiteral("invalid_") + QLatin1String(member));
    for (const Json &element : *found) {
        if (!element.is_object()) cloudFails(QStringLiteral("invalid_%1_record").arg(QLatin1String(member)));
    }
    return *found;
}

// " 2.1 " gives "2.1" and 30 gives "30"; a blank string, a negative number, a fraction or a
// missing member gives the fallback text.
QString cloudAppVersion(const Json &book) {
    const auto version = book.find("softversion");
    if (version != book.end()) {
        if (version->is_string()) {
            const QString trimmed = TextRules::trim(json::toQString(version->get<std::string>()));
            if (!trimmed.isEmpty()) return trimmed;
        } else if (version->is_number_unsigned()) {
            return QString::number(version->get<quint64>());
        } else if (version->is_number_integer() && version->get<qint64>() >= 0) {
            return QString::number(version->get<qint64>());
        }
    }
    return QStringLiteral("unknown-cloud-file");
}

} // namespace

LegacySnapshotExtraction LegacyIkvxCloudFileDecoder::decode(const QString &text) const {
    std::optional<Json> decoded = json::tryParse(text);
    if (!decoded || !decoded->is_object()) cloudFails(QStringLiteral("invalid_cloud_file"));
    Json &document = *decoded;
    const auto book = document.find("book");
    if (book == document.end() || !book->is_object()) cloudFails(QStringLiteral("invalid_book"));
    Json &topics = cloudRecordList(document, "topics");
    Json &actors = cloudRecordList(document, "actors");
    Json &actorLines = cloudRecordList(document, "actorLines");

    // The version is read from the book here because books.add below moves the book's content
    // away.
    LegacyBackupSource source(LegacyBackupSource::productName(), LegacyBackupSourcePlatform::cloudFile,
                              LegacyBackupSource::legacyPackageName(), cloudAppVersion(*book),
                              LegacyBackupSource::cloudFileOrigin());
    source.validate();

    // Counted before the lists are consumed: one book, 3 topics, 2 actors and 10 lines make 16.
    const qint64 recordCount = qint64(1 + topics.size() + actors.size() + actorLines.size());
    std::unordered_map<std::string, Json> filled;
    CloudStoreBuilder books("QJ_Books");
    const std::string work = books.add(std::move(*book), std::nullopt);
    filled.emplace("QJ_Books", books.takeRecords());
    const std::pair<const char *, Json *> members[] = {
        {"QJ_Topics", &topics}, {"QJ_Actors", &actors}, {"QJ_ActorLines", &actorLines}};
    for (const auto &[store, list] : members) {
        CloudStoreBuilder builder(store);
        for (Json &record : *list) builder.add(std::move(record), work);
        filled.emplace(store, builder.takeRecords());
    }

    Json stores = Json::object();
    Json statistics = Json::object();
    // walkOrder fixes which stores appear and in what order; one that the document does not fill
    // still gets an empty list and a count of 0.
    for (const std::string &store : LegacyStoreLayout::walkOrder()) {
        const auto records = filled.find(store);
        Json list = records == filled.end() ? Json::array() : std::move(records->second);
        Json count = Json::object();
        count["exportedRecordCount"] = list.size();
        statistics[store] = std::move(count);
        stores[store] = std::move(list);
    }
    Json payload = Json::object();
    payload["schemaVersion"] = 1;
    payload["source"] = source.toJson();
    payload["stores"] = std::move(stores);
    payload["directValues"] = Json::object();
    Json inventory = Json::object();
    inventory["schemaVersion"] = 1;
    inventory["sourceEntryCount"] = recordCount;
    // Both counts are equal because a record is either converted or ends the decode; none is
    // skipped.
    inventory["exportedEntryCount"] = recordCount;
    inventory["directValueCount"] = 0;
    inventory["stores"] = std::move(statistics);
    inventory["warnings"] = Json::array();
    return LegacySnapshotExtraction(std::move(source), std::move(payload), std::move(inventory), recordCount, 0);
}

} // namespace inkvale
