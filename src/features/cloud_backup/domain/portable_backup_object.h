#pragma once

#include "shared/data/json_support.h"

#include <QByteArray>
#include <QString>

namespace inkvale {

// The descriptor of one object of a portable backup: its name inside the backup, the
// SHA-256 of its bytes (64 lower-case hexadecimal digits), their count and media type.
struct PortableBackupObject {
    QString logicalPath;
    QString sha256;
    qint64 sizeBytes = 0;
    QString mimeType;

    // {"logicalPath", "sha256", "sizeBytes", "mimeType"}, in that order.
    Json toJson() const;
    // A missing text reads as "" and a missing size as -1, so `validate` refuses them; a
    // member of another JSON type is a type error.
    static PortableBackupObject fromJson(const Json &object);
    // The path's rules ("portable_backup_path_invalid"), then the digest, size and media type
    // ("portable_backup_descriptor_invalid"), as format errors.
    void validate() const;

    bool operator==(const PortableBackupObject &) const = default;
};

PortableBackupObject portableBackupObjectForBytes(const QByteArray &bytes, const QString &logicalPath,
                                                  const QString &mimeType);

// Relative, "/"-separated, with no empty, "." or ".." segment; a backslash is an ordinary
// character here.
bool isValidPortableLogicalPath(const QString &path);
// Exactly 64 lower-case hexadecimal digits.
bool isPortableSha256(const QString &digest);
// The lower-case hexadecimal SHA-256 of the bytes.
QString portableSha256Hex(const QByteArray &bytes);

} // namespace inkvale
