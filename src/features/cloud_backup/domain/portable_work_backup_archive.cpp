/*
 * Holds a manifest together with the bytes it describes and checks that the two agree. The
 * constructor indexes the bytes by path in one Data block; _verify walks the descriptors and then
 * looks for bytes that none of them names. A passed check is remembered in that block, so copies
 * of an archive share the result.
 */
#include "features/cloud_backup/domain/portable_work_backup_archive.h"

#include "features/cloud_backup/domain/portable_backup_errors.h"

#include <QSet>

namespace inkvale {

PortableWorkBackupArchive::PortableWorkBackupArchive(PortableWorkBackupManifest manifest,
                                                     const PortableBackupObjectBytes &objects) {
    auto data = std::make_shared<Data>(std::move(manifest));
    data->paths.reserve(objects.size());
    data->bytes.reserve(objects.size());
    for (const auto &[path, bytes] : objects) {
        // Adding a path only once keeps paths and bytes equal in length: a, b, a gives the paths
        // a, b.
        if (!data->bytes.contains(path)) data->paths.append(path);
        data->bytes.insert(path, bytes);
    }
    _data = std::move(data);
}

QByteArray PortableWorkBackupArchive::read(const QString &logicalPath) const {
    const auto found = _data->bytes.constFind(logicalPath);
    if (found == _data->bytes.constEnd()) throw StateError(QStringLiteral("portable_backup_object_missing"));
    return *found;
}

void PortableWorkBackupArchive::verify() const { _verify(true); }

PortableWorkBackupArchive PortableWorkBackupArchive::fromDescribedBytes(PortableWorkBackupManifest manifest,
                                                                        const PortableBackupObjectBytes &objects) {
    PortableWorkBackupArchive archive(std::move(manifest), objects);
    // This sets the verified flag without hashing, so a later verify returns at once and compares
    // no digests. The descriptors must therefore come from these same bytes.
    archive._verify(false);
    return archive;
}

void PortableWorkBackupArchive::_verify(bool hashObjects) const {
    if (_data->verified.load()) return;
    QSet<QString> listed;
    for (const PortableBackupObject &descriptor : _data->manifest.objects()) {
        descriptor.validate();
        listed.insert(descriptor.logicalPath);
        const auto found = _data->bytes.constFind(descriptor.logicalPath);
        // The size is compared first, so bytes of the wrong length are refused without being
        // hashed.
        if (found == _data->bytes.constEnd() || found->size() != descriptor.sizeBytes ||
            (hashObjects && portableSha256Hex(*found) != descriptor.sha256)) {
            throw PortableBackupFormatError(QStringLiteral("portable_backup_object_integrity_invalid"));
        }
    }
    // Each listed path was found among the bytes above, so a differing count means extra ones,
    // such as 3 held against 2 listed.
    if (listed.size() != _data->bytes.size()) {
        throw PortableBackupFormatError(QStringLiteral("portable_backup_object_unlisted"));
    }
    for (const QString &path : _data->paths) {
        if (!listed.contains(path)) throw PortableBackupFormatError(QStringLiteral("portable_backup_object_unlisted"));
    }
    // Reached only when nothing threw; after a failure the next call checks again. Two threads
    // checking at once merely repeat the work.
    _data->verified.store(true);
}

} // namespace inkvale
