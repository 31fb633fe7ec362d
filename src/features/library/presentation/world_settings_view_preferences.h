#pragma once

#include "features/story/presentation/tree_view_preferences_store.h"

#include <memory>
#include <optional>

namespace inkvale {

// How the world map is drawn, the same for every work. No orientation means none was chosen:
// the map then grows right and down.
struct WorldSettingsViewPreferences {
    std::optional<TreeOrientation> orientation;
    TreeEdgeStyle edgeStyle = TreeEdgeStyle::curve;
    bool showSummary = false;

    // Each given field replaces the current one; an orientation cannot be unset this way.
    struct Changes {
        std::optional<TreeOrientation> orientation;
        std::optional<TreeEdgeStyle> edgeStyle;
        std::optional<bool> showSummary;
    };
    WorldSettingsViewPreferences copyWith(const Changes &changes) const;

    // "null:curve:false" for the defaults.
    QString layoutSignature() const;
    TreeViewSettings toSettings() const;
    static WorldSettingsViewPreferences of(const TreeViewSettings &settings);

    bool operator==(const WorldSettingsViewPreferences &) const = default;
};

// The world view preferences under "worldSettings.*". Loading never fails (the defaults
// instead) and a refused save is dropped silently.
class WorldSettingsViewPreferencesStore : public TreeViewPreferencesStore {
public:
    static constexpr QLatin1StringView orientationKey{"worldSettings.orientation"};
    static constexpr QLatin1StringView edgeStyleKey{"worldSettings.edgeStyle"};
    static constexpr QLatin1StringView showSummaryKey{"worldSettings.showSummary"};
    static constexpr QLatin1StringView retiredShowEntriesKey{"worldSettings.showEntries"};

    explicit WorldSettingsViewPreferencesStore(std::shared_ptr<AppPreferences> preferences = {});

    QCoro::Task<WorldSettingsViewPreferences> load() const;
    QCoro::Task<> save(const WorldSettingsViewPreferences &preferences) const;
};

} // namespace inkvale
