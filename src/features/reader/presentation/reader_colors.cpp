/*
 * Builds the reader's colour sets from the shared palette and picks an ink that reads on a tinted
 * ground. Both factories use the application's current scheme when the caller gives none.
 */
#include "features/reader/presentation/reader_colors.h"

#include "app/theme_service.h"

namespace inkvale {

namespace {

AppColorScheme schemeOrApplication(const std::optional<AppColorScheme> &scheme) {
    return scheme ? *scheme : ThemeService::instance()->theme().scheme;
}

} // namespace

ReaderColors ReaderColors::fromPreset(ReaderThemePreset preset, const std::optional<AppColorScheme> &scheme) {
    return _fromPalette(ReaderThemePalette::fromPreset(preset, schemeOrApplication(scheme)));
}

ReaderColors ReaderColors::fromReaderTheme(ReaderThemePreset preset, const std::optional<AppColorScheme> &scheme) {
    return _fromPalette(ReaderThemePalette::fromReaderTheme(preset, schemeOrApplication(scheme)));
}

ReaderColors ReaderColors::_fromPalette(const ReaderThemePalette &palette) {
    ReaderColors colors;
    // The cast assigns into the base part only; ReaderColors adds no fields, so this fills it
    // completely.
    static_cast<ReaderThemePalette &>(colors) = palette;
    return colors;
}

ReaderAccentTint readerAccentTint(const QColor &accent, const QColor &surface, const QColor &text, double alpha) {
    const QColor ground = AppColors::over(AppColors::atAlpha(accent, alpha), surface);
    // Contrast is measured on the blended ground, not the bare surface: 4.5 keeps the accent, 4.4
    // falls to `text`.
    return {ground, AppThemeContrast::ratio(accent, ground) >= 4.5 ? accent : text};
}

} // namespace inkvale
