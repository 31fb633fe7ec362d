#include "features/migration/application/legacy_android_migration_probe.h"

#include "app/diagnostics/app_diagnostics.h"
#include "app/platform/app_clock.h"
#include "app/platform/app_tasks.h"
#include "features/migration/data/legacy_migration_android_gateway.h"
#include "features/migration/data/legacy_snapshot_extractor.h"
#include "features/migration/domain/legacy_migration_exceptions.h"
#include "shared/data/file_task.h"
#include "shared/data/json_support.h"

#include <QPointer>

namespace inkvale {

// The probe's fields live apart from the object, so a start still waiting on a capture finds
// them however the probe itself went.
struct LegacyAndroidMigrationProbe::Shared {
    CaptureSnapshot capture;
    CompletedMigrationTest hasCompletedMigration;
    LegacyBackupSourcePlatform platform;
    std::shared_ptr<AppClock> clock;
    QPointer<LegacyAndroidMigrationProbe> owner;
    LegacyAndroidMigrationProbeState state = LegacyAndroidMigrationProbeState::idle;
    qint64 sourceEntryCount = 0;
    qint64 portableEntryCount = 0;
    std::optional<QString> unavailableCode;
    bool disposed = false;

    void notify() {
        if (disposed || !owner) return;
        emit owner->changed();
    }
};

namespace {

class ProbeCaptureTimedOut : public std::exception {};

// Awaits the capture for at most the limit on the probe's clock. A capture that answers later
// finishes into its own state, which nobody reads any more.
QCoro::Task<QString> probeCaptureWithin(LegacyAndroidMigrationProbe::CaptureSnapshot capture, std::shared_ptr<AppClock> clock,
                                   qint64 limitMs) {
    auto race = std::make_shared<detail::TaskRaceState<QString>>();
    detail::runRace<QString>(race, capture());
    if (!race->done) {
        const std::unique_ptr<AppTimerHandle> timer = clock->schedule(limitMs, [race] { emit race->signal.finished(); });
        co_await qCoro(&race->signal, &detail::TaskRaceSignal::finished);
        if (!race->done) throw ProbeCaptureTimedOut();
    }
    if (race->error) std::rethrow_exception(race->error);
    co_return std::move(*race->value);
}

QString probeUnavailableCodeFor(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ProbeCaptureTimedOut &) {
        return QStringLiteral("snapshot_capture_timeout");
    } catch (const LegacyMigrationPlatformException &error) {
        return QStringLiteral("platform_") + error.code();
    } catch (const LegacySnapshotExtractionException &) {
        return QStringLiteral("snapshot_extraction_failed");
    } catch (...) {
    }
    return QStringLiteral("snapshot_capture_failed");
}

} // namespace

LegacyAndroidMigrationProbe::LegacyAndroidMigrationProbe(CaptureSnapshot captureSnapshot,
                                                         CompletedMigrationTest hasCompletedMigration,
                                                         LegacyBackupSourcePlatform platform, std::shared_ptr<AppClock> clock,
                                                         QObject *parent)
    : QObject(parent), _shared(std::make_shared<Shared>()) {
    _shared->capture = std::move(captureSnapshot);
    _shared->hasCompletedMigration = std::move(hasCompletedMigration);
    _shared->platform = platform;
    _shared->clock = clock ? std::move(clock) : AppClock::system();
    _shared->owner = this;
}

LegacyAndroidMigrationProbe::~LegacyAndroidMigrationProbe() { _shared->disposed = true; }

LegacyAndroidMigrationProbeState LegacyAndroidMigrationProbe::state() const { return _shared->state; }
qint64 LegacyAndroidMigrationProbe::sourceEntryCount() const { return _shared->sourceEntryCount; }
qint64 LegacyAndroidMigrationProbe::portableEntryCount() const { return _shared->portableEntryCount; }
std::optional<QString> LegacyAndroidMigrationProbe::unavailableCode() const { return _shared->unavailableCode; }

void LegacyAndroidMigrationProbe::dispose() { _shared->disposed = true; }

QCoro::Task<> LegacyAndroidMigrationProbe::start() {
    if (_shared->state != LegacyAndroidMigrationProbeState::idle) co_return;
    auto run = _run(_shared);
    co_await std::move(run);
}

QCoro::Task<> LegacyAndroidMigrationProbe::_run(std::shared_ptr<Shared> shared) {
    shared->state = LegacyAndroidMigrationProbeState::probing;
    shared->notify();

    bool completed = false;
    if (shared->hasCompletedMigration) {
        try {
            auto test = shared->hasCompletedMigration();
            completed = co_await std::move(test);
        } catch (...) {
            completed = false;
        }
    }
    if (completed) {
        shared->state = LegacyAndroidMigrationProbeState::alreadyCompleted;
        shared->notify();
        co_return;
    }

    std::exception_ptr failure;
    try {
        auto capture = probeCaptureWithin(shared->capture, shared->clock, captureTimeLimitMs);
        const QString snapshot = co_await std::move(capture);
        // A large snapshot takes a while to extract; the start-up screen keeps drawing meanwhile.
        const LegacyBackupSourcePlatform platform = shared->platform;
        auto extract = runComputeTask([platform, snapshot] {
            const LegacySnapshotExtraction extraction = LegacySnapshotExtractor().extract(platform, snapshot);
            const Json &inventory = extraction.inventory();
            qint64 sourceEntries = 0;
            if (inventory.is_object()) sourceEntries = json::readOptionalInt(inventory, "sourceEntryCount").value_or(0);
            return std::make_pair(sourceEntries, qint64(extraction.exportedEntryCount()));
        });
        const std::pair<qint64, qint64> counts = co_await std::move(extract);
        shared->sourceEntryCount = counts.first;
        shared->portableEntryCount = counts.second;
        shared->state = shared->portableEntryCount < 1 ? LegacyAndroidMigrationProbeState::noLegacyData
                                                       : LegacyAndroidMigrationProbeState::legacyDataFound;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Only the code: the failure's text may quote the snapshot, and with it credentials.
        shared->unavailableCode = probeUnavailableCodeFor(failure);
        AppDiagnostics::debugConsole(QStringLiteral("Legacy migration probe unavailable: ") + *shared->unavailableCode);
        shared->state = LegacyAndroidMigrationProbeState::unavailable;
    }
    shared->notify();
}

} // namespace inkvale
