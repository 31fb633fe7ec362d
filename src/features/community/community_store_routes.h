#pragma once

#include "app/modular/app_module.h"

namespace inkvale {

class AppServiceRegistry;

// The store pages at their own addresses: a work's page, the reading history and an author's
// follow list.
AppRouteSpec communityHistoryRoute();
AppRouteSpec communityAuthorFollowRoute();
AppRouteSpec onlineWorkDetailRoute();
// The reading home's store views: the entry by genre and the history's body.
void registerReadingHomeStoreViews(AppServiceRegistry &registry);

} // namespace inkvale
