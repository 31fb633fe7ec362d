#pragma once

#include "app/app_theme_tokens.h"
#include "shared/domain/reader_theme_palette.h"

#include <QColor>

#include <optional>

namespace inkvale {

// The reader's six colours of a theme: page background, page surface (bars, menus, drawer),
// body text, secondary text, accent and divider.
struct ReaderColors : ReaderThemePalette {
    // The preset's fixed palette; followApp takes the scheme (the application's when none
    // is given). The page, chrome, header, footer and annotation sheet use this set.
    static ReaderColors fromPreset(ReaderThemePreset preset, const std::optional<AppColorScheme> &scheme = std::nullopt);
    // Blended onto the application's surface and raised for contrast: the drawer's set.
    static ReaderColors fromReaderTheme(ReaderThemePreset preset,
                                        const std::optional<AppColorScheme> &scheme = std::nullopt);
    static ReaderColors _fromPalette(const ReaderThemePalette &palette);

    bool operator==(const ReaderColors &) const = default;
};

// The accent's tint a chosen row or a value chip sits on, opaque over `surface`, and the ink
// for it: the accent where it reads at 4.5:1 there, else `text`.
struct ReaderAccentTint {
    QColor ground;
    QColor ink;
};
ReaderAccentTint readerAccentTint(const QColor &accent, const QColor &surface, const QColor &text, double alpha);

} // namespace inkvale
