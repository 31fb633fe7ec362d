/*
 * Does all checking of a receipt in the constructor, so code that receives one need not test its
 * fields again.
 */
#include "features/migration/domain/legacy_backup_downloads_receipt.h"

#include "features/migration/domain/legacy_migration_exceptions.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

LegacyBackupDownloadsReceipt::LegacyBackupDownloadsReceipt(QString uri, QString displayName, QString relativePath,
                                                           QDateTime savedAtUtc)
    : _uri(std::move(uri)), _displayName(std::move(displayName)), _relativePath(std::move(relativePath)),
      _savedAtUtc(std::move(savedAtUtc)) {
    // Reads the members because the parameters have already been moved from. A valid local time is
    // refused, not converted.
    if (TextRules::isBlank(_uri) || TextRules::isBlank(_displayName) || TextRules::isBlank(_relativePath) ||
        !_savedAtUtc.isValid() || _savedAtUtc.timeSpec() != Qt::UTC) {
        throw LegacyMigrationExportException(QStringLiteral("Durable legacy backup receipt is incomplete."));
    }
}

} // namespace inkvale
