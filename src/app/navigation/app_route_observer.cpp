/*
 * Creates the shared route observer on first use and never deletes it.
 */
#include "app/navigation/app_route_observer.h"

namespace inkvale {

AppRouteObserver *appRouteObserver() {
    static AppRouteObserver *observer = new AppRouteObserver;
    return observer;
}

} // namespace inkvale
