#pragma once

#include "app/modular/app_module.h"

namespace inkvale {

class AppServiceRegistry;

// The store pages at their own addresses: a work's page and the reading history.
AppRouteSpec communityHistoryRoute();
AppRouteSpec onlineWorkDetailRoute();
// The reading home's store views: the entry by genre and the history's body.
void registerReadingHomeStoreViews(AppServiceRegistry &registry);

} // namespace inkvale
