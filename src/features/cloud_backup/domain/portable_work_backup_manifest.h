#pragma once

#include "features/cloud_backup/domain/portable_backup_object.h"
#include "shared/data/json_support.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace inkvale {

// The manifest of a portable work backup: the format version (only 1), the work's id as
// received (never trimmed), the work's rows as one JSON payload and the descriptor of
// every object in capture order. A manifest is valid from its construction on.
class PortableWorkBackupManifest {
public:
    static constexpr qint64 currentSchemaVersion = 1;

    // Format errors: "portable_backup_manifest_invalid" for a blank work id or another
    // version; each descriptor's own; "portable_backup_path_duplicate" for a path met twice.
    PortableWorkBackupManifest(QList<PortableBackupObject> objects, QString workId, Json workPayload,
                               qint64 schemaVersion = currentSchemaVersion);

    qint64 schemaVersion() const { return _schemaVersion; }
    const QString &workId() const { return _workId; }
    const Json &workPayload() const { return _workPayload; }
    const QList<PortableBackupObject> &objects() const { return _objects; }

    // {"schemaVersion", "workId", "workPayload", "objects"}.
    Json toJson() const;
    // The canonical UTF-8 text of toJson: equal content gives equal bytes.
    QByteArray encode() const;
    // Parses (a parse failure is the parser's error), checks the structure
    // ("portable_backup_manifest_invalid"), reads the version and work id (a type error for
    // another JSON type; missing reads as 0 and "") and constructs the manifest.
    static PortableWorkBackupManifest decode(const QByteArray &utf8Text);
    static PortableWorkBackupManifest decode(const QString &text);

    bool operator==(const PortableWorkBackupManifest &) const = default;

private:
    static PortableWorkBackupManifest _fromParsed(const Json &value);

    qint64 _schemaVersion;
    QString _workId;
    Json _workPayload;
    QList<PortableBackupObject> _objects;
};

} // namespace inkvale
