/*
 * Gives each migration exception its printable form: the class name and the message, except that
 * the cloud file exception shows its failure code in parentheses, as in
 * LegacyIkvxCloudFileException(invalid_book).
 */
#include "features/migration/domain/legacy_migration_exceptions.h"

namespace inkvale {

QString LegacySnapshotExtractionException::toString() const {
    return QStringLiteral("LegacySnapshotExtractionException: ") + message();
}

QString LegacyBackupContractException::toString() const { return QStringLiteral("LegacyBackupContractException: ") + message(); }

QString LegacyBackupCodecException::toString() const { return QStringLiteral("LegacyBackupCodecException: ") + message(); }

QString LegacyMigrationExportException::toString() const { return QStringLiteral("LegacyMigrationExportException: ") + message(); }

QString LegacyIkvxCloudFileException::toString() const {
    return QStringLiteral("LegacyIkvxCloudFileException(") + code() + QLatin1Char(')');
}

} // namespace inkvale
