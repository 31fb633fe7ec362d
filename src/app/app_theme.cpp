/*
 * Turns an appearance and a text scale into one AppTheme value, then renders that value in the
 * forms Qt takes: fonts, a QPalette and a style sheet. fromAppearance resolves the preset and
 * fills the fields; the const methods only read them, so a new preset or scale needs a new theme
 * and fresh output from palette and styleSheet. Text sizes come from textStyle, which applies the
 * scale once for both font and styleSheet. The free font helpers need no theme and settle on whole
 * pixel sizes.
 */
#include "app/app_theme.h"

#include "app/platform/platform_profile.h"
#include "shared/data/app_font_catalog.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace inkvale {

namespace {

QString appThemePx(double value) { return QString::number(std::lround(value)) + QStringLiteral("px"); }

} // namespace

// The order matters: the tokens must be resolved before barIconsLight and chromeSurface, which are
// worked out from them. An unknown or absent preset id doesn't fail, as byId falls back to a
// preset.
AppTheme AppTheme::fromAppearance(const AppAppearanceState &appearance, double textScale) {
    const AppThemePreset &preset = AppThemePresets::byId(appearance.presetId);
    AppTheme theme;
    theme.presetId = preset.id;
    theme.scheme = preset.colorScheme;
    theme.tokens = preset.resolveTokens(appearance);
    // The metrics are those of the macOS profile wherever this runs; styleSheet takes the tool bar
    // height from them.
    PlatformProfile macOS;
    macOS.isMacOS = true;
    theme.metrics = AppChromeMetrics::forPlatform(macOS);
    theme.fontFamily = AppFontCatalog::normalizeFontFamily(appearance.fontFamilyId);
    theme.barIconsLight = AppThemeContrast::isDark(theme.tokens.pageBackground);
    theme.chromeSurface = resolveChromeSurface(theme.tokens, theme.scheme.dark, preset.id);
    // NaN, infinity, zero and negative scales all become 1.0, so the sizes multiplied in textStyle
    // stay positive. No upper limit is applied here.
    theme.textScale = (std::isfinite(textScale) && textScale > 0) ? textScale : 1.0;
    return theme;
}

// Matches on literal preset ids, so renaming one in the preset table without changing it here
// moves that preset to the tile-surface branch. The dark flag has no effect on the three ids
// listed.
QColor AppTheme::resolveChromeSurface(const AppThemeTokens &tokens, bool dark, const QString &presetId) {
    if (presetId == QLatin1String("classic_light") || presetId == QLatin1String("warm_paper") ||
        presetId == QLatin1String("fresh_morning")) {
        return AppColors::atAlpha(tokens.pageBackground, 0.6);
    }
    return AppColors::atAlpha(tokens.tileSurface, dark ? 0.72 : 0.6);
}

// The single place where textScale enters a text size; callers must not multiply by it again. At
// scale 1.5, titleMedium gives 16 * 1.5 = 24 pixels. Line height is a multiple and so stays
// unscaled.
AppTextStyle AppTheme::textStyle(AppTextRole role) const {
    switch (role) {
    case AppTextRole::headlineMedium:
        return {30 * textScale, 700, 1.15, scheme.onSurface};
    case AppTextRole::titleLarge:
        return {22 * textScale, 700, 1.2, scheme.onSurface};
    case AppTextRole::titleMedium:
        return {16 * textScale, 600, 1.25, scheme.onSurface};
    case AppTextRole::bodyMedium:
        return {14 * textScale, 400, 1.5, scheme.onSurface};
    case AppTextRole::bodySmall:
        // The one role in the muted colour; a scheme without a valid onSurfaceVariant falls back
        // to the normal text colour.
        return {12 * textScale, 400, 1.4, scheme.onSurfaceVariant.isValid() ? scheme.onSurfaceVariant : scheme.onSurface};
    }
    // Reached only by a value outside the enumerators. The result is the struct's defaults: 14
    // pixels, unscaled, with an invalid colour.
    return {};
}

// Replaces only size and weight, so the base keeps its family, italics and other attributes. A
// QFont can't hold the style's colour or line height; a caller that needs them must read
// textStyle.
QFont AppTheme::font(AppTextRole role, const QFont &base) const {
    const AppTextStyle style = textStyle(role);
    QFont font = appFontWithPixelSize(base, style.pixelSize);
    font.setWeight(QFont::Weight(style.weight));
    return font;
}

// QFont reports -1 for the unit it was not given in, hence the test of each in turn. A point is
// 1/72 inch, so 12 points at 96 dots per inch is 12 * 96 / 72 = 16 pixels. Without a screen 96 is
// assumed.
double appFontPixelSize(const QFont &font) {
    if (font.pixelSize() > 0) return font.pixelSize();
    if (font.pointSizeF() > 0) {
        const QScreen *screen = QGuiApplication::primaryScreen();
        return font.pointSizeF() * (screen ? screen->logicalDotsPerInchY() : 96.0) / 72.0;
    }
    return 14;
}

QFont appFontWithPixelSize(QFont font, double pixelSize) {
    // QFont needs a pixel size above zero, so anything that rounds to 0 or below is raised to 1;
    // 0.3 gives 1.
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    return font;
}

// Goes through pixels so that point-sized fonts scale too: 12 points at 96 dots per inch reads as
// 16, and a factor of 1.25 gives 20. The result is pixel-sized, and rounding each time means
// repeated scaling can drift from a single step.
QFont appScaledFont(QFont font, double factor) { return appFontWithPixelSize(font, appFontPixelSize(font) * factor); }

// Maps the scheme onto Qt's roles for widgets the style sheet leaves alone. Only Window comes from
// the tokens; the rest are scheme colours.
QPalette AppTheme::palette() const {
    QPalette palette;
    // Writes the colour to the active, inactive and disabled groups at once.
    const auto set = [&palette](QPalette::ColorRole role, const QColor &color) {
        palette.setColor(QPalette::All, role, color);
    };
    set(QPalette::Window, tokens.pageBackground);
    set(QPalette::WindowText, scheme.onSurface);
    set(QPalette::Base, scheme.surface);
    set(QPalette::AlternateBase, scheme.surfaceContainer);
    set(QPalette::Text, scheme.onSurface);
    set(QPalette::Button, scheme.surfaceContainerHigh);
    set(QPalette::ButtonText, scheme.onSurface);
    set(QPalette::BrightText, scheme.error);
    set(QPalette::Highlight, scheme.primary);
    set(QPalette::HighlightedText, scheme.onPrimary);
    set(QPalette::Link, scheme.primary);
    set(QPalette::LinkVisited, scheme.tertiary);
    set(QPalette::PlaceholderText, scheme.onSurfaceVariant);
    set(QPalette::ToolTipBase, scheme.surfaceContainerHighest);
    set(QPalette::ToolTipText, scheme.onSurface);
    set(QPalette::Light, scheme.surfaceContainerLowest);
    set(QPalette::Midlight, scheme.surfaceContainerHigh);
    set(QPalette::Mid, scheme.outlineVariant);
    set(QPalette::Dark, scheme.outline);
    set(QPalette::Shadow, scheme.scrim);
    // These writes must stay after the ones above: setting a role for all groups would overwrite
    // the disabled colour again.
    const QColor disabledText = AppColors::atAlpha(scheme.onSurface, 0.38);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, disabledText);
    }
    return palette;
}

// Builds the sheet as a run of rules selected by widget class and dynamic property. Each chained
// arg call fills the lowest-numbered markers left, so arguments must follow the marker order, and
// a new marker in the middle means renumbering those after it. Qt reads dynamic properties when it
// polishes a widget, so one changed later needs a repolish to show.
QString AppTheme::styleSheet() const {
    const AppTextStyle headline = textStyle(AppTextRole::headlineMedium);
    const AppTextStyle titleLarge = textStyle(AppTextRole::titleLarge);
    const AppTextStyle titleMedium = textStyle(AppTextRole::titleMedium);
    const AppTextStyle body = textStyle(AppTextRole::bodyMedium);
    const AppTextStyle small = textStyle(AppTextRole::bodySmall);
    // Makes the rule for one role. The line height is left out here, so labels don't get it from
    // the sheet.
    const auto label = [](const char *role, const AppTextStyle &style) {
        return QStringLiteral("QLabel[appText=\"%1\"] { font-size: %2; font-weight: %3; color: %4; }\n")
            .arg(QLatin1String(role), appThemePx(style.pixelSize))
            .arg(style.weight)
            .arg(AppColors::css(style.color));
    };
    // Content height that, with the padding, gives the minimum button height.
    const int buttonContent = buttonMinHeight - 2 * buttonPaddingVertical;
    // The same 0.38 as the disabled text in palette; keep the two in step so styled and unstyled
    // widgets look alike when disabled.
    const QColor disabledFill = AppColors::atAlpha(scheme.onSurface, 0.12);
    const QColor disabledText = AppColors::atAlpha(scheme.onSurface, 0.38);
    // A hover background replaces the normal one instead of lying over it, so the tint is blended
    // into the primary fill first. The outlined tint stays translucent because that button has no
    // fill of its own.
    const QColor hoverFilled = AppColors::over(AppColors::atAlpha(scheme.onPrimary, 0.08), scheme.primary);
    const QColor hoverOutlined = AppColors::atAlpha(scheme.primary, 0.08);

    QString css;
    css += QStringLiteral("QFrame[appCard=\"true\"] { background-color: %1; border: 1px solid %2; border-radius: %3px; }\n")
               .arg(AppColors::css(tokens.cardSurface), AppColors::css(scheme.outlineVariant))
               .arg(cardRadius);
    // A divider between rows: one pixel of the faint outline in every theme.
    css += QStringLiteral("QFrame[appDivider=\"true\"] { background-color: %1; border: none; min-height: 1px; max-height: 1px; }\n")
               .arg(AppColors::css(scheme.outlineVariant));
    // Geometry shared by the four button kinds; the rules below add only colours and borders. In
    // the sheet min-height covers the content without padding, so 20 plus 14 above and below gives
    // 48. Only the font size follows textScale.
    css += QStringLiteral(
               "QPushButton[appButton=\"filled\"], QPushButton[appButton=\"outlined\"], "
               "QPushButton[appButton=\"tonal\"], QPushButton[appButton=\"text\"] { min-height: %1px; "
               "padding: %2px %3px; border-radius: %4px; font-size: %5; font-weight: 600; }\n")
               .arg(buttonContent)
               .arg(buttonPaddingVertical)
               .arg(buttonPaddingHorizontal)
               .arg(buttonRadius)
               .arg(appThemePx(body.pixelSize));
    // At equal specificity the later rule wins, so the disabled rule is kept after the hover rule.
    css += QStringLiteral("QPushButton[appButton=\"filled\"] { background-color: %1; color: %2; border: none; }\n"
                          "QPushButton[appButton=\"filled\"]:hover { background-color: %3; }\n"
                          "QPushButton[appButton=\"filled\"]:disabled { background-color: %4; color: %5; }\n")
               .arg(AppColors::css(scheme.primary), AppColors::css(scheme.onPrimary), AppColors::css(hoverFilled),
                    AppColors::css(disabledFill), AppColors::css(disabledText));
    // The checked rule for outlined buttons comes further down on purpose of order: it has the
    // same specificity as this hover rule, so a chosen segment keeps its fill under the pointer.
    css += QStringLiteral("QPushButton[appButton=\"outlined\"] { background-color: transparent; color: %1; "
                          "border: 1px solid %2; }\n"
                          "QPushButton[appButton=\"outlined\"]:hover { background-color: %3; }\n"
                          "QPushButton[appButton=\"outlined\"]:disabled { color: %4; border-color: %5; }\n")
               .arg(AppColors::css(scheme.primary), AppColors::css(scheme.outline), AppColors::css(hoverOutlined),
                    AppColors::css(disabledText), AppColors::css(disabledFill));
    // A tonal button: the second weight of action, on the secondary container.
    const QColor tonalFill = scheme.secondaryContainer.isValid() ? scheme.secondaryContainer
                                                                 : AppColors::atAlpha(scheme.primary, 0.14);
    // Fill and text fall back separately, so a scheme with only one of the two secondary container
    // colours mixes it with a primary-based one.
    const QColor tonalText = scheme.onSecondaryContainer.isValid() ? scheme.onSecondaryContainer : scheme.primary;
    css += QStringLiteral("QPushButton[appButton=\"tonal\"] { background-color: %1; color: %2; border: none; }\n"
                          "QPushButton[appButton=\"tonal\"]:hover { background-color: %3; }\n"
                          "QPushButton[appButton=\"tonal\"]:disabled { background-color: %4; color: %5; }\n")
               .arg(AppColors::css(tonalFill), AppColors::css(tonalText),
                    AppColors::css(AppColors::over(AppColors::atAlpha(tonalText, 0.08), tonalFill)),
                    AppColors::css(disabledFill), AppColors::css(disabledText));
    // A text button: the quiet way out of a dialog (cancel, undo), its label in the primary colour.
    css += QStringLiteral("QPushButton[appButton=\"text\"] { background-color: transparent; color: %1; border: none; }\n"
                          "QPushButton[appButton=\"text\"]:hover { background-color: %2; }\n"
                          "QPushButton[appButton=\"text\"]:disabled { color: %3; }\n")
               .arg(AppColors::css(scheme.primary), AppColors::css(hoverOutlined), AppColors::css(disabledText));
    // A checked outlined button is the chosen segment of a segmented control.
    css += QStringLiteral("QPushButton[appButton=\"outlined\"]:checked { background-color: %1; color: %2; }\n")
               .arg(AppColors::css(scheme.secondaryContainer), AppColors::css(scheme.onSecondaryContainer));
    // Line edits and spin boxes are matched by class alone, while text edits must opt in with
    // appField. Marker 5 is used twice, and one argument fills both the selection background and
    // the focus border. Focus changes only the border colour, so the field keeps its size.
    css += QStringLiteral("QLineEdit, QAbstractSpinBox, QTextEdit[appField=\"true\"], QPlainTextEdit[appField=\"true\"] { "
                          "background-color: %1; color: %2; border: 1px solid %3; border-radius: %4px; "
                          "padding: 10px 14px; selection-background-color: %5; selection-color: %6; }\n"
                          "QLineEdit:focus, QAbstractSpinBox:focus, QTextEdit[appField=\"true\"]:focus, "
                          "QPlainTextEdit[appField=\"true\"]:focus { border-color: %5; }\n")
               .arg(AppColors::css(scheme.surface), AppColors::css(scheme.onSurface), AppColors::css(scheme.outline))
               .arg(fieldRadius)
               .arg(AppColors::css(scheme.primary), AppColors::css(scheme.onPrimary));
    css += QStringLiteral("QToolBar[appChrome=\"true\"] { background-color: %1; border: none; min-height: %2; }\n")
               .arg(AppColors::css(chromeSurface), appThemePx(metrics.toolbarHeight));
    // The names must match the appText values set on labels; a label with another value gets none
    // of these rules.
    css += label("headlineMedium", headline);
    css += label("titleLarge", titleLarge);
    css += label("titleMedium", titleMedium);
    css += label("bodyMedium", body);
    css += label("bodySmall", small);
    return css;
}

} // namespace inkvale
