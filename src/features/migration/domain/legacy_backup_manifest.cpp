/*
 * Converts a backup manifest and its parts to and from JSON and checks them against the one
 * supported format. The plain constructors store what they are given; the v1 factory and the
 * fromJson functions call validate before returning. The manifest's validate calls that of its
 * source, security declaration and two file descriptors, then adds the checks that need to know
 * which descriptor plays which role. Failed checks are thrown as LegacyBackupContractException.
 */
#include "features/migration/domain/legacy_backup_manifest.h"

#include "features/migration/domain/legacy_contract_fields.h"
#include "features/migration/domain/legacy_migration_exceptions.h"
#include "shared/data/iso_date_time.h"

#include <algorithm>

namespace inkvale {

// The single declaration that validate accepts. Changing a value here changes what is written and
// also makes manifests with the former value fail to load.
LegacyBackupSecurity LegacyBackupSecurity::v1() {
    return {QStringLiteral("confidential"), QStringLiteral("excluded"), QStringLiteral("none"), true};
}

LegacyBackupSecurity::LegacyBackupSecurity(QString classification, QString identitySecrets, QString encryption,
                                           bool exportRequiresExplicitUserAction)
    : _classification(std::move(classification)), _identitySecrets(std::move(identitySecrets)),
      _encryption(std::move(encryption)), _exportRequiresExplicitUserAction(exportRequiresExplicitUserAction) {}

Json LegacyBackupSecurity::toJson() const {
    Json object = Json::object();
    object["classification"] = json::toStd(_classification);
    object["identitySecrets"] = json::toStd(_identitySecrets);
    object["encryption"] = json::toStd(_encryption);
    object["exportRequiresExplicitUserAction"] = _exportRequiresExplicitUserAction;
    return object;
}

// Reads what the manifest states instead of assuming v1, so a differing declaration is noticed and
// refused.
LegacyBackupSecurity LegacyBackupSecurity::fromJson(const Json &object) {
    LegacyBackupSecurity security(LegacyContractFields::string(object, "classification"),
                                  LegacyContractFields::string(object, "identitySecrets"),
                                  LegacyContractFields::string(object, "encryption"),
                                  LegacyContractFields::boolean(object, "exportRequiresExplicitUserAction"));
    security.validate();
    return security;
}

void LegacyBackupSecurity::validate() const {
    // Compares the whole object, so one differing field is enough to fail, including a false
    // exportRequiresExplicitUserAction.
    if (!(*this == v1())) {
        throw LegacyBackupContractException(QStringLiteral("Unsupported or unsafe legacy backup security declaration."));
    }
}

// Checks nothing itself; a descriptor built directly is checked when the manifest that holds it is
// validated.
LegacyBackupFileDescriptor::LegacyBackupFileDescriptor(QString path, qint64 byteLength, QString sha256, qint64 entryCount)
    : _path(std::move(path)), _byteLength(byteLength), _sha256(std::move(sha256)), _entryCount(entryCount) {}

Json LegacyBackupFileDescriptor::toJson() const {
    Json object = Json::object();
    object["path"] = json::toStd(_path);
    object["byteLength"] = _byteLength;
    object["sha256"] = json::toStd(_sha256);
    object["entryCount"] = _entryCount;
    return object;
}

LegacyBackupFileDescriptor LegacyBackupFileDescriptor::fromJson(const Json &object) {
    // The fields are read into locals to fix their order: if several are bad, the first one in
    // this sequence is reported. Constructor arguments would have no fixed evaluation order.
    const QString path = LegacyContractFields::string(object, "path");
    const qint64 byteLength = LegacyContractFields::integer(object, "byteLength");
    const QString sha256 = LegacyContractFields::string(object, "sha256");
    const qint64 entryCount = LegacyContractFields::integer(object, "entryCount");
    LegacyBackupFileDescriptor descriptor(path, byteLength, sha256, entryCount);
    descriptor.validate();
    return descriptor;
}

void LegacyBackupFileDescriptor::validate() const {
    // Zero is allowed for both, so an empty file or a file without entries passes.
    if (_byteLength < 0 || _entryCount < 0) throw LegacyBackupContractException(QStringLiteral("Legacy backup counts must not be negative."));
    // Checks only the form of the hash: 64 characters, digits or a to f. Uppercase hex is refused,
    // which leaves one spelling per hash. Nothing here reads the file or compares its content.
    const bool lowerHex = _sha256.size() == 64 && std::all_of(_sha256.begin(), _sha256.end(), [](QChar c) {
                              return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
                          });
    if (!lowerHex) throw LegacyBackupContractException(QStringLiteral("Legacy backup SHA-256 must contain 64 lowercase hex characters."));
}

LegacyBackupManifest::LegacyBackupManifest(QString kind, qint64 formatVersion, qint64 contentSchemaVersion,
                                           QDateTime createdAtUtc, LegacyBackupSource source, LegacyBackupSecurity security,
                                           LegacyBackupFileDescriptor payload, LegacyBackupFileDescriptor inventory)
    : _kind(std::move(kind)), _formatVersion(formatVersion), _contentSchemaVersion(contentSchemaVersion),
      _createdAtUtc(std::move(createdAtUtc)), _source(std::move(source)), _security(std::move(security)),
      _payload(std::move(payload)), _inventory(std::move(inventory)) {}

// Fills in the fixed kind, versions and security declaration, so callers supply just the time, the
// source and the two descriptors. Throws if one of these is invalid.
LegacyBackupManifest LegacyBackupManifest::v1(const QDateTime &createdAtUtc, const LegacyBackupSource &source,
                                              const LegacyBackupFileDescriptor &payload,
                                              const LegacyBackupFileDescriptor &inventory) {
    LegacyBackupManifest manifest(kindName(), 1, 1, createdAtUtc, source, LegacyBackupSecurity::v1(), payload, inventory);
    manifest.validate();
    return manifest;
}

// Writes exactly three digits of milliseconds and a literal Z: 12 ms past 07:08:09 UTC ends in
// T07:08:09.012Z. The conversion to UTC comes first, so the Z is true for a time given in another
// zone as well.
QString LegacyBackupManifest::formatCreatedAt(const QDateTime &utc) {
    return utc.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

Json LegacyBackupManifest::toJson() const {
    Json object = Json::object();
    object["kind"] = json::toStd(_kind);
    object["formatVersion"] = _formatVersion;
    object["contentSchemaVersion"] = _contentSchemaVersion;
    object["createdAtUtc"] = json::toStd(formatCreatedAt(_createdAtUtc));
    object["source"] = _source.toJson();
    object["security"] = _security.toJson();
    object["payload"] = _payload.toJson();
    object["inventory"] = _inventory.toJson();
    return object;
}

// The nested parts check themselves while being read, before the kind and versions are compared in
// validate. A manifest with both a foreign version and a foreign security declaration therefore
// reports the security one.
LegacyBackupManifest LegacyBackupManifest::fromJson(const Json &object) {
    const QString createdText = LegacyContractFields::string(object, "createdAtUtc");
    const std::optional<QDateTime> createdAt = parseIsoDateTime(createdText);
    // Text that cannot be parsed is refused here; a time that parses but is not UTC is left to
    // validate.
    if (!createdAt) throw LegacyBackupContractException(QStringLiteral("Legacy backup creation time is invalid."));
    const QString kind = LegacyContractFields::string(object, "kind");
    const qint64 formatVersion = LegacyContractFields::integer(object, "formatVersion");
    const qint64 contentSchemaVersion = LegacyContractFields::integer(object, "contentSchemaVersion");
    LegacyBackupSource source = LegacyBackupSource::fromJson(LegacyContractFields::object(object, "source"));
    LegacyBackupSecurity security = LegacyBackupSecurity::fromJson(LegacyContractFields::object(object, "security"));
    LegacyBackupFileDescriptor payload = LegacyBackupFileDescriptor::fromJson(LegacyContractFields::object(object, "payload"));
    LegacyBackupFileDescriptor inventory =
        LegacyBackupFileDescriptor::fromJson(LegacyContractFields::object(object, "inventory"));
    LegacyBackupManifest manifest(kind, formatVersion, contentSchemaVersion, *createdAt, std::move(source),
                                  std::move(security), std::move(payload), std::move(inventory));
    // Checks the nested parts a second time, but it is the first check of kind, versions, time
    // zone and paths.
    manifest.validate();
    return manifest;
}

// Kind and versions come first, so a manifest built directly with a foreign format is reported as
// unsupported before its details are looked at.
void LegacyBackupManifest::validate() const {
    if (_kind != kindName() || _formatVersion != 1 || _contentSchemaVersion != 1) {
        throw LegacyBackupContractException(QStringLiteral("Unsupported legacy backup kind or version."));
    }
    // The time must already be in UTC; it is not converted, even though formatCreatedAt could do
    // so.
    if (!_createdAtUtc.isValid() || _createdAtUtc.timeSpec() != Qt::UTC) {
        throw LegacyBackupContractException(QStringLiteral("Legacy backup creation time must be UTC."));
    }
    _source.validate();
    _security.validate();
    _payload.validate();
    _inventory.validate();
    // A descriptor cannot check its own path, since the same type serves for payload and
    // inventory. Each path must equal its fixed name exactly, so a manifest cannot point to
    // another archive entry.
    if (_payload.path() != payloadPath() || _inventory.path() != inventoryPath()) {
        throw LegacyBackupContractException(QStringLiteral("Legacy backup contains an unexpected archive entry path."));
    }
}

} // namespace inkvale
