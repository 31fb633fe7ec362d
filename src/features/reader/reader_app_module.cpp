#include "features/reader/reader_app_module.h"

#include "app/modular/app_service_registry.h"
#include "app/navigation/app_route_stand_in_page.h"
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

QList<AppRouteSpec> ReaderAppModule::buildRoutes(AppServiceRegistry &) {
    // The reader screen is still to come; its address already takes the work page's links.
    return {AppRouteStandInPage::route(QStringLiteral("reader-chapter"), QStringLiteral("/reader/work/:workId/chapter/:chapterId"))};
}

} // namespace inkvale
