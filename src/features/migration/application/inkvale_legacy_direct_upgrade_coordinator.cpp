/*
 * Carries an upgrade through local import, account upgrade, login setup and cloud import, saving
 * its progress along the way so a later start can resume. The work runs in coroutines that share
 * one Core; after their waits they check current() and stop once the coordinator is disposed or
 * the user has left. Progress in the store decides where a run resumes, while the state in Core is
 * what listeners read after changed(). run() can pause for a missing account or a missing login;
 * continueAfterLoginSetup() picks up the second case, and skipAccountUpgrade() ends the upgrade at
 * any point before disposal. The running flag keeps run and continue from overlapping.
 */
#include "features/migration/application/inkvale_legacy_direct_upgrade_coordinator.h"

#include "features/migration/application/legacy_android_migration_probe.h"
#include "features/migration/application/legacy_dav_odure_auto_upgrade_coordinator.h"
#include "features/migration/application/legacy_ikvx_cloud_batch_migration_coordinator.h"
#include "features/migration/data/legacy_cloud_backup_repository.h"
#include "features/migration/data/legacy_migration_status_repository.h"
#include "features/migration/domain/legacy_cloud_backup_records.h"
#include "features/user/application/inkvale_user_session_controller.h"
#include "shared/domain/text_rules.h"

#include <QPointer>

#include <utility>

namespace inkvale {

using Stage = LegacyDirectUpgradeStage;
using Progress = LegacyDirectUpgradeProgress;

// Held by a shared pointer, so a coroutine that is still waiting keeps it alive after the
// coordinator is gone. The owner is a QPointer and is null by then, so no signal is sent.
struct InkvaleLegacyDirectUpgradeCoordinator::Core {
    LegacyDirectUpgradeServices services;
    QPointer<InkvaleLegacyDirectUpgradeCoordinator> owner;
    LegacyDirectUpgradeState state;
    bool running = false;
    // Left without an account in this app run.
    bool dismissed = false;
    bool disposed = false;
    QMetaObject::Connection probeListener;

    // Work begun for the upgrade goes on only while it is wanted.
    bool current() const { return !disposed && !dismissed; }
    Progress progress() const { return services.progressStore->progress(); }
    bool signedIn() const { return services.session && services.session->isAuthenticated(); }
    LegacyMigrationFlowState localState() const { return services.local->state(); }

    // Blocked by disposal but not by dismissal: _skip sets dismissed first and still has to
    // publish the final state through here.
    void set(LegacyDirectUpgradeState next) {
        if (disposed) return;
        state = std::move(next);
        if (owner) emit owner->changed();
    }
    // Builds a fresh state, so an error code, a count or the skip option of an earlier stage does
    // not carry over unless the caller sets it again.
    static LegacyDirectUpgradeState at(Stage stage, std::optional<LegacyMigrationFlowState> localFlow) {
        LegacyDirectUpgradeState next;
        next.stage = stage;
        next.localFlow = std::move(localFlow);
        return next;
    }
    QCoro::Task<> save(Progress progress) {
        auto saving = services.progressStore->save(progress);
        co_await std::move(saving);
    }
};

namespace {

// Clears the running flag however the operation ends.
struct RunningScope {
    // The destructor also runs on co_return and on an exception. The reference stays valid because
    // the coroutine that owns the scope holds Core through its own shared pointer.
    explicit RunningScope(bool &flag) : flag(flag) { flag = true; }
    ~RunningScope() { flag = false; }
    bool &flag;
};

} // namespace

InkvaleLegacyDirectUpgradeCoordinator::InkvaleLegacyDirectUpgradeCoordinator(LegacyDirectUpgradeServices services, QObject *parent)
    : LegacyDirectUpgradeCoordinator(parent), _core(std::make_shared<Core>()) {
    _core->services = std::move(services);
    _core->owner = this;
    if (const std::shared_ptr<LegacyAndroidMigrationProbe> probe = _core->services.probe) {
        // A strong pointer captured here would sit in the probe's own connection and keep the
        // probe alive for as long as that connection exists.
        const std::weak_ptr<LegacyAndroidMigrationProbe> weakProbe = probe;
        _core->probeListener = connect(probe.get(), &LegacyAndroidMigrationProbe::changed, this, [this, weakProbe] {
            const std::shared_ptr<LegacyAndroidMigrationProbe> found = weakProbe.lock();
            // Only found data is passed on, as that is the one probe state that makes
            // shouldStart() true. Other probe changes stay silent.
            if (found && found->state() == LegacyAndroidMigrationProbeState::legacyDataFound && !_core->disposed) emit changed();
        });
    }
}

InkvaleLegacyDirectUpgradeCoordinator::~InkvaleLegacyDirectUpgradeCoordinator() { dispose(); }

bool InkvaleLegacyDirectUpgradeCoordinator::shouldStart() const {
    if (_core->dismissed || _core->disposed) return false;
    const Progress progress = _core->progress();
    // A finished or skipped upgrade wins over the probe, so old data that is still on the device
    // does not start it again.
    if (progress == Progress::completed || progress == Progress::accountSkipped) return false;
    if (_core->services.probe && _core->services.probe->state() == LegacyAndroidMigrationProbeState::legacyDataFound) return true;
    return _core->services.progressStore->needsAutomaticResume();
}

LegacyDirectUpgradeState InkvaleLegacyDirectUpgradeCoordinator::state() const { return _core->state; }

bool InkvaleLegacyDirectUpgradeCoordinator::isRunning() const { return _core->running; }

// Can run twice, once from a caller and again from the destructor: the flag just stays set, and
// disconnecting a used handle has no effect. Running work is not interrupted but ends at its next
// check.
void InkvaleLegacyDirectUpgradeCoordinator::dispose() {
    _core->disposed = true;
    disconnect(_core->probeListener);
}

QCoro::Task<> InkvaleLegacyDirectUpgradeCoordinator::run() {
    // Passes its own copy of the shared pointer, so the work does not depend on this object after
    // a wait. The two methods below do the same.
    auto running = _run(_core);
    co_await std::move(running);
}

QCoro::Task<> InkvaleLegacyDirectUpgradeCoordinator::continueAfterLoginSetup() {
    auto continuing = _continue(_core);
    co_await std::move(continuing);
}

QCoro::Task<> InkvaleLegacyDirectUpgradeCoordinator::skipAccountUpgrade() {
    auto skipping = _skip(_core);
    co_await std::move(skipping);
}

// Picks the most specific code there is: that of a cloud repository exception, then the last
// recorded one, then a general one. A last code of only spaces is trimmed to nothing and so gives
// the general one.
QString InkvaleLegacyDirectUpgradeCoordinator::directUpgradeErrorCode(std::exception_ptr failure,
                                                                       const std::optional<QString> &lastErrorCode) {
    try {
        // Rethrowing is how the type inside an exception_ptr is found. A null pointer throws
        // nothing and falls through to the last recorded code.
        if (failure) std::rethrow_exception(failure);
    } catch (const LegacyCloudBackupRepositoryException &cloud) {
        return cloud.code();
    } catch (...) {
    }
    const QString last = TextRules::trim(lastErrorCode.value_or(QString()));
    return last.isEmpty() ? QStringLiteral("direct_upgrade_unexpected_failure") : last;
}

QCoro::Task<> InkvaleLegacyDirectUpgradeCoordinator::_run(std::shared_ptr<Core> core) {
    if (core->running || !core->current()) co_return;
    const Progress saved = core->progress();
    if (saved == Progress::completed || saved == Progress::accountSkipped) co_return;
    // Created after the early returns: placed before them, it would clear the flag of a run
    // already under way. There is no wait between the check and this line, so a second run cannot
    // slip in.
    RunningScope scope(core->running);
    // On a resume past the local step this stays whatever the state in memory holds, which after a
    // restart is nothing.
    std::optional<LegacyMigrationFlowState> localFlow = core->state.localFlow;
    std::optional<QString> failureCode;
    try {
        // Later progress values skip the import, so a run that stopped at the cloud step does not
        // import the local data again. The account step below is repeated in any case.
        if (saved == Progress::none || saved == Progress::localPending) {
            // Saved before the import begins, so an interrupted import is found as localPending
            // and repeated.
            auto saving = core->save(Progress::localPending);
            co_await std::move(saving);
            if (!core->current()) co_return;
            core->set(Core::at(Stage::backingUpAndImportingLocal, localFlow));
            auto importing = core->services.local->importForDirectUpgrade();
            localFlow = co_await std::move(importing);
            if (!core->current()) co_return;
        }
        core->set(Core::at(Stage::upgradingAccount, localFlow));
        auto upgrading = core->services.autoUpgrade->upgradeAfterLocalMigration();
        const bool upgraded = co_await std::move(upgrading);
        if (!core->current()) co_return;
        // Ends the run only when nothing was upgraded and nobody is signed in. A user with a
        // session goes on to the login check even if the upgrade returned false.
        if (!upgraded && !core->signedIn()) {
            if (core->services.autoUpgrade->hasIdentityEvidence()) {
                // This value does not count as finished, so a later run() comes back to the
                // account step without repeating the import.
                auto saving = core->save(Progress::accountActionRequired);
                co_await std::move(saving);
                if (!core->current()) co_return;
                LegacyDirectUpgradeState next = Core::at(Stage::accountActionRequired, localFlow);
                next.canSkipAccount = true;
                core->set(std::move(next));
            } else {
                // No account and nothing to make one from: nothing more to do, no cloud step.
                auto saving = core->save(Progress::completed);
                co_await std::move(saving);
                if (!core->current()) co_return;
                core->set(Core::at(Stage::completed, localFlow));
            }
            co_return;
        }
        auto checking = _needsLoginSetup(core);
        const bool needsSetup = co_await std::move(checking);
        if (!core->current()) co_return;
        if (needsSetup) {
            // Tries to give the account a login without the user first. A successful link is not
            // taken as proof: the bindings are read again.
            auto linking = core->services.autoUpgrade->linkPasswordIdentityAfterUpgrade();
            const bool linked = co_await std::move(linking);
            if (!core->current()) co_return;
            // Starts as true so that a failed link leads straight to the login setup.
            bool stillMissing = true;
            if (linked) {
                auto again = _needsLoginSetup(core);
                stillMissing = co_await std::move(again);
                if (!core->current()) co_return;
            }
            if (stillMissing) {
                // Stored before the stage is published, because _continue accepts no other saved
                // progress.
                auto saving = core->save(Progress::loginSetupRequired);
                co_await std::move(saving);
                if (!core->current()) co_return;
                core->set(Core::at(Stage::settingUpLogin, localFlow));
                co_return;
            }
        }
        auto finishing = _finishAfterLoginSetup(core, localFlow);
        co_await std::move(finishing);
    } catch (const LegacyMigrationCoordinatorException &failure) {
        // This exception brings its own code, which is used as it stands; the handler below has to
        // work one out.
        failureCode = failure.code();
    } catch (...) {
        failureCode = directUpgradeErrorCode(std::current_exception(), core->localState().lastErrorCode);
    }
    // The local state is read afresh, since an import that threw never assigned localFlow. A
    // failure after the user left or after disposal is not shown.
    if (failureCode && core->current()) {
        // The saved progress stays, so the next start resumes where this one stopped.
        LegacyDirectUpgradeState failed = Core::at(Stage::failed, core->localState());
        failed.errorCode = failureCode;
        core->set(std::move(failed));
    }
}

QCoro::Task<> InkvaleLegacyDirectUpgradeCoordinator::_continue(std::shared_ptr<Core> core) {
    if (core->running || !core->current() || core->progress() != Progress::loginSetupRequired) co_return;
    RunningScope scope(core->running);
    // After a restart the state in memory may hold no local result, so the local service's own
    // state stands in.
    const std::optional<LegacyMigrationFlowState> localFlow = core->state.localFlow ? core->state.localFlow : core->localState();
    std::optional<QString> failureCode;
    try {
        auto checking = _needsLoginSetup(core);
        const bool needsSetup = co_await std::move(checking);
        if (!core->current()) co_return;
        // Still no login: the stage is shown again and the saved progress is left alone, so the
        // user can try once more.
        if (needsSetup) {
            core->set(Core::at(Stage::settingUpLogin, localFlow));
        } else {
            auto finishing = _finishAfterLoginSetup(core, localFlow);
            co_await std::move(finishing);
        }
    } catch (...) {
        failureCode = directUpgradeErrorCode(std::current_exception(), core->localState().lastErrorCode);
    }
    if (failureCode && core->current()) {
        LegacyDirectUpgradeState failed = Core::at(Stage::failed, localFlow);
        failed.errorCode = failureCode;
        core->set(std::move(failed));
    }
}

// Does not look at the running flag, because the user may leave while a run is waiting.
QCoro::Task<> InkvaleLegacyDirectUpgradeCoordinator::_skip(std::shared_ptr<Core> core) {
    if (core->disposed) co_return;
    // From now on whatever still runs stops at its next step.
    core->dismissed = true;
    // The dismissed flag is set before this wait, so a run that wakes up meanwhile stops at its
    // next check and does not go on to save a progress of its own.
    try {
        auto saving = core->save(Progress::accountSkipped);
        co_await std::move(saving);
    } catch (...) {
        // Leaving never fails; without the saved value the page may open again next time.
    }
    LegacyDirectUpgradeState done = Core::at(Stage::completed, core->state.localFlow ? core->state.localFlow : core->localState());
    // Copied by hand because at() starts from a blank state, which would lose the number of failed
    // backups.
    done.cloudFailedCount = core->state.cloudFailedCount;
    core->set(std::move(done));
}

QCoro::Task<bool> InkvaleLegacyDirectUpgradeCoordinator::_needsLoginSetup(std::shared_ptr<Core> core) {
    // Without a session there is no account to add a login to, so the caller goes straight on.
    if (!core->signedIn()) co_return false;
    UserAuthBindingsSnapshot bindings;
    try {
        auto loading = core->services.session->loadBindings();
        bindings = co_await std::move(loading);
    } catch (...) {
        // Not known to have a way to sign in: asked again, never assumed.
        co_return true;
    }
    // One bound login of any kind is enough.
    for (const UserAuthBindingSummary &binding : bindings.bindings) {
        if (binding.bound) co_return false;
    }
    // With nothing bound, a claim still waiting at a provider counts as a login on its way. So no
    // binding and no claim gives true, no binding but a claim gives false.
    auto pending = _pendingClaimProvider(core);
    const std::optional<QString> provider = co_await std::move(pending);
    co_return !provider.has_value();
}

QCoro::Task<std::optional<QString>> InkvaleLegacyDirectUpgradeCoordinator::_pendingClaimProvider(std::shared_ptr<Core> core) {
    if (!core->services.status) co_return std::nullopt;
    try {
        auto reading = core->services.status->readLinkStatus();
        const LegacyMigrationLinkStatus status = co_await std::move(reading);
        // A provider counts only when the link exists and its name is not blank. An error while
        // reading gives the same answer as no claim, so the user is asked to set up a login and
        // the upgrade does not fail.
        if (!status.linked || !status.pendingProvider) co_return std::nullopt;
        const QString provider = TextRules::trim(*status.pendingProvider);
        if (provider.isEmpty()) co_return std::nullopt;
        co_return provider;
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<bool> InkvaleLegacyDirectUpgradeCoordinator::_finishAfterLoginSetup(std::shared_ptr<Core> core,
                                                                                std::optional<LegacyMigrationFlowState> localFlow) {
    // From here a restart no longer asks for the local import. An error in this save is not caught
    // here and reaches the caller, which shows the failed stage.
    auto saving = core->save(Progress::cloudPending);
    co_await std::move(saving);
    if (!core->current()) co_return false;
    core->set(Core::at(Stage::upgradingCloud, localFlow));
    std::pair<qint64, qint64> counts{0, 0};
    // Kept for later because C++ does not allow co_await inside a catch block, and the completed
    // progress still has to be saved with a wait.
    std::exception_ptr failure;
    try {
        auto cloud = _migrateCloud(core);
        counts = co_await std::move(cloud);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!core->current()) co_return false;
    LegacyDirectUpgradeState done = Core::at(Stage::completed, localFlow);
    if (failure) {
        // A cloud step that was given up still completes the upgrade, and says why.
        done.errorCode = directUpgradeErrorCode(failure, core->localState().lastErrorCode);
    } else {
        done.cloudImportedCount = counts.first;
        done.cloudFailedCount = counts.second;
    }
    // Saved before the result is published. If saving throws, the caller reports a failure and the
    // store keeps cloudPending, so the next start tries again.
    auto completing = core->save(Progress::completed);
    co_await std::move(completing);
    if (!core->current()) co_return false;
    core->set(std::move(done));
    co_return true;
}

QCoro::Task<std::pair<qint64, qint64>> InkvaleLegacyDirectUpgradeCoordinator::_migrateCloud(std::shared_ptr<Core> core) {
    const std::shared_ptr<LegacyCloudBackupRepository> repository = core->services.cloudBackups;
    const std::shared_ptr<LegacyIkvxCloudBatchMigrationCoordinator> batch = core->services.batch;
    // Without both services there is no cloud step, which counts as nothing imported and nothing
    // failed.
    if (!repository || !batch) co_return std::pair<qint64, qint64>{0, 0};
    auto gathering = gatherLegacyCloudBatchCandidates(repository);
    const LegacyCloudBatchGathering gathered = co_await std::move(gathering);
    // Backups that could not even be gathered count as failed from the start, also when no
    // candidate is left to import.
    qint64 failed = gathered.failures.size();
    if (gathered.candidates.isEmpty() || !core->current()) co_return std::pair<qint64, qint64>{0, failed};
    auto preparing = batch->prepare(gathered.candidates);
    const LegacyIkvxCloudBatchPreview preview = co_await std::move(preparing);
    // The last point at which leaving prevents the import; nothing has been imported yet.
    if (!core->current()) co_return std::pair<qint64, qint64>{0, failed};
    // The fingerprint and session id come from the preview just prepared and tie the import to
    // that plan, so the two calls belong together in this order.
    auto importing = batch->importAfterExplicitConfirmation(preview.planFingerprint, preview.sessionId);
    const LegacyIkvxCloudBatchMigrationResult result = co_await std::move(importing);
    // Skipped files count as failed too: 2 backups lost while gathering, then one file skipped and
    // one failed, give 4.
    for (const LegacyIkvxCloudBatchFileResult &file : result.files) {
        if (file.status == LegacyIkvxCloudBatchFileResultStatus::skipped || file.status == LegacyIkvxCloudBatchFileResultStatus::failed) {
            ++failed;
        }
    }
    co_return std::pair<qint64, qint64>{result.importedCount(), failed};
}

} // namespace inkvale
