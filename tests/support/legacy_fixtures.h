#pragma once

#include "shared/data/json_support.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace inkvale::test {

// A snapshot of the legacy app's local storage, written from the storage layout the migration
// reads: store indexes of comma-separated ids, one record entry per id holding the record's
// JSON text, and the plain direct values. Starts as an Android snapshot with no entries.
class LegacySnapshotBuilder {
public:
    LegacySnapshotBuilder();

    // A record listed in its store's index, in the order added.
    LegacySnapshotBuilder &record(const QString &store, const QString &id, const Json &data);
    // A record entry the index does not list.
    LegacySnapshotBuilder &orphan(const QString &store, const QString &id, const Json &data);
    // Any entry as it is (a raw index, a record that is no JSON, a direct value).
    LegacySnapshotBuilder &entry(const QString &key, const QString &value);
    // Ids listed in a store's index after those of its records (missing ones, repeats).
    LegacySnapshotBuilder &listed(const QString &store, const QStringList &ids);
    // The store's index exactly as given, in place of the one built from its records.
    LegacySnapshotBuilder &rawIndex(const QString &store, const QString &value);
    LegacySnapshotBuilder &remove(const QString &key);

    LegacySnapshotBuilder &schemaVersion(Json value);
    LegacySnapshotBuilder &sourceUrl(Json value);
    // A field of the snapshot object beside the three it is read for, or in place of one.
    LegacySnapshotBuilder &field(const char *key, Json value);

    // A work of the user; its topics, actors and actor lines name it in "bid".
    static Json work(const QString &title);
    static Json belongingTo(const QString &workId, Json data);

    Json json() const;
    QString text() const;
    int entryCount() const;

private:
    void put(const std::string &key, std::string value);

    std::vector<std::pair<std::string, std::string>> _entries;
    std::unordered_map<std::string, std::size_t> _positions;
    std::unordered_map<std::string, QStringList> _indexes;
    std::unordered_map<std::string, QString> _rawIndexes;
    std::vector<std::string> _indexOrder;
    Json _fields = Json::object();
};

// A legacy cloud document: one work with its topics, actors and actor lines, in the layout
// the cloud decoder reads. Starts with a work "b1" and three empty lists.
class LegacyCloudDocumentBuilder {
public:
    LegacyCloudDocumentBuilder();

    LegacyCloudDocumentBuilder &book(Json book);
    LegacyCloudDocumentBuilder &topic(Json topic);
    LegacyCloudDocumentBuilder &actor(Json actor);
    LegacyCloudDocumentBuilder &actorLine(Json line);
    // A member as it is ("book", "topics", … or any other), or without it.
    LegacyCloudDocumentBuilder &member(const char *key, Json value);
    LegacyCloudDocumentBuilder &without(const char *key);

    Json json() const { return _document; }
    QString text() const;

private:
    Json _document;
};

// The archive with the uncompressed size its entry `name` declares set to `size`, in the
// central directory and the entry's local header.
QByteArray withDeclaredEntrySize(QByteArray archive, const QString &name, quint32 size);

} // namespace inkvale::test
