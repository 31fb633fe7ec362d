/*
 * Turns a captured archive into the manifest bytes to send and a content fingerprint, both derived
 * once at construction.
 */
#include "features/cloud_backup/domain/cloud_backup_snapshot.h"

#include "features/cloud_backup/domain/portable_backup_json.h"

namespace inkvale {

CloudBackupSnapshot::CloudBackupSnapshot(PortableWorkBackupArchive archive)
    : _archive(std::move(archive)), _manifestBytes(_archive.manifest().encode()),
      _contentHash(_contentFingerprint(_archive.manifest())) {
    // Shared buffers would let a change elsewhere reach what was declared to the server.
    _manifestBytes.detach();
}

// Describes the stored bytes rather than a new encoding, so descriptor and upload agree.
PortableBackupObject CloudBackupSnapshot::manifestObject() const {
    return portableBackupObjectForBytes(_manifestBytes, QStringLiteral("manifest.json"), QStringLiteral("application/json"));
}

QString CloudBackupSnapshot::_contentFingerprint(const PortableWorkBackupManifest &manifest) {
    Json object = manifest.toJson();
    Json &payload = object["workPayload"];
    const auto work = payload.find("work");
    // Only this local copy loses the member; the manifest bytes keep it, so their own hash differs
    // from the content hash.
    if (work != payload.end() && work->is_object()) work->erase("lastOpenedAt");
    return portableSha256Hex(encodePortableBackupJson(object));
}

} // namespace inkvale
