/*
 * Carries one local migration from export to imported works and cast. Preparation exports a
 * backup, decodes those bytes into a works plan and a people plan, and stores both under a session
 * id and a fingerprint. A confirmation must name both values before the works are written and
 * then, narrowed to the works that have a target, the people. The coroutines share a
 * reference-counted core that holds the services, the last state, the prepared session and the
 * busy flag, so they can finish after the coordinator itself is gone. Failures are emitted as a
 * failed state with a short code and then rethrown to the caller.
 */
#include "features/migration/application/legacy_migration_coordinator.h"

#include "features/migration/application/legacy_busy_guard.h"
#include "features/migration/data/legacy_migration_export_service.h"
#include "features/migration/domain/legacy_backup_source.h"
#include "features/migration/domain/legacy_import_files.h"
#include "features/migration/domain/legacy_import_preflight_planner.h"
#include "features/migration/domain/legacy_migration_exceptions.h"
#include "features/migration/domain/legacy_people_preflight_planner.h"
#include "features/migration/domain/legacy_record_rules.h"
#include "shared/data/file_task.h"

#include <QPointer>
#include <QStringList>

namespace inkvale {

// One prepared session, with all that a confirmation needs, so importing never exports or plans
// again. It lives until an import succeeds, the session is cancelled or a new preparation starts;
// a failed import leaves it in place.
struct LegacyMigrationCoordinator::Prepared {
    QString sessionId;
    LegacyMigrationDurableExport durableExport;
    LegacyImportPlan importPlan;
    LegacyPeopleImportPlan peoplePlan;
    QString fingerprint;
    // Counts the chapters of every work in the plan, blocked works included, so it can exceed what
    // an import of the ready works writes.
    qint64 plannedChapterCount = 0;
    bool hasCompletedLocalMigration = false;
    // Set by the first confirmed attempt: a retry of a failed replace replaces again, rather
    // than finding the earlier import in place and calling it done.
    std::optional<bool> replaceIntent;
};

// What the coordinator holds, apart from the object, so work still waiting finds it whatever
// became of the coordinator; emissions go through `owner` only while the stream is open.
struct LegacyMigrationCoordinator::Core {
    std::shared_ptr<LegacyMigrationExportService> exportService;
    std::shared_ptr<LegacyImportMaterializer> works;
    std::shared_ptr<LegacyPeopleMaterializer> people;
    LegacyBackupArchiveCodec codec;
    // Becomes null by itself once the QObject is destroyed, so a coroutine that resumes later does
    // not emit through a dangling pointer.
    QPointer<LegacyMigrationCoordinator> owner;
    LegacyMigrationFlowState state;
    std::shared_ptr<Prepared> prepared;
    std::shared_ptr<bool> busy = std::make_shared<bool>(false);
    bool closed = false;

    // Stores the state before the check, so `state()` stays current even after `dispose()`, when
    // listeners hear nothing more. Listeners run inside the emission, and one that reads `state()`
    // there already sees the new value.
    void emitState(LegacyMigrationFlowState next) {
        state = std::move(next);
        if (closed || !owner) return;
        emit owner->states(state);
    }
};

namespace {

[[noreturn]] void failCoordinator(const char *code) { throw LegacyMigrationCoordinatorException(QString::fromLatin1(code)); }

// Builds the part that the awaiting, importing, completed and failed states of one session have in
// common. Error code, materialization results and the earlier-import flag stay at their defaults,
// and callers add those that apply.
LegacyMigrationFlowState coordinatorSessionState(LegacyMigrationFlowStage stage, const LegacyMigrationCoordinator *,
                                      const QString &sessionId, const QString &fingerprint,
                                      const LegacyBackupDownloadsReceipt &receipt, const LegacyImportPlan &plan,
                                      qint64 plannedChapters) {
    LegacyMigrationFlowState state;
    state.stage = stage;
    state.sessionId = sessionId;
    state.planFingerprint = fingerprint;
    state.backupDisplayName = receipt.displayName();
    state.backupRelativePath = receipt.relativePath();
    state.sourceWorkCount = plan.conservation().sourceWorkCount;
    state.readyWorkCount = plan.conservation().readyWorkCount;
    state.blockedWorkCount = plan.conservation().blockedWorkCount;
    state.plannedChapterCount = plannedChapters;
    return state;
}

// Maps legacy ids to the target ids the plan chose, for ready works only. Blocked works are left
// out on purpose: the people step treats a missing id as a work without a target and drops its
// cast. If a legacy id occurred twice, the later entry would win.
QMap<QString, QString> coordinatorReadyWorkMapping(const LegacyImportPlan &plan) {
    QMap<QString, QString> mapping;
    for (const LegacyWorkImportPlan &work : plan.works()) {
        if (work.status == LegacyImportWorkStatus::ready) mapping.insert(work.legacyWorkId, work.targetWorkId);
    }
    return mapping;
}

} // namespace

QString LegacyMigrationCoordinatorException::toString() const {
    return QStringLiteral("LegacyMigrationCoordinatorException(") + code() + QLatin1Char(')');
}

// Sorts a failure by rethrowing it and catching it by type. Decoding, planning and export failures
// collapse into one fixed code per step, while materialization, file and coordinator exceptions
// keep the more precise code they carry. Types not listed end as `unexpected_migration_failure`.
// The pointer must not be null, since rethrowing a null one is undefined.
QString legacyMigrationFailureCode(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const LegacySnapshotExtractionException &) {
        return QStringLiteral("backup_validation_failed");
    } catch (const LegacyBackupContractException &) {
        return QStringLiteral("backup_validation_failed");
    } catch (const LegacyBackupCodecException &) {
        return QStringLiteral("backup_validation_failed");
    } catch (const LegacyPeoplePreflightException &) {
        return QStringLiteral("people_preflight_failed");
    } catch (const LegacyImportPreflightException &) {
        return QStringLiteral("preflight_failed");
    } catch (const LegacyPeopleMaterializationException &error) {
        return error.code();
    } catch (const LegacyImportMaterializationException &error) {
        return error.code();
    } catch (const LegacyImportFileException &error) {
        return error.code();
    } catch (const LegacyMigrationCoordinatorException &error) {
        return error.code();
    } catch (const LegacyMigrationExportException &) {
        return QStringLiteral("backup_export_failed");
    } catch (...) {
    }
    return QStringLiteral("unexpected_migration_failure");
}

// Keeps the people of works that have an entry in the mapping. The source counts stay those of the
// whole plan, and what is not mapped counts as retained. With 10 source actors, 4 in work A and 3
// in work B, a mapping that holds only A gives 4 mapped and 6 retained.
LegacyPeopleImportPlan legacyPeoplePlanForAvailableWorks(const QMap<QString, QString> &targetByLegacyWorkId,
                                                         const LegacyPeopleImportPlan &plan) {
    std::vector<LegacyPeopleWorkImportPlan> kept;
    QStringList keptIds;
    LegacyPeopleImportConservation conservation;
    conservation.sourceActorCount = plan.conservation().sourceActorCount;
    conservation.sourceRelationshipCount = plan.conservation().sourceRelationshipCount;
    for (const LegacyPeopleWorkImportPlan &work : plan.works()) {
        if (!targetByLegacyWorkId.contains(work.legacyWorkId)) continue;
        conservation.mappedActorCount += qint64(work.characters.size());
        conservation.mappedRelationshipCount += qint64(work.relationships.size());
        keptIds << work.legacyWorkId;
        kept.push_back(work);
    }
    conservation.retainedActorCount = conservation.sourceActorCount - conservation.mappedActorCount;
    conservation.retainedRelationshipCount = conservation.sourceRelationshipCount - conservation.mappedRelationshipCount;
    // Ties the fingerprint to the kept works as well as to the full plan: for plan fingerprint `f`
    // with A and B kept, the hashed text is `f|A|B`. The ids follow plan order, so the same
    // selection gives the same value again.
    const QString fingerprint = legacySha256Hex(plan.fingerprint() + QLatin1Char('|') + keptIds.join(QLatin1Char('|')));
    return LegacyPeopleImportPlan(conservation, fingerprint, plan.issues(), plan.source(), std::move(kept));
}

QMap<QString, QString> legacyPeopleWorkLinks(const QMap<QString, QString> &targetByLegacyWorkId,
                                             const LegacyPeopleImportPlan &narrowed) {
    QMap<QString, QString> links;
    // Works can be kept although none of them has an actor or a relationship; the links are then
    // empty too. As soon as one kept work has any, all kept works are linked, including those
    // without people.
    if (narrowed.conservation().mappedActorCount == 0 && narrowed.conservation().mappedRelationshipCount == 0) return links;
    for (const LegacyPeopleWorkImportPlan &work : narrowed.works()) {
        const QString target = targetByLegacyWorkId.value(work.legacyWorkId);
        // Narrowing asks only whether the id is in the mapping, so an entry with an empty target
        // gets through it and is stopped here, before any people are written.
        if (target.isEmpty()) failCoordinator("legacy_people_supplement_work_mapping_missing");
        links.insert(work.legacyWorkId, target);
    }
    return links;
}

LegacyMigrationCoordinator::LegacyMigrationCoordinator(std::shared_ptr<LegacyMigrationExportService> exportService,
                                                       std::shared_ptr<LegacyImportMaterializer> works,
                                                       std::shared_ptr<LegacyPeopleMaterializer> people,
                                                       LegacyBackupArchiveCodec codec, QObject *parent)
    : QObject(parent), _core(std::make_shared<Core>()) {
    _core->exportService = std::move(exportService);
    _core->works = std::move(works);
    _core->people = std::move(people);
    _core->codec = codec;
    _core->owner = this;
}

// Marks the core closed before the QObject base is torn down. A coroutine still running keeps the
// core alive through its own pointer and carries on, but emits nothing.
LegacyMigrationCoordinator::~LegacyMigrationCoordinator() { _core->closed = true; }

const LegacyMigrationFlowState &LegacyMigrationCoordinator::state() const { return _core->state; }

const std::shared_ptr<LegacyImportMaterializer> &LegacyMigrationCoordinator::worksMaterializer() const { return _core->works; }

// Silences the stream without cancelling anything: a running preparation or import goes on to its
// end, and its caller still gets the result or the exception.
void LegacyMigrationCoordinator::dispose() { _core->closed = true; }

// Hands the core by value to a static coroutine, whose frame then owns what it needs and does not
// depend on `this` across its awaits.
QCoro::Task<LegacyMigrationFlowState> LegacyMigrationCoordinator::prepare() {
    auto run = _prepare(_core);
    co_return co_await std::move(run);
}

QCoro::Task<LegacyMigrationFlowState> LegacyMigrationCoordinator::_prepare(std::shared_ptr<Core> core) {
    // Refuses before anything is touched, so the running operation keeps its prepared session and
    // no failed state is emitted for the refused call.
    if (*core->busy) failCoordinator("migration_operation_pending");
    LegacyBusyGuard guard(core->busy);
    // The earlier session ends here, even if this preparation fails later. Its ids no longer match
    // anything, so an old confirmation cannot import a plan that is being replaced.
    core->prepared.reset();
    LegacyMigrationFlowState exporting;
    exporting.stage = LegacyMigrationFlowStage::exportingBackup;
    core->emitState(exporting);
    // Carries the failure out of the handler, so that listeners get the failed state first and the
    // caller then receives the same exception.
    std::exception_ptr failure;
    std::shared_ptr<Prepared> prepared;
    try {
        auto exporter = core->exportService->exportToDownloads();
        LegacyMigrationDurableExport durable = co_await std::move(exporter);
        const LegacyBackupArchiveCodec codec = core->codec;
        const QByteArray bytes = durable.package.bytes;
        // Both plans come from decoding the exported bytes, not from the old storage, so what is
        // imported is what the backup holds. The lambda owns copies of the codec and the bytes and
        // needs nothing from the core while it runs.
        auto plan = runComputeTask([codec, bytes] {
            const DecodedLegacyBackup decoded = codec.decode(bytes);
            const LegacyBackupSource source = decoded.manifest().source();
            LegacyImportPlan importPlan = LegacyImportPreflightPlanner().build(decoded.payload(), source);
            LegacyPeopleImportPlan peoplePlan = LegacyPeoplePreflightPlanner().build(decoded.payload(), source);
            return std::make_pair(std::move(importPlan), std::move(peoplePlan));
        });
        auto plans = co_await std::move(plan);
        // Covers both plans, so a change in either one gives another fingerprint and an earlier
        // confirmation no longer fits.
        const QString fingerprint = legacySha256Hex(plans.first.fingerprint() + QLatin1Char('|') + plans.second.fingerprint());
        // Adds the receipt's location and its save time in milliseconds, so two exports with
        // identical plans still get different session ids when either differs. The first 24
        // characters of the hash are kept.
        const QString sessionId = legacySha256Hex(fingerprint + QLatin1Char('|') + durable.receipt.uri() + QLatin1Char('|') +
                                                  durable.receipt.savedAtUtc().toString(Qt::ISODateWithMs))
                                      .left(24);
        qint64 chapters = 0;
        for (const LegacyWorkImportPlan &work : plans.first.works()) chapters += qint64(work.chapters.size());
        // Read inside the try block: an exception from reading the receipt fails the preparation,
        // whereas `hasCompletedLocalMigration()` answers true for a materialization exception.
        auto read = core->works->readCompletedWorkMapping();
        const std::optional<LegacyCompletedWorkMapping> mapping = co_await std::move(read);
        prepared = std::make_shared<Prepared>(Prepared{sessionId, std::move(durable), std::move(plans.first),
                                                       std::move(plans.second), fingerprint, chapters, mapping.has_value(),
                                                       std::nullopt});
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        core->prepared.reset();
        LegacyMigrationFlowState failed;
        failed.stage = LegacyMigrationFlowStage::failed;
        failed.lastErrorCode = legacyMigrationFailureCode(failure);
        core->emitState(failed);
        std::rethrow_exception(failure);
    }
    // Stored before the emission, because listeners run inside it and should find the session they
    // are told about.
    core->prepared = prepared;
    LegacyMigrationFlowState awaiting =
        coordinatorSessionState(LegacyMigrationFlowStage::awaitingConfirmation, nullptr, prepared->sessionId, prepared->fingerprint,
                     prepared->durableExport.receipt, prepared->importPlan, prepared->plannedChapterCount);
    awaiting.hasCompletedLocalMigration = prepared->hasCompletedLocalMigration;
    core->emitState(awaiting);
    co_return awaiting;
}

QCoro::Task<LegacyMigrationFlowState> LegacyMigrationCoordinator::importAfterExplicitConfirmation(QString planFingerprint,
                                                                                                  QString sessionId,
                                                                                                  bool replaceCompletedLocalMigration) {
    auto run = _import(_core, std::move(planFingerprint), std::move(sessionId), replaceCompletedLocalMigration);
    co_return co_await std::move(run);
}

QCoro::Task<LegacyMigrationFlowState> LegacyMigrationCoordinator::_import(std::shared_ptr<Core> core, QString planFingerprint,
                                                                          QString sessionId, bool replace) {
    // A pointer of its own keeps the plans alive through every await below, whatever happens to
    // the core's pointer. Both ids must match, so neither a stale preview nor a changed plan can
    // be imported.
    const std::shared_ptr<Prepared> prepared = core->prepared;
    if (!prepared || prepared->sessionId != sessionId || prepared->fingerprint != planFingerprint) {
        failCoordinator("migration_confirmation_does_not_match_preflight");
    }
    if (prepared->importPlan.conservation().readyWorkCount == 0) failCoordinator("migration_plan_has_no_ready_works");
    if (*core->busy) failCoordinator("migration_operation_pending");
    LegacyBusyGuard guard(core->busy);
    // Fixed only after all refusals, so a rejected call does not decide it. It binds both ways: if
    // the first attempt passed false and failed, a retry that passes true still does not replace.
    if (!prepared->replaceIntent) prepared->replaceIntent = replace;
    const bool replacing = *prepared->replaceIntent;

    const auto withSession = [&prepared](LegacyMigrationFlowStage stage) {
        return coordinatorSessionState(stage, nullptr, prepared->sessionId, prepared->fingerprint, prepared->durableExport.receipt,
                            prepared->importPlan, prepared->plannedChapterCount);
    };
    core->emitState(withSession(LegacyMigrationFlowStage::importing));

    std::exception_ptr failure;
    LegacyImportMaterializationStatus status = LegacyImportMaterializationStatus::materialized;
    LegacyPeopleMaterializationStatus peopleStatus = LegacyPeopleMaterializationStatus::materialized;
    try {
        // The receipt is read again instead of trusting the flag from preparation, since an
        // earlier attempt of this session may have finished the works and failed on the people.
        auto readMapping = core->works->readCompletedWorkMapping();
        std::optional<LegacyCompletedWorkMapping> stored = co_await std::move(readMapping);
        QMap<QString, QString> mapping;
        if (!stored) {
            auto write = core->works->materialize(prepared->importPlan);
            status = (co_await std::move(write)).status;
            // The materializer can still find a completed import although the read above found
            // none. The stored mapping then counts, because the existing works may have other
            // target ids than this plan chose.
            if (status == LegacyImportMaterializationStatus::alreadyCompleted) {
                auto again = core->works->readCompletedWorkMapping();
                stored = co_await std::move(again);
                if (!stored) failCoordinator("legacy_import_completed_mapping_unavailable");
                mapping = stored->targetWorkIdByLegacyWorkId;
            } else {
                mapping = coordinatorReadyWorkMapping(prepared->importPlan);
            }
        } else if (replacing) {
            auto write = core->works->replaceCompletedImport(prepared->importPlan);
            status = (co_await std::move(write)).status;
            mapping = coordinatorReadyWorkMapping(prepared->importPlan);
        } else {
            // Leaves the imported works as they are but still goes on to the people step with
            // their stored targets, so a retry can add a cast that failed the first time.
            status = LegacyImportMaterializationStatus::alreadyCompleted;
            mapping = stored->targetWorkIdByLegacyWorkId;
        }
        // The people come last because they need the target ids of works that are already in
        // place. People of blocked or unmapped works are dropped here.
        LegacyPeopleImportPlan narrowed = legacyPeoplePlanForAvailableWorks(mapping, prepared->peoplePlan);
        QMap<QString, QString> links = legacyPeopleWorkLinks(mapping, narrowed);
        auto people = core->people->materialize(std::move(narrowed), std::move(links));
        peopleStatus = (co_await std::move(people)).status;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The session stays, so the same confirmation can be sent again.
        LegacyMigrationFlowState failed = withSession(LegacyMigrationFlowStage::failed);
        failed.lastErrorCode = legacyMigrationFailureCode(failure);
        core->emitState(failed);
        std::rethrow_exception(failure);
    }
    // Drops only the session just imported. Sending the same confirmation again is then refused as
    // not matching.
    if (core->prepared == prepared) core->prepared.reset();
    LegacyMigrationFlowState completed = withSession(LegacyMigrationFlowStage::completed);
    completed.materializationStatus = status;
    completed.peopleMaterializationStatus = peopleStatus;
    core->emitState(completed);
    co_return completed;
}

QCoro::Task<LegacyMigrationFlowState> LegacyMigrationCoordinator::importForDirectUpgrade() {
    const std::shared_ptr<Core> core = _core;
    auto preparing = _prepare(core);
    const LegacyMigrationFlowState prepared = co_await std::move(preparing);
    // An import with no ready works would be refused, so a backup that is empty or wholly blocked
    // ends as completed here. Both materialization results stay unset, which shows that nothing
    // was written.
    if (prepared.readyWorkCount > 0) {
        auto importing = _import(core, prepared.planFingerprint.value_or(QString()), prepared.sessionId.value_or(QString()), false);
        co_return co_await std::move(importing);
    }
    LegacyMigrationFlowState completed;
    completed.stage = LegacyMigrationFlowStage::completed;
    completed.sessionId = prepared.sessionId;
    completed.planFingerprint = prepared.planFingerprint;
    completed.backupDisplayName = prepared.backupDisplayName;
    completed.backupRelativePath = prepared.backupRelativePath;
    completed.sourceWorkCount = prepared.sourceWorkCount;
    completed.blockedWorkCount = prepared.blockedWorkCount;
    core->emitState(completed);
    co_return completed;
}

void LegacyMigrationCoordinator::cancelPreparedMigration(const QString &sessionId) {
    if (*_core->busy) failCoordinator("migration_operation_pending");
    if (!_core->prepared || _core->prepared->sessionId != sessionId) failCoordinator("migration_session_not_found");
    // Copied before the reset, which may free the session that owns it. The cancelled state still
    // names the exported backup, and nothing here removes that file.
    const LegacyBackupDownloadsReceipt receipt = _core->prepared->durableExport.receipt;
    _core->prepared.reset();
    LegacyMigrationFlowState cancelled;
    cancelled.stage = LegacyMigrationFlowStage::cancelled;
    cancelled.backupDisplayName = receipt.displayName();
    cancelled.backupRelativePath = receipt.relativePath();
    _core->emitState(cancelled);
}

// Holds the core itself, so the read can finish after the coordinator is gone. Exceptions other
// than the materialization one reach the caller.
QCoro::Task<bool> LegacyMigrationCoordinator::hasCompletedLocalMigration() {
    const std::shared_ptr<Core> core = _core;
    try {
        auto read = core->works->readCompletedWorkMapping();
        const std::optional<LegacyCompletedWorkMapping> mapping = co_await std::move(read);
        co_return mapping.has_value();
    } catch (const LegacyImportMaterializationException &) {
        // A damaged or changed receipt: something was imported, so no fresh start.
    }
    co_return true;
}

} // namespace inkvale
