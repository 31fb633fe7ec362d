#include "features/migration/application/legacy_ikvx_cloud_batch_migration_coordinator.h"

#include "features/migration/application/legacy_busy_guard.h"
#include "features/migration/data/legacy_cloud_backup_repository.h"
#include "features/migration/domain/legacy_record_rules.h"
#include "shared/domain/text_rules.h"

#include <QRegularExpression>
#include <QSet>

namespace inkvale {

struct LegacyIkvxCloudBatchMigrationCoordinator::PreparedBatch {
    LegacyIkvxCloudBatchPreview preview;
    // Per file, in preview order; none where preparing failed.
    std::vector<std::shared_ptr<LegacyIkvxCloudFileMigrationCoordinator>> coordinators;
};

namespace {

[[noreturn]] void failCloudBatch(const char *code) { throw LegacyIkvxCloudBatchMigrationException(QString::fromLatin1(code)); }

constexpr QLatin1StringView unexpectedCloudFileFailure{"unexpected_cloud_file_migration_failure"};

} // namespace

QString LegacyIkvxCloudBatchMigrationException::toString() const {
    return QStringLiteral("LegacyIkvxCloudBatchMigrationException(") + code() + QLatin1Char(')');
}

int LegacyIkvxCloudBatchPreview::importableFileCount() const {
    int count = 0;
    for (const LegacyIkvxCloudBatchFilePreview &file : files) count += file.canImport() ? 1 : 0;
    return count;
}

qint64 LegacyIkvxCloudBatchPreview::workCount() const {
    qint64 count = 0;
    for (const LegacyIkvxCloudBatchFilePreview &file : files) count += file.preview ? file.preview->readyWorkCount : 0;
    return count;
}

int LegacyIkvxCloudBatchMigrationResult::importedCount() const {
    int count = 0;
    for (const LegacyIkvxCloudBatchFileResult &file : files) {
        count += file.status == LegacyIkvxCloudBatchFileResultStatus::imported ||
                         file.status == LegacyIkvxCloudBatchFileResultStatus::importedWithPeopleWarning
                     ? 1
                     : 0;
    }
    return count;
}

int LegacyIkvxCloudBatchMigrationResult::peopleWarningCount() const {
    int count = 0;
    for (const LegacyIkvxCloudBatchFileResult &file : files) {
        count += file.status == LegacyIkvxCloudBatchFileResultStatus::importedWithPeopleWarning ? 1 : 0;
    }
    return count;
}

LegacyIkvxCloudBatchMigrationCoordinator::LegacyIkvxCloudBatchMigrationCoordinator(
    std::shared_ptr<LegacyIkvxCloudFileMigrationCoordinator> cloudFile)
    : _cloudFile(std::move(cloudFile)) {}

QString LegacyIkvxCloudBatchMigrationCoordinator::batchFingerprint(const QList<LegacyIkvxCloudBatchFilePreview> &files) {
    QStringList lines;
    lines.reserve(files.size());
    for (const LegacyIkvxCloudBatchFilePreview &file : files) {
        lines << file.id + QLatin1Char('|') + (file.preview ? file.preview->planFingerprint : file.errorCode.value_or(QString()));
    }
    return legacySha256Hex(lines.join(QLatin1Char('\n')));
}

QCoro::Task<LegacyIkvxCloudBatchPreview>
LegacyIkvxCloudBatchMigrationCoordinator::prepare(QList<LegacyIkvxCloudBatchCandidate> candidates) {
    if (*_busy) failCloudBatch("cloud_batch_operation_pending");
    LegacyBusyGuard guard(_busy);
    if (candidates.isEmpty() || candidates.size() > maxCandidates) failCloudBatch("cloud_batch_size_invalid");
    static const QRegularExpression idRule(QStringLiteral("\\A[A-Za-z0-9._-]{1,512}\\z"));
    // Every id is checked before any document is read, so a bad list costs nothing.
    QSet<QString> seen;
    for (const LegacyIkvxCloudBatchCandidate &candidate : candidates) {
        if (!idRule.match(candidate.id).hasMatch() || seen.contains(candidate.id)) failCloudBatch("cloud_batch_candidate_invalid");
        seen.insert(candidate.id);
    }
    auto batch = std::make_shared<PreparedBatch>();
    for (LegacyIkvxCloudBatchCandidate &candidate : candidates) {
        auto coordinator = std::make_shared<LegacyIkvxCloudFileMigrationCoordinator>(_cloudFile->importMaterializerFactory(),
                                                                                     _cloudFile->peopleMaterializerFactory());
        LegacyIkvxCloudBatchFilePreview file{candidate.id, candidate.name, std::nullopt, std::nullopt};
        try {
            file.preview = co_await coordinator->prepare(candidate.name, std::move(candidate.content));
        } catch (const LegacyIkvxCloudFileMigrationException &failure) {
            file.errorCode = failure.code();
        } catch (...) {
            file.errorCode = unexpectedCloudFileFailure;
        }
        if (!file.preview) coordinator.reset();
        batch->preview.files.append(std::move(file));
        batch->coordinators.push_back(std::move(coordinator));
    }
    batch->preview.planFingerprint = batchFingerprint(batch->preview.files);
    batch->preview.sessionId = legacySha256Hex(QStringLiteral("cloud-batch|") + batch->preview.planFingerprint).left(24);
    _prepared = batch;
    // A copy: returning the member itself would move it out of the prepared batch.
    const LegacyIkvxCloudBatchPreview preview = batch->preview;
    co_return preview;
}

QCoro::Task<LegacyIkvxCloudBatchMigrationResult>
LegacyIkvxCloudBatchMigrationCoordinator::importAfterExplicitConfirmation(QString planFingerprint, QString sessionId) {
    if (*_busy) failCloudBatch("cloud_batch_operation_pending");
    LegacyBusyGuard guard(_busy);
    const std::shared_ptr<PreparedBatch> batch = _prepared;
    if (!batch || batch->preview.sessionId != sessionId || batch->preview.planFingerprint != planFingerprint) {
        failCloudBatch("cloud_batch_confirmation_does_not_match_preflight");
    }
    LegacyIkvxCloudBatchMigrationResult result;
    for (qsizetype index = 0; index < batch->preview.files.size(); ++index) {
        const LegacyIkvxCloudBatchFilePreview &file = batch->preview.files.at(index);
        const std::shared_ptr<LegacyIkvxCloudFileMigrationCoordinator> &coordinator = batch->coordinators.at(std::size_t(index));
        LegacyIkvxCloudBatchFileResult outcome{file.id, file.name, LegacyIkvxCloudBatchFileResultStatus::skipped, std::nullopt};
        if (!file.preview || !coordinator || file.preview->blockedWorkCount != 0) {
            outcome.code = file.errorCode.value_or(QStringLiteral("cloud_file_plan_contains_blocked_works"));
            result.files.append(std::move(outcome));
            continue;
        }
        try {
            const LegacyIkvxCloudFileMigrationResult imported =
                co_await coordinator->importAfterExplicitConfirmation(file.preview->planFingerprint, file.preview->sessionId);
            outcome.status = imported.peopleWarningCode ? LegacyIkvxCloudBatchFileResultStatus::importedWithPeopleWarning
                                                        : LegacyIkvxCloudBatchFileResultStatus::imported;
            outcome.code = imported.peopleWarningCode;
        } catch (const LegacyIkvxCloudFileMigrationException &failure) {
            outcome.status = LegacyIkvxCloudBatchFileResultStatus::failed;
            outcome.code = failure.code();
        } catch (...) {
            outcome.status = LegacyIkvxCloudBatchFileResultStatus::failed;
            outcome.code = unexpectedCloudFileFailure;
        }
        result.files.append(std::move(outcome));
    }
    if (_prepared == batch) _prepared.reset();
    co_return result;
}

QCoro::Task<LegacyCloudBatchGathering> gatherLegacyCloudBatchCandidates(std::shared_ptr<LegacyCloudBackupRepository> repository,
                                                                        LegacyCloudBatchGatheringLimits limits) {
    QList<LegacyCloudBackupRemoteFile> files;
    QSet<QString> cursors;
    std::optional<QString> cursor;
    do {
        const LegacyCloudBackupPage page = co_await repository->listBackups(cursor);
        files.append(page.items);
        if (files.size() > limits.maxFiles) throw LegacyCloudBackupRepositoryException(QStringLiteral("legacy_cloud_backup_too_many_files"));
        cursor = page.nextCursor;
        // A cursor seen before would page forever.
        if (cursor && cursors.contains(*cursor)) {
            throw LegacyCloudBackupRepositoryException(QStringLiteral("legacy_cloud_backup_response_invalid"));
        }
        if (cursor) cursors.insert(*cursor);
    } while (cursor);
    LegacyCloudBatchGathering gathering;
    qint64 totalBytes = 0;
    for (const LegacyCloudBackupRemoteFile &file : files) {
        std::optional<QString> code;
        QByteArray bytes;
        try {
            LegacyCloudBackupDownloadedFile downloaded = co_await repository->download(file);
            bytes = std::move(downloaded.bytes);
        } catch (const LegacyCloudBackupRepositoryException &failure) {
            code = failure.code();
        } catch (...) {
            code = QStringLiteral("unexpected_cloud_backup_recovery_failure");
        }
        if (!code) {
            totalBytes += bytes.size();
            if (totalBytes >= limits.maxTotalBytes) {
                throw LegacyCloudBackupRepositoryException(QStringLiteral("legacy_cloud_backup_too_large"));
            }
            try {
                gathering.candidates.append(LegacyIkvxCloudBatchCandidate{file.id, file.name, TextRules::decodeUtf8Strict(bytes)});
            } catch (...) {
                code = QStringLiteral("unexpected_cloud_backup_recovery_failure");
            }
        }
        if (code) gathering.failures.append(LegacyCloudBatchGatheringFailure{file.id, file.name, *code});
    }
    co_return gathering;
}

} // namespace inkvale
