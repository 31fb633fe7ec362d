#include "features/migration/application/legacy_direct_upgrade_progress_store.h"

#include "app/platform/app_preferences.h"

#include <array>
#include <utility>

namespace inkvale {

namespace {

using Progress = LegacyDirectUpgradeProgress;

constexpr std::array<std::pair<Progress, const char *>, 7> progressNames{{
    {Progress::none, "none"},
    {Progress::localPending, "localPending"},
    {Progress::accountActionRequired, "accountActionRequired"},
    {Progress::loginSetupRequired, "loginSetupRequired"},
    {Progress::accountSkipped, "accountSkipped"},
    {Progress::cloudPending, "cloudPending"},
    {Progress::completed, "completed"},
}};

} // namespace

QString legacyDirectUpgradeProgressName(LegacyDirectUpgradeProgress progress) {
    for (const auto &[value, name] : progressNames) {
        if (value == progress) return QString::fromLatin1(name);
    }
    return QStringLiteral("none");
}

LegacyDirectUpgradeProgress legacyDirectUpgradeProgressFromName(const QString &name) {
    for (const auto &[value, text] : progressNames) {
        if (name == QLatin1String(text)) return value;
    }
    return Progress::none;
}

LegacyDirectUpgradeProgressStore::LegacyDirectUpgradeProgressStore(std::shared_ptr<AppPreferences> preferences)
    : _preferences(preferences ? std::move(preferences) : AppPreferences::shared()) {}

QCoro::Task<std::shared_ptr<LegacyDirectUpgradeProgressStore>> LegacyDirectUpgradeProgressStore::create(
    std::shared_ptr<AppPreferences> preferences) {
    co_return std::make_shared<LegacyDirectUpgradeProgressStore>(std::move(preferences));
}

LegacyDirectUpgradeProgress LegacyDirectUpgradeProgressStore::progress() const {
    const std::optional<QString> stored = _preferences->getString(preferenceKey);
    return stored ? legacyDirectUpgradeProgressFromName(*stored) : Progress::none;
}

QCoro::Task<> LegacyDirectUpgradeProgressStore::save(LegacyDirectUpgradeProgress progress) {
    _preferences->setValue(preferenceKey, legacyDirectUpgradeProgressName(progress));
    _preferences->sync();
    co_return;
}

bool LegacyDirectUpgradeProgressStore::needsAutomaticResume() const {
    switch (progress()) {
    case Progress::localPending:
    case Progress::accountActionRequired:
    case Progress::loginSetupRequired:
    case Progress::cloudPending:
        return true;
    default:
        return false;
    }
}

} // namespace inkvale
