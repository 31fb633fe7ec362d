#pragma once

#include "app/platform/app_clock.h"
#include "features/settings/data/app_settings_repository.h"

#include <memory>

namespace inkvale {

class AppDatabase;

// The application settings as rows of the settings table (key, JSON text, time of the
// last write). Other subsystems keep their own rows in the same table; only the settings'
// own keys are written, and the legacy theme mode is read but never written.
class DatabaseAppSettingsRepository final : public AppSettingsRepository {
public:
    explicit DatabaseAppSettingsRepository(std::shared_ptr<AppDatabase> database,
                                           std::shared_ptr<AppClock> clock = AppClock::system());

    QCoro::Task<AppSettingsState> load() override;
    // All 21 rows in one batch with one common write time: all change or none.
    QCoro::Task<> save(AppSettingsState state) override;

private:
    std::shared_ptr<AppDatabase> _database;
    std::shared_ptr<AppClock> _clock;
};

} // namespace inkvale
