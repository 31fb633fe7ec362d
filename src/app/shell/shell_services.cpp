#include "app/shell/shell_services.h"

namespace inkvale {

QCoro::Task<ShellServices> ShellServices::create() {
    ShellServices services;
    services.platformProfile = PlatformProfile::current();
    co_return services;
}

} // namespace inkvale
