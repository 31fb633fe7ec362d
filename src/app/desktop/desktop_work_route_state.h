#pragma once

#include <QString>

namespace inkvale {

// What a location says about the work it shows: "/library/work/<workId>" and below.
struct DesktopWorkRouteState {
    QString workId;    // empty when the location names no work
    QString chapterId; // empty when the location names no chapter
    bool isWorkRoot = false; // exactly the work's bare location, without a query

    static DesktopWorkRouteState fromLocation(const QString &location);

    bool operator==(const DesktopWorkRouteState &) const = default;
};

} // namespace inkvale
