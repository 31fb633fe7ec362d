/*
 * Reads a location's path segments into the work id, the chapter id and the bare-location flag; a
 * location outside "/library/work/<workId>" gives the empty state.
 */
#include "app/desktop/desktop_work_route_state.h"

#include "app/navigation/app_location.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

DesktopWorkRouteState DesktopWorkRouteState::fromLocation(const QString &location) {
    const AppLocation parsed = AppLocation::parse(location);
    const QStringList segments = AppLocation::pathSegments(parsed.path);
    if (segments.size() < 3 || segments.at(0) != QLatin1String("library") || segments.at(1) != QLatin1String("work") ||
        TextRules::isBlank(segments.at(2))) {
        return {};
    }
    DesktopWorkRouteState state;
    state.workId = segments.at(2);
    if (segments.size() >= 5 && segments.at(3) == QLatin1String("chapter") && !TextRules::isBlank(segments.at(4))) {
        state.chapterId = segments.at(4);
    }
    // "/library/work/w1" is the root; "/library/work/w1?tab=x" carries a query item and is not.
    state.isWorkRoot = segments.size() == 3 && parsed.queryItems().isEmpty();
    return state;
}

} // namespace inkvale
