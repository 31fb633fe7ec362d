/*
 * Pins down the reader's style rules: how stored spacing, preset names and fonts are normalised,
 * how a style state is copied and announced, and how colour palettes are derived. Most checks pass
 * literal values to a function and compare the result. The controller test instead makes a run of
 * changes on one object and counts its signal, so the order of its steps matters.
 */
#include "features/reader/application/reader_style_controller.h"
#include "shared/domain/reader_theme_palette.h"
#include "app/app_theme_presets.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace inkvale;

namespace {

TEST(ReaderStyleTest, ParagraphSpacingNormalisation) {
    // The input is read on two scales. Up to 4 it is clamped to between 0 and 2 em, so -1 gives 0
    // and 3 gives 2. Larger values fall into steps: 4.5 and 14 give 1.0, 16 and 22 give 1.5, and
    // 22.5 gives 2.0. NaN and infinity give 1.0.
    const std::pair<double, double> cases[] = {
        {-1, 0},   {0.5, 0.5}, {3, 2},     {4, 2},   {4.5, 1.0}, {14, 1.0},
        {16, 1.5}, {22, 1.5},  {22.5, 2.0}, {std::nan(""), 1.0}, {std::numeric_limits<double>::infinity(), 1.0},
    };
    for (const auto &[input, expected] : cases) {
        EXPECT_DOUBLE_EQ(normalizeReaderParagraphSpacingEm(input), expected) << input;
    }
    // Pixels are font size times normalised spacing. A font size of 0 falls back to 24, so 24 *
    // 1.5 = 36; a spacing of 30 first becomes 2.0, so 20 * 2 = 40.
    EXPECT_DOUBLE_EQ(resolveReaderParagraphSpacingPixelsFromValues(0, 1.5), 36);
    EXPECT_DOUBLE_EQ(resolveReaderParagraphSpacingPixelsFromValues(20, 30), 40);
}

TEST(ReaderStyleTest, PresetNamesAndStoredFonts) {
    // The stored name "dark" leads to nightVoyage. Names are matched by exact case, so "Dark" is
    // unknown and gives the fallback, as do empty and absent names.
    EXPECT_EQ(readerThemePresetByName(QStringLiteral("dark"), ReaderThemePreset::sepia), ReaderThemePreset::nightVoyage);
    EXPECT_EQ(readerThemePresetByName(QStringLiteral("Dark"), ReaderThemePreset::sepia), ReaderThemePreset::sepia);
    EXPECT_EQ(readerThemePresetByName(QString(), ReaderThemePreset::sepia), ReaderThemePreset::sepia);
    EXPECT_EQ(readerThemePresetByName(std::nullopt, ReaderThemePreset::warm), ReaderThemePreset::warm);
    EXPECT_EQ(toWire(ReaderThemePreset::gruvbox), QStringLiteral("gruvbox"));

    // An absent key and an explicit null differ: the first gives openkai, the second means no
    // custom font, as does a value that is not a string. The family alibabapuhuiti, blanks and
    // all, is mapped to openkai.
    EXPECT_EQ(resolvePersistedReaderCustomFontFamily(Json::object()), QStringLiteral("openkai"));
    EXPECT_EQ(resolvePersistedReaderCustomFontFamily(Json::parse(R"({"customFontFamily": " alibabapuhuiti "})")),
              QStringLiteral("openkai"));
    EXPECT_FALSE(resolvePersistedReaderCustomFontFamily(Json::parse(R"({"customFontFamily": null})")).has_value());
    EXPECT_FALSE(resolvePersistedReaderCustomFontFamily(Json::parse(R"({"customFontFamily": 3})")).has_value());
}

TEST(ReaderStyleTest, CopyWithClearsOnlyTheOptionalTexts) {
    ReaderStyleState state;
    state.ttsVoiceName = QStringLiteral("voice");
    // There are two layers of optional: the outer one says whether to change the field, the inner
    // one is the new value. Set outside and empty inside clears the voice; empty outside, as with
    // fontSize below, keeps the old value.
    const auto cleared = state.copyWith({.ttsVoiceName = std::make_optional(std::optional<QString>())});
    EXPECT_FALSE(cleared.ttsVoiceName.has_value());
    const auto kept = state.copyWith({.fontSize = std::nullopt});
    EXPECT_DOUBLE_EQ(kept.fontSize, 24);
    EXPECT_EQ(kept.ttsVoiceName, QStringLiteral("voice"));
    EXPECT_EQ(state.backgroundImagePath, ReaderStyleState::followAppBackground);
}

TEST(ReaderStyleControllerTest, EverySetterNotifiesAndTheSameStateDoesNot) {
    ReaderStyleController controller;
    QSignalSpy changes(&controller, &ReaderStyleController::changed);
    controller.updateCustomFontFamily(QStringLiteral("caladea"));
    // Choosing a preset clears the custom family, while setting a custom family leaves the preset
    // alone.
    controller.updateFontFamily(ReaderFontFamilyPreset::modernSans);
    EXPECT_FALSE(controller.state().customFontFamily.has_value());
    EXPECT_EQ(controller.state().fontFamilyPreset, ReaderFontFamilyPreset::modernSans);
    controller.updateCustomFontFamily(QStringLiteral("caladea"));
    EXPECT_EQ(controller.state().fontFamilyPreset, ReaderFontFamilyPreset::modernSans);
    // Writes the size that is already set and still signals. Two custom families, one preset and
    // one size make 4.
    controller.updateFontSize(controller.state().fontSize);
    EXPECT_EQ(changes.count(), 4);
    // Handing back the very state the controller holds emits nothing.
    controller.updateState(controller.stateHandle());
    EXPECT_EQ(changes.count(), 4);
    controller.updateParagraphSpacing(16);
    EXPECT_DOUBLE_EQ(controller.state().paragraphSpacing, 1.5);
}

TEST(ReaderThemePaletteTest, FixedFollowAppAndLaidOverPalettes) {
    const auto warm = ReaderThemePalette::fromPreset(ReaderThemePreset::warm);
    EXPECT_EQ(warm, ReaderThemePalette::fromPreset(ReaderThemePreset::warmPaper));
    // In this form the first byte is alpha, so 0xF2 makes the warm surface slightly see-through.
    EXPECT_EQ(warm.surface, QColor::fromRgba(0xF2FFF9ED));
    EXPECT_EQ(ReaderThemePalette::fromPreset(ReaderThemePreset::highContrast).surface.alpha(), 0xF7);

    // Without a colour scheme this preset has fixed light colours; with one, the accent is the
    // scheme's primary colour.
    const auto follow = ReaderThemePalette::fromPreset(ReaderThemePreset::followApp);
    EXPECT_EQ(follow.background, QColor(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(follow.surface, QColor(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(follow.text, QColor(0x1B, 0x1B, 0x1F));
    const AppColorScheme &sky = AppThemePresets::byId(QStringLiteral("sky_note")).colorScheme;
    EXPECT_EQ(ReaderThemePalette::fromPreset(ReaderThemePreset::followApp, sky).accent, sky.primary);

    // Night voyage over a light scheme: a dark surface on which the preset's light text still reads.
    const AppColorScheme &light = AppThemePresets::byId(QStringLiteral("classic_light")).colorScheme;
    const auto night = ReaderThemePalette::fromReaderTheme(ReaderThemePreset::dark, light);
    // The preset's dark tone is laid at 94% over the light surface, and the palette holds the
    // blended result.
    EXPECT_EQ(night.surface, AppColors::over(AppColors::atAlpha(QColor(0x1E, 0x1E, 0x1E), 0.94), light.surface));
    EXPECT_EQ(night.text, QColor(0xED, 0xE9, 0xDF));
    // Whichever divider is chosen, it reads against the new surface.
    EXPECT_GE(AppThemeContrast::ratio(night.divider, night.surface), 1.2);
    // Following the app adds no colours of its own, so the palette equals the scheme's.
    EXPECT_EQ(ReaderThemePalette::fromReaderTheme(ReaderThemePreset::followApp, light),
              ReaderThemePalette::fromColorScheme(light));
}

} // namespace
