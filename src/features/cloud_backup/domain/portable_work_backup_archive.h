#pragma once

#include "features/cloud_backup/domain/portable_work_backup_manifest.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <utility>

namespace inkvale {

// Object bytes by logical path, in insertion order.
using PortableBackupObjectBytes = QList<std::pair<QString, QByteArray>>;

// A manifest with the bytes of its objects. It copies what it is given (a path given twice
// keeps its first place and its last bytes) and never changes afterwards; copies share the
// bytes. Nothing is checked on construction: holders call `verify` before they rely on it.
class PortableWorkBackupArchive {
public:
    PortableWorkBackupArchive(PortableWorkBackupManifest manifest, const PortableBackupObjectBytes &objects);

    const PortableWorkBackupManifest &manifest() const { return _data->manifest; }
    // The bytes of the path (changing them leaves the archive as it is); a state error
    // "portable_backup_object_missing" when the archive holds none.
    QByteArray read(const QString &logicalPath) const;
    bool contains(const QString &logicalPath) const { return _data->bytes.contains(logicalPath); }
    // The paths of the held bytes, in insertion order.
    const QStringList &paths() const { return _data->paths; }
    // Each listed object held with its size and digest ("portable_backup_object_integrity_invalid",
    // after the descriptor's own checks), and nothing held that is not listed
    // ("portable_backup_object_unlisted").
    // An archive never changes, so a verified one is not hashed again.
    void verify() const;

    // An archive whose descriptors were made from these very bytes a moment before (by
    // portableBackupObjectForBytes, as a capture does): verified like any other, except that
    // each object's digest is not computed a second time.
    static PortableWorkBackupArchive fromDescribedBytes(PortableWorkBackupManifest manifest,
                                                        const PortableBackupObjectBytes &objects);

private:
    struct Data {
        explicit Data(PortableWorkBackupManifest manifest) : manifest(std::move(manifest)) {}
        PortableWorkBackupManifest manifest;
        QStringList paths;
        QHash<QString, QByteArray> bytes;
        mutable std::atomic<bool> verified{false};
    };
    void _verify(bool hashObjects) const;
    std::shared_ptr<const Data> _data;
};

} // namespace inkvale
