/*
 * Builds the six reader page colours from a preset, an application colour scheme or both. Each
 * preset is first normalised, which leaves the fixed table with current names only; `followApp`
 * skips the table and takes the scheme's own colours. When both sources are mixed, the fixed
 * colours are blended onto the scheme's surface, and the text, accent and divider colours are then
 * tested against the blended result.
 */
#include "shared/domain/reader_theme_palette.h"

namespace inkvale {

namespace {

// Packs the alpha above the 24 colour bits, in the order `fromRgba` reads: 0x141414 with the
// default alpha becomes 0xFF141414. The mask drops stray high bits of `rgb`, which would otherwise
// mix into the alpha.
QColor readerRgb(quint32 rgb, int alpha = 0xFF) { return QColor::fromRgba((quint32(alpha) << 24) | (rgb & 0xFFFFFF)); }

// Only the surface is translucent: 0xF2 is 242 of 255, about 95 percent. The values are listed in
// the field order of the struct, because the return is a positional aggregate; reordering the
// fields would swap colours silently.
ReaderThemePalette readerFixedPalette(quint32 background, quint32 surface, quint32 text, quint32 secondary,
                                      quint32 accent, quint32 divider, int surfaceAlpha = 0xF2) {
    return {readerRgb(background), readerRgb(surface, surfaceAlpha), readerRgb(text),
            readerRgb(secondary), readerRgb(accent), readerRgb(divider)};
}

ReaderThemePalette readerPaletteOf(ReaderThemePreset preset) {
    switch (preset) {
    case ReaderThemePreset::classicLight:
        return readerFixedPalette(0xF5F7FB, 0xFFFFFF, 0x1F2430, 0x6E7688, 0x4C64B8, 0xE2E7F1);
    case ReaderThemePreset::warmPaper:
        return readerFixedPalette(0xF8F1E5, 0xFFF9ED, 0x2B241D, 0x827264, 0xB45F3A, 0xEADBC7);
    case ReaderThemePreset::freshMorning:
        return readerFixedPalette(0xF7F9F4, 0xFFFFFF, 0x20251F, 0x6C7569, 0x2F7D68, 0xE3E8DE);
    case ReaderThemePreset::greenField:
        return readerFixedPalette(0xD7DBBD, 0xE1E5C8, 0x232C16, 0x5C6840, 0x4F7D35, 0xC5CAA7);
    case ReaderThemePreset::cherryRain:
        return readerFixedPalette(0xF0D1D5, 0xF7DCE0, 0x4E1609, 0x8B5A5A, 0xB54552, 0xE4C0C5);
    case ReaderThemePreset::skyNote:
        return readerFixedPalette(0xCEDEF5, 0xDAE7FA, 0x262D48, 0x5A6A8C, 0x3B73B9, 0xBDCCE3);
    case ReaderThemePreset::nightVoyage:
        return readerFixedPalette(0x141414, 0x1E1E1E, 0xEDE9DF, 0xAAA49A, 0x8ED1C6, 0x343434);
    case ReaderThemePreset::gray:
        return readerFixedPalette(0xE0E0E0, 0xECECEC, 0x222222, 0x6E6E6E, 0x546E7A, 0xCCCCCC);
    case ReaderThemePreset::sepia:
        return readerFixedPalette(0xF1E8D0, 0xF7EED8, 0x5B4636, 0x8B7355, 0xC17817, 0xE0D5BB);
    case ReaderThemePreset::solarized:
        return readerFixedPalette(0xFDF6E3, 0xFFFCF0, 0x586E75, 0x839496, 0x268BD2, 0xEEE8D5);
    case ReaderThemePreset::gruvbox:
        return readerFixedPalette(0xFBF1C7, 0xFDF4D0, 0x3C3836, 0x7C6F64, 0xD65D0E, 0xEBDBB2);
    case ReaderThemePreset::highContrast:
        return readerFixedPalette(0xFFFFFF, 0xFFFFFF, 0x000000, 0x303030, 0x005BBB, 0xD0D0D0, 0xF7);
    // The same colours as `warmPaper`. Having a default also means the compiler won't point out a
    // preset added without a case.
    default:
        // Only followApp and the legacy names reach here, and both are resolved before.
        return readerFixedPalette(0xF8F1E5, 0xFFF9ED, 0x2B241D, 0x827264, 0xB45F3A, 0xEADBC7);
    }
}

// Tries the preset's colour, then the scheme's, and takes the first whose contrast with `surface`
// reaches `minimum`. If both fall short, a near-white or near-black is picked by the darkness of
// the surface, without being measured itself.
QColor readerChooseReadable(const QColor &preferred, const QColor &schemeColor, double minimum, const QColor &surface) {
    if (AppThemeContrast::ratio(preferred, surface) >= minimum) {
        return preferred;
    }
    if (AppThemeContrast::ratio(schemeColor, surface) >= minimum) {
        return schemeColor;
    }
    return AppThemeContrast::isDark(surface) ? readerRgb(0xF7F7F7) : readerRgb(0x1C1C1C);
}

} // namespace

// Sets just the six roles `fromColorScheme` reads; a role added there needs a value here as well.
AppColorScheme ReaderThemePalette::defaultLightScheme() {
    AppColorScheme scheme;
    scheme.surface = readerRgb(0xFFFFFF);
    scheme.onSurface = readerRgb(0x1B1B1F);
    scheme.onSurfaceVariant = readerRgb(0x44474E);
    scheme.primary = readerRgb(0x6750A4);
    scheme.outlineVariant = readerRgb(0xC4C7C5);
    scheme.onBackground = readerRgb(0x1B1B1F);
    return scheme;
}

ReaderThemePalette ReaderThemePalette::fromColorScheme(const AppColorScheme &scheme) {
    // A scheme may leave the variant roles unset, and a default-built QColor is invalid, so each
    // one falls back to a stronger colour of the same scheme.
    const QColor secondary = scheme.onSurfaceVariant.isValid() ? scheme.onSurfaceVariant : scheme.onSurface;
    const QColor divider = scheme.outlineVariant.isValid() ? scheme.outlineVariant : scheme.onBackground;
    // Background and surface are the same colour here, unlike in the fixed palettes.
    return {scheme.surface, scheme.surface, scheme.onSurface, secondary, scheme.primary, divider};
}

ReaderThemePalette ReaderThemePalette::fromPreset(ReaderThemePreset preset,
                                                  const std::optional<AppColorScheme> &fallbackScheme) {
    const ReaderThemePreset normalized = normalizeReaderThemePreset(preset);
    if (normalized == ReaderThemePreset::followApp) {
        return fromColorScheme(fallbackScheme.value_or(defaultLightScheme()));
    }
    return readerPaletteOf(normalized);
}

ReaderThemePalette ReaderThemePalette::fromReaderTheme(ReaderThemePreset preset, const AppColorScheme &scheme) {
    const ReaderThemePreset normalized = normalizeReaderThemePreset(preset);
    if (normalized == ReaderThemePreset::followApp) {
        return fromColorScheme(scheme);
    }
    const ReaderThemePalette fixed = readerPaletteOf(normalized);
    const ReaderThemePalette app = fromColorScheme(scheme);
    ReaderThemePalette result;
    // The surface has to be finished first: the four readable choices below measure against it,
    // not against the preset's original surface or the page background.
    result.surface = AppColors::over(AppColors::atAlpha(fixed.surface, 0.94), scheme.surface);
    result.background = AppColors::over(AppColors::atAlpha(fixed.background, 0.78), scheme.surface);
    // The required contrast falls with the role: 5.2 for body text, 3.4 for secondary text, 2.8
    // for the accent and 1.2 for the divider, which only has to be visible.
    result.text = readerChooseReadable(fixed.text, app.text, 5.2, result.surface);
    result.secondaryText = readerChooseReadable(fixed.secondaryText, app.secondaryText, 3.4, result.surface);
    result.accent = readerChooseReadable(fixed.accent, app.accent, 2.8, result.surface);
    result.divider = readerChooseReadable(fixed.divider, app.divider, 1.2, result.surface);
    return result;
}

} // namespace inkvale
