#pragma once

#include "app/modular/app_module.h"

namespace inkvale {

class AppServiceRegistry;

// The store pages at their own addresses: a work's page, the reading history and an author's
// follow list, and the follow feed.
AppRouteSpec communityHistoryRoute();
AppRouteSpec communityAuthorFollowRoute();
AppRouteSpec communityAuthorProfileRoute();
AppRouteSpec communityFollowRoute();
AppRouteSpec onlineWorkDetailRoute();
// The reading home's store views: the entry by genre, the follow feed and the history's body.
void registerReadingHomeStoreViews(AppServiceRegistry &registry);

} // namespace inkvale
