#include "app/shell/desktop_mobile_utility_navigator.h"

#include "app/desktop/desktop_utility_panel.h"
#include "app/modular/app_service_registry.h"
#include "app/navigation/app_route_observer.h"
#include "app/navigation/app_router.h"
#include "app/shell/app_sheet.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScroller>
#include <QTimer>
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
// Once the router shows the page below again (a few event-loop turns at most), the widget
// takes the keyboard; a widget that went away or stays hidden is left alone.
void utilityNavigatorFocusWhenShown(QPointer<QWidget> target, int triesLeft) {
    QTimer::singleShot(triesLeft == 10 ? 0 : 30, target, [target, triesLeft] {
        if (!target || !target->isEnabled()) return;
        // A sheet still open over the page (one its popped page opened, closing) keeps the
        // keyboard until it goes.
        const AppSheetFrame *layer = AppSheetFrame::topmostIn(target->window());
        if (target->isVisible() && (!layer || layer->isAncestorOf(target))) {
            target->setFocus(Qt::OtherFocusReason);
        } else if (triesLeft > 0) {
            utilityNavigatorFocusWhenShown(target, triesLeft - 1);
        }
    });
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
    auto *observer = new AppRouteObserver(this);
    config.observer = observer;
    _router = new AppRouter(std::move(config), this);
    connect(_router, &AppRouter::pageAdded, this, &utilityNavigatorEnableMouseDrag);
    _focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { _rememberFocus(now); });
    connect(observer, &AppRouteObserver::didPush, this, &DesktopMobileUtilityNavigator::_keepFocusFor);
    connect(observer, &AppRouteObserver::didPop, this, &DesktopMobileUtilityNavigator::_giveFocusBack);
    connect(observer, &AppRouteObserver::didRemove, this, [this](QWidget *page, QWidget *) { _focusBelow.remove(page); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_router->view());
}

DesktopMobileUtilityNavigator::~DesktopMobileUtilityNavigator() {
    // The base class closes the window as it tears it down, which moves the keyboard: by then
    // this object's members are gone.
    disconnect(_focusWatch);
}

void DesktopMobileUtilityNavigator::_rememberFocus(QWidget *now) {
    if (!now || !isAncestorOf(now)) return;
    _recentFocus.removeIf([now](const QPointer<QWidget> &seen) { return !seen || seen == now; });
    _recentFocus.append(now);
    while (_recentFocus.size() > 8) _recentFocus.removeFirst();
}

void DesktopMobileUtilityNavigator::_keepFocusFor(QWidget *page, QWidget *previous) {
    if (!page || !previous) return;
    // By now the new page may have the keyboard: the one before it in the page below counts.
    for (auto it = _recentFocus.crbegin(); it != _recentFocus.crend(); ++it) {
        if (*it && previous->isAncestorOf(*it)) {
            _focusBelow.insert(page, *it);
            return;
        }
    }
}

void DesktopMobileUtilityNavigator::_giveFocusBack(QWidget *page, QWidget *previous) {
    const QPointer<QWidget> target = _focusBelow.take(page);
    if (!target || !previous || !previous->isAncestorOf(target)) return;
    utilityNavigatorFocusWhenShown(target, 10);
}

QString DesktopMobileUtilityNavigator::unavailableText() { return appText(MessageKeys::appPageUnavailable); }

} // namespace inkvale
