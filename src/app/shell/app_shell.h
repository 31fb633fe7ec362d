#pragma once

#include "app/desktop/desktop_utility_panel.h"
#include "app/desktop/desktop_workspace_shell.h"
#include "app/modular/app_registry.h"
#include "app/shell/shell_bottom_toolbar.h"
#include "app/shell/shell_chrome_scope.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace inkvale {

class AppNavigationShell;
class AppServiceRegistry;

// The frame around the router's tab branches. On a desktop platform every branch is
// handed to the desktop workspace; elsewhere the active branch fills the window with the
// toolbar of the visible tabs floating over its lower edge on the tab roots.
class AppShell : public QWidget {
    Q_OBJECT
public:
    AppShell(AppNavigationShell *navigationShell, std::shared_ptr<AppServiceRegistry> services, AppRegistry modules,
             QWidget *parent = nullptr);

    bool isDesktopFrame() const { return _desktop; }
    DesktopWorkspaceShell *desktopWorkspace() const { return _workspace; }
    ShellBottomToolbar *toolbar() const { return _toolbar; }
    ShellChromeScope *chromeScope() const { return _scope; }

    // The content of a desktop utility dialog, keyed "desktop-mobile-route-stack-<panel>".
    QWidget *buildUtilityPanel(DesktopUtilityPanel panel) const;
    static QString utilityInitialLocation(DesktopUtilityPanel panel);
    // The form of the desktop new-work and edit-work dialogs.
    static QWidget *buildDesktopWorkPage(AppServiceRegistry &registry, PlumetGenre genre, std::optional<QString> workId,
                                         std::function<void(const QString &)> onDone, std::function<void()> onClose);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _refresh();
    void _selectTab(int position);
    void _placeToolbar();

    QPointer<AppNavigationShell> _navigationShell;
    std::shared_ptr<AppServiceRegistry> _services;
    AppRegistry _modules;
    bool _desktop = false;
    QPointer<ShellChromeScope> _scope;
    QPointer<DesktopWorkspaceShell> _workspace;
    QPointer<ShellBottomToolbar> _toolbar;
};

} // namespace inkvale
