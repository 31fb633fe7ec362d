#pragma once

#include "app/navigation/app_route_page.h"
#include "app/navigation/app_router_state.h"

#include <QString>

#include <optional>

namespace inkvale {

// How ordinary pages are put on a navigator, and where going back leads when nothing is
// below a page.
class AppRouteTransitions {
public:
    // With a navigator, the page is made on it, hidden until the router shows it.
    static AppRoutePage *buildPage(QWidget *view, const AppRouterState &state, bool isIOS, QWidget *navigator = nullptr);
    // Without the iOS flag the page is wrapped in the edge back gesture with the fallback.
    static AppRoutePage *buildPageForPlatform(QWidget *view, const AppRouterState &state,
                                              const std::optional<QString> &fallbackLocation, bool isIOS,
                                              QWidget *navigator = nullptr);

    // The location that back leads to from a page with nothing below it.
    static std::optional<QString> _fallbackForRoute(const QString &path);
};

} // namespace inkvale
