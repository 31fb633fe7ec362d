#include "features/library/library_app_module.h"

#include "data/database/database_connection.h"

namespace inkvale {

AppManifest LibraryAppModule::manifest() const {
    return {QStringLiteral("library"), QStringLiteral("Library"), QStringLiteral("/home"),
            QStringLiteral("Local works, chapters and the story model.")};
}

QCoro::Task<> LibraryAppModule::prepareServices(AppServiceRegistry &registry) {
    co_await obtainRegisteredAppDatabase(registry);
}

} // namespace inkvale
