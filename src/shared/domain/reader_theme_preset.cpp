/*
 * Converts reader theme presets to and from their names and replaces legacy presets by current
 * ones. The name table is indexed by the enum's integer value in both directions, and reading a
 * name normalises the match, so a legacy name never comes back as a legacy preset.
 */
#include "shared/domain/reader_theme_preset.h"

#include <array>

namespace inkvale {

namespace {
// Must keep the exact order of the enum: "dark" sits at index 11, the value of
// `ReaderThemePreset::dark`, which reads as `nightVoyage`. An entry inserted in only one of the
// two shifts the names after it.
constexpr std::array readerThemePresetNames{
    "followApp", "classicLight", "warmPaper", "freshMorning", "greenField", "cherryRain", "skyNote",
    "nightVoyage", "highContrast", "fresh", "warm", "dark", "gray", "sepia", "grass", "cherry", "sky",
    "solarized", "gruvbox", "contrast",
};
} // namespace

QString toWire(ReaderThemePreset preset) { return QString::fromLatin1(readerThemePresetNames[int(preset)]); }

ReaderThemePreset normalizeReaderThemePreset(ReaderThemePreset preset) {
    switch (preset) {
    case ReaderThemePreset::fresh:
        return ReaderThemePreset::freshMorning;
    case ReaderThemePreset::warm:
        return ReaderThemePreset::warmPaper;
    case ReaderThemePreset::dark:
        return ReaderThemePreset::nightVoyage;
    case ReaderThemePreset::grass:
        return ReaderThemePreset::greenField;
    case ReaderThemePreset::cherry:
        return ReaderThemePreset::cherryRain;
    case ReaderThemePreset::sky:
        return ReaderThemePreset::skyNote;
    case ReaderThemePreset::contrast:
        return ReaderThemePreset::highContrast;
    default:
        return preset;
    }
}

ReaderThemePreset readerThemePresetByName(const std::optional<QString> &name, ReaderThemePreset fallback) {
    if (!name || name->isEmpty()) {
        return fallback;
    }
    for (size_t i = 0; i < readerThemePresetNames.size(); ++i) {
        if (*name == QLatin1String(readerThemePresetNames[i])) {
            return normalizeReaderThemePreset(ReaderThemePreset(i));
        }
    }
    return fallback;
}

} // namespace inkvale
