#pragma once

#include "features/settings/domain/app_settings_state.h"

#include <qcoro/qcorotask.h>

namespace inkvale {

// The application settings rows, registered by the settings or the library module.
class AppSettingsRepository {
public:
    virtual ~AppSettingsRepository() = default;
    // Each missing or unreadable value takes its default.
    virtual QCoro::Task<AppSettingsState> load() = 0;
};

} // namespace inkvale
