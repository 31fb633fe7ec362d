#pragma once

#include "features/migration/domain/legacy_backup_source.h"
#include "shared/data/json_support.h"

#include <QDateTime>
#include <QString>

#include <memory>

namespace inkvale {

// The export archive's declaration of what it is: confidential, without identity secrets,
// unencrypted, made only on the user's explicit request. Only these values are accepted.
class LegacyBackupSecurity {
public:
    static LegacyBackupSecurity v1();
    LegacyBackupSecurity(QString classification, QString identitySecrets, QString encryption,
                         bool exportRequiresExplicitUserAction);

    const QString &classification() const { return _classification; }
    const QString &identitySecrets() const { return _identitySecrets; }
    const QString &encryption() const { return _encryption; }
    bool exportRequiresExplicitUserAction() const { return _exportRequiresExplicitUserAction; }

    Json toJson() const;
    static LegacyBackupSecurity fromJson(const Json &object);
    // "Unsupported or unsafe legacy backup security declaration." for any other value.
    void validate() const;

    bool operator==(const LegacyBackupSecurity &other) const = default;

private:
    QString _classification;
    QString _identitySecrets;
    QString _encryption;
    bool _exportRequiresExplicitUserAction;
};

// One content entry of the archive: its name, length, SHA-256 (64 lower-case hexadecimal
// digits) and logical count (records plus direct values, or warnings).
class LegacyBackupFileDescriptor {
public:
    LegacyBackupFileDescriptor(QString path, qint64 byteLength, QString sha256, qint64 entryCount);

    const QString &path() const { return _path; }
    qint64 byteLength() const { return _byteLength; }
    const QString &sha256() const { return _sha256; }
    qint64 entryCount() const { return _entryCount; }

    Json toJson() const;
    static LegacyBackupFileDescriptor fromJson(const Json &object);
    void validate() const;

    bool operator==(const LegacyBackupFileDescriptor &other) const = default;

private:
    QString _path;
    qint64 _byteLength;
    QString _sha256;
    qint64 _entryCount;
};

// The manifest of a version-1 export archive.
class LegacyBackupManifest {
public:
    static QString kindName() { return QStringLiteral("inkvale_legacy_backup"); }
    static QString payloadPath() { return QStringLiteral("payload/content.json"); }
    static QString inventoryPath() { return QStringLiteral("report/inventory.json"); }

    // The version-1 manifest with the fixed kind, versions and security block, validated.
    static LegacyBackupManifest v1(const QDateTime &createdAtUtc, const LegacyBackupSource &source,
                                   const LegacyBackupFileDescriptor &payload, const LegacyBackupFileDescriptor &inventory);

    const QString &kind() const { return _kind; }
    qint64 formatVersion() const { return _formatVersion; }
    qint64 contentSchemaVersion() const { return _contentSchemaVersion; }
    const QDateTime &createdAtUtc() const { return _createdAtUtc; }
    const LegacyBackupSource &source() const { return _source; }
    const LegacyBackupSecurity &security() const { return _security; }
    const LegacyBackupFileDescriptor &payload() const { return _payload; }
    const LegacyBackupFileDescriptor &inventory() const { return _inventory; }

    Json toJson() const;
    static LegacyBackupManifest fromJson(const Json &object);
    // Kind and versions, the UTC creation time, every part again, then the entry paths.
    void validate() const;

    // "yyyy-MM-ddTHH:mm:ss.zzzZ" of a UTC time.
    static QString formatCreatedAt(const QDateTime &utc);

    bool operator==(const LegacyBackupManifest &other) const = default;

private:
    LegacyBackupManifest(QString kind, qint64 formatVersion, qint64 contentSchemaVersion, QDateTime createdAtUtc,
                         LegacyBackupSource source, LegacyBackupSecurity security, LegacyBackupFileDescriptor payload,
                         LegacyBackupFileDescriptor inventory);

    QString _kind;
    qint64 _formatVersion;
    qint64 _contentSchemaVersion;
    QDateTime _createdAtUtc;
    LegacyBackupSource _source;
    LegacyBackupSecurity _security;
    LegacyBackupFileDescriptor _payload;
    LegacyBackupFileDescriptor _inventory;
};

// An archive as read back: its manifest and its payload (the inventory is checked on reading
// but not kept).
class DecodedLegacyBackup {
public:
    DecodedLegacyBackup(LegacyBackupManifest manifest, Json payload)
        : _manifest(std::move(manifest)), _payload(std::make_shared<const Json>(std::move(payload))) {}

    const LegacyBackupManifest &manifest() const { return _manifest; }
    const Json &payload() const { return *_payload; }

private:
    LegacyBackupManifest _manifest;
    std::shared_ptr<const Json> _payload;
};

} // namespace inkvale
