/*
 * Reads the loosely typed JSON of legacy records with fixed fallbacks, orders the records, derives
 * their target ids, checks a payload before planning and reduces a plan to a SHA-256 fingerprint.
 * The fingerprint has two routes: legacyPlanFingerprint builds one JSON object and dumps it, while
 * legacyStreamPlanFingerprint sends the same members through LegacyFingerprintWriter, which
 * buffers text and hashes it in chunks. Both must yield the same bytes, so a change to member
 * order, commas or escaping in one route has to be matched in the other.
 * LegacyFingerprintJsonBuilder accepts the writer's calls but assembles a Json value from them.
 */
#include "features/migration/domain/legacy_record_rules.h"

#include "features/migration/domain/legacy_backup_source.h"


#include <algorithm>
#include <charconv>
#include <limits>

namespace inkvale {

namespace {

// Gives no value for a missing or non-integer member, which keeps it distinct from a real 0;
// legacyTimeValue and legacySortValue then choose the fallback.
std::optional<qint64> integerValue(const Json &data, const char *key) {
    if (!data.is_object()) {
        return std::nullopt;
    }
    const auto found = data.find(key);
    if (found == data.end()) {
        return std::nullopt;
    }
    // Unsigned is tested first because is_number_integer is also true for unsigned numbers, and a
    // plain read as qint64 would not preserve one above the signed maximum. Here
    // 9223372036854775808 comes back as 9223372036854775807.
    if (found->is_number_unsigned()) {
        const auto value = found->get<std::uint64_t>();
        constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<qint64>::max());
        return value > max ? std::numeric_limits<qint64>::max() : static_cast<qint64>(value);
    }
    if (found->is_number_integer()) {
        return found->get<qint64>();
    }
    return std::nullopt;
}

// The escaping `json::dump` does of valid UTF-8: quote, backslash and control characters only.
void appendEscaped(std::string &out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    // Start of the bytes not yet copied, so plain stretches go out in one append. For a"b the
    // quote at index 1 copies a, sets run to 2 and writes the escape; the append after the loop
    // adds b.
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // Bytes from 0x80 up count as plain, which keeps multi-byte UTF-8 sequences whole.
        if (byte >= 0x20 && byte != '"' && byte != '\\') {
            continue;
        }
        out.append(text.substr(run, i - run));
        run = i + 1;
        switch (byte) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += "\\u00";
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
        }
    }
    out.append(text.substr(run));
}

// Buffer size at which the writer hands its text to the hash. It sets how often that happens and
// has no effect on the digest.
constexpr std::size_t fingerprintChunk = 64 * 1024;

} // namespace

QString legacyTargetId(const QString &product, const QString &kind, const QString &key) {
    // Built in few allocations: a people plan makes one of these for every actor.
    const QByteArray material = QString(product + QLatin1Char('|') + kind + QLatin1Char('|') + key).toUtf8();
    const QByteArray digest = Sha256Digest::hash(material);
    static constexpr char hex[] = "0123456789abcdef";
    const QLatin1StringView prefix("ivlegacy-");
    // The characters start uninitialised, so this length must equal what is written below: 9 for
    // the prefix, the kind, a hyphen and 32 digits. A kind of four letters gives 46.
    QString id(prefix.size() + kind.size() + 1 + 32, Qt::Uninitialized);
    QChar *out = id.data();
    for (const char c : prefix) *out++ = QLatin1Char(c);
    for (const QChar c : kind) *out++ = c;
    *out++ = QLatin1Char('-');
    for (int i = 0; i < 16; ++i) {
        const auto byte = static_cast<unsigned char>(digest.at(i));
        *out++ = QLatin1Char(hex[byte >> 4]);
        *out++ = QLatin1Char(hex[byte & 0xF]);
    }
    return id;
}

std::optional<QString> legacyTextValue(const Json &data, const char *key) {
    if (!data.is_object()) {
        return std::nullopt;
    }
    const auto found = data.find(key);
    if (found == data.end() || !found->is_string()) {
        return std::nullopt;
    }
    QString text = json::toQString(found->get_ref<const std::string &>());
    if (text.isEmpty()) {
        return std::nullopt;
    }
    return text;
}

qint64 legacyTimeValue(const Json &data, const char *key) {
    const auto value = integerValue(data, key);
    return value && *value >= 0 ? *value : 0;
}

qint64 legacySortValue(const Json &data) { return integerValue(data, "sort").value_or(0); }

bool legacyRecordLess(qint64 leftSort, const QString &leftId, qint64 rightSort, const QString &rightId) {
    // Sort 2 comes before sort 10 whatever the ids are; with equal sorts, id "B" comes before "a".
    // Records equal in both are equivalent, so an unstable sort may leave them either way round.
    if (leftSort != rightSort) {
        return leftSort < rightSort;
    }
    return QString::compare(leftId, rightId, Qt::CaseSensitive) < 0;
}

LegacyRecordDefect readLegacyPayloadRecords(const Json &list, std::vector<LegacyPayloadRecord> &records) {
    std::vector<LegacyPayloadRecordRef> refs;
    // Elements read before a defect are still copied into records below, so the returned defect
    // has to be checked before the records are used.
    const LegacyRecordDefect defect = readLegacyPayloadRecordRefs(list, refs);
    records.reserve(records.size() + refs.size());
    for (LegacyPayloadRecordRef &ref : refs) {
        records.push_back({std::move(ref.legacyId), *ref.data, ref.sort});
    }
    return defect;
}

// Appends as it goes and keeps the earlier elements when it stops at a defect. A null list has no
// elements and gives none; a bare string or number iterates as itself and gives notAnObject.
LegacyRecordDefect readLegacyPayloadRecordRefs(const Json &list, std::vector<LegacyPayloadRecordRef> &records) {
    records.reserve(list.size());
    for (const Json &element : list) {
        if (!element.is_object()) {
            return LegacyRecordDefect::notAnObject;
        }
        const auto id = element.find("legacyId");
        const auto data = element.find("data");
        if (id == element.end() || !id->is_string() || id->get_ref<const std::string &>().empty() ||
            data == element.end() || !data->is_object()) {
            return LegacyRecordDefect::invalidFields;
        }
        // The pointer refers to the element inside the list, so changing or destroying the list
        // while the refs are in use leaves them dangling.
        records.push_back({json::toQString(id->get_ref<const std::string &>()), &*data, legacySortValue(*data)});
    }
    return LegacyRecordDefect::none;
}

bool legacyRecordLess(const LegacyPayloadRecord &left, const LegacyPayloadRecord &right) {
    return legacyRecordLess(left.sort, left.legacyId, right.sort, right.legacyId);
}

bool legacyRecordLess(const LegacyPayloadRecordRef &left, const LegacyPayloadRecordRef &right) {
    return legacyRecordLess(left.sort, left.legacyId, right.sort, right.legacyId);
}

QString legacySha256Hex(const QString &text) {
    return QString::fromLatin1(Sha256Digest::hashHex(text.toUtf8()));
}

const Json *legacyPlanStores(const Json &payload, const LegacyBackupSource &given, const QString &planner,
                             QString &defect) {
    const QString prefix = QStringLiteral("Legacy ") + planner;
    // The object test has to precede value(), which throws on any other JSON type. A missing
    // schemaVersion reads as null and so fails the comparison with 1.
    if (given.product() != LegacyBackupSource::productName() || !payload.is_object() ||
        payload.value("schemaVersion", Json()) != Json(1)) {
        defect = prefix + QStringLiteral(" source or payload version is unsupported.");
        return nullptr;
    }
    const auto source = payload.find("source");
    if (source == payload.end() || !source->is_object()) {
        defect = prefix + QStringLiteral(" object is missing or invalid: source");
        return nullptr;
    }
    // The payload's source is parsed and written again, so both sides are compared in the form
    // toJson gives rather than as the payload spelled it.
    if (json::dump(LegacyBackupSource::fromJson(*source).toJson()) != json::dump(given.toJson())) {
        defect = prefix + QStringLiteral(" payload source does not match its manifest.");
        return nullptr;
    }
    const auto stores = payload.find("stores");
    if (stores == payload.end() || !stores->is_object()) {
        defect = prefix + QStringLiteral(" object is missing or invalid: stores");
        return nullptr;
    }
    return &*stores;
}

QString legacyPlanFingerprint(const LegacyBackupSource &source, Json works, Json issues, Json conservation) {
    // Members keep their insertion order, so the order of these assignments is part of the digest.
    Json fingerprint = Json::object();
    fingerprint["planVersion"] = 1;
    fingerprint["source"] = source.toJson();
    fingerprint["works"] = std::move(works);
    fingerprint["issues"] = std::move(issues);
    fingerprint["conservation"] = std::move(conservation);
    return legacySha256Hex(json::dump(fingerprint));
}

QString legacyStreamPlanFingerprint(const LegacyBackupSource &source,
                                    const std::function<void(LegacyFingerprintWriter &)> &works,
                                    const std::function<void(LegacyFingerprintWriter &)> &issues,
                                    const Json &conservation) {
    LegacyFingerprintWriter out;
    out.beginObject();
    out.key("planVersion");
    out.integer(1);
    out.key("source");
    out.json(source.toJson());
    out.key("works");
    out.beginArray();
    // The callback writes bare items: the brackets are written here and the commas come from
    // separate(). It must close every container it opens, or the endArray below would close the
    // wrong one.
    works(out);
    out.endArray();
    out.key("issues");
    out.beginArray();
    issues(out);
    out.endArray();
    out.key("conservation");
    out.json(conservation);
    out.endObject();
    return out.sha256Hex();
}

LegacyFingerprintWriter::LegacyFingerprintWriter() {
    _buffer.reserve(fingerprintChunk + 1024);
}

// Called before each key, value or opening bracket to decide on a comma. In {"a":1,"b":2} key a
// finds the first flag true and clears it, 1 follows a key and gets no comma, and key b finds the
// flag false and gets one. At the root there is no flag and no comma.
void LegacyFingerprintWriter::separate() {
    if (_afterKey) {
        _afterKey = false;
        return;
    }
    if (!_first.empty()) {
        if (!_first.back()) {
            _buffer += ',';
        }
        _first.back() = false;
    }
}

// Tokens are appended whole before this test, so the buffer can pass the limit; everything in it
// is then hashed at once. clear() normally keeps the capacity for the next round.
void LegacyFingerprintWriter::flushIfFull() {
    if (_buffer.size() >= fingerprintChunk) {
        _hash.addData(QByteArrayView(_buffer.data(), qsizetype(_buffer.size())));
        _buffer.clear();
    }
}

void LegacyFingerprintWriter::beginObject() {
    // The comma belongs to the enclosing container, so it is settled before the new container's
    // own flag is pushed.
    separate();
    _buffer += '{';
    _first.push_back(true);
}

void LegacyFingerprintWriter::endObject() {
    // Needs a matching beginObject, since popping an empty vector is undefined. The parent's flag
    // was already cleared when this object began.
    _first.pop_back();
    _buffer += '}';
    flushIfFull();
}

void LegacyFingerprintWriter::beginArray() {
    separate();
    _buffer += '[';
    _first.push_back(true);
}

void LegacyFingerprintWriter::endArray() {
    _first.pop_back();
    _buffer += ']';
    flushIfFull();
}

void LegacyFingerprintWriter::key(std::string_view name) {
    separate();
    _buffer += '"';
    // Member names are this code's own plain ASCII literals: nothing in them needs escaping.
    _buffer.append(name);
    _buffer += "\":";
    _afterKey = true;
}

void LegacyFingerprintWriter::string(const QString &text) {
    separate();
    _buffer += '"';
    // Ids and most legacy text are ASCII: those are written in one pass, without a UTF-8 copy.
    const std::size_t start = _buffer.size();
    _buffer.resize(start + std::size_t(text.size()));
    char *out = _buffer.data() + start;
    bool plain = true;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit >= 0x80 || unit < 0x20 || unit == '"' || unit == '\\') {
            plain = false;
            break;
        }
        *out++ = char(unit);
    }
    if (!plain) {
        // Drops the partly filled space and starts again from UTF-8. For a"b three bytes were
        // reserved and one written; all three go before the escaped form is appended.
        _buffer.resize(start);
        const QByteArray utf8 = text.toUtf8();
        appendEscaped(_buffer, std::string_view(utf8.constData(), std::size_t(utf8.size())));
    }
    _buffer += '"';
    flushIfFull();
}

void LegacyFingerprintWriter::integer(qint64 value) {
    separate();
    // The longest qint64, -9223372036854775808, takes 20 characters, so to_chars cannot run out of
    // room and its error code is not read.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    _buffer.append(digits, std::size_t(end - digits));
}

void LegacyFingerprintWriter::null() {
    separate();
    _buffer += "null";
}

void LegacyFingerprintWriter::json(const Json &value) {
    if (value.is_null()) {
        null();
        return;
    }
    separate();
    // With the replace handler, invalid UTF-8 becomes U+FFFD instead of making dump throw.
    _buffer += value.dump(-1, ' ', false, Json::error_handler_t::replace);
    flushIfFull();
}

QString LegacyFingerprintWriter::sha256Hex() {
    // Text below the chunk size is still waiting in the buffer and has to be hashed before the
    // result is taken. Call this last, with all containers closed.
    _hash.addData(QByteArrayView(_buffer.data(), qsizetype(_buffer.size())));
    _buffer.clear();
    return QString::fromLatin1(_hash.result().toHex());
}

// Places a finished value: as the result when nothing is open, under the pending key in an object,
// or at the end of an array. A repeated key replaces the earlier value.
void LegacyFingerprintJsonBuilder::json(Json value) {
    if (_open.empty()) {
        _result = std::move(value);
        return;
    }
    Json &top = _open.back().second;
    if (top.is_object()) {
        top[_key] = std::move(value);
    } else {
        top.push_back(std::move(value));
    }
    _key.clear();
}

void LegacyFingerprintJsonBuilder::open(Json value) {
    // The pending key is stored with the container because keys set inside it would overwrite _key
    // before the container is attached to its parent.
    _open.emplace_back(std::move(_key), std::move(value));
    _key.clear();
}

// Takes the container off the stack first, so that json() sees its parent on top. For {"a":[1]}
// closing the array restores key a and stores [1] under it; closing the object then sets the
// result.
void LegacyFingerprintJsonBuilder::close() {
    auto [key, value] = std::move(_open.back());
    _open.pop_back();
    _key = std::move(key);
    json(std::move(value));
}

} // namespace inkvale
