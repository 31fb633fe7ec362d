#include "features/call_for_works/call_for_works_app_module.h"

#include "app/modular/app_service_registry.h"
#include "features/call_for_works/data/inkvale_call_admin_repository.h"
#include "features/call_for_works/data/inkvale_call_repository.h"
#include "features/social_core/data/inkvale_social_client.h"

namespace inkvale {

AppManifest CallForWorksAppModule::manifest() const {
    return {QStringLiteral("call_for_works"), QStringLiteral("Call for Works"), QStringLiteral("/calls"),
            QStringLiteral("Call-for-works browsing (AU-CALL-001) + user publishing (AU-CALL-002).")};
}

QCoro::Task<> CallForWorksAppModule::registerServices(AppServiceRegistry &registry) {
    // The client is asked for now, so a missing one fails the start here; the repositories are
    // made when a call page first asks, one answering both of its interfaces.
    const std::shared_ptr<InkvaleSocialClient> client = registry.get<InkvaleSocialClient>();
    const auto calls = [client, made = std::make_shared<std::shared_ptr<InkvaleCallRepository>>()](AppServiceRegistry &) {
        if (!*made) *made = std::make_shared<InkvaleCallRepository>(client);
        return *made;
    };
    registry.registerLazySingleton<CallRepository>(calls);
    registry.registerLazySingleton<PublisherOrganizationRepository>(calls);
    registry.registerLazySingleton<CallAdminRepository>(
        [client](AppServiceRegistry &) { return std::make_shared<InkvaleCallAdminRepository>(client); });
    co_return;
}

} // namespace inkvale
