#include "features/library/presentation/reader_editor_palette.h"

#include "app/theme_service.h"
#include "shared/domain/reader_theme_palette.h"

#include <algorithm>
#include <initializer_list>

namespace inkvale {

namespace {

double lowestContrast(const QColor &color, std::initializer_list<QColor> backgrounds) {
    double lowest = 21;
    for (const QColor &background : backgrounds) lowest = std::min(lowest, AppThemeContrast::ratio(color, background));
    return lowest;
}

// The colour moved towards black (on light grounds) or white (on dark ones) just far enough
// to read at `minimum` against every ground, so a theme keeps its hue where it can.
QColor readableOn(const QColor &color, std::initializer_list<QColor> backgrounds, double minimum) {
    if (lowestContrast(color, backgrounds) >= minimum) return color;
    const QColor target = AppThemeContrast::isDark(*backgrounds.begin()) ? QColor(Qt::white) : QColor(Qt::black);
    for (int step = 1; step <= 20; ++step) {
        const QColor moved = AppColors::lerp(color, target, step / 20.0);
        if (lowestContrast(moved, backgrounds) >= minimum) return moved;
    }
    return target;
}

} // namespace

ReaderEditorPalette ReaderEditorPalette::resolve(const ReaderStyleState &style, const AppColorScheme &scheme) {
    const ReaderThemePalette theme = ReaderThemePalette::fromReaderTheme(style.themePreset, scheme);
    ReaderEditorPalette palette{theme.background, theme.text, theme.surface, theme.secondaryText, theme.accent,
                                theme.divider};
    // Text is drawn on the page and on the panels' surface, and inside panels on the faint
    // fill of their cards: every one of them reads at 4.5:1 at least.
    const QColor cardFill = AppColors::over(AppColors::atAlpha(palette.dividerColor, 0.26), palette.surfaceColor);
    const auto grounds = {palette.pageColor, palette.surfaceColor, cardFill};
    palette.textColor = readableOn(palette.textColor, grounds, minimumTextContrast);
    palette.mutedTextColor = readableOn(palette.mutedTextColor, grounds, minimumTextContrast);
    return palette;
}

ReaderEditorPalette ReaderEditorPalette::resolve(const ReaderStyleState &style) {
    return resolve(style, ThemeService::instance()->theme().scheme);
}

SharedPanelColors ReaderEditorPalette::panel() const {
    return {surfaceColor, textColor, mutedTextColor, accentColor, dividerColor};
}

} // namespace inkvale
