#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace inkvale {

// Page themes of the reader. The seven legacy names (fresh, warm, dark, grass, cherry, sky,
// contrast) are always replaced by a current preset before use.
enum class ReaderThemePreset {
    followApp, classicLight, warmPaper, freshMorning, greenField, cherryRain, skyNote, nightVoyage, highContrast,
    fresh, warm, dark, gray, sepia, grass, cherry, sky, solarized, gruvbox, contrast,
};

QString toWire(ReaderThemePreset preset);

// The legacy names mapped to their current presets; every other preset unchanged.
ReaderThemePreset normalizeReaderThemePreset(ReaderThemePreset preset);
// The first preset whose name equals `name` exactly, normalised; the fallback (as given)
// for no name, an empty one or no match.
ReaderThemePreset readerThemePresetByName(const std::optional<QString> &name, ReaderThemePreset fallback);

// The background path that stands for the application's own background, in the reader's
// style and in the appearance sheet alike.
inline constexpr QStringView readerFollowAppBackgroundPath = u"__follow_app_background__";

} // namespace inkvale
