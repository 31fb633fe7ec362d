#pragma once

#include "features/settings/domain/app_settings_state.h"

#include <qcoro/qcorotask.h>

namespace inkvale {

// Where the application settings are kept.
class AppSettingsRepository {
public:
    virtual ~AppSettingsRepository() = default;
    // Every missing or unreadable value takes its default; fails only when the store
    // cannot be read.
    virtual QCoro::Task<AppSettingsState> load() = 0;
    // Writes every setting, all or none.
    virtual QCoro::Task<> save(AppSettingsState state) = 0;
};

} // namespace inkvale
