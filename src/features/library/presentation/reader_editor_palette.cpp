#include "features/library/presentation/reader_editor_palette.h"

#include "app/theme_service.h"
#include "shared/domain/reader_theme_palette.h"

namespace inkvale {

ReaderEditorPalette ReaderEditorPalette::resolve(const ReaderStyleState &style, const AppColorScheme &scheme) {
    const ReaderThemePalette theme = ReaderThemePalette::fromReaderTheme(style.themePreset, scheme);
    ReaderEditorPalette palette{theme.background, theme.text, theme.surface, theme.secondaryText, theme.accent,
                                theme.divider};
    // Text is drawn on the page and on the panels' surface, and inside panels on the faint
    // fill of their cards: every one of them reads at 4.5:1 at least.
    const QColor cardFill = AppColors::over(AppColors::atAlpha(palette.dividerColor, 0.26), palette.surfaceColor);
    const auto grounds = {palette.pageColor, palette.surfaceColor, cardFill};
    palette.textColor = AppThemeContrast::readableOn(palette.textColor, grounds, minimumTextContrast);
    palette.mutedTextColor = AppThemeContrast::readableOn(palette.mutedTextColor, grounds, minimumTextContrast);
    return palette;
}

ReaderEditorPalette ReaderEditorPalette::resolve(const ReaderStyleState &style) {
    return resolve(style, ThemeService::instance()->theme().scheme);
}

SharedPanelColors ReaderEditorPalette::panel() const {
    return {surfaceColor, textColor, mutedTextColor, accentColor, dividerColor};
}

} // namespace inkvale
