#pragma once

#include "app/desktop/desktop_tabs_controller.h"
#include "shared/data/json_support.h"

#include <QList>
#include <QString>

#include <optional>

namespace inkvale {

// The open tabs as kept across launches, under "desktop.workspace.snapshot.v1".
struct DesktopWorkspaceSnapshot {
    QList<DesktopWorkTab> tabs;
    std::optional<QString> activeWorkId;

    // {"version": 1, "activeWorkId", "tabs": [{"workId", "title", "location"}]}, in this order.
    Json toJson() const;
    // None for text that is not JSON, not an object, of another version or without a tabs
    // array. Unusable tabs are skipped one by one; the number of tabs is not limited here.
    static std::optional<DesktopWorkspaceSnapshot> decode(const QString &text);

    bool operator==(const DesktopWorkspaceSnapshot &) const = default;
};

} // namespace inkvale
