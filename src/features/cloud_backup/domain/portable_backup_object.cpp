/*
 * Builds, reads and checks the descriptor that ties a logical path to the digest and length of
 * some bytes. portableBackupObjectForBytes makes one from bytes in memory, toJson and fromJson
 * carry it through JSON, and validate throws a format error when a field breaks the rules. Neither
 * making nor parsing a descriptor checks it, so validate has to run before the fields are relied
 * on.
 */
#include "features/cloud_backup/domain/portable_backup_object.h"

#include "features/cloud_backup/domain/portable_backup_errors.h"
#include "features/cloud_backup/domain/portable_backup_json.h"

#include <QCryptographicHash>
#include <QStringView>

namespace inkvale {

Json PortableBackupObject::toJson() const {
    Json object = Json::object();
    object["logicalPath"] = portableJsonText(logicalPath);
    object["sha256"] = portableJsonText(sha256);
    object["sizeBytes"] = sizeBytes;
    object["mimeType"] = portableJsonText(mimeType);
    return object;
}

PortableBackupObject PortableBackupObject::fromJson(const Json &object) {
    PortableBackupObject descriptor;
    descriptor.logicalPath = json::strictString(object, "logicalPath");
    descriptor.sha256 = json::strictString(object, "sha256");
    // Zero is a legal size (an empty object), so a missing size needs a default that validate can
    // tell from it.
    descriptor.sizeBytes = json::strictInt(object, "sizeBytes", -1);
    descriptor.mimeType = json::strictString(object, "mimeType");
    return descriptor;
}

void PortableBackupObject::validate() const {
    if (!isValidPortableLogicalPath(logicalPath)) {
        throw PortableBackupFormatError(QStringLiteral("portable_backup_path_invalid"));
    }
    if (!isPortableSha256(sha256) || sizeBytes < 0 || mimeType.isEmpty()) {
        throw PortableBackupFormatError(QStringLiteral("portable_backup_descriptor_invalid"));
    }
}

PortableBackupObject portableBackupObjectForBytes(const QByteArray &bytes, const QString &logicalPath,
                                                  const QString &mimeType) {
    return PortableBackupObject{logicalPath, portableSha256Hex(bytes), bytes.size(), mimeType};
}

bool isValidPortableLogicalPath(const QString &path) {
    if (path.isEmpty() || path.startsWith(QLatin1Char('/'))) return false;
    // The split keeps empty parts, so "a//b" and "a/" both yield an empty segment and are refused.
    // Whole segments are compared: "a/../b" is refused, "a/..b" passes.
    for (const QStringView segment : QStringView(path).split(QLatin1Char('/'))) {
        if (segment.isEmpty() || segment == u"." || segment == u"..") return false;
    }
    return true;
}

bool isPortableSha256(const QString &digest) {
    if (digest.size() != 64) return false;
    for (const QChar c : digest) {
        // Plain ranges are used because QChar::isDigit also accepts digits of other scripts. With
        // one letter case allowed, equal digests are equal strings.
        const char16_t unit = c.unicode();
        if (!((unit >= u'0' && unit <= u'9') || (unit >= u'a' && unit <= u'f'))) return false;
    }
    return true;
}

QString portableSha256Hex(const QByteArray &bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace inkvale
