/*
 * Converts the world map's display preferences to and from the general tree view settings and
 * stores them through the tree view store. Reading goes from loadSettings() through of(); saving
 * goes through toSettings() to saveSettings(), so the storage code itself deals in
 * TreeViewSettings.
 */
#include "features/library/presentation/world_settings_view_preferences.h"

namespace inkvale {

WorldSettingsViewPreferences WorldSettingsViewPreferences::copyWith(const Changes &changes) const {
    WorldSettingsViewPreferences next = *this;
    // orientation is an optional on both sides and is assigned whole, while the other two are
    // unwrapped. Changes holding just showSummary = true, applied to the defaults, keep the curve
    // edge style and the empty orientation.
    if (changes.orientation) next.orientation = changes.orientation;
    if (changes.edgeStyle) next.edgeStyle = *changes.edgeStyle;
    if (changes.showSummary) next.showSummary = *changes.showSummary;
    return next;
}

QString WorldSettingsViewPreferences::layoutSignature() const { return toSettings().relayoutSignature(); }

TreeViewSettings WorldSettingsViewPreferences::toSettings() const {
    // Single expansion is not a world setting; it keeps the frame's default so equal
    // preferences compare equal.
    TreeViewSettings settings;
    settings.orientation = orientation;
    settings.edgeStyle = edgeStyle;
    settings.showSummary = showSummary;
    return settings;
}

WorldSettingsViewPreferences WorldSettingsViewPreferences::of(const TreeViewSettings &settings) {
    return {settings.orientation, settings.edgeStyle, settings.showSummary};
}

WorldSettingsViewPreferencesStore::WorldSettingsViewPreferencesStore(std::shared_ptr<AppPreferences> preferences)
    : TreeViewPreferencesStore({orientationKey, edgeStyleKey, showSummaryKey, QString(), QString(), retiredShowEntriesKey},
                               std::move(preferences)) {}

QCoro::Task<WorldSettingsViewPreferences> WorldSettingsViewPreferencesStore::load() const {
    const TreeViewSettings settings = co_await loadSettings();
    co_return WorldSettingsViewPreferences::of(settings);
}

QCoro::Task<> WorldSettingsViewPreferencesStore::save(const WorldSettingsViewPreferences &preferences) const {
    // The reference is read before the first suspension, so the caller's object need not outlive
    // the wait.
    const TreeViewSettings settings = preferences.toSettings();
    co_await saveSettings(settings);
}

} // namespace inkvale
