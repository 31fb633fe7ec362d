#pragma once

#include "shared/domain/app_exception.h"

namespace inkvale {

// The failures of the legacy readers and writers. Each carries a fixed English message (or, for
// a cloud document, a failure code) and never a piece of the legacy data it read: snapshot
// text, record data and account evidence hold the old account's secrets.

// A snapshot that is not the capture format (not JSON, wrong version, fields of a wrong type).
class LegacySnapshotExtractionException : public AppException {
public:
    explicit LegacySnapshotExtractionException(QString message)
        : AppException(QStringLiteral("legacy_snapshot_invalid"), std::move(message)) {}
    QString toString() const override;
};

// A source record or archive manifest that breaks the contract of the portable format.
class LegacyBackupContractException : public AppException {
public:
    explicit LegacyBackupContractException(QString message)
        : AppException(QStringLiteral("legacy_backup_contract_invalid"), std::move(message)) {}
    QString toString() const override;
};

// An export archive that cannot be written, or one that is damaged, altered or foreign.
class LegacyBackupCodecException : public AppException {
public:
    explicit LegacyBackupCodecException(QString message)
        : AppException(QStringLiteral("legacy_backup_codec_failed"), std::move(message)) {}
    QString toString() const override;
};

// An export that could not be captured or saved durably.
class LegacyMigrationExportException : public AppException {
public:
    explicit LegacyMigrationExportException(QString message)
        : AppException(QStringLiteral("legacy_migration_export_failed"), std::move(message)) {}
    QString toString() const override;
};

// A cloud document that cannot be read; the code is the failure ("invalid_book",
// "duplicate_record_id:QJ_Actors", …).
class LegacyIkvxCloudFileException : public AppException {
public:
    explicit LegacyIkvxCloudFileException(QString failureCode) : AppException(failureCode, failureCode) {}
    QString toString() const override;
};

} // namespace inkvale
