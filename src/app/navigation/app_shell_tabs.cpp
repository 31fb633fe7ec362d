/*
 * Holds the router's tab table as a function-local static and derives from it, on first use, the
 * list of enabled branches and the set of disabled root locations. Both are built once by walking
 * the table and testing the enabled flag, so changing a row's flag changes both together. The
 * other location sets are fixed lists that do not follow the table. A separate check diverts the
 * home location to the legacy upgrade page when its caller asks for it.
 */
#include "app/navigation/app_shell_tabs.h"

#include "l10n/app_localizations.h"

namespace inkvale {

namespace {
// The table stores these functions rather than finished texts: it is built once per process, while
// each call reads the label from the localizations passed in.
QString _readingTabLabel(const AppLocalizations &l10n) { return l10n.readingTab(); }
QString _communityTabLabel(const AppLocalizations &l10n) { return l10n.communityTab(); }
QString _creationTabLabel(const AppLocalizations &l10n) { return l10n.creationTab(); }
QString _callTabLabel(const AppLocalizations &l10n) { return l10n.callTab(); }
QString _mineTabLabel(const AppLocalizations &l10n) { return l10n.mineTab(); }
} // namespace

const QList<AppShellTab> &AppShellTabs::tabs() {
    // Rows are filled by position, so a new field in AppShellTab must go in the same place here.
    // The two closing flags are isMine and enabled: branch 4 has both set, branches 0 and 3 have
    // neither.
    static const QList<AppShellTab> rows = {
        {0, QStringLiteral("/reading-home"), {QStringLiteral("menu_book_outlined")},
         AppShellTabIcon{QStringLiteral("menu_book")}, &_readingTabLabel, false, false},
        {1, QStringLiteral("/community-home"), {QStringLiteral("academy"), true}, std::nullopt, &_communityTabLabel,
         false, true},
        {2, QStringLiteral("/home"), {QStringLiteral("creation"), true}, std::nullopt, &_creationTabLabel, false, true},
        {3, QStringLiteral("/calls"), {QStringLiteral("campaign_outlined")}, AppShellTabIcon{QStringLiteral("campaign")},
         &_callTabLabel, false, false},
        {4, QStringLiteral("/mine"), {QStringLiteral("profile"), true}, std::nullopt, &_mineTabLabel, true, true},
    };
    return rows;
}

const QList<int> &AppShellTabs::visibleShellTabIndexes() {
    static const QList<int> indexes = [] {
        QList<int> result;
        // Collects branch numbers, not positions: with branches 0 and 3 disabled, the entry at
        // position 1 is branch 2.
        for (const AppShellTab &tab : tabs()) {
            if (tab.enabled) result << tab.branch;
        }
        return result;
    }();
    return indexes;
}

const QSet<QString> &AppShellTabs::disabledBranchRootLocations() {
    static const QSet<QString> locations = [] {
        QSet<QString> result;
        for (const AppShellTab &tab : tabs()) {
            if (!tab.enabled) result << tab.rootLocation;
        }
        return result;
    }();
    return locations;
}

const QSet<QString> &AppShellTabs::desktopSignInLocations() {
    static const QSet<QString> locations = {QStringLiteral("/login"), QStringLiteral("/user/login"),
                                            QStringLiteral("/user/register"), QStringLiteral("/user/forgot-password"),
                                            QStringLiteral("/user/dev-auth-entry")};
    return locations;
}

const QSet<QString> &AppShellTabs::tabRootsWithoutBackFallback() {
    static const QSet<QString> locations = {QStringLiteral("/home"), QStringLiteral("/community-home"),
                                            QStringLiteral("/mine"), QStringLiteral("/reading"),
                                            QStringLiteral("/calls")};
    return locations;
}

std::optional<QString> legacyDirectUpgradeHomeRedirectPath(const QString &location, bool shouldStart) {
    // The match is exact, so an address such as "/home?x=1" is not redirected.
    if (location == QLatin1String("/home") && shouldStart) return QStringLiteral("/migration/legacy/direct-upgrade");
    return std::nullopt;
}

} // namespace inkvale
