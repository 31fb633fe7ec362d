#pragma once

#include "app/platform/ui_task.h"
#include "features/migration/application/legacy_direct_upgrade_coordinator.h"

#include <QWidget>

#include <memory>

namespace inkvale {

class AppToastService;
class SharedFeatureScaffold;

// The full-screen page of the one-step upgrade on a phone: it starts the coordinator once it
// has been drawn, shows whatever state the coordinator last published and offers what each
// stage needs. It has no back arrow; every way out leads home.
class LegacyDirectUpgradePage : public QWidget {
    Q_OBJECT
public:
    // Without a coordinator (a computer) it says so and leads to `otherWaysRoute`, the route
    // of the migrations this installation offers. `toasts` may be missing: then the
    // application's own notices are used.
    explicit LegacyDirectUpgradePage(std::shared_ptr<LegacyDirectUpgradeCoordinator> coordinator, QString otherWaysRoute = {},
                                     std::shared_ptr<AppToastService> toasts = nullptr, QWidget *parent = nullptr);

    const LegacyDirectUpgradeState &shown() const { return _state; }

    UiTask<> run();
    // Records the account step as skipped, whatever that answers, and goes home.
    UiTask<> exitWithoutAccount();
    // Looks again for a sign-in method; says so when there is still none.
    UiTask<> continueAfterLoginSetup();
    // The account's security page, then the re-check once it is closed.
    UiTask<> setUpLogin();

signals:
    // A new coordinator state is shown (tests wait on it).
    void stateShown();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _render();
    QWidget *_stageCard();
    QWidget *_unavailableCard();
    void _goHome();

    std::shared_ptr<LegacyDirectUpgradeCoordinator> _coordinator;
    QString _otherWaysRoute;
    std::shared_ptr<AppToastService> _toasts;
    LegacyDirectUpgradeState _state;
    SharedFeatureScaffold *_scaffold = nullptr;
    bool _started = false;
};

} // namespace inkvale
