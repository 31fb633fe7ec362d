#pragma once

#include "app/app_appearance.h"
#include "app/app_theme_tokens.h"

#include <QList>
#include <QString>

#include <optional>

namespace inkvale {

// One of the eight looks of the application: a colour scheme for the standard controls
// and the application's tokens.
struct AppThemePreset {
    QString id;
    QString labelKey;
    AppColorScheme colorScheme;
    AppThemeTokens tokens;
    // Kind none with opacity 0 when the preset names no image.
    AppBackgroundSpec defaultBackground;

    // The tokens with the appearance's background, or the preset's own when it has none.
    AppThemeTokens resolveTokens(const AppAppearanceState &appearance) const;
};

struct AppThemePresets {
    static constexpr QLatin1StringView defaultId{"warm_paper"};

    // The eight presets in their fixed order, built once.
    static const QList<AppThemePreset> &all();
    // Exact, case-sensitive match; anything else (also no id) gives "warm_paper".
    static const AppThemePreset &byId(const std::optional<QString> &id);
    // The preset whose page, card and tile colours the tokens carry; "warm_paper" when none.
    static const AppThemePreset &recognise(const AppThemeTokens &tokens);
};

} // namespace inkvale
