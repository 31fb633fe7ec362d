#pragma once

#include <QString>

namespace inkvale {

class AppRouter;

// Opens a location that came from outside: above the community home page, so that
// closing it returns there. "/community-home" itself is opened alone.
void openExternalAppLocation(AppRouter &router, const QString &location);

} // namespace inkvale
