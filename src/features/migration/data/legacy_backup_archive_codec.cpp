#include "features/migration/data/legacy_backup_archive_codec.h"

#include "features/migration/domain/legacy_migration_exceptions.h"
#include "features/migration/domain/legacy_store_layout.h"
#include "shared/domain/text_rules.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QSet>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <algorithm>
#include <limits>

namespace inkvale {

namespace {

constexpr int archiveMaxEntries = 64;
constexpr qint64 archiveChunk = 256 * 1024;

QString archiveManifestEntry() { return QStringLiteral("manifest.json"); }

[[noreturn]] void archiveFails(const QString &message) { throw LegacyBackupCodecException(message); }
[[noreturn]] void archiveUnreadable() { archiveFails(QStringLiteral("Legacy backup is not a readable ZIP archive.")); }
[[noreturn]] void archiveTooLarge() { archiveFails(QStringLiteral("Legacy backup is too large.")); }
[[noreturn]] void archiveNotLayout() { archiveFails(QStringLiteral("Legacy backup entries do not match the version-1 layout.")); }
[[noreturn]] void archiveNotJson(const char *label) {
    archiveFails(QStringLiteral("Legacy backup %1 is not a valid UTF-8 JSON object.").arg(QLatin1String(label)));
}
[[noreturn]] void archiveObjectMissing(const char *label, const char *key) {
    archiveFails(QStringLiteral("Legacy backup %1 object is missing: %2").arg(QLatin1String(label), QLatin1String(key)));
}

QString archiveSha256(const QByteArray &bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// A plain file: no directory, no link, no device. Unix modes are read where the archive was
// made on Unix, the DOS directory bit elsewhere.
bool archiveIsRegularFile(const QuaZipFileInfo64 &info) {
    if (info.name.endsWith(QLatin1Char('/'))) return false;
    constexpr quint16 madeOnUnix = 3;
    const quint32 type = (info.externalAttr >> 16) & 0170000;
    if ((info.versionCreated >> 8) == madeOnUnix && type != 0) return type == 0100000;
    return (info.externalAttr & 0x10) == 0;
}

// The object members of a JSON object with exactly the twelve store keys.
bool archiveHasStoreSet(const Json &stores) {
    if (stores.size() != LegacyStoreLayout::storeKeys().size()) return false;
    for (auto it = stores.begin(); it != stores.end(); ++it) {
        if (!LegacyStoreLayout::isStoreKey(it.key())) return false;
    }
    return true;
}

const Json *archiveMember(const Json &object, const char *key) {
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

void archiveCheckStoreRule(const std::string &store, const Json &data) {
    if (store == "AppQJ34_Settings") {
        for (auto it = data.begin(); it != data.end(); ++it) {
            if (!LegacyStoreLayout::isWritingSetting(it.key())) archiveFails(QStringLiteral("Legacy payload contains an unsupported writing setting."));
        }
    } else if (store == "APP_Settings") {
        for (auto it = data.begin(); it != data.end(); ++it) {
            if (!LegacyStoreLayout::isApplicationSetting(it.key())) {
                archiveFails(QStringLiteral("Legacy payload contains an unsupported application setting."));
            }
        }
    } else if (store == "APP_Users" && LegacyStoreLayout::holdsCredential(data)) {
        archiveFails(QStringLiteral("Legacy payload contains a reusable identity credential."));
    }
}

// The payload's logical count: its records plus its direct values.
qint64 archiveValidatePayload(const Json &payload, const LegacyBackupSource &expected) {
    const Json *schemaVersion = archiveMember(payload, "schemaVersion");
    if (!schemaVersion || !schemaVersion->is_number() || *schemaVersion != 1) archiveFails(QStringLiteral("Legacy payload schema version is unsupported."));
    const Json *source = archiveMember(payload, "source");
    if (!source || !source->is_object()) archiveObjectMissing("payload", "source");
    if (!(LegacyBackupSource::fromJson(*source) == expected)) archiveFails(QStringLiteral("Legacy payload source does not match the manifest."));
    const Json *stores = archiveMember(payload, "stores");
    if (!stores || !stores->is_object()) archiveObjectMissing("payload", "stores");
    if (!archiveHasStoreSet(*stores)) archiveFails(QStringLiteral("Legacy payload store set is unsupported."));
    qint64 count = 0;
    for (const std::string &store : LegacyStoreLayout::walkOrder()) {
        const Json &records = stores->at(store);
        if (!records.is_array()) archiveFails(QStringLiteral("Legacy payload store is not a record list: ") + QString::fromStdString(store));
        for (const Json &record : records) {
            const Json *legacyId = record.is_object() ? archiveMember(record, "legacyId") : nullptr;
            const Json *storageKey = record.is_object() ? archiveMember(record, "storageKey") : nullptr;
            const Json *data = record.is_object() ? archiveMember(record, "data") : nullptr;
            if (!legacyId || !legacyId->is_string() || !storageKey || !storageKey->is_string() || !data || !data->is_object()) {
                archiveFails(QStringLiteral("Legacy payload record is invalid: ") + QString::fromStdString(store));
            }
            archiveCheckStoreRule(store, *data);
            ++count;
        }
    }
    const Json *directValues = archiveMember(payload, "directValues");
    if (!directValues || !directValues->is_object()) archiveObjectMissing("payload", "directValues");
    const auto &directKeys = LegacyStoreLayout::directValueKeys();
    for (auto it = directValues->begin(); it != directValues->end(); ++it) {
        if (std::find(directKeys.begin(), directKeys.end(), it.key()) == directKeys.end()) {
            archiveFails(QStringLiteral("Legacy payload contains an unsupported direct value."));
        }
        if (!it.value().is_string()) archiveFails(QStringLiteral("Legacy payload direct values must remain strings."));
        ++count;
    }
    return count;
}

// The inventory's number of warnings.
qint64 archiveValidateInventory(const Json &inventory, qint64 logicalCount) {
    const Json *schemaVersion = archiveMember(inventory, "schemaVersion");
    const Json *sourceEntryCount = archiveMember(inventory, "sourceEntryCount");
    const Json *directValueCount = archiveMember(inventory, "directValueCount");
    const Json *exportedEntryCount = archiveMember(inventory, "exportedEntryCount");
    if (!schemaVersion || !schemaVersion->is_number() || *schemaVersion != 1 || !sourceEntryCount ||
        !sourceEntryCount->is_number_integer() || !directValueCount || !directValueCount->is_number_integer() ||
        !exportedEntryCount || !exportedEntryCount->is_number_integer() || *exportedEntryCount != logicalCount) {
        archiveFails(QStringLiteral("Legacy backup inventory counts are invalid."));
    }
    const Json *stores = archiveMember(inventory, "stores");
    if (!stores || !stores->is_object()) archiveObjectMissing("inventory", "stores");
    if (!archiveHasStoreSet(*stores)) archiveFails(QStringLiteral("Legacy backup inventory store set is invalid."));
    const Json *warnings = archiveMember(inventory, "warnings");
    const bool listOfObjects = warnings && warnings->is_array() &&
                               std::all_of(warnings->begin(), warnings->end(), [](const Json &warning) { return warning.is_object(); });
    if (!listOfObjects) archiveFails(QStringLiteral("Legacy backup inventory warnings are invalid."));
    return qint64(warnings->size());
}

// Strict UTF-8 JSON object: no repaired bytes and no byte-order mark (JSON text has none; the
// parser would skip it silently).
std::optional<Json> archiveStrictJsonObject(const QByteArray &bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF") || TextRules::firstInvalidUtf8Offset(bytes)) return std::nullopt;
    std::optional<Json> decoded = json::tryParseBytes(bytes);
    if (!decoded || !decoded->is_object()) return std::nullopt;
    return decoded;
}

void archiveAddEntry(QuaZip &zip, const QString &name, const QByteArray &bytes, const QDateTime &createdAtUtc) {
    QuaZipNewInfo info(name);
    info.dateTime = createdAtUtc;
    // A regular file, rw-r--r--.
    info.externalAttr = quint32(0100644) << 16;
    QuaZipFile entry(&zip);
    if (!entry.open(QIODevice::WriteOnly, info, nullptr, 0, Z_DEFLATED, Z_DEFAULT_COMPRESSION) ||
        entry.write(bytes) != bytes.size()) {
        archiveFails(QStringLiteral("Legacy backup archive could not be written."));
    }
    entry.close();
    if (entry.getZipError() != ZIP_OK) archiveFails(QStringLiteral("Legacy backup archive could not be written."));
}

// The current entry inflated whole, refused once it passes `cap` bytes (its declared size was
// checked before; this guards against a size that lies).
QByteArray archiveReadCurrent(QuaZip &zip, qint64 declared, qint64 cap) {
    QuaZipFile entry(&zip);
    if (!entry.open(QIODevice::ReadOnly)) archiveUnreadable();
    QByteArray bytes;
    bytes.reserve(qsizetype(std::min(declared, cap)));
    while (true) {
        const qsizetype at = bytes.size();
        const qint64 room = std::min<qint64>(archiveChunk, cap - at + 1);
        bytes.resize(at + qsizetype(room));
        const qint64 read = entry.read(bytes.data() + at, room);
        if (read < 0) archiveUnreadable();
        bytes.resize(at + qsizetype(read));
        if (read == 0) break;
        if (bytes.size() > cap) archiveTooLarge();
    }
    entry.close();
    if (entry.getZipError() != UNZ_OK) archiveUnreadable();
    return bytes;
}

QByteArray archiveReadEntry(QuaZip &zip, const QString &name, qint64 declared, qint64 cap) {
    if (!zip.setCurrentFile(name, QuaZip::csSensitive)) archiveUnreadable();
    return archiveReadCurrent(zip, declared, cap);
}

void archiveCheckIntegrity(const QByteArray &bytes, const LegacyBackupFileDescriptor &descriptor) {
    if (bytes.size() != descriptor.byteLength() || archiveSha256(bytes) != descriptor.sha256()) {
        archiveFails(QStringLiteral("Legacy backup entry failed integrity validation: ") + descriptor.path());
    }
}

qint64 archiveDeclaredSize(const QuaZipFileInfo64 &info) {
    return qint64(std::min<quint64>(info.uncompressedSize, quint64(std::numeric_limits<qint64>::max())));
}

} // namespace

QString LegacyBackupArchiveCodec::fileNameFor(const QDateTime &createdAtUtc) {
    const QDateTime utc = createdAtUtc.toUTC();
    return QStringLiteral("inkvale-legacy-") + QString::number(utc.date().year()) + utc.toString(QStringLiteral("MMdd-HHmmss")) +
           QStringLiteral(".ivlegacy");
}

QByteArray LegacyBackupArchiveCodec::encode(const QDateTime &createdAtUtc, const LegacySnapshotExtraction &extraction) const {
    if (!createdAtUtc.isValid() || createdAtUtc.timeSpec() != Qt::UTC) archiveFails(QStringLiteral("Legacy backup creation time must be UTC."));
    const QByteArray payloadBytes = extraction.encodePayload();
    const QByteArray inventoryBytes = extraction.encodeInventory();
    const qint64 logicalCount = archiveValidatePayload(extraction.payload(), extraction.source());
    const qint64 warningCount = archiveValidateInventory(extraction.inventory(), logicalCount);
    if (logicalCount != extraction.exportedEntryCount() || warningCount != extraction.warningCount()) {
        archiveFails(QStringLiteral("Legacy extraction counts do not match its portable documents."));
    }
    const LegacyBackupFileDescriptor payload(LegacyBackupManifest::payloadPath(), payloadBytes.size(), archiveSha256(payloadBytes),
                                             logicalCount);
    const LegacyBackupFileDescriptor inventory(LegacyBackupManifest::inventoryPath(), inventoryBytes.size(),
                                               archiveSha256(inventoryBytes), warningCount);
    payload.validate();
    inventory.validate();
    const LegacyBackupManifest manifest = LegacyBackupManifest::v1(createdAtUtc, extraction.source(), payload, inventory);

    QByteArray archive;
    {
        QBuffer buffer(&archive);
        QuaZip zip(&buffer);
        zip.setUtf8Enabled(true);
        if (!zip.open(QuaZip::mdCreate)) archiveFails(QStringLiteral("Legacy backup archive could not be written."));
        archiveAddEntry(zip, archiveManifestEntry(), QByteArray::fromStdString(manifest.toJson().dump()), createdAtUtc);
        archiveAddEntry(zip, LegacyBackupManifest::payloadPath(), payloadBytes, createdAtUtc);
        archiveAddEntry(zip, LegacyBackupManifest::inventoryPath(), inventoryBytes, createdAtUtc);
        zip.close();
        if (zip.getZipError() != ZIP_OK) archiveFails(QStringLiteral("Legacy backup archive could not be written."));
    }
    return archive;
}

DecodedLegacyBackup LegacyBackupArchiveCodec::decode(const QByteArray &bytes) const {
    QBuffer buffer;
    buffer.setData(bytes);
    QuaZip zip(&buffer);
    zip.setUtf8Enabled(true);
    if (!zip.open(QuaZip::mdUnzip)) archiveUnreadable();

    // The central directory first: names, kinds and declared sizes, before anything inflates.
    QHash<QString, qint64> declared;
    int entries = 0;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        if (++entries > archiveMaxEntries) archiveNotLayout();
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info)) archiveUnreadable();
        if (!archiveIsRegularFile(info) || declared.contains(info.name)) {
            archiveFails(QStringLiteral("Legacy backup contains a directory or duplicate entry."));
        }
        declared.insert(info.name, archiveDeclaredSize(info));
    }
    if (zip.getZipError() != UNZ_OK && zip.getZipError() != UNZ_END_OF_LIST_OF_FILE) archiveUnreadable();
    const QSet<QString> layout = {archiveManifestEntry(), LegacyBackupManifest::payloadPath(), LegacyBackupManifest::inventoryPath()};
    if (QSet<QString>(declared.keyBegin(), declared.keyEnd()) != layout) archiveNotLayout();
    const qint64 manifestDeclared = declared.value(archiveManifestEntry());
    const qint64 payloadDeclared = declared.value(LegacyBackupManifest::payloadPath());
    const qint64 inventoryDeclared = declared.value(LegacyBackupManifest::inventoryPath());
    if (manifestDeclared > _limits.maxManifestBytes || payloadDeclared > _limits.maxContentBytes ||
        inventoryDeclared > _limits.maxContentBytes - payloadDeclared) {
        archiveTooLarge();
    }

    const std::optional<Json> manifestObject =
        archiveStrictJsonObject(archiveReadEntry(zip, archiveManifestEntry(), manifestDeclared, _limits.maxManifestBytes));
    if (!manifestObject) archiveNotJson("manifest");
    LegacyBackupManifest manifest = LegacyBackupManifest::fromJson(*manifestObject);

    QByteArray payloadBytes = archiveReadEntry(zip, manifest.payload().path(), payloadDeclared, _limits.maxContentBytes);
    QByteArray inventoryBytes =
        archiveReadEntry(zip, manifest.inventory().path(), inventoryDeclared, _limits.maxContentBytes - payloadBytes.size());
    archiveCheckIntegrity(payloadBytes, manifest.payload());
    archiveCheckIntegrity(inventoryBytes, manifest.inventory());
    std::optional<Json> payload = archiveStrictJsonObject(payloadBytes);
    payloadBytes = QByteArray();
    if (!payload) archiveNotJson("payload");
    const std::optional<Json> inventory = archiveStrictJsonObject(inventoryBytes);
    if (!inventory) archiveNotJson("inventory");

    const qint64 logicalCount = archiveValidatePayload(*payload, manifest.source());
    const qint64 warningCount = archiveValidateInventory(*inventory, logicalCount);
    if (logicalCount != manifest.payload().entryCount() || warningCount != manifest.inventory().entryCount()) {
        archiveFails(QStringLiteral("Legacy backup logical entry counts do not match the manifest."));
    }
    return DecodedLegacyBackup(std::move(manifest), std::move(*payload));
}

} // namespace inkvale
