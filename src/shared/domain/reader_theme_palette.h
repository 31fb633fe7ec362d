#pragma once

#include "app/app_theme_tokens.h"
#include "shared/domain/reader_theme_preset.h"

#include <QColor>

#include <optional>

namespace inkvale {

// The six colours of a reader page theme.
struct ReaderThemePalette {
    QColor background;
    QColor surface;
    QColor text;
    QColor secondaryText;
    QColor accent;
    QColor divider;

    // followApp takes the scheme's colours (a default light scheme without one); every
    // other preset its fixed palette.
    static ReaderThemePalette fromPreset(ReaderThemePreset preset,
                                         const std::optional<AppColorScheme> &fallbackScheme = std::nullopt);
    static ReaderThemePalette fromColorScheme(const AppColorScheme &scheme);
    // The preset's palette laid over the application's scheme, with each colour kept only
    // where it still reads against the new surface.
    static ReaderThemePalette fromReaderTheme(ReaderThemePreset preset, const AppColorScheme &scheme);
    // The light scheme a palette follows when no application scheme is given.
    static AppColorScheme defaultLightScheme();

    bool operator==(const ReaderThemePalette &) const = default;
};

} // namespace inkvale
