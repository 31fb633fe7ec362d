#pragma once

#include "app/app_appearance.h"

#include <QColor>

#include <initializer_list>

namespace inkvale {

// Colour arithmetic of the theme. "At alpha v" replaces a colour's alpha with v (not
// multiplied); "over" composites source-over.
struct AppColors {
    static QColor atAlpha(const QColor &color, double alpha);
    static QColor over(const QColor &foreground, const QColor &background);
    // Component-wise interpolation.
    static QColor lerp(const QColor &a, const QColor &b, double t);
    static QColor argb(quint32 value) { return QColor::fromRgba(value); }
    // "rgba(r, g, b, a)" with a in 0..255, for style sheets.
    static QString css(const QColor &color);
};

// WCAG contrast of sRGB colours; alpha is ignored.
struct AppThemeContrast {
    static double relativeLuminance(const QColor &color);
    static double ratio(const QColor &a, const QColor &b);
    // Black when black contrasts at least as well as white (a tie gives black).
    static QColor preferredOnColor(const QColor &color);
    // The toolkit's brightness estimate: dark when (L + 0.05)^2 <= 0.15.
    static bool isDark(const QColor &color);
    // The colour moved towards black (on light grounds) or white (on dark ones) just far
    // enough to read at `minimum` against every ground, so it keeps its hue where it can.
    static QColor readableOn(const QColor &color, std::initializer_list<QColor> grounds, double minimum);
};

// The roles of a colour scheme that the application's views read.
struct AppColorScheme {
    bool dark = false;
    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    QColor error, onError;
    QColor surface, onSurface, onSurfaceVariant;
    QColor outline, outlineVariant;
    QColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh,
        surfaceContainerHighest;
    QColor scrim, surfaceTint;
    // Legacy roles.
    QColor background, onBackground;

    bool operator==(const AppColorScheme &) const = default;
};

// The application's own colours, installed with the theme and read by every screen.
struct AppThemeTokens {
    QColor pageBackground;
    AppBackgroundSpec defaultBackground;
    QColor cardSurface;
    QColor tileSurface;
    QColor panelSurface;
    QColor success, onSuccess;
    QColor warning, onWarning;
    QColor info, onInfo;
    QColor border;
    QColor scrim;
    QColor divider;

    AppThemeTokens copyWith(const AppBackgroundSpec &background) const;
    // Colours interpolated at t; the background switches to the other's at t >= 0.5 (and
    // when t is not a number). Without another set of tokens, this one.
    AppThemeTokens lerp(const AppThemeTokens *other, double t) const;

    bool operator==(const AppThemeTokens &) const = default;
};

} // namespace inkvale
