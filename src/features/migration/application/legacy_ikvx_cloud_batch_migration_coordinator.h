#pragma once

#include "features/migration/application/legacy_file_migration_coordinators.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace inkvale {

class LegacyCloudBackupRepository;

// One downloaded backup file: its server id, its file name (the display name) and its text.
struct LegacyIkvxCloudBatchCandidate {
    QString id;
    QString name;
    QString content;
};

struct LegacyIkvxCloudBatchFilePreview {
    QString id;
    QString name;
    std::optional<LegacyIkvxCloudFileMigrationPreview> preview;
    // Why preparing the document failed.
    std::optional<QString> errorCode;

    bool canImport() const { return preview && preview->blockedWorkCount == 0; }
};

struct LegacyIkvxCloudBatchPreview {
    QString sessionId;
    QString planFingerprint;
    QList<LegacyIkvxCloudBatchFilePreview> files;

    int importableFileCount() const;
    int blockedFileCount() const { return int(files.size()) - importableFileCount(); }
    qint64 workCount() const;
};

enum class LegacyIkvxCloudBatchFileResultStatus { imported, importedWithPeopleWarning, skipped, failed };

struct LegacyIkvxCloudBatchFileResult {
    QString id;
    QString name;
    LegacyIkvxCloudBatchFileResultStatus status = LegacyIkvxCloudBatchFileResultStatus::skipped;
    // The failure or skip reason, or the people warning.
    std::optional<QString> code;

    bool operator==(const LegacyIkvxCloudBatchFileResult &) const = default;
};

struct LegacyIkvxCloudBatchMigrationResult {
    QList<LegacyIkvxCloudBatchFileResult> files;

    int importedCount() const;
    int peopleWarningCount() const;
};

class LegacyIkvxCloudBatchMigrationException final : public AppException {
public:
    explicit LegacyIkvxCloudBatchMigrationException(QString code) : AppException(code, code) {}
    QString toString() const override;
};

// Many cloud documents in one confirmed batch: each is prepared by a cloud-file flow of its
// own, one combined preview is shown, and after one confirmation the importable documents
// are imported one after another. A document that cannot be prepared or imported never
// stops the others.
class LegacyIkvxCloudBatchMigrationCoordinator {
public:
    static constexpr int maxCandidates = 500;

    // Every document's flow shares the materializer factories of `cloudFile`.
    explicit LegacyIkvxCloudBatchMigrationCoordinator(std::shared_ptr<LegacyIkvxCloudFileMigrationCoordinator> cloudFile);

    QCoro::Task<LegacyIkvxCloudBatchPreview> prepare(QList<LegacyIkvxCloudBatchCandidate> candidates);
    QCoro::Task<LegacyIkvxCloudBatchMigrationResult> importAfterExplicitConfirmation(QString planFingerprint,
                                                                                     QString sessionId);

    // The fingerprint of prepared documents: per document its id, "|" and its plan
    // fingerprint or error code, one line each.
    static QString batchFingerprint(const QList<LegacyIkvxCloudBatchFilePreview> &files);

private:
    struct PreparedBatch;

    std::shared_ptr<LegacyIkvxCloudFileMigrationCoordinator> _cloudFile;
    std::shared_ptr<PreparedBatch> _prepared;
    std::shared_ptr<bool> _busy = std::make_shared<bool>(false);
};

// A backup file that could not be brought down or read as text, and why.
struct LegacyCloudBatchGatheringFailure {
    QString id;
    QString name;
    QString code;

    bool operator==(const LegacyCloudBatchGatheringFailure &) const = default;
};

struct LegacyCloudBatchGathering {
    QList<LegacyIkvxCloudBatchCandidate> candidates;
    QList<LegacyCloudBatchGatheringFailure> failures;
};

struct LegacyCloudBatchGatheringLimits {
    int maxFiles = LegacyIkvxCloudBatchMigrationCoordinator::maxCandidates;
    // The downloads together stay below this ("legacy_cloud_backup_too_large").
    qint64 maxTotalBytes = qint64(512) * 1024 * 1024;
};

// The candidates of the recovery page and the direct upgrade: every page of backups from the
// first cursor, each file downloaded in turn and read as strict UTF-8. A file that fails is
// listed with its code and the rest go on. Throws LegacyCloudBackupRepositoryException when
// listing fails, past the file limit ("legacy_cloud_backup_too_many_files"), past the byte
// limit, or for a page that would page forever ("legacy_cloud_backup_response_invalid").
QCoro::Task<LegacyCloudBatchGathering> gatherLegacyCloudBatchCandidates(std::shared_ptr<LegacyCloudBackupRepository> repository,
                                                                        LegacyCloudBatchGatheringLimits limits = {});

} // namespace inkvale
