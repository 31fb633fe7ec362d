/*
 * Turns a backup manifest into canonical JSON bytes and back, refusing one that breaks the
 * format's rules. Both decode overloads parse their input and hand it to _fromParsed, which checks
 * the JSON structure and then calls the public constructor. The constructor checks the version,
 * work id and descriptors, so a manifest read from text meets the same rules as one built in
 * memory.
 */
#include "features/cloud_backup/domain/portable_work_backup_manifest.h"

#include "features/cloud_backup/domain/portable_backup_errors.h"
#include "features/cloud_backup/domain/portable_backup_json.h"
#include "shared/domain/text_rules.h"

#include <QSet>

namespace inkvale {

namespace {
[[noreturn]] void throwPortableManifestInvalid() {
    throw PortableBackupFormatError(QStringLiteral("portable_backup_manifest_invalid"));
}
} // namespace

PortableWorkBackupManifest::PortableWorkBackupManifest(QList<PortableBackupObject> objects, QString workId,
                                                       Json workPayload, qint64 schemaVersion)
    : _schemaVersion(schemaVersion), _workId(std::move(workId)), _workPayload(std::move(workPayload)),
      _objects(std::move(objects)) {
    // The member is tested, not the parameter, because workId was moved from in the initializer
    // list.
    if (TextRules::isBlank(_workId) || _schemaVersion != currentSchemaVersion) throwPortableManifestInvalid();
    QSet<QString> paths;
    paths.reserve(_objects.size());
    for (const PortableBackupObject &descriptor : std::as_const(_objects)) {
        descriptor.validate();
        // Paths are compared exactly, so "a/B" and "a/b" count as two objects.
        if (paths.contains(descriptor.logicalPath)) {
            throw PortableBackupFormatError(QStringLiteral("portable_backup_path_duplicate"));
        }
        paths.insert(descriptor.logicalPath);
    }
}

Json PortableWorkBackupManifest::toJson() const {
    Json object = Json::object();
    // The writer emits members in insertion order, so moving one of these assignments changes the
    // encoded bytes for the same content.
    object["schemaVersion"] = _schemaVersion;
    object["workId"] = portableJsonText(_workId);
    object["workPayload"] = _workPayload;
    Json list = Json::array();
    for (const PortableBackupObject &descriptor : _objects) list.push_back(descriptor.toJson());
    object["objects"] = std::move(list);
    return object;
}

QByteArray PortableWorkBackupManifest::encode() const { return encodePortableBackupJson(toJson()); }

PortableWorkBackupManifest PortableWorkBackupManifest::decode(const QByteArray &utf8Text) {
    return _fromParsed(json::parseBytes(utf8Text));
}

PortableWorkBackupManifest PortableWorkBackupManifest::decode(const QString &text) {
    return _fromParsed(json::parse(text));
}

PortableWorkBackupManifest PortableWorkBackupManifest::_fromParsed(const Json &value) {
    if (!value.is_object()) throwPortableManifestInvalid();
    const auto objects = value.find("objects");
    const auto payload = value.find("workPayload");
    // The tests against end come first because an end iterator must not be dereferenced.
    if (objects == value.end() || !objects->is_array() || payload == value.end() || !payload->is_object()) {
        throwPortableManifestInvalid();
    }
    // All elements are checked before any is read, so fromJson below receives only objects.
    for (const Json &element : *objects) {
        if (!element.is_object()) throwPortableManifestInvalid();
    }
    // The constructor refuses both defaults: 0 is not the current version and "" is blank. A
    // missing member thus ends as a format error.
    const qint64 schemaVersion = json::strictInt(value, "schemaVersion", 0);
    QString workId = json::strictString(value, "workId");
    QList<PortableBackupObject> descriptors;
    descriptors.reserve(qsizetype(objects->size()));
    for (const Json &element : *objects) descriptors.append(PortableBackupObject::fromJson(element));
    return PortableWorkBackupManifest(std::move(descriptors), std::move(workId), *payload, schemaVersion);
}

} // namespace inkvale
