#pragma once

#include "features/migration/application/legacy_migration_coordinator.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace inkvale {

enum class LegacyDirectUpgradeStage {
    idle,
    backingUpAndImportingLocal,
    upgradingAccount,
    settingUpLogin,
    upgradingCloud,
    accountActionRequired,
    completed,
    failed
};

// What the upgrade page shows of the one-shot upgrade.
struct LegacyDirectUpgradeState {
    LegacyDirectUpgradeStage stage = LegacyDirectUpgradeStage::idle;
    // The last state of the local migration in this run.
    std::optional<LegacyMigrationFlowState> localFlow;
    qint64 cloudImportedCount = 0;
    // Cloud documents that could not be brought down, read, or imported.
    qint64 cloudFailedCount = 0;
    // Why the upgrade failed, or, on a completed upgrade, why the cloud step was given up.
    std::optional<QString> errorCode;
    // The old app holds a sign-in identity, so leaving without an account is a choice.
    bool canSkipAccount = false;

    bool operator==(const LegacyDirectUpgradeState &) const = default;
};

// The one-shot upgrade from the legacy product, registered by the legacy-migration module
// where it applies.
class LegacyDirectUpgradeCoordinator : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Legacy data was found (or an upgrade should resume) and the upgrade was neither
    // dismissed nor finished.
    virtual bool shouldStart() const = 0;
    virtual LegacyDirectUpgradeState state() const = 0;
    // Runs or resumes the upgrade; nothing while one runs or once it finished or was skipped.
    virtual QCoro::Task<> run() = 0;
    // Looks again for a way to sign in after the user went to the account's security page.
    virtual QCoro::Task<> continueAfterLoginSetup() = 0;
    // Ends the upgrade without an account; it is not offered again.
    virtual QCoro::Task<> skipAccountUpgrade() = 0;

signals:
    void changed();
};

} // namespace inkvale
