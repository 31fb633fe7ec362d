/*
 * Puts the community home page on the router first, then pushes the location unless its path is
 * that page.
 */
#include "app/shell/app_deep_link_navigation.h"

#include "app/navigation/app_location.h"
#include "app/navigation/app_router.h"

namespace inkvale {

void openExternalAppLocation(AppRouter &router, const QString &location) {
    const QString home = QStringLiteral("/community-home");
    router.go(home);
    if (AppLocation::parse(location).path != home) router.push(location);
}

} // namespace inkvale
