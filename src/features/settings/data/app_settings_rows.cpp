/*
 * Translates between the settings state and table rows whose values are JSON text. Decoding looks
 * up each key separately through small typed readers, so one damaged row does not disturb the
 * other settings. Encoding writes a row for each current key, including unset values as JSON null,
 * so that a value cleared by the user replaces the old row. A new setting needs its key in keys(),
 * a line in decode() or decodeAppearance(), and a line in encode().
 */
#include "features/settings/data/app_settings_rows.h"

#include "app/app_theme_presets.h"
#include "shared/data/json_support.h"

#include <cmath>

namespace inkvale {

namespace {

// A missing row parses as the empty text, which fails like any invalid JSON.
std::optional<Json> settingsRowJson(const QHash<QString, QString> &rows, const QString &key) {
    const auto it = rows.constFind(key);
    if (it == rows.constEnd()) {
        return std::nullopt;
    }
    return json::tryParse(*it);
}

// The type must match exactly: the text 1 is a JSON number, not a boolean, and gives the fallback.
bool settingsDecodeBool(const QHash<QString, QString> &rows, const QString &key, bool fallback) {
    const auto value = settingsRowJson(rows, key);
    return value && value->is_boolean() ? value->get<bool>() : fallback;
}

// Accepts JSON integers only; 800 is read as such, while 800.0 parses as a floating-point number
// and gives the fallback.
qint64 settingsDecodeInt(const QHash<QString, QString> &rows, const QString &key, qint64 fallback) {
    const auto value = settingsRowJson(rows, key);
    return value && value->is_number_integer() ? value->get<qint64>() : fallback;
}

// Any JSON number will do, so a row holding 1 reads as 1.0.
std::optional<double> settingsDecodeNullableDouble(const QHash<QString, QString> &rows, const QString &key) {
    const auto value = settingsRowJson(rows, key);
    if (!value || !value->is_number()) {
        return std::nullopt;
    }
    return value->get<double>();
}

// JSON null, a missing row and a value of another type all give nullopt here. A caller that must
// tell a missing row from a stored null has to ask rows.contains() first.
std::optional<QString> settingsDecodeNullableString(const QHash<QString, QString> &rows, const QString &key) {
    const auto value = settingsRowJson(rows, key);
    if (!value || !value->is_string()) {
        return std::nullopt;
    }
    return json::toQString(value->get<std::string>());
}

QString settingsJsonString(const QString &text) { return json::dump(json::string(text)); }
QString settingsJsonBool(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
// JSON has no notation for NaN or infinity, so these are written as null, which reads back as no
// number and takes the default.
QString settingsJsonDouble(double value) { return std::isfinite(value) ? json::dump(Json(value)) : QStringLiteral("null"); }
QString settingsJsonNullableString(const std::optional<QString> &text) {
    return text ? settingsJsonString(*text) : QStringLiteral("null");
}

} // namespace

// encode() does not use this list but spells out its own rows, so both must be kept in the same
// order by hand.
const QStringList &AppSettingsRows::keys() {
    static const QStringList list = {
        themePresetKey,     fontFamilyKey,        backgroundKindKey,     backgroundAssetKey,
        backgroundOpacityKey, highContrastKey,    localeKey,             penNameKey,
        accountDisplayNameKey, fontScaleKey,      autosaveEnabledKey,    autosaveDelayKey,
        snapshotRetentionKey, keySoundEnabledKey, keySoundStyleKey,      keySoundVolumeKey,
        workspaceRootKey,   preferGridViewKey,    preferDescendingSortKey, showStatsOverviewKey,
        showTrashNoticeKey,
    };
    return list;
}

AppAppearanceState AppSettingsRows::decodeAppearance(const QHash<QString, QString> &rows) {
    AppAppearanceState appearance;

    std::optional<QString> presetId = settingsDecodeNullableString(rows, themePresetKey);
    // The old theme mode counts only while no preset can be read. encode() writes the preset row,
    // so after the first save the old row is no longer consulted.
    if (!presetId) {
        const auto legacy = settingsDecodeNullableString(rows, legacyThemeModeKey);
        if (legacy == QStringLiteral("dark")) {
            presetId = QStringLiteral("night_voyage");
        } else if (legacy == QStringLiteral("light")) {
            presetId = QStringLiteral("classic_light");
        } else {
            // An absent old mode compares unequal to both texts above and lands here too.
            presetId = QStringLiteral("warm_paper");
        }
    }
    // Takes the id from the preset that was looked up, not the text of the row.
    appearance.presetId = AppThemePresets::byId(presetId).id;

    // A present row holding null is a saved "no font chosen" and must stay nullopt; only a missing
    // row takes the default font.
    if (rows.contains(fontFamilyKey)) {
        appearance.fontFamilyId = settingsDecodeNullableString(rows, fontFamilyKey);
    } else {
        appearance.fontFamilyId = AppAppearanceState::defaults().fontFamilyId;
    }

    // The default background applies only if none of the three rows exists; a single one is enough
    // for the stored choice to be decoded below.
    if (!rows.contains(backgroundKindKey) && !rows.contains(backgroundAssetKey) && !rows.contains(backgroundOpacityKey)) {
        appearance.background = AppAppearanceState::defaults().background;
    } else {
        const auto kind = settingsDecodeNullableString(rows, backgroundKindKey);
        const auto path = settingsDecodeNullableString(rows, backgroundAssetKey);
        // Leaves the optional empty, meaning the preset's own background, which differs from the
        // explicit noBackground() of the next branch.
        if (kind == defaultBackgroundKind) {
            appearance.background.reset();
        } else if (appBackgroundKindFromWire(kind.value_or(QString())) != AppBackgroundKind::asset || !path) {
            appearance.background = AppBackgroundSpec::noBackground();
        } else {
            const auto opacity = settingsDecodeNullableDouble(rows, backgroundOpacityKey);
            // A path without a numeric opacity is still usable and gets 0.16.
            appearance.background = AppBackgroundSpec::image(*path, opacity.value_or(0.16));
        }
    }

    appearance.highContrast = settingsDecodeBool(rows, highContrastKey, false);
    return appearance;
}

// The fallbacks written here are what a fresh table yields, for example autosave on with a delay
// of 800 ms. Unset names become empty text, whereas an unset workspace root stays nullopt.
AppSettingsState AppSettingsRows::decode(const QHash<QString, QString> &rows) {
    AppSettingsState state;
    state.appearance = decodeAppearance(rows);
    state.localeSetting = appLocaleSettingFromWire(settingsDecodeNullableString(rows, localeKey));
    state.penName = settingsDecodeNullableString(rows, penNameKey).value_or(QString());
    state.accountDisplayName = settingsDecodeNullableString(rows, accountDisplayNameKey).value_or(QString());
    state.editorFontScale = settingsDecodeNullableDouble(rows, fontScaleKey).value_or(1.0);
    state.autosaveEnabled = settingsDecodeBool(rows, autosaveEnabledKey, true);
    state.autosaveDelayMillis = settingsDecodeInt(rows, autosaveDelayKey, 800);
    state.snapshotRetentionCount = settingsDecodeInt(rows, snapshotRetentionKey, 5);
    state.editorKeySoundEnabled = settingsDecodeBool(rows, keySoundEnabledKey, false);
    state.editorKeySoundStyle = editorKeySoundStyleFromWire(settingsDecodeNullableString(rows, keySoundStyleKey));
    // The fallback is applied first and the range second: 1.7 becomes 1.0, -0.2 becomes 0.0, and a
    // missing row gives 0.35.
    state.editorKeySoundVolume = std::clamp(settingsDecodeNullableDouble(rows, keySoundVolumeKey).value_or(0.35), 0.0, 1.0);
    state.workspaceRootPath = settingsDecodeNullableString(rows, workspaceRootKey);
    state.preferGridView = settingsDecodeBool(rows, preferGridViewKey, false);
    state.preferDescendingSort = settingsDecodeBool(rows, preferDescendingSortKey, false);
    state.showStatsOverviewCard = settingsDecodeBool(rows, showStatsOverviewKey, true);
    state.showTrashRetentionNoticeCard = settingsDecodeBool(rows, showTrashNoticeKey, true);
    return state;
}

QList<QPair<QString, QString>> AppSettingsRows::encode(const AppSettingsState &state) {
    const AppAppearanceState &appearance = state.appearance;
    const auto &background = appearance.background;
    const QString null = QStringLiteral("null");
    // Start values for an appearance without its own background. All three rows are still written,
    // so the path and opacity of an earlier image are overwritten with null, and the "default"
    // kind leads decodeAppearance() to an empty optional again.
    QString kind = settingsJsonString(defaultBackgroundKind);
    QString asset = null;
    QString opacity = null;
    if (background) {
        kind = settingsJsonString(toWire(background->kind));
        asset = settingsJsonNullableString(background->assetPath);
        opacity = settingsJsonDouble(background->opacity);
    }
    // Integers go out as plain decimal digits, which is already valid JSON: 800 is written as 800
    // and passes the integer test in settingsDecodeInt().
    return {
        {themePresetKey, settingsJsonString(appearance.presetId)},
        {fontFamilyKey, settingsJsonNullableString(appearance.fontFamilyId)},
        {backgroundKindKey, kind},
        {backgroundAssetKey, asset},
        {backgroundOpacityKey, opacity},
        {highContrastKey, settingsJsonBool(appearance.highContrast)},
        {localeKey, settingsJsonString(toWire(state.localeSetting))},
        {penNameKey, settingsJsonString(state.penName)},
        {accountDisplayNameKey, settingsJsonString(state.accountDisplayName)},
        {fontScaleKey, settingsJsonDouble(state.editorFontScale)},
        {autosaveEnabledKey, settingsJsonBool(state.autosaveEnabled)},
        {autosaveDelayKey, QString::number(state.autosaveDelayMillis)},
        {snapshotRetentionKey, QString::number(state.snapshotRetentionCount)},
        {keySoundEnabledKey, settingsJsonBool(state.editorKeySoundEnabled)},
        {keySoundStyleKey, settingsJsonString(toWire(state.editorKeySoundStyle))},
        {keySoundVolumeKey, settingsJsonDouble(state.editorKeySoundVolume)},
        {workspaceRootKey, settingsJsonNullableString(state.workspaceRootPath)},
        {preferGridViewKey, settingsJsonBool(state.preferGridView)},
        {preferDescendingSortKey, settingsJsonBool(state.preferDescendingSort)},
        {showStatsOverviewKey, settingsJsonBool(state.showStatsOverviewCard)},
        {showTrashNoticeKey, settingsJsonBool(state.showTrashRetentionNoticeCard)},
    };
}

} // namespace inkvale
