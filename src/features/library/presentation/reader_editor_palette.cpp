#include "features/library/presentation/reader_editor_palette.h"

#include "app/theme_service.h"
#include "features/reader/domain/reader_theme_palette.h"

namespace inkvale {

ReaderEditorPalette ReaderEditorPalette::resolve(const ReaderStyleState &style, const AppColorScheme &scheme) {
    const ReaderThemePalette theme = ReaderThemePalette::fromReaderTheme(style.themePreset, scheme);
    return {theme.background, theme.text, theme.surface, theme.secondaryText, theme.accent, theme.divider};
}

ReaderEditorPalette ReaderEditorPalette::resolve(const ReaderStyleState &style) {
    return resolve(style, ThemeService::instance()->theme().scheme);
}

SharedPanelColors ReaderEditorPalette::panel() const {
    return {surfaceColor, textColor, mutedTextColor, accentColor, dividerColor};
}

} // namespace inkvale
