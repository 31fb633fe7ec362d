#include "features/migration/application/legacy_file_migration_coordinators.h"

#include "features/migration/application/legacy_busy_guard.h"
#include "features/migration/data/legacy_ikvx_cloud_file_decoder.h"
#include "features/migration/data/legacy_import_materializer.h"
#include "features/migration/data/legacy_people_materializer.h"
#include "features/migration/domain/legacy_backup_source.h"
#include "features/migration/domain/legacy_import_preflight_planner.h"
#include "features/migration/domain/legacy_migration_exceptions.h"
#include "features/migration/domain/legacy_people_preflight_planner.h"
#include "features/migration/domain/legacy_record_rules.h"
#include "shared/data/file_task.h"
#include "shared/domain/text_rules.h"

#include <QMap>

namespace inkvale {

struct LegacyFileMigrationFlow::Prepared {
    LegacyIkvxCloudFileMigrationPreview preview;
    LegacyImportPlan importPlan;
    LegacyPeopleImportPlan peoplePlan;
};

QString LegacyArchiveFileMigrationException::toString() const {
    return QStringLiteral("LegacyArchiveFileMigrationException(") + code() + QLatin1Char(')');
}

QString LegacyIkvxCloudFileMigrationException::toString() const {
    return QStringLiteral("LegacyIkvxCloudFileMigrationException(") + code() + QLatin1Char(')');
}

LegacyFileMigrationFlow::LegacyFileMigrationFlow(Kind kind, LegacyImportMaterializerFactory importFactory,
                                                 LegacyPeopleMaterializerFactory peopleFactory)
    : _kind(kind), _importFactory(std::move(importFactory)), _peopleFactory(std::move(peopleFactory)) {}

QString LegacyFileMigrationFlow::_code(const char *suffix) const {
    return (_kind == Kind::archiveFile ? QStringLiteral("archive_file_") : QStringLiteral("cloud_file_")) +
           QLatin1String(suffix);
}

void LegacyFileMigrationFlow::_fail(const QString &code) const {
    if (_kind == Kind::archiveFile) throw LegacyArchiveFileMigrationException(code);
    throw LegacyIkvxCloudFileMigrationException(code);
}

QString LegacyFileMigrationFlow::_codeFor(std::exception_ptr error) const {
    const bool archive = _kind == Kind::archiveFile;
    try {
        std::rethrow_exception(error);
    } catch (const LegacyFileMigrationException &failure) {
        return failure.code();
    } catch (const LegacyPeoplePreflightException &) {
        return _code("people_preflight_failed");
    } catch (const LegacyImportPreflightException &) {
        return _code("preflight_failed");
    } catch (const LegacyBackupContractException &) {
        if (archive) return _code("validation_failed");
    } catch (const LegacyBackupCodecException &) {
        if (archive) return _code("validation_failed");
    } catch (const LegacyIkvxCloudFileException &) {
        if (!archive) return _code("decode_failed");
    } catch (const LegacyPeopleMaterializationException &failure) {
        return failure.code();
    } catch (const LegacyImportMaterializationException &failure) {
        return failure.code();
    } catch (...) {
    }
    return archive ? QStringLiteral("unexpected_archive_file_migration_failure")
                   : QStringLiteral("unexpected_cloud_file_migration_failure");
}

QCoro::Task<LegacyIkvxCloudFileMigrationPreview> LegacyFileMigrationFlow::prepare(QString displayName, ReadSource read) {
    if (*_busy) _fail(_code("operation_pending"));
    LegacyBusyGuard guard(_busy);
    const QString name = TextRules::trim(displayName);
    // Refused before the file is read: an earlier preview stays importable.
    if (name.isEmpty()) _fail(_code("display_name_missing"));
    const bool withAudits = _kind == Kind::cloudFile;
    const QString sessionPrefix = withAudits ? QStringLiteral("cloud-file|") : QStringLiteral("archive-file|");
    auto build = [read = std::move(read), name, withAudits, sessionPrefix]() {
        const Source source = read();
        LegacyImportPlan importPlan = LegacyImportPreflightPlanner().build(source.payload, *source.source);
        LegacyPeopleImportPlan peoplePlan = LegacyPeoplePreflightPlanner().build(source.payload, *source.source);
        LegacyIkvxCloudFileMigrationPreview preview;
        preview.planFingerprint = legacySha256Hex(importPlan.fingerprint() + QLatin1Char('|') + peoplePlan.fingerprint());
        preview.sessionId = legacySha256Hex(sessionPrefix + preview.planFingerprint).left(24);
        preview.displayName = name;
        preview.readyWorkCount = importPlan.conservation().readyWorkCount;
        preview.blockedWorkCount = importPlan.conservation().blockedWorkCount;
        for (const LegacyWorkImportPlan &work : importPlan.works()) {
            preview.plannedChapterCount += qint64(work.chapters.size());
        }
        preview.mappedActorCount = peoplePlan.conservation().mappedActorCount;
        preview.mappedRelationshipCount = peoplePlan.conservation().mappedRelationshipCount;
        if (withAudits) preview.audits = auditLegacyIkvxMigration(source.payload, peoplePlan, importPlan);
        return std::make_shared<const Prepared>(Prepared{std::move(preview), std::move(importPlan), std::move(peoplePlan)});
    };
    std::shared_ptr<const Prepared> prepared;
    std::exception_ptr failure;
    try {
        prepared = co_await runComputeTask(std::move(build));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        _prepared.reset();
        _fail(_codeFor(failure));
    }
    _prepared = prepared;
    co_return prepared->preview;
}

QCoro::Task<std::optional<QString>> LegacyFileMigrationFlow::importAfterExplicitConfirmation(QString planFingerprint,
                                                                                            QString sessionId) {
    const std::shared_ptr<const Prepared> prepared = _prepared;
    if (!prepared || prepared->preview.sessionId != sessionId || prepared->preview.planFingerprint != planFingerprint) {
        _fail(_code("confirmation_does_not_match_preflight"));
    }
    if (prepared->preview.blockedWorkCount != 0) _fail(_code("plan_contains_blocked_works"));
    if (*_busy) _fail(_code("operation_pending"));
    LegacyBusyGuard guard(_busy);
    std::exception_ptr failure;
    std::optional<QString> peopleWarning;
    try {
        // Both file flows use the same keys, so the same content is found again either way.
        const std::shared_ptr<LegacyImportMaterializer> works =
            _importFactory(legacyCloudFileWorkReceiptKey(prepared->importPlan.fingerprint()));
        co_await works->materialize(prepared->importPlan);
        QMap<QString, QString> links;
        for (const LegacyWorkImportPlan &work : prepared->importPlan.works()) links.insert(work.legacyWorkId, work.targetWorkId);
        const std::shared_ptr<LegacyPeopleMaterializer> people =
            _peopleFactory(legacyCloudFilePeopleReceiptKey(prepared->peoplePlan.fingerprint()));
        try {
            co_await people->materialize(prepared->peoplePlan, links);
        } catch (const LegacyPeopleMaterializationException &warning) {
            // The works are in; only their cast is missing.
            peopleWarning = warning.code();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // A failed import keeps the preview, so the same confirmation can be sent again.
    if (failure) _fail(_codeFor(failure));
    if (_prepared == prepared) _prepared.reset();
    co_return peopleWarning;
}

LegacyArchiveFileMigrationCoordinator::LegacyArchiveFileMigrationCoordinator(LegacyImportMaterializerFactory importFactory,
                                                                             LegacyPeopleMaterializerFactory peopleFactory,
                                                                             LegacyBackupArchiveCodec codec)
    : _flow(LegacyFileMigrationFlow::Kind::archiveFile, std::move(importFactory), std::move(peopleFactory)),
      _codec(codec) {}

QCoro::Task<LegacyArchiveFileMigrationPreview> LegacyArchiveFileMigrationCoordinator::prepare(QByteArray archiveBytes,
                                                                                              QString displayName) {
    const LegacyBackupArchiveCodec codec = _codec;
    LegacyFileMigrationFlow::ReadSource read = [codec, bytes = std::move(archiveBytes)]() {
        DecodedLegacyBackup decoded = codec.decode(bytes);
        return LegacyFileMigrationFlow::Source{decoded.payload(),
                                               std::make_shared<const LegacyBackupSource>(decoded.manifest().source())};
    };
    const LegacyIkvxCloudFileMigrationPreview preview = co_await _flow.prepare(std::move(displayName), std::move(read));
    LegacyArchiveFileMigrationPreview archive;
    static_cast<LegacyFileMigrationPreviewCounts &>(archive) = preview;
    co_return archive;
}

QCoro::Task<LegacyArchiveFileMigrationResult>
LegacyArchiveFileMigrationCoordinator::importAfterExplicitConfirmation(QString planFingerprint, QString sessionId) {
    std::optional<QString> warning = co_await _flow.importAfterExplicitConfirmation(std::move(planFingerprint), std::move(sessionId));
    co_return LegacyArchiveFileMigrationResult{std::move(warning)};
}

LegacyIkvxCloudFileMigrationCoordinator::LegacyIkvxCloudFileMigrationCoordinator(
    LegacyImportMaterializerFactory importFactory, LegacyPeopleMaterializerFactory peopleFactory)
    : _flow(LegacyFileMigrationFlow::Kind::cloudFile, std::move(importFactory), std::move(peopleFactory)) {}

QCoro::Task<LegacyIkvxCloudFileMigrationPreview> LegacyIkvxCloudFileMigrationCoordinator::prepare(QString displayName,
                                                                                                  QString documentText) {
    LegacyFileMigrationFlow::ReadSource read = [text = std::move(documentText)]() {
        const LegacySnapshotExtraction extraction = LegacyIkvxCloudFileDecoder().decode(text);
        return LegacyFileMigrationFlow::Source{extraction.payload(),
                                               std::make_shared<const LegacyBackupSource>(extraction.source())};
    };
    co_return co_await _flow.prepare(std::move(displayName), std::move(read));
}

QCoro::Task<LegacyIkvxCloudFileMigrationResult>
LegacyIkvxCloudFileMigrationCoordinator::importAfterExplicitConfirmation(QString planFingerprint, QString sessionId) {
    std::optional<QString> warning = co_await _flow.importAfterExplicitConfirmation(std::move(planFingerprint), std::move(sessionId));
    co_return LegacyIkvxCloudFileMigrationResult{std::move(warning)};
}

} // namespace inkvale
