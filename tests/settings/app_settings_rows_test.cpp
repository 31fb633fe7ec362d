/*
 * Checks the mapping between an AppSettingsState and its rows of JSON text, in both directions.
 * One test hands decode a set of good and bad rows and reads single fields back, so a bad value
 * can be seen to affect its own field alone. The other sends whole states through encode, a hash
 * and decode, and also pins the order of the rows.
 */
#include "features/settings/data/app_settings_rows.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

TEST(AppSettingsRowsTest, OtherSettingsTakeTheirDefaultsOnBadValues) {
    // Each value is JSON text, so a string carries its own quotes. The enabled flag is therefore
    // the string "true", not the boolean, and is expected to read as false.
    QHash<QString, QString> rows = {
        {"settings.editor.key_sound_volume", "1.5"},        {"settings.editor.autosave_delay_ms", "1200.5"},
        {"settings.editor.snapshot_retention_count", "0"}, {"settings.editor.key_sound_enabled", "\"true\""},
        {"settings.editor.key_sound_style", "\"Wood\""},    {"settings.appearance.locale", "\"en\""},
        {"settings.profile.pen_name", "7"},                 {"settings.workspace.root_path", "\"/w\""},
        {"settings.editor.font_scale", "1.25"},
    };
    AppSettingsState state = AppSettingsRows::decode(rows);
    // A volume out of range is clamped, not replaced: 1.5 gives 1.0 here and -0.2 gives 0.0 below.
    // A delay that is not a whole number, such as 1200.5, or is a string falls back to 800.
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
        // The count has to be raised with each new setting.
        ASSERT_EQ(encoded.size(), 21);
        QHash<QString, QString> rows;
        QStringList keys;
        for (const auto &[key, value] : encoded) {
            rows.insert(key, value);
            keys << key;
        }
        // The hash loses the order, so the keys are also collected in a list; encode must emit its
        // rows in the order of keys().
        EXPECT_EQ(keys, AppSettingsRows::keys());
        EXPECT_EQ(AppSettingsRows::decode(rows), state);
    }
    state.appearance = appearances[1];
    // Rows count from zero. A cleared background and an explicit lack of one are written
    // differently, so both survive the round trip.
    EXPECT_EQ(AppSettingsRows::encode(state).at(2).second, QStringLiteral("\"default\""));
    state.appearance = appearances[2];
    EXPECT_EQ(AppSettingsRows::encode(state).at(2).second, QStringLiteral("\"none\""));
    EXPECT_EQ(AppSettingsRows::encode(state).at(1).second, QStringLiteral("null"));
}

} // namespace
