#include "features/migration/presentation/legacy_migration_startup_redirector.h"

#include "app/navigation/app_location.h"
#include "app/navigation/app_router.h"
#include "features/migration/application/legacy_direct_upgrade_coordinator.h"

#include <QTimer>
#include <QVBoxLayout>

namespace inkvale {

LegacyMigrationStartupRedirector::LegacyMigrationStartupRedirector(
    std::shared_ptr<LegacyDirectUpgradeCoordinator> coordinator, std::function<bool()> shouldStart, AppRouter *router,
    QWidget *child, QWidget *parent)
    : QWidget(parent), _coordinator(std::move(coordinator)), _shouldStart(std::move(shouldStart)), _router(router) {
    setObjectName(QStringLiteral("legacyMigrationStartupRedirector"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child) layout->addWidget(child);
    connect(_coordinator.get(), &LegacyDirectUpgradeCoordinator::changed, this,
            &LegacyMigrationStartupRedirector::_check);
    _check();
}

void LegacyMigrationStartupRedirector::_check() {
    if (_redirected || !_shouldStart()) return;
    _redirected = true;
    QPointer<LegacyMigrationStartupRedirector> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->_router) return;
        const QString path = AppLocation::parse(self->_router->currentLocation()).path;
        if (path != QLatin1String("/migration/legacy/direct-upgrade")) {
            self->_router->goNamed(QStringLiteral("legacy-direct-upgrade"));
        }
    });
}

} // namespace inkvale
