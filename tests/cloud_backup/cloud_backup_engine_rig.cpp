/*
 * Wires a coordinator to the state store, the archive store and the remote client, which talks to
 * the fake back end, and runs tasks to their end on the calling thread.
 */
#include "cloud_backup_engine_rig.h"

#include "app/platform/app_tasks.h"

namespace inkvale::test {

EngineHalf::EngineHalf(FakeBackEnd &backEnd, const QString &deviceId, qint64 inactivityMs) : backEnd(backEnd) {
    userId = signInDemoWriter(backEnd, *session);
    remote = std::make_shared<InkvaleCloudBackupRepository>(fakeBackEndConfig(backEnd), session, AppClock::system(),
                                                            inactivityMs);
    states = std::make_shared<BrindleCloudBackupStateStore>(device.database, clock);
    archives = std::make_shared<EditorGuardedCloudArchiveStore>(device.backups, editors);
    CloudBackupCoordinator::Settings settings;
    settings.clock = clock;
    settings.deviceIdGenerator = [deviceId] { return deviceId; };
    // The lambda captures this, so a test can change allowsCellular after construction.
    coordinator = std::make_shared<CloudBackupCoordinator>(
        remote, states, archives, editors, platform, session,
        [this](QString) -> QCoro::Task<bool> { co_return allowsCellular; }, settings);
}

EngineHalf::~EngineHalf() {
    if (coordinator) blockingWait(coordinator->dispose());
}

void EngineHalf::drive(QCoro::Task<> task) {
    // The template keeps its result in std::optional<T>, which cannot hold void, so the task is
    // wrapped in one that yields true.
    drive([](QCoro::Task<> task) -> QCoro::Task<bool> {
        co_await std::move(task);
        co_return true;
    }(std::move(task)));
}

std::optional<CloudBackupWorkState> EngineHalf::state(const QString &workId) {
    return blockingWait(states->read(userId, workId));
}

} // namespace inkvale::test
