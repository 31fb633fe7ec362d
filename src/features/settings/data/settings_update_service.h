#pragma once

namespace inkvale {

// The update check of the back end, registered by the settings module.
class SettingsUpdateService {
public:
    virtual ~SettingsUpdateService() = default;
};

} // namespace inkvale
