#include "app/desktop/desktop_workspace_shell.h"

#include "app/desktop/desktop_work_page_stack.h"
#include "app/desktop/desktop_work_route_cache.h"
#include "app/desktop/desktop_work_route_state.h"
#include "app/navigation/app_location.h"
#include "app/navigation/app_route_observer.h"
#include "app/navigation/app_router.h"

#include <QStackedWidget>
#include <QVBoxLayout>

namespace inkvale {

DesktopWorkspaceShell::DesktopWorkspaceShell(DesktopWorkspaceShellConfig config, QWidget *parent)
    : QWidget(parent), _config(std::move(config)) {
    setObjectName(QStringLiteral("desktopWorkspaceShell"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _body = new QStackedWidget(this);
    layout->addWidget(_body);
    if (_config.navigationShell) _body->addWidget(_config.navigationShell);
    _forwarder = new _RouteObserverForwarder(appRouteObserver(), this);
    if (_config.workRouteCache) {
        connect(_config.workRouteCache.get(), &DesktopWorkRouteCache::changed, this, &DesktopWorkspaceShell::_refresh);
    }
    _refresh();
}

DesktopWorkPageStack *DesktopWorkspaceShell::workStack(const QString &workId) const {
    return _workStacks.value(workId).data();
}

void DesktopWorkspaceShell::setCurrentLocation(const QString &location) {
    _config.currentLocation = location;
    _refresh();
}

void DesktopWorkspaceShell::_refresh() {
    const std::shared_ptr<DesktopWorkRouteCache> cache = _config.workRouteCache;
    const DesktopWorkRouteState route = DesktopWorkRouteState::fromLocation(_config.currentLocation);
    // Going back to a lower page of a work drops the pages above it.
    if (cache && !route.workId.isEmpty()) {
        cache->activate(route.workId, AppLocation::parse(_config.currentLocation).path);
    }

    const QStringList works = cache ? cache->workIds() : QStringList();
    for (auto it = _workStacks.begin(); it != _workStacks.end();) {
        if (works.contains(it.key()) || !*it) {
            ++it;
            continue;
        }
        (*it)->setPages({});
        (*it)->deleteLater();
        it = _workStacks.erase(it);
    }
    for (const QString &workId : works) {
        QPointer<DesktopWorkPageStack> &stack = _workStacks[workId];
        if (!stack) {
            stack = new DesktopWorkPageStack(_body);
            stack->setObjectName(QStringLiteral("desktop-work-stack-") + workId);
            _forwarder->observe(stack);
            _body->addWidget(stack);
        }
        QList<QWidget *> pages;
        for (const DesktopWorkRouteEntry &entry : cache->entriesOf(workId)) {
            if (entry.page) pages << entry.page;
        }
        stack->setPages(pages);
    }

    DesktopWorkPageStack *shown = route.workId.isEmpty() ? nullptr : _workStacks.value(route.workId).data();
    if (shown && shown->count() > 0) {
        _body->setCurrentWidget(shown);
    } else if (_config.navigationShell) {
        _body->setCurrentWidget(_config.navigationShell);
    }
}

} // namespace inkvale
