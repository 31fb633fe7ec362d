#pragma once

#include "app/platform/platform_profile.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace inkvale {

struct AppDeviceProfile {
    QString platformName;
    QString deviceName;
    bool operator==(const AppDeviceProfile &) const = default;
};

class AppDeviceInfoService {
public:
    explicit AppDeviceInfoService(AppDeviceProfile profile) : _profile(std::move(profile)) {}

    // On Linux the platform's fallback profile.
    static QCoro::Task<std::shared_ptr<AppDeviceInfoService>> load(PlatformProfile platform);
    static std::shared_ptr<AppDeviceInfoService> fallback(const PlatformProfile &platform);
    static AppDeviceProfile fallbackProfile(const PlatformProfile &platform);

    const AppDeviceProfile &profile() const { return _profile; }
    // The last word of the device name when it looks like a model code.
    std::optional<QString> modelHint() const;

private:
    AppDeviceProfile _profile;
};

} // namespace inkvale
