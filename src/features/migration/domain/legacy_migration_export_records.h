#pragma once

#include "features/migration/domain/legacy_backup_downloads_receipt.h"

#include <QByteArray>
#include <QString>

namespace inkvale {

// An export archive as generated: its file name and bytes.
struct LegacyMigrationExportPackage {
    QString fileName;
    QByteArray bytes;
};

// An export archive that was proved to read back and was saved where the receipt says.
struct LegacyMigrationDurableExport {
    LegacyMigrationExportPackage package;
    LegacyBackupDownloadsReceipt receipt;
};

} // namespace inkvale
