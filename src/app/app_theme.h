#pragma once

#include "app/app_appearance.h"
#include "app/app_chrome_metrics.h"
#include "app/app_theme_presets.h"
#include "app/app_theme_tokens.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

#include <optional>

namespace inkvale {

enum class AppTextRole { headlineMedium, titleLarge, titleMedium, bodyMedium, bodySmall };

struct AppTextStyle {
    double pixelSize = 14;
    int weight = 400;
    // A multiple of the size; honoured where text is laid out by hand (rich text, reader).
    double lineHeight = 1.5;
    QColor color;
};

// The theme of the whole application, built from an appearance: colour scheme, tokens,
// text styles, component shapes and the font family. Widgets get it as a QPalette and one
// application style sheet; views that paint by hand read the tokens.
//
// Component shapes: cards (QFrame with the property appCard=true) radius 20 with a
// 1-pixel outline-variant side; filled and outlined buttons (QPushButton with
// appButton=filled|outlined) at least 48 high with padding 18/14 and radius 18; text
// fields radius 18 outlined, primary when focused; labels with appText=<role> take that
// role's style; tool bars with appChrome=true take the chrome surface.
struct AppTheme {
    static constexpr int cardRadius = 20;
    static constexpr int buttonMinHeight = 48;
    static constexpr int buttonRadius = 18;
    static constexpr int buttonPaddingHorizontal = 18;
    static constexpr int buttonPaddingVertical = 14;
    static constexpr int fieldRadius = 18;
    static constexpr int navigationBarHeight = 48;

    QString presetId;
    AppColorScheme scheme;
    AppThemeTokens tokens;
    // Nothing leaves the toolkit's default font.
    std::optional<QString> fontFamily;
    AppChromeMetrics metrics;
    // Icons of the bars are light when the page colour counts as dark.
    bool barIconsLight = false;
    QColor chromeSurface;
    double textScale = 1.0;

    static AppTheme fromAppearance(const AppAppearanceState &appearance, double textScale = 1.0);
    // The translucent colour of bars: the page colour at 0.6 for the three plainest
    // presets, else the tile surface at 0.72 (dark) or 0.6 (light).
    static QColor resolveChromeSurface(const AppThemeTokens &tokens, bool dark, const QString &presetId);

    AppTextStyle textStyle(AppTextRole role) const;
    // The role's font over the given base font (family and fallbacks).
    QFont font(AppTextRole role, const QFont &base = QFont()) const;
    QPalette palette() const;
    QString styleSheet() const;

    bool operator==(const AppTheme &) const = default;
};

// Fonts carry pixel sizes throughout, as the text styles do. These read and scale a font's
// size whatever unit it was given in, so a relative size never asks for a point size the
// font does not have.
double appFontPixelSize(const QFont &font);
QFont appScaledFont(QFont font, double factor);
QFont appFontWithPixelSize(QFont font, double pixelSize);

} // namespace inkvale
