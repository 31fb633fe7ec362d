#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace inkvale {

class AppPreferences;

// How far the one-shot upgrade got, kept across launches.
enum class LegacyDirectUpgradeProgress {
    none,
    localPending,
    accountActionRequired,
    loginSetupRequired,
    accountSkipped,
    cloudPending,
    completed
};

// The stored name of a progress value ("cloudPending").
QString legacyDirectUpgradeProgressName(LegacyDirectUpgradeProgress progress);
// The value whose name is exactly the text; anything else is none.
LegacyDirectUpgradeProgress legacyDirectUpgradeProgressFromName(const QString &name);

// The upgrade's progress as one plain-text preference.
class LegacyDirectUpgradeProgressStore {
public:
    static constexpr QLatin1StringView preferenceKey{"migration.legacy.direct_upgrade.progress.v1"};

    explicit LegacyDirectUpgradeProgressStore(std::shared_ptr<AppPreferences> preferences);
    // Over the given store, the application's own when none is given.
    static QCoro::Task<std::shared_ptr<LegacyDirectUpgradeProgressStore>> create(std::shared_ptr<AppPreferences> preferences = nullptr);

    LegacyDirectUpgradeProgress progress() const;
    // Throws when the store cannot be written.
    QCoro::Task<> save(LegacyDirectUpgradeProgress progress);
    // An upgrade that stopped part-way and picks up at the next start.
    bool needsAutomaticResume() const;

private:
    std::shared_ptr<AppPreferences> _preferences;
};

} // namespace inkvale
