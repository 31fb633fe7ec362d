#pragma once

#include <QString>

#include <array>

namespace inkvale {

// The frame's overlay panels, in rail order.
enum class DesktopWorkPanel {
    chapterAnalysis,
    bookAnalysis,
    aiWorkbench,
    characters,
    relations,
    outline,
    world,
    foreshadowing,
    editorSettings,
    generalSettings,
};

struct DesktopWorkPanelInfo {
    // The catalogue key of its name.
    QString labelKey;
    QString icon; // a rail glyph name
    bool wide = false;

    static const DesktopWorkPanelInfo &of(DesktopWorkPanel panel);
    // The label in the current language.
    QString label() const;
};

// "desktop-work-panel-" and the panel's name.
QString desktopWorkPanelKey(DesktopWorkPanel panel);

} // namespace inkvale
