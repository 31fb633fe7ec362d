#pragma once

#include "app/platform/ui_task.h"
#include "features/migration/application/legacy_migration_coordinator.h"

#include <QMetaObject>
#include <QString>
#include <QWidget>

#include <memory>

namespace inkvale {

class SharedFeatureScaffold;

// The path of the saved backup as the page shows it: the relative path, then the display name,
// each trimmed, blank ones left out, joined with "/".
QString legacyLocalMigrationBackupPath(const LegacyMigrationFlowState &flow);

// The local migration on a phone: a view of the coordinator's flow with three commands
// (prepare, import after the tick, cancel). The page's only own state is the tick, cleared by
// every new flow state; the prepared plan lives in the coordinator, so leaving and coming back
// shows the same plan.
class LegacyMigrationPage : public QWidget {
    Q_OBJECT
public:
    explicit LegacyMigrationPage(std::shared_ptr<LegacyMigrationCoordinator> coordinator, QWidget *parent = nullptr);

    // Shows another coordinator's flow from now on, with the tick cleared.
    void setCoordinator(std::shared_ptr<LegacyMigrationCoordinator> coordinator);

    const LegacyMigrationFlowState &flow() const { return _flow; }
    bool acknowledged() const { return _acknowledged; }

    UiTask<> prepare();
    UiTask<> importConfirmed();
    void cancel();

signals:
    // A new flow state is shown (tests wait on it).
    void flowChanged();

private:
    void _listen();
    void _handleFlowState(const LegacyMigrationFlowState &state);
    void _render();
    QWidget *_stageCard();
    QWidget *_confirmationBody();
    QWidget *_failureBody();

    std::shared_ptr<LegacyMigrationCoordinator> _coordinator;
    QMetaObject::Connection _flowListener;
    LegacyMigrationFlowState _flow;
    bool _acknowledged = false;
    SharedFeatureScaffold *_scaffold = nullptr;
};

} // namespace inkvale
