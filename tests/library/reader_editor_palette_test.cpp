/*
 * Checks how a reading style turns into the editor's colours and page background, first as plain
 * values and then as painted pixels. A style and a colour scheme resolve to a palette, and the
 * palette supplies the page colour that fills the background. Over that fill lie an optional
 * picture and a dimming layer, whose strengths come from the style and the app background. The
 * layer rules are tested without a widget, so the painting test needs to show just that the
 * dimming reaches the screen.
 */
#include "app/app_theme_tokens.h"
#include "features/library/presentation/reader_editor_background.h"
#include "features/library/presentation/reader_editor_palette.h"
#include "features/reader/application/reader_editor_style_store.h"
#include "features/reader/application/reader_style_controller.h"
#include "shared/domain/reader_theme_palette.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace inkvale {
namespace {

TEST(ReaderEditorPaletteTest, PanelTakesTheFivePaletteColoursInOrder) {
    // Six different colours, so two swapped fields cannot pass unnoticed. The panel takes five of
    // them; the page colour is not passed on.
    const ReaderEditorPalette palette{QColor("#010101"), QColor("#020202"), QColor("#030303"),
                                      QColor("#040404"), QColor("#050505"), QColor("#060606")};
    const SharedPanelColors panel = palette.panel();
    EXPECT_EQ(panel.surface, palette.surfaceColor);
    EXPECT_EQ(panel.text, palette.textColor);
    EXPECT_EQ(panel.mutedText, palette.mutedTextColor);
    EXPECT_EQ(panel.accent, palette.accentColor);
    EXPECT_EQ(panel.outline, palette.dividerColor);

    ReaderStyleState night;
    night.themePreset = ReaderThemePreset::nightVoyage;
    const AppColorScheme scheme = ReaderThemePalette::defaultLightScheme();
    const ReaderThemePalette theme = ReaderThemePalette::fromReaderTheme(night.themePreset, scheme);
    const ReaderEditorPalette resolved = ReaderEditorPalette::resolve(night, scheme);
    EXPECT_EQ(resolved.pageColor, theme.background);
    // The theme's muted text reads too faintly on its page: it is raised to the minimum, no further.
    EXPECT_LT(AppThemeContrast::ratio(theme.secondaryText, theme.background), ReaderEditorPalette::minimumTextContrast);
    EXPECT_GE(AppThemeContrast::ratio(resolved.mutedTextColor, resolved.pageColor), ReaderEditorPalette::minimumTextContrast);
    // The upper bound catches a correction that simply jumps to a far stronger colour.
    EXPECT_LT(AppThemeContrast::ratio(resolved.mutedTextColor, resolved.pageColor), 7.0);
    EXPECT_EQ(resolved.textColor, theme.text);
}

TEST(ReaderEditorBackgroundTest, LayersTable) {
    ReaderEditorPalette palette;
    palette.pageColor = QColor("#f4ecd8");
    const AppBackgroundSpec app = AppBackgroundSpec::image(QStringLiteral("assets/app-paper.webp"), 0.3);
    const QColor surface("#202020");
    struct Case {
        const char *name;
        // Changes the editor's starting style for one row. An empty edit keeps that style, which
        // already holds the follow-app marker.
        std::function<void(ReaderStyleState &)> edit;
        std::optional<QColor> overrideColor;
        AppBackgroundSpec appBackground;
        // In order: fill colour, picture path, picture opacity, dimming opacity.
        ReaderEditorBackground::Layers expected;
    };
    // Dimming is one minus the brightness, so 0.6 gives 0.4 and 1.0 gives none. The app picture
    // brings its own opacity of 0.3, while a picture of the style's own uses the style's opacity.
    // An override colour replaces the fill and removes the picture.
    const QList<Case> cases = {
        {"follow-app marker", [](ReaderStyleState &) {}, std::nullopt, app,
         {palette.pageColor, QStringLiteral("assets/app-paper.webp"), 0.3, 0}},
        {"marker with spaces",
         [](ReaderStyleState &s) { s.backgroundImagePath = QStringLiteral(" __follow_app_background__ "); },
         std::nullopt, app, {palette.pageColor, QStringLiteral("assets/app-paper.webp"), 0.3, 0}},
        {"marker without an app picture", [](ReaderStyleState &) {}, std::nullopt, AppBackgroundSpec::noBackground(),
         {palette.pageColor, QString(), 0, 0}},
        {"own picture at its opacity, clamped",
         [](ReaderStyleState &s) {
             s.backgroundImagePath = QStringLiteral("/tmp/p.png");
             // Above the range on purpose: 1.4 is cut to 1.0.
             s.backgroundOpacity = 1.4;
         },
         std::nullopt, app, {palette.pageColor, QStringLiteral("/tmp/p.png"), 1.0, 0}},
        {"brightness 0.5", [](ReaderStyleState &s) { s.pageBrightness = 0.5; }, std::nullopt, app,
         {palette.pageColor, QStringLiteral("assets/app-paper.webp"), 0.3, 0.5}},
        {"brightness 1.0", [](ReaderStyleState &s) { s.pageBrightness = 1.0; }, std::nullopt, app,
         {palette.pageColor, QStringLiteral("assets/app-paper.webp"), 0.3, 0}},
        {"desktop override: surface, no picture, brightness kept",
         [](ReaderStyleState &s) {
             s.backgroundImagePath = QStringLiteral("/tmp/p.png");
             s.pageBrightness = 0.6;
         },
         surface, app, {surface, QString(), 0, 0.4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ReaderStyleState style = ReaderEditorStyleStore::startStyle();
        c.edit(style);
        const auto layers = ReaderEditorBackground::resolveLayers(style, palette, c.overrideColor, c.appBackground);
        EXPECT_EQ(layers.fill, c.expected.fill);
        EXPECT_EQ(layers.imagePath, c.expected.imagePath);
        EXPECT_DOUBLE_EQ(layers.imageOpacity, c.expected.imageOpacity);
        // The tolerance allows for rounding in a subtraction such as 1 - 0.6.
        EXPECT_NEAR(layers.dimOpacity, c.expected.dimOpacity, 1e-9);
    }
}

TEST(ReaderEditorBackgroundTest, PaintsTheDimmingLayerOverThePageColour) {
    ReaderEditorBackground background;
    background.resize(60, 40);
    ReaderStyleState style = ReaderEditorStyleStore::startStyle();
    // Removes the follow-app marker of the starting style, so the page colour is all that lies
    // under the dimming.
    style.backgroundImagePath = std::nullopt;
    style.pageBrightness = 0.5;
    ReaderEditorPalette palette;
    palette.pageColor = QColor(200, 100, 50);
    background.setInputs(style, palette, std::nullopt);
    const QImage dimmed = background.grab().toImage();
    // Half brightness over red 200 and green 100 should give about 100 and 50. The margin of 2
    // allows for rounding in the blend.
    const QColor pixel = dimmed.pixelColor(30, 20);
    EXPECT_NEAR(pixel.red(), 100, 2);
    EXPECT_NEAR(pixel.green(), 50, 2);

    style.pageBrightness = 1.0;
    // The same widget takes new inputs and must drop its earlier dimming. With nothing blended
    // over it, the page colour has to come out exactly.
    background.setInputs(style, palette, std::nullopt);
    EXPECT_EQ(background.grab().toImage().pixelColor(30, 20), palette.pageColor);
}

} // namespace
} // namespace inkvale
