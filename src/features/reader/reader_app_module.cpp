#include "features/reader/reader_app_module.h"

#include "app/modular/app_service_registry.h"
#include "data/database/app_database.h"
#include "features/reader/data/reader_local_state_repository.h"

namespace inkvale {

AppManifest ReaderAppModule::manifest() const {
    return {QStringLiteral("reader"), QStringLiteral("Reader"), QStringLiteral("/reader"),
            QStringLiteral("Creative and published reading routes.")};
}

QCoro::Task<> ReaderAppModule::registerServices(AppServiceRegistry &registry) {
    if (!registry.contains<AppDatabase>() || registry.contains<ReaderLocalStateRepository>()) co_return;
    registry.registerSingleton<ReaderLocalStateRepository>(
        std::make_shared<DatabaseReaderLocalStateRepository>(registry.get<AppDatabase>()));
}

} // namespace inkvale
