#include "app/shell/desktop_mobile_utility_navigator.h"

#include "app/desktop/desktop_utility_panel.h"
#include "app/modular/app_service_registry.h"
#include "app/navigation/app_router.h"
#include "app/platform/platform_profile.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QScrollArea>
#include <QScroller>
#include <QVBoxLayout>

namespace inkvale {

namespace {
// Lists inside the dialog also scroll by dragging with the mouse.
void utilityNavigatorEnableMouseDrag(QWidget *page) {
    const auto areas = page->findChildren<QAbstractScrollArea *>();
    for (QAbstractScrollArea *area : areas) {
        if (qobject_cast<QAbstractItemView *>(area) || qobject_cast<QScrollArea *>(area)) {
            QScroller::grabGesture(area->viewport(), QScroller::LeftMouseButtonGesture);
        }
    }
}
} // namespace

DesktopMobileUtilityNavigator::DesktopMobileUtilityNavigator(AppRegistry modules,
                                                             std::shared_ptr<AppServiceRegistry> services,
                                                             QString initialLocation, QWidget *parent)
    : QWidget(parent) {
    DesktopUtilityDialogScope::mark(this);

    AppRouterConfig config;
    for (const auto &module : modules.modules()) {
        for (const AppRouteSpec &spec : module->buildRoutes(*services)) {
            config.rootRoutes << spec.toRouterRoute(services, false);
        }
    }
    config.initialLocation = initialLocation;
    config.services = services;
    const std::weak_ptr<AppServiceRegistry> weakServices = services;
    config.redirect = [weakServices, initialLocation](const AppRouterState &state) -> std::optional<QString> {
        const QString &path = state.path;
        if (path.isEmpty() || path == QLatin1String("/")) return initialLocation;
        const auto services = weakServices.lock();
        if (!services) return std::nullopt;
        return AppRouteGuardRegistry::redirect(*services, path, state);
    };
    config.errorPageBuilder = [](QWidget *, const AppRouterState &) -> QWidget * {
        auto *label = new QLabel(unavailableText());
        label->setObjectName(QStringLiteral("desktopUtilityErrorPage"));
        label->setAlignment(Qt::AlignCenter);
        return label;
    };
    _router = new AppRouter(std::move(config), this);
    connect(_router, &AppRouter::pageAdded, this, &utilityNavigatorEnableMouseDrag);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_router->view());
}

QString DesktopMobileUtilityNavigator::unavailableText() {
    const QString language = AppLanguage::currentLanguageCode();
    return language == QLatin1String("en") ? QStringLiteral("Page unavailable") : QStringLiteral("页面暂不可用");
}

} // namespace inkvale
