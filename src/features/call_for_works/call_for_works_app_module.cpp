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
    // Made when a call page first asks; one repository answers both of its interfaces.
    const auto calls = [made = std::make_shared<std::shared_ptr<InkvaleCallRepository>>()](AppServiceRegistry &services) {
        if (!*made) *made = std::make_shared<InkvaleCallRepository>(services.get<InkvaleSocialClient>());
        return *made;
    };
    registry.registerLazySingleton<CallRepository>(calls);
    registry.registerLazySingleton<PublisherOrganizationRepository>(calls);
    registry.registerLazySingleton<CallAdminRepository>([](AppServiceRegistry &services) {
        return std::make_shared<InkvaleCallAdminRepository>(services.get<InkvaleSocialClient>());
    });
    co_return;
}

} // namespace inkvale
