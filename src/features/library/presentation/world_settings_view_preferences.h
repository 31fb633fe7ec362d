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
    static inline const QString orientationKey = QStringLiteral("worldSettings.orientation");
    static inline const QString edgeStyleKey = QStringLiteral("worldSettings.edgeStyle");
    static inline const QString showSummaryKey = QStringLiteral("worldSettings.showSummary");
    static inline const QString retiredShowEntriesKey = QStringLiteral("worldSettings.showEntries");

    explicit WorldSettingsViewPreferencesStore(std::shared_ptr<AppPreferences> preferences = {});

    QCoro::Task<WorldSettingsViewPreferences> load() const;
    QCoro::Task<> save(const WorldSettingsViewPreferences &preferences) const;
};

} // namespace inkvale
