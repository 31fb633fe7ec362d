#pragma once

#include "features/cloud_backup/application/cloud_backup_coordinator.h"
#include "shared/domain/open_editor_registry.h"
#include "features/cloud_backup/application/cloud_backup_platform_adapter.h"
#include "features/cloud_backup/data/cloud_backup_local_archive_store.h"
#include "features/cloud_backup/data/cloud_backup_remote_repository.h"
#include "features/cloud_backup/data/cloud_backup_state_store.h"

#include "backup_device.h"
#include "cloud_backup_test_session.h"
#include "manual_clock.h"

#include <QCoreApplication>

#include <exception>
#include <memory>

namespace inkvale::test {

// The platform as a test sets it: foreground and network, each change announced.
class FakeCloudBackupPlatform final : public CloudBackupPlatformAdapter {
public:
    bool isForeground() const override { return foreground; }
    CloudBackupNetworkAccess networkAccess() override { return network; }
    QCoro::Task<> dispose() override {
        ++disposals;
        co_return;
    }
    void set(bool inForeground, CloudBackupNetworkAccess access) {
        foreground = inForeground;
        network = access;
        emit changed();
    }

    bool foreground = true;
    CloudBackupNetworkAccess network = CloudBackupNetworkAccess::unmetered;
    int disposals = 0;
};

// One device of the engine: its own database, workspace, editor registry, state store and
// coordinator on a manual clock, a session of the demo writer with a token of its own, and
// the remote client against the shared fake back end (on the system clock, so driving the
// manual clock never times a request out).
struct EngineHalf {
    EngineHalf(FakeBackEnd &backEnd, const QString &deviceId, qint64 inactivityMs = 120'000);
    ~EngineHalf();

    // Runs the task to its end, moving the manual clock on whenever the engine waits on it;
    // the time waited is added to `waitedMs`. Rethrows the task's failure.
    template <typename T>
    T drive(QCoro::Task<T> task);
    void drive(QCoro::Task<> task);
    // The state stored for the work, or nothing.
    std::optional<CloudBackupWorkState> state(const QString &workId);
    QString accountId() const { return userId; }

    FakeBackEnd &backEnd;
    BackupDevice device;
    std::shared_ptr<CloudBackupTestSession> session = std::make_shared<CloudBackupTestSession>();
    QString userId;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<OpenEditorRegistry> editors = std::make_shared<OpenEditorRegistry>();
    std::shared_ptr<FakeCloudBackupPlatform> platform = std::make_shared<FakeCloudBackupPlatform>();
    std::shared_ptr<InkvaleCloudBackupRepository> remote;
    std::shared_ptr<BrindleCloudBackupStateStore> states;
    std::shared_ptr<EditorGuardedCloudArchiveStore> archives;
    std::shared_ptr<CloudBackupCoordinator> coordinator;
    bool allowsCellular = false;
    qint64 waitedMs = 0;
};

template <typename T>
T EngineHalf::drive(QCoro::Task<T> task) {
    std::optional<T> result;
    std::exception_ptr failure;
    bool done = false;
    detachTask([](QCoro::Task<T> task, std::optional<T> *result, std::exception_ptr *failure, bool *done) -> QCoro::Task<> {
        try {
            *result = co_await std::move(task);
        } catch (...) {
            *failure = std::current_exception();
        }
        *done = true;
    }(std::move(task), &result, &failure, &done));
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (const std::optional<qint64> delay = clock->nextDelay()) {
            waitedMs += *delay;
            clock->advance(*delay);
        }
    }
    if (failure) std::rethrow_exception(failure);
    return std::move(*result);
}

} // namespace inkvale::test
