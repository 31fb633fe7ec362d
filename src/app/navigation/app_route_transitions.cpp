/*
 * Wraps a route's view in an opaque page, adding an edge-back gesture everywhere but on iOS. The
 * gesture is given a fallback address derived from the route's path.
 */
#include "app/navigation/app_route_transitions.h"

#include "app/navigation/app_shell_tabs.h"
#include "app/shell/app_edge_back_gesture.h"

namespace inkvale {

AppRoutePage *AppRouteTransitions::buildPage(QWidget *view, const AppRouterState &state, bool isIOS,
                                             QWidget *navigator) {
    return buildPageForPlatform(view, state, _fallbackForRoute(state.path), isIOS, navigator);
}

AppRoutePage *AppRouteTransitions::buildPageForPlatform(QWidget *view, const AppRouterState &state,
                                                        const std::optional<QString> &fallbackLocation, bool isIOS,
                                                        QWidget *navigator) {
    // The wrappers are made where the page goes and the view is moved in last, once: with the
    // application's style sheet each move restyles every widget under the one moved.
    auto *page = new AppRoutePage(state, nullptr, true, navigator);
    // Having a parent, the page would otherwise appear together with the navigator; hiding it
    // explicitly leaves the moment of showing to the caller.
    if (navigator) page->hide();
    // Here the view is the page's direct content and the fallback address goes unused.
    if (isIOS) {
        page->setContent(view);
        return page;
    }
    auto *gesture = new AppEdgeBackGesture(fallbackLocation, nullptr, page);
    page->setContent(gesture);
    if (view) gesture->layout()->addWidget(view);
    return page;
}

std::optional<QString> AppRouteTransitions::_fallbackForRoute(const QString &path) {
    // Tab roots come first because the prefixes below could match them too. "/growth" must match
    // exactly, so "/growth/x" falls through to "/home", whereas "/work/12" gives
    // "/community-home".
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
