#include "features/migration/data/legacy_migration_export_service.h"

#include "app/platform/app_clock.h"
#include "features/migration/data/legacy_backup_archive_codec.h"
#include "features/migration/data/legacy_migration_gateway.h"
#include "features/migration/data/legacy_snapshot_extractor.h"
#include "features/migration/domain/legacy_migration_exceptions.h"
#include "shared/data/file_task.h"

namespace inkvale {

namespace {

// The one export of the process. Tested and set on the UI thread before the first wait.
bool legacyExportPending = false;

// Clears the flag however the export ends, by a failure too.
struct LegacyExportPendingGuard {
    LegacyExportPendingGuard() { legacyExportPending = true; }
    ~LegacyExportPendingGuard() { legacyExportPending = false; }
    LegacyExportPendingGuard(const LegacyExportPendingGuard &) = delete;
    LegacyExportPendingGuard &operator=(const LegacyExportPendingGuard &) = delete;
};

} // namespace

LegacyMigrationExportService::LegacyMigrationExportService(std::shared_ptr<LegacyMigrationGateway> gateway,
                                                           std::shared_ptr<AppClock> clock)
    : _gateway(std::move(gateway)), _clock(clock ? std::move(clock) : AppClock::system()) {}

QCoro::Task<LegacyMigrationDurableExport> LegacyMigrationExportService::exportToDownloads() {
    if (legacyExportPending) throw LegacyMigrationExportException(QStringLiteral("A legacy migration operation is already pending."));
    const LegacyExportPendingGuard pending;
    // The service may go away while this waits; what the export needs is held here.
    const std::shared_ptr<LegacyMigrationGateway> gateway = _gateway;
    const QDateTime createdAt = _clock->nowUtc();
    const QString snapshot = co_await gateway->captureSnapshot();
    const LegacyBackupSourcePlatform platform = gateway->sourcePlatform();
    const auto build = [platform, snapshot, createdAt] {
        const LegacySnapshotExtraction extraction = LegacySnapshotExtractor().extract(platform, snapshot);
        const LegacyBackupArchiveCodec codec;
        QByteArray bytes = codec.encode(createdAt, extraction);
        // The proof reads a copy of its own, so nothing the decoder does can touch what is saved.
        codec.decode(QByteArray(bytes.constData(), bytes.size()));
        return LegacyMigrationExportPackage{LegacyBackupArchiveCodec::fileNameFor(createdAt), std::move(bytes)};
    };
    LegacyMigrationExportPackage package = co_await runComputeTask(build);
    LegacyBackupDownloadsReceipt receipt = co_await gateway->saveBackupToDownloads(package.bytes, package.fileName);
    if (receipt.displayName() != package.fileName) {
        throw LegacyMigrationExportException(QStringLiteral("Saved legacy backup name does not match the generated package."));
    }
    co_return LegacyMigrationDurableExport{std::move(package), std::move(receipt)};
}

} // namespace inkvale
