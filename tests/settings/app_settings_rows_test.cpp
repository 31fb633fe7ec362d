#include "features/settings/data/app_settings_rows.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

const QString concrete = AppBackgroundTextures::path(QStringLiteral("concrete-texture.webp"));

// Restore rules of the appearance, row by row as the settings table holds them.
TEST(AppSettingsRowsTest, AppearanceRestoreRules) {
    using Rows = QHash<QString, QString>;
    struct Case {
        const char *name;
        Rows rows;
        QString preset;
        std::optional<QString> font;
        std::optional<AppBackgroundSpec> background;
        bool highContrast = false;
    };
    const auto image = [](const QString &path, double opacity) { return AppBackgroundSpec::image(path, opacity); };
    const Case cases[] = {
        {"empty table", {}, "warm_paper", "openkai", image(concrete, 0.09)},
        {"legacy dark", {{"settings.appearance.theme_mode", "\"dark\""}}, "night_voyage", "openkai", image(concrete, 0.09)},
        {"legacy light", {{"settings.appearance.theme_mode", "\"light\""}}, "classic_light", "openkai", image(concrete, 0.09)},
        {"legacy upper case", {{"settings.appearance.theme_mode", "\"DARK\""}}, "warm_paper", "openkai", image(concrete, 0.09)},
        {"legacy bare word", {{"settings.appearance.theme_mode", "dark"}}, "warm_paper", "openkai", image(concrete, 0.09)},
        {"preset wins over legacy",
         {{"settings.appearance.theme_preset", "\"sky_note\""}, {"settings.appearance.theme_mode", "\"dark\""}},
         "sky_note", "openkai", image(concrete, 0.09)},
        {"unknown preset", {{"settings.appearance.theme_preset", "\"sepia\""}}, "warm_paper", "openkai", image(concrete, 0.09)},
        {"preset of wrong type", {{"settings.appearance.theme_preset", "3"}}, "warm_paper", "openkai", image(concrete, 0.09)},
        {"font null", {{"settings.appearance.font_family", "null"}}, "warm_paper", std::nullopt, image(concrete, 0.09)},
        {"font not JSON", {{"settings.appearance.font_family", "caladea"}}, "warm_paper", std::nullopt, image(concrete, 0.09)},
        {"font string", {{"settings.appearance.font_family", "\"caladea\""}}, "warm_paper", "caladea", image(concrete, 0.09)},
        {"only the opacity", {{"settings.appearance.background_opacity", "0.2"}}, "warm_paper", "openkai",
         AppBackgroundSpec::noBackground()},
        {"asset without opacity",
         {{"settings.appearance.background_kind", "\"asset\""}, {"settings.appearance.background_asset", "\" a.png\""}},
         "warm_paper", "openkai", image(QStringLiteral(" a.png"), 0.16)},
        {"asset with opacity out of range",
         {{"settings.appearance.background_kind", "\"asset\""}, {"settings.appearance.background_asset", "\"a.png\""},
          {"settings.appearance.background_opacity", "1.7"}},
         "warm_paper", "openkai", image(QStringLiteral("a.png"), 1.7)},
        {"asset with a path of the wrong type",
         {{"settings.appearance.background_kind", "\"asset\""}, {"settings.appearance.background_asset", "12"}},
         "warm_paper", "openkai", AppBackgroundSpec::noBackground()},
        {"unknown kind",
         {{"settings.appearance.background_kind", "\"photo\""}, {"settings.appearance.background_asset", "\"a.png\""}},
         "warm_paper", "openkai", AppBackgroundSpec::noBackground()},
        {"preset default",
         {{"settings.appearance.background_kind", "\"default\""}, {"settings.appearance.background_asset", "null"},
          {"settings.appearance.background_opacity", "null"}},
         "warm_paper", "openkai", std::nullopt},
        {"high contrast", {{"settings.appearance.high_contrast", "true"}}, "warm_paper", "openkai", image(concrete, 0.09), true},
        {"high contrast as text", {{"settings.appearance.high_contrast", "\"true\""}}, "warm_paper", "openkai",
         image(concrete, 0.09)},
    };
    for (const auto &c : cases) {
        const AppAppearanceState appearance = AppSettingsRows::decodeAppearance(c.rows);
        EXPECT_EQ(appearance.presetId, c.preset) << c.name;
        EXPECT_EQ(appearance.fontFamilyId, c.font) << c.name;
        EXPECT_EQ(appearance.background, c.background) << c.name;
        EXPECT_EQ(appearance.highContrast, c.highContrast) << c.name;
    }
}

TEST(AppSettingsRowsTest, OtherSettingsTakeTheirDefaultsOnBadValues) {
    QHash<QString, QString> rows = {
        {"settings.editor.key_sound_volume", "1.5"},        {"settings.editor.autosave_delay_ms", "1200.5"},
        {"settings.editor.snapshot_retention_count", "0"}, {"settings.editor.key_sound_enabled", "\"true\""},
        {"settings.editor.key_sound_style", "\"Wood\""},    {"settings.appearance.locale", "\"en\""},
        {"settings.profile.pen_name", "7"},                 {"settings.workspace.root_path", "\"/w\""},
        {"settings.editor.font_scale", "1.25"},
    };
    AppSettingsState state = AppSettingsRows::decode(rows);
    EXPECT_DOUBLE_EQ(state.editorKeySoundVolume, 1.0);
    EXPECT_EQ(state.autosaveDelayMillis, 800);
    EXPECT_EQ(state.snapshotRetentionCount, 0);
    EXPECT_FALSE(state.editorKeySoundEnabled);
    EXPECT_EQ(state.editorKeySoundStyle, EditorKeySoundStyle::typewriter);
    EXPECT_EQ(state.localeSetting, AppLocaleSetting::en);
    EXPECT_EQ(state.penName, QString());
    EXPECT_EQ(state.workspaceRootPath, QStringLiteral("/w"));
    EXPECT_DOUBLE_EQ(state.editorFontScale, 1.25);

    rows = {{"settings.editor.key_sound_volume", "-0.2"}, {"settings.editor.autosave_delay_ms", "\"1200\""}};
    state = AppSettingsRows::decode(rows);
    EXPECT_DOUBLE_EQ(state.editorKeySoundVolume, 0.0);
    EXPECT_EQ(state.autosaveDelayMillis, 800);
    EXPECT_EQ(AppSettingsRows::decode({}), AppSettingsState());
}

TEST(AppSettingsRowsTest, EveryStateComesBackAsItWasSaved) {
    AppSettingsState state;
    state.localeSetting = AppLocaleSetting::zh;
    state.penName = QStringLiteral("砚川");
    state.autosaveDelayMillis = 1500;
    state.editorKeySoundStyle = EditorKeySoundStyle::retro;
    state.workspaceRootPath = QStringLiteral("/data/works");
    state.editorFontScale = 1.0;
    const AppAppearanceState appearances[] = {
        AppAppearanceState::defaults(),
        AppAppearanceState::defaults().copyWith({.presetId = QStringLiteral("night_voyage"), .clearBackground = true}),
        AppAppearanceState::defaults().copyWith({.clearFontFamilyId = true, .background = AppBackgroundSpec::noBackground()}),
    };
    for (const auto &appearance : appearances) {
        state.appearance = appearance;
        const auto encoded = AppSettingsRows::encode(state);
        ASSERT_EQ(encoded.size(), 21);
        QHash<QString, QString> rows;
        QStringList keys;
        for (const auto &[key, value] : encoded) {
            rows.insert(key, value);
            keys << key;
        }
        EXPECT_EQ(keys, AppSettingsRows::keys());
        EXPECT_EQ(AppSettingsRows::decode(rows), state);
    }
    state.appearance = appearances[1];
    EXPECT_EQ(AppSettingsRows::encode(state).at(2).second, QStringLiteral("\"default\""));
    state.appearance = appearances[2];
    EXPECT_EQ(AppSettingsRows::encode(state).at(2).second, QStringLiteral("\"none\""));
    EXPECT_EQ(AppSettingsRows::encode(state).at(1).second, QStringLiteral("null"));
}

} // namespace
