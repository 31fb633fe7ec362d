#pragma once

#include "features/migration/domain/legacy_migration_export_records.h"

#include <qcoro/qcorotask.h>

#include <memory>

namespace inkvale {

class AppClock;
class LegacyMigrationGateway;

// Writes the legacy data to an archive the user keeps before anything is imported: captures a
// snapshot through the gateway, extracts it, encodes it, proves the bytes read back, and only
// then asks the gateway to save them. One export runs at a time in the whole process; a second
// call while one is pending fails at once with LegacyMigrationExportException "A legacy
// migration operation is already pending.".
class LegacyMigrationExportService {
public:
    explicit LegacyMigrationExportService(std::shared_ptr<LegacyMigrationGateway> gateway,
                                          std::shared_ptr<AppClock> clock = nullptr);

    QCoro::Task<LegacyMigrationDurableExport> exportToDownloads();

private:
    std::shared_ptr<LegacyMigrationGateway> _gateway;
    std::shared_ptr<AppClock> _clock;
};

} // namespace inkvale
