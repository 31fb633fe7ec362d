#pragma once

#include "features/migration/domain/legacy_backup_manifest.h"
#include "features/migration/domain/legacy_snapshot_extraction.h"

#include <QByteArray>
#include <QDateTime>

namespace inkvale {

// How much an archive may declare or inflate to before it is refused as too large.
struct LegacyBackupArchiveLimits {
    qint64 maxManifestBytes = qint64(1) * 1024 * 1024;
    // The payload and the inventory together.
    qint64 maxContentBytes = qint64(512) * 1024 * 1024;
};

// The legacy export archive (".ivlegacy"): a ZIP of exactly "manifest.json",
// "payload/content.json" and "report/inventory.json", the last two the extraction's documents
// byte for byte, described by the manifest with lengths, SHA-256 digests and logical counts.
// Reading works in memory and refuses a damaged, altered, foreign or oversized archive before
// any of its content is used: the layout first, then the manifest, then each entry's length
// and digest, then the content's shape, stores and counts. Account records holding a
// credential are refused on writing and on reading alike. Failures raise
// LegacyBackupCodecException or LegacyBackupContractException. Stateless.
class LegacyBackupArchiveCodec {
public:
    explicit LegacyBackupArchiveCodec(LegacyBackupArchiveLimits limits = {}) : _limits(limits) {}

    QByteArray encode(const QDateTime &createdAtUtc, const LegacySnapshotExtraction &extraction) const;
    DecodedLegacyBackup decode(const QByteArray &bytes) const;

    // "inkvale-legacy-<yyyyMMdd>-<HHmmss>.ivlegacy" of the UTC time, the year unpadded.
    static QString fileNameFor(const QDateTime &createdAtUtc);

private:
    LegacyBackupArchiveLimits _limits;
};

} // namespace inkvale
