#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace inkvale {

class AppRouter;
class LegacyDirectUpgradeCoordinator;

// Wraps the app shell: the first time the upgrade should start, it opens the direct
// upgrade page after the next frame (unless that page is already shown).
class LegacyMigrationStartupRedirector : public QWidget {
    Q_OBJECT
public:
    LegacyMigrationStartupRedirector(std::shared_ptr<LegacyDirectUpgradeCoordinator> coordinator,
                                     std::function<bool()> shouldStart, AppRouter *router, QWidget *child,
                                     QWidget *parent = nullptr);

private:
    void _check();

    std::shared_ptr<LegacyDirectUpgradeCoordinator> _coordinator;
    std::function<bool()> _shouldStart;
    QPointer<AppRouter> _router;
    bool _redirected = false;
};

} // namespace inkvale
