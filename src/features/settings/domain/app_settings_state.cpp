/*
 * Translates the locale and key-sound enums to and from their stored names and builds changed
 * copies of the settings. Names are looked up by enum value on the way out and searched in the
 * same arrays on the way back, so one array serves both directions. copyWith leaves the state it
 * is called on untouched.
 */
#include "features/settings/domain/app_settings_state.h"

#include <array>

namespace inkvale {

namespace {
// The order must match the enum's, because the enum value is the index: AppLocaleSetting::en is 2
// and gives "en".
constexpr std::array appLocaleSettingNames{"system", "zh", "en"};
constexpr std::array editorKeySoundStyleNames{"typewriter", "mechanical", "soft", "wood", "retro"};
} // namespace

QString toWire(AppLocaleSetting setting) { return QString::fromLatin1(appLocaleSettingNames[int(setting)]); }

QString toWire(EditorKeySoundStyle style) { return QString::fromLatin1(editorKeySoundStyleNames[int(style)]); }

AppLocaleSetting appLocaleSettingFromWire(const std::optional<QString> &name, AppLocaleSetting fallback) {
    // With no name the condition fails before the first pass, so *name is not read and the
    // fallback is returned.
    for (size_t i = 0; name && i < appLocaleSettingNames.size(); ++i) {
        if (*name == QLatin1String(appLocaleSettingNames[i])) {
            return AppLocaleSetting(i);
        }
    }
    return fallback;
}

EditorKeySoundStyle editorKeySoundStyleFromWire(const std::optional<QString> &name, EditorKeySoundStyle fallback) {
    for (size_t i = 0; name && i < editorKeySoundStyleNames.size(); ++i) {
        if (*name == QLatin1String(editorKeySoundStyleNames[i])) {
            return EditorKeySoundStyle(i);
        }
    }
    return fallback;
}

AppSettingsState AppSettingsState::copyWith(const AppSettingsChanges &c) const {
    // Starting from a full copy carries over the fields without a change, editorFontScale among
    // them.
    AppSettingsState s = *this;
    if (c.appearance) s.appearance = *c.appearance;
    if (c.localeSetting) s.localeSetting = *c.localeSetting;
    // An empty string is still a set value and clears the name; only an unset optional keeps it.
    if (c.penName) s.penName = *c.penName;
    if (c.accountDisplayName) s.accountDisplayName = *c.accountDisplayName;
    if (c.autosaveEnabled) s.autosaveEnabled = *c.autosaveEnabled;
    if (c.autosaveDelayMillis) s.autosaveDelayMillis = *c.autosaveDelayMillis;
    if (c.snapshotRetentionCount) s.snapshotRetentionCount = *c.snapshotRetentionCount;
    if (c.editorKeySoundEnabled) s.editorKeySoundEnabled = *c.editorKeySoundEnabled;
    if (c.editorKeySoundStyle) s.editorKeySoundStyle = *c.editorKeySoundStyle;
    if (c.editorKeySoundVolume) s.editorKeySoundVolume = *c.editorKeySoundVolume;
    // The flag is tested first and wins over a path given with it. It is needed because an unset
    // workspaceRootPath already means "keep the folder".
    if (c.clearWorkspaceRootPath) {
        s.workspaceRootPath.reset();
    } else if (c.workspaceRootPath) {
        s.workspaceRootPath = c.workspaceRootPath;
    }
    if (c.preferGridView) s.preferGridView = *c.preferGridView;
    if (c.preferDescendingSort) s.preferDescendingSort = *c.preferDescendingSort;
    if (c.showStatsOverviewCard) s.showStatsOverviewCard = *c.showStatsOverviewCard;
    if (c.showTrashRetentionNoticeCard) s.showTrashRetentionNoticeCard = *c.showTrashRetentionNoticeCard;
    return s;
}

} // namespace inkvale
