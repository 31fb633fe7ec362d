#pragma once

#include "shared/data/json_support.h"

#include <QString>

#include <optional>

namespace inkvale {

// One work frame's layout: the chapter tree column, the overlay panel, the tool rail and
// the editor canvas. Widths are logical pixels, bounded when read.
struct DesktopWorkLayoutPreferences {
    double outlineWidth = 260;     // 180 to 400
    bool outlineCollapsed = false;
    double inspectorWidth = 400;   // 360 to 480
    bool rightRailCollapsed = false;
    double editorWidth = 760;      // 640 to 1040

    // Never fails: missing, unreadable or mistyped members take their defaults and numbers
    // are clamped. "inspectorWidth" counts only from version 2.
    static DesktopWorkLayoutPreferences decode(const std::optional<QString> &text);
    // {"version": 2, "outlineWidth", "outlineCollapsed", "inspectorWidth",
    //  "rightRailCollapsed", "editorWidth"}, in this order.
    Json toJson() const;

    bool operator==(const DesktopWorkLayoutPreferences &) const = default;
};

} // namespace inkvale
