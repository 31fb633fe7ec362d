/*
 * Pins the values the theme is built from: contrast colours, preset tokens, background choice,
 * blending between presets and bar heights. Nothing here needs a window or a data root; the tests
 * ask the preset table or AppTheme::fromAppearance and compare the values. Variants are made by
 * copyWith from the default appearance, so a row differs from it only in the fields it names.
 * Loops over presets add the preset's name to the message, because the line number alone would not
 * tell which row failed.
 */
#include "app/app_background.h"
#include "app/app_theme.h"
#include "app/theme_service.h"
#include "app/platform/platform_profile.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

using namespace inkvale;

namespace {

// The value carries its alpha in the top byte, so an opaque colour needs the leading FF:
// 0x00B26900 would be fully transparent.
QColor argb(quint32 value) { return QColor::fromRgba(value); }

TEST(AppThemeContrastTest, OnColoursAndChromeSurfacesFollowTheRules) {
    // Two similar ambers on either side of the switch. By the WCAG formula the first has a
    // contrast of about 4.9 with black and 4.3 with white, the second about 4.4 and 4.7.
    EXPECT_EQ(AppThemeContrast::preferredOnColor(argb(0xFFB26900)), QColor(Qt::black));
    EXPECT_EQ(AppThemeContrast::preferredOnColor(argb(0xFF9A6A00)), QColor(Qt::white));
    // The two ends of the scale: (1 + 0.05) / (0 + 0.05) = 21 for black on white, and 1 for a
    // colour on itself.
    EXPECT_NEAR(AppThemeContrast::ratio(QColor(Qt::black), QColor(Qt::white)), 21.0, 1e-9);
    EXPECT_NEAR(AppThemeContrast::ratio(QColor(Qt::white), QColor(Qt::white)), 1.0, 1e-9);

    // The on-colours of success, warning and info of every preset, as listed with the presets.
    struct OnColours {
        const char *preset;
        Qt::GlobalColor onSuccess, onWarning, onInfo;
    };
    const OnColours expected[] = {
        {"classic_light", Qt::white, Qt::black, Qt::white}, {"warm_paper", Qt::white, Qt::black, Qt::white},
        {"fresh_morning", Qt::white, Qt::white, Qt::white}, {"green_field", Qt::white, Qt::white, Qt::white},
        {"cherry_rain", Qt::white, Qt::white, Qt::white},   {"sky_note", Qt::white, Qt::white, Qt::white},
        {"night_voyage", Qt::black, Qt::black, Qt::black},  {"high_contrast", Qt::white, Qt::white, Qt::white},
    };
    for (const auto &row : expected) {
        const AppThemeTokens &tokens = AppThemePresets::byId(QString::fromLatin1(row.preset)).tokens;
        EXPECT_EQ(tokens.onSuccess, QColor(row.onSuccess)) << row.preset;
        EXPECT_EQ(tokens.onWarning, QColor(row.onWarning)) << row.preset;
        EXPECT_EQ(tokens.onInfo, QColor(row.onInfo)) << row.preset;
    }

    struct Chrome {
        const char *preset;
        quint32 rgb;
        int alpha;
    };
    // The alphas are shares of 255: 153 is 0.6, and 184 is 0.72 (183.6 rounded up), which only the
    // dark preset has here.
    const Chrome chrome[] = {
        {"warm_paper", 0xF8F1E5, 153},  {"classic_light", 0xF5F7FB, 153}, {"fresh_morning", 0xF7F9F4, 153},
        {"night_voyage", 0x1E1E1E, 184}, {"high_contrast", 0xFFFFFF, 153}, {"green_field", 0xE1E5C8, 153},
    };
    for (const auto &row : chrome) {
        const AppTheme theme = AppTheme::fromAppearance(
            AppAppearanceState::defaults().copyWith({.presetId = QString::fromLatin1(row.preset)}));
        // The mask removes the alpha, which the next line checks by itself.
        EXPECT_EQ(theme.chromeSurface.rgb() & 0xFFFFFF, row.rgb) << row.preset;
        EXPECT_EQ(theme.chromeSurface.alpha(), row.alpha) << row.preset;
    }
}

TEST(AppThemeContrastTest, DerivedSchemeRolesComposeOverTheSurface) {
    // In the blend below, red comes to 248 * 0.72 + 255 * 0.28 = 249.96 and is expected as 249
    // (0xF9): the fraction is dropped, not rounded.
    const AppColorScheme &warm = AppThemePresets::byId(QStringLiteral("warm_paper")).colorScheme;
    // Page 0xF8F1E5 at 0.72 over surface 0xFFF9ED.
    EXPECT_EQ(warm.surfaceContainerHighest, QColor(0xF9, 0xF3, 0xE7));
    EXPECT_EQ(warm.surfaceContainerLowest, warm.surface);
    // 107 of 255 is about 0.42; the dark preset's 168 further down is about 0.66.
    EXPECT_EQ(warm.scrim.alpha(), 107);
    const AppColorScheme &night = AppThemePresets::byId(QStringLiteral("night_voyage")).colorScheme;
    EXPECT_TRUE(night.dark);
    EXPECT_EQ(night.surfaceContainerLowest, argb(0xFF141414));
    EXPECT_EQ(night.onPrimary, argb(0xFF063B35));
    EXPECT_EQ(night.scrim.alpha(), 168);
    EXPECT_TRUE(AppTheme::fromAppearance(AppAppearanceState::defaults().copyWith({.presetId = QStringLiteral("night_voyage")})).barIconsLight);
    EXPECT_FALSE(AppTheme::fromAppearance(AppAppearanceState::defaults()).barIconsLight);
}

TEST(AppThemePresetsTest, LookupFallsBackToWarmPaper) {
    // Unknown, empty, absent, in the wrong case and with a leading blank: ids are matched exactly,
    // and whatever does not match gives the fallback and no error.
    const std::optional<QString> ids[] = {QStringLiteral("sepia"), QString(), std::nullopt, QStringLiteral("Classic_Light"),
                                          QStringLiteral(" warm_paper")};
    for (const auto &id : ids) {
        EXPECT_EQ(AppThemePresets::byId(id).id, QStringLiteral("warm_paper")) << id.value_or(QStringLiteral("<none>")).toStdString();
    }
    EXPECT_EQ(AppThemePresets::byId(QStringLiteral("night_voyage")).id, QStringLiteral("night_voyage"));
    ASSERT_EQ(AppThemePresets::all().size(), 8);
    // A set drops duplicates, so its final size of 8 shows that no two presets share a page
    // colour.
    QSet<QRgb> pages;
    for (const auto &preset : AppThemePresets::all()) {
        pages.insert(preset.tokens.pageBackground.rgba());
        // recognise gets only the tokens, so it has to find the preset by their values.
        EXPECT_EQ(AppThemePresets::recognise(preset.tokens).id, preset.id);
        EXPECT_EQ(preset.tokens.divider, preset.colorScheme.outlineVariant) << preset.id.toStdString();
    }
    EXPECT_EQ(pages.size(), 8);
}

TEST(AppThemePresetsTest, AbsentBackgroundResolvesToThePresetDefault) {
    // An absent background and noBackground() are different states: the first leaves the choice to
    // the preset, the second is a choice of no image. Each row changes only the preset, so the
    // background stays absent.
    const auto cleared = AppAppearanceState::defaults().copyWith({.clearBackground = true});
    struct Row {
        const char *preset;
        std::optional<QString> image;
        double opacity;
    };
    const QString folder = AppBackgroundTextures::folder + QLatin1Char('/');
    const Row rows[] = {
        {"warm_paper", folder + QStringLiteral("paper-texture.webp"), 0.1},
        {"night_voyage", folder + QStringLiteral("night-sky.webp"), 0.18},
        {"classic_light", std::nullopt, 0},
        {"high_contrast", std::nullopt, 0},
    };
    for (const auto &row : rows) {
        const auto appearance = cleared.copyWith({.presetId = QString::fromLatin1(row.preset)});
        const AppThemeTokens tokens = AppThemePresets::byId(appearance.presetId).resolveTokens(appearance);
        EXPECT_EQ(tokens.defaultBackground.hasImage(), row.image.has_value()) << row.preset;
        // A preset without an image has no path at all, which is not the same as an empty path.
        EXPECT_EQ(tokens.defaultBackground.assetPath, row.image) << row.preset;
        EXPECT_DOUBLE_EQ(tokens.defaultBackground.opacity, row.opacity) << row.preset;
    }
    // An explicit background wins over the preset's.
    const auto none = cleared.copyWith({.background = AppBackgroundSpec::noBackground()});
    EXPECT_FALSE(AppThemePresets::byId(QStringLiteral("warm_paper")).resolveTokens(none).defaultBackground.hasImage());
}

TEST(AppAppearanceTest, CopyWithAndImageRules) {
    const auto base = AppAppearanceState::defaults();
    // In copyWith a field left out keeps its old value, so removing a value takes a clear flag.
    // The flag wins when both are given, here and for the background below.
    const auto noFont = base.copyWith({.fontFamilyId = QStringLiteral("x"), .clearFontFamilyId = true});
    EXPECT_FALSE(noFont.fontFamilyId.has_value());
    const auto kept = base.copyWith({.background = AppBackgroundSpec::noBackground(), .clearBackground = true});
    EXPECT_FALSE(kept.background.has_value());
    auto flagged = base;
    flagged.highContrast = true;
    // A field that copyWith is not asked to change must survive it.
    EXPECT_TRUE(flagged.copyWith({.presetId = QStringLiteral("sky_note")}).highContrast);

    // What makes an image is the kind and a path that is not blank. Opacity has no say: an image
    // at opacity 0 is still an image.
    EXPECT_FALSE(AppBackgroundSpec::image(QStringLiteral("   "), 0.5).hasImage());
    EXPECT_FALSE((AppBackgroundSpec{AppBackgroundKind::none, QStringLiteral("a.webp"), 1}).hasImage());
    EXPECT_TRUE(AppBackgroundSpec::image(QStringLiteral("a.webp"), 0).hasImage());
}

TEST(AppThemeTokensTest, LerpSwitchesTheBackgroundAtHalfway) {
    const AppThemeTokens a = AppThemePresets::byId(QStringLiteral("warm_paper")).tokens;
    const AppThemeTokens b = AppThemePresets::byId(QStringLiteral("night_voyage")).tokens;
    // Two images have no middle state, so the background jumps: 0.49 still gives the first and 0.5
    // the second. NaN is expected on the second side, where a test like t < 0.5 would send it.
    EXPECT_EQ(a.lerp(&b, 0.49).defaultBackground, a.defaultBackground);
    EXPECT_EQ(a.lerp(&b, 0.5).defaultBackground, b.defaultBackground);
    EXPECT_EQ(a.lerp(&b, std::nan("")).defaultBackground, b.defaultBackground);
    // With nothing to blend towards, the tokens come back unchanged at any position.
    EXPECT_EQ(a.lerp(nullptr, 0.7), a);
    EXPECT_EQ(a.lerp(&b, 0).pageBackground, a.pageBackground);
    EXPECT_EQ(a.lerp(&b, 1).pageBackground, b.pageBackground);
    // Halfway between 0xF8F1E5 and 0x141414: red is (248 + 20) / 2 = 134 = 0x86, while green 130.5
    // and blue 124.5 lose their fraction and become 0x82 and 0x7C.
    EXPECT_EQ(a.lerp(&b, 0.5).pageBackground, QColor(0x86, 0x82, 0x7C));
}

TEST(AppChromeMetricsTest, DesktopAndIosHeights) {
    // The profiles are filled in by hand, so both sets of heights are checked on whatever platform
    // runs the test. Only the theme's own metrics are compared with those of the current one.
    PlatformProfile ios;
    ios.isIOS = true;
    PlatformProfile desktop;
    desktop.isLinux = true;
    EXPECT_EQ(AppChromeMetrics::forPlatform(ios), (AppChromeMetrics{44, 48}));
    EXPECT_EQ(AppChromeMetrics::forPlatform(desktop), (AppChromeMetrics{52, 48}));
    EXPECT_EQ(AppTheme::fromAppearance(AppAppearanceState::defaults()).metrics, AppChromeMetrics::current());
    EXPECT_DOUBLE_EQ(glassTopBarOffset(std::nullopt, 28, 28), 80);
    EXPECT_DOUBLE_EQ(glassTopBarOffset(44, 0, 90), 90);
}

} // namespace
