#pragma once

#include "app/app_theme_tokens.h"
#include "features/reader/domain/reader_style_state.h"
#include "shared/presentation/shared_panel_colors.h"

#include <QColor>

namespace inkvale {

// The chapter editor's six colours: the reader theme of the style laid over the
// application's colour scheme, with the text colours raised where they would read below
// `minimumTextContrast` on the page or the panels. Resolved afresh wherever it is used;
// nothing is cached.
struct ReaderEditorPalette {
    static constexpr double minimumTextContrast = 4.5;

    QColor pageColor;
    QColor textColor;
    QColor surfaceColor;
    QColor mutedTextColor;
    QColor accentColor;
    QColor dividerColor;

    static ReaderEditorPalette resolve(const ReaderStyleState &style, const AppColorScheme &scheme);
    // Over the scheme of the theme in force.
    static ReaderEditorPalette resolve(const ReaderStyleState &style);

    // The colours of the settings panels drawn on this palette.
    SharedPanelColors panel() const;

    bool operator==(const ReaderEditorPalette &) const = default;
};

} // namespace inkvale
