#pragma once

#include "app/desktop/desktop_utility_panel.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QStackedWidget;

namespace inkvale {

class AppNavigationShell;
class DesktopWorkPageStack;
class DesktopWorkRouteCache;
class UserSessionController;
class _RouteObserverForwarder;

// What the app shell hands the desktop workspace.
struct DesktopWorkspaceShellConfig {
    QString currentLocation; // path and query
    std::function<void(const QString &)> goToLocation;
    AppNavigationShell *navigationShell = nullptr;
    std::shared_ptr<DesktopWorkRouteCache> workRouteCache;     // when registered
    std::shared_ptr<UserSessionController> sessionController;  // when registered
    // Pushes a location; the pushed page's result is not awaited.
    std::function<void(const QString &)> openLocation;
    // The content of a utility dialog.
    std::function<QWidget *(DesktopUtilityPanel)> utilityPanelBuilder;
};

// The desktop window's workspace around the tab branches. Until the workspace itself (work
// tabs, bookshelf, utility dialogs) is built this is a plain frame: it shows the active
// branch's page stack, or, at a location of a work, that work's stack of cached pages.
class DesktopWorkspaceShell : public QWidget {
    Q_OBJECT
public:
    explicit DesktopWorkspaceShell(DesktopWorkspaceShellConfig config, QWidget *parent = nullptr);

    const DesktopWorkspaceShellConfig &config() const { return _config; }
    void setCurrentLocation(const QString &location);
    // The stack shown for the work, or none.
    DesktopWorkPageStack *workStack(const QString &workId) const;

private:
    void _refresh();

    DesktopWorkspaceShellConfig _config;
    QStackedWidget *_body = nullptr;
    QHash<QString, QPointer<DesktopWorkPageStack>> _workStacks;
    _RouteObserverForwarder *_forwarder = nullptr;
};

} // namespace inkvale
