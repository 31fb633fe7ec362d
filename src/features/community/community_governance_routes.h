#pragma once

#include "app/modular/app_module.h"

#include <QList>

namespace inkvale {

// The academy console and the governance pages it leads to: the console, verification and its
// review at their own addresses, and the pages the console pushes (join requests, moderation,
// public listing) under the console's address, each going back by the edge swipe too.
AppRouteSpec communityConsoleRoute();
AppRouteSpec communityVerificationRoute();
AppRouteSpec communityVerificationReviewRoute();
QList<AppRouteSpec> communityConsolePushedRoutes();

} // namespace inkvale
