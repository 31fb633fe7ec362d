#pragma once

#include <QColor>

namespace inkvale {

struct AppTheme;

// The colours the panel family is drawn with; screens with their own palette (the
// editor's reading palettes, the reader's themes) pass their own.
struct SharedPanelColors {
    QColor surface;
    QColor text;
    QColor mutedText;
    QColor accent;
    QColor outline;

    // The settings pages' colours: the panel surface and the scheme's text, primary and
    // outline-variant colours.
    static SharedPanelColors fromTheme(const AppTheme &theme);

    bool operator==(const SharedPanelColors &) const = default;
};

struct SharedDrawerColors {
    QColor text;
    QColor mutedText;
    QColor accent;

    bool operator==(const SharedDrawerColors &) const = default;
};

} // namespace inkvale
