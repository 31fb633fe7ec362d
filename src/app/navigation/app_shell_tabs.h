#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace inkvale {

class AppLocalizations;

// An icon of a tab: a vector asset of the shell ("assets/icon/shell_navigation/<name>.svg")
// or a named icon of the icon set.
struct AppShellTabIcon {
    QString name;
    bool shellAsset = false;
};

// One row of the tab table: the router's five branches in order.
struct AppShellTab {
    int branch = 0;
    QString rootLocation;
    AppShellTabIcon icon;
    std::optional<AppShellTabIcon> selectedIcon;
    QString (*label)(const AppLocalizations &l10n) = nullptr;
    bool isMine = false;
    bool enabled = true;
};

// The fixed layout of the router: the tab table and the locations it treats specially.
class AppShellTabs {
public:
    static const QList<AppShellTab> &tabs();
    // The enabled branches in order: 1, 2 and 4.
    static const QList<int> &visibleShellTabIndexes();
    // The roots of the disabled branches: "/reading-home" and "/calls".
    static const QSet<QString> &disabledBranchRootLocations();
    static QString initialShellLocation() { return QStringLiteral("/home"); }
    // On a desktop platform these pages open as a dialog above every branch.
    static const QSet<QString> &desktopSignInLocations();
    // Tab roots that have nowhere further back to go.
    static const QSet<QString> &tabRootsWithoutBackFallback();
};

// "/migration/legacy/direct-upgrade" for "/home" while the legacy upgrade should start.
std::optional<QString> legacyDirectUpgradeHomeRedirectPath(const QString &location, bool shouldStart);

} // namespace inkvale
