#pragma once

#include "features/migration/application/legacy_direct_upgrade_coordinator.h"
#include "features/migration/application/legacy_direct_upgrade_progress_store.h"

#include <QString>

#include <exception>
#include <memory>
#include <optional>

namespace inkvale {

class InkvaleUserSessionController;
class LegacyAndroidMigrationProbe;
class LegacyCloudBackupRepository;
class LegacyDavOdureAutoUpgradeCoordinator;
class LegacyIkvxCloudBatchMigrationCoordinator;
class LegacyMigrationCoordinator;
class LegacyMigrationStatusRepository;

struct LegacyDirectUpgradeServices {
    std::shared_ptr<LegacyAndroidMigrationProbe> probe;
    std::shared_ptr<LegacyDirectUpgradeProgressStore> progressStore;
    std::shared_ptr<LegacyMigrationCoordinator> local;
    std::shared_ptr<LegacyDavOdureAutoUpgradeCoordinator> autoUpgrade;
    std::shared_ptr<InkvaleUserSessionController> session;
    // Each may be missing; without the first two there is no cloud step.
    std::shared_ptr<LegacyCloudBackupRepository> cloudBackups;
    std::shared_ptr<LegacyIkvxCloudBatchMigrationCoordinator> batch;
    std::shared_ptr<LegacyMigrationStatusRepository> status;
};

// The phone's one-shot upgrade: the old app's works moved with their backup, the guest turned
// into the old account, a way to sign in made sure of, then the old account's cloud backups
// brought back. The progress is saved after every step, so a start after an interruption picks
// up where it stopped. One operation at a time; a call while one runs returns at once.
class InkvaleLegacyDirectUpgradeCoordinator final : public LegacyDirectUpgradeCoordinator {
    Q_OBJECT
public:
    explicit InkvaleLegacyDirectUpgradeCoordinator(LegacyDirectUpgradeServices services, QObject *parent = nullptr);
    ~InkvaleLegacyDirectUpgradeCoordinator() override;

    bool shouldStart() const override;
    LegacyDirectUpgradeState state() const override;
    QCoro::Task<> run() override;
    QCoro::Task<> continueAfterLoginSetup() override;
    QCoro::Task<> skipAccountUpgrade() override;
    bool isRunning() const;
    // Nothing more is heard from it, also from work still running.
    void dispose();

    // The code of a failure: a cloud-backup failure's own, else the local flow's last code,
    // else "direct_upgrade_unexpected_failure".
    static QString directUpgradeErrorCode(std::exception_ptr failure, const std::optional<QString> &lastErrorCode);

private:
    struct Core;
    static QCoro::Task<> _run(std::shared_ptr<Core> core);
    static QCoro::Task<> _continue(std::shared_ptr<Core> core);
    static QCoro::Task<> _skip(std::shared_ptr<Core> core);
    static QCoro::Task<bool> _needsLoginSetup(std::shared_ptr<Core> core);
    static QCoro::Task<std::optional<QString>> _pendingClaimProvider(std::shared_ptr<Core> core);
    static QCoro::Task<bool> _finishAfterLoginSetup(std::shared_ptr<Core> core, std::optional<LegacyMigrationFlowState> localFlow);
    static QCoro::Task<std::pair<qint64, qint64>> _migrateCloud(std::shared_ptr<Core> core);

    std::shared_ptr<Core> _core;
};

} // namespace inkvale
