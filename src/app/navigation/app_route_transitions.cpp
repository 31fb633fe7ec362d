#include "app/navigation/app_route_transitions.h"

#include "app/navigation/app_shell_tabs.h"
#include "app/shell/app_edge_back_gesture.h"

namespace inkvale {

AppRoutePage *AppRouteTransitions::buildPage(QWidget *view, const AppRouterState &state, bool isIOS) {
    return buildPageForPlatform(view, state, _fallbackForRoute(state.path), isIOS);
}

AppRoutePage *AppRouteTransitions::buildPageForPlatform(QWidget *view, const AppRouterState &state,
                                                        const std::optional<QString> &fallbackLocation, bool isIOS) {
    if (isIOS) return new AppRoutePage(state, view, true);
    return new AppRoutePage(state, new AppEdgeBackGesture(fallbackLocation, view), true);
}

std::optional<QString> AppRouteTransitions::_fallbackForRoute(const QString &path) {
    if (AppShellTabs::tabRootsWithoutBackFallback().contains(path)) return std::nullopt;
    if (path == QLatin1String("/growth")) return QStringLiteral("/mine");
    if (path.startsWith(QLatin1String("/community"))) return QStringLiteral("/community-home");
    if (path.startsWith(QLatin1String("/work/"))) return QStringLiteral("/community-home");
    if (path.startsWith(QLatin1String("/invite")) || path.startsWith(QLatin1String("/alliance/"))) {
        return QStringLiteral("/community-home");
    }
    return QStringLiteral("/home");
}

} // namespace inkvale
