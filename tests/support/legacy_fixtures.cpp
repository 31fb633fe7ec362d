/*
 * Builds input data in the shapes of an older app's storage: a key-value snapshot, a cloud
 * document, and a zip archive with an altered size field. The snapshot builder collects entries
 * and per-store id lists through chained calls and joins them only when json is called, so the
 * calls can come in nearly any order. The cloud builder edits one JSON document directly. Both
 * accept values of unexpected types or omit members, which allows malformed input to be made.
 */
#include "legacy_fixtures.h"

#include <QtEndian>

#include <algorithm>

namespace inkvale::test {

LegacySnapshotBuilder::LegacySnapshotBuilder() {
    _fields["schemaVersion"] = 1;
    _fields["sourceUrl"] = "file:///android_asset/www/index.html";
}

// Keeps _positions, a map from key to index in _entries, in step with the list. Writing a known
// key replaces its value but keeps its place, so keys stay unique and in order of first use.
void LegacySnapshotBuilder::put(const std::string &key, std::string value) {
    const auto found = _positions.find(key);
    if (found != _positions.end()) {
        _entries[found->second].second = std::move(value);
        return;
    }
    _positions.emplace(key, _entries.size());
    _entries.emplace_back(key, std::move(value));
}

// Lists the id and stores the data. Recording the same id twice replaces the data, but the id then
// appears twice in the store's index.
LegacySnapshotBuilder &LegacySnapshotBuilder::record(const QString &store, const QString &id, const Json &data) {
    listed(store, {id});
    return orphan(store, id, data);
}

// Stores data that no index mentions, under store, hyphen and id: store "a" with id "7" gives the
// key "a-7". The value is the JSON text as a string, not a nested object.
LegacySnapshotBuilder &LegacySnapshotBuilder::orphan(const QString &store, const QString &id, const Json &data) {
    put(json::toStd(store + QLatin1Char('-') + id), data.dump());
    return *this;
}

// Sets a key to plain text with no JSON encoding. When the key equals a store's name, this text
// takes the place of that store's generated index.
LegacySnapshotBuilder &LegacySnapshotBuilder::entry(const QString &key, const QString &value) {
    put(json::toStd(key), json::toStd(value));
    return *this;
}

// Adds ids to the index without storing data for them, so on its own it produces ids that lead
// nowhere. The order in which stores are first named is kept for the output.
LegacySnapshotBuilder &LegacySnapshotBuilder::listed(const QString &store, const QStringList &ids) {
    const std::string key = json::toStd(store);
    if (!_indexes.count(key)) _indexOrder.push_back(key);
    _indexes[key] << ids;
    return *this;
}

LegacySnapshotBuilder &LegacySnapshotBuilder::rawIndex(const QString &store, const QString &value) {
    const std::string key = json::toStd(store);
    if (!_indexes.count(key)) _indexOrder.push_back(key);
    // Creates an empty id list if there is none. Without it, a later call for the same store would
    // find it unknown and add it to _indexOrder a second time.
    _indexes[key];
    _rawIndexes[key] = value;
    return *this;
}

LegacySnapshotBuilder &LegacySnapshotBuilder::remove(const QString &key) {
    const std::string name = json::toStd(key);
    const auto found = _positions.find(name);
    if (found != _positions.end()) {
        _entries.erase(_entries.begin() + qsizetype(found->second));
        // Erasing shifts the later entries down by one, so the positions are rebuilt: after
        // removing the first of a, b and c, b is at 0 and c at 1.
        _positions.clear();
        for (std::size_t i = 0; i < _entries.size(); ++i) _positions.emplace(_entries[i].first, i);
    }
    // The same name may also be a store's. This drops only its index; the records stored under its
    // prefix stay and become orphans.
    _indexes.erase(name);
    _rawIndexes.erase(name);
    _indexOrder.erase(std::remove(_indexOrder.begin(), _indexOrder.end(), name), _indexOrder.end());
    return *this;
}

LegacySnapshotBuilder &LegacySnapshotBuilder::schemaVersion(Json value) { return field("schemaVersion", std::move(value)); }

LegacySnapshotBuilder &LegacySnapshotBuilder::sourceUrl(Json value) { return field("sourceUrl", std::move(value)); }

LegacySnapshotBuilder &LegacySnapshotBuilder::field(const char *key, Json value) {
    _fields[key] = std::move(value);
    return *this;
}

Json LegacySnapshotBuilder::work(const QString &title) {
    Json data = Json::object();
    data["title"] = json::toStd(title);
    data["from"] = "user";
    data["ispassword"] = false;
    return data;
}

Json LegacySnapshotBuilder::belongingTo(const QString &workId, Json data) {
    data["bid"] = json::toStd(workId);
    return data;
}

Json LegacySnapshotBuilder::json() const {
    Json entries = Json::object();
    // Works on the underlying container directly. Its emplace_back does not look for an equal key,
    // so the keys must be unique already: put ensures it for entries, and the check in the loop
    // for indexes.
    Json::object_t &members = entries.get_ref<Json::object_t &>();
    members.reserve(_entries.size() + _indexOrder.size());
    for (const std::string &store : _indexOrder) {
        if (_positions.count(store)) continue;
        const auto raw = _rawIndexes.find(store);
        // Raw index text wins over listed ids, which are otherwise joined by commas, as in "1,2".
        members.emplace_back(store, raw != _rawIndexes.end() ? json::toStd(raw->second) : json::toStd(_indexes.at(store).join(QLatin1Char(','))));
    }
    for (const auto &[key, value] : _entries) members.emplace_back(key, value);
    Json snapshot = _fields;
    // An "entries" value set through field wins, and everything recorded is then left out. _fields
    // was copied, so json can be called again after more changes.
    if (!snapshot.contains("entries")) snapshot["entries"] = std::move(entries);
    return snapshot;
}

QString LegacySnapshotBuilder::text() const { return json::dump(json()); }

// Index entries count too, so a single record in one store gives 2.
int LegacySnapshotBuilder::entryCount() const { return int(json()["entries"].size()); }

LegacyCloudDocumentBuilder::LegacyCloudDocumentBuilder() {
    Json book = Json::object();
    book["id"] = "b1";
    book["title"] = "The Lighthouse Keeper";
    book["softversion"] = "3.2.1";
    _document["book"] = std::move(book);
    _document["topics"] = Json::array();
    _document["actors"] = Json::array();
    _document["actorLines"] = Json::array();
}

LegacyCloudDocumentBuilder &LegacyCloudDocumentBuilder::book(Json book) { return member("book", std::move(book)); }

LegacyCloudDocumentBuilder &LegacyCloudDocumentBuilder::topic(Json topic) {
    // If the member was taken out by without, the lookup creates a null and push_back turns it
    // into an array again. If member set it to a string or an object, push_back throws.
    _document["topics"].push_back(std::move(topic));
    return *this;
}

LegacyCloudDocumentBuilder &LegacyCloudDocumentBuilder::actor(Json actor) {
    _document["actors"].push_back(std::move(actor));
    return *this;
}

LegacyCloudDocumentBuilder &LegacyCloudDocumentBuilder::actorLine(Json line) {
    _document["actorLines"].push_back(std::move(line));
    return *this;
}

LegacyCloudDocumentBuilder &LegacyCloudDocumentBuilder::member(const char *key, Json value) {
    _document[key] = std::move(value);
    return *this;
}

LegacyCloudDocumentBuilder &LegacyCloudDocumentBuilder::without(const char *key) {
    _document.erase(key);
    return *this;
}

QString LegacyCloudDocumentBuilder::text() const { return json::dump(_document); }

// Overwrites the uncompressed size that a zip archive declares for the named entry, leaving data,
// compressed size and checksum as they are. It works on its own copy, and returns it unchanged if
// no entry has that exact UTF-8 name.
QByteArray withDeclaredEntrySize(QByteArray archive, const QString &name, quint32 size) {
    const QByteArray encoded = name.toUtf8();
    // Steps through the central directory headers by their signature; in each, the name length is
    // at offset 28 and the name starts at 46.
    for (qsizetype at = archive.indexOf("PK\x01\x02"); at >= 0; at = archive.indexOf("PK\x01\x02", at + 4)) {
        const quint16 nameLength = qFromLittleEndian<quint16>(archive.constData() + at + 28);
        if (archive.mid(at + 46, nameLength) != encoded) continue;
        qToLittleEndian<quint32>(size, archive.data() + at + 24);
        // Offset 42 gives the position of the entry's local header, which repeats the size at its
        // own offset 22. Both are written so that a reader sees the same figure whichever header
        // it uses.
        const quint32 local = qFromLittleEndian<quint32>(archive.constData() + at + 42);
        qToLittleEndian<quint32>(size, archive.data() + local + 22);
    }
    return archive;
}

} // namespace inkvale::test
