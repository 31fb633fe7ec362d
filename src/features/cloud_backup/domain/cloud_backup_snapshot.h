#pragma once

#include "features/cloud_backup/domain/portable_backup_object.h"
#include "features/cloud_backup/domain/portable_work_backup_archive.h"

#include <QByteArray>
#include <QString>

namespace inkvale {

// A captured work as the protocol sends it: the archive, its manifest's bytes (a copy of
// their own) and the content fingerprint.
class CloudBackupSnapshot {
public:
    explicit CloudBackupSnapshot(PortableWorkBackupArchive archive);

    const PortableWorkBackupArchive &archive() const { return _archive; }
    const QByteArray &manifestBytes() const { return _manifestBytes; }
    const QString &contentHash() const { return _contentHash; }
    // The descriptor of the manifest file itself: "manifest.json", "application/json".
    PortableBackupObject manifestObject() const;

    // The lower-case hexadecimal SHA-256 of the manifest's canonical text with the work
    // record's "lastOpenedAt" left out (at its place), so opening a work does not change its
    // fingerprint while any change of its rows or objects does. A payload without a "work"
    // object is taken as it is.
    static QString _contentFingerprint(const PortableWorkBackupManifest &manifest);

private:
    PortableWorkBackupArchive _archive;
    QByteArray _manifestBytes;
    QString _contentHash;
};

} // namespace inkvale
