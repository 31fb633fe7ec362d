#include "features/stats/stats_app_module.h"

#include "app/modular/app_service_registry.h"
#include "features/settings/application/app_settings_notifier.h"
#include "features/stats/application/stats_providers.h"
#include "features/stats/data/stats_repository.h"
#include "features/stats/presentation/stats_page.h"
#include "features/user/application/user_session_controller.h"
#include "features/user/domain/checkin_repository.h"

namespace inkvale {

AppManifest StatsAppModule::manifest() const {
    return {QStringLiteral("stats"), QStringLiteral("统计"), QStringLiteral("/stats"),
            QStringLiteral("")};
}

QList<AppRouteSpec> StatsAppModule::buildRoutes(AppServiceRegistry &) {
    return {AppRouteSpec{QStringLiteral("stats-home"), QStringLiteral("/stats"),
                         [](QWidget *, AppServiceRegistry &services, const AppRouterState &) -> QWidget * {
                             StatsPageInputs inputs;
                             if (services.contains<AppClock>()) inputs.clock = services.get<AppClock>();
                             inputs.stats = services.contains<AppClock>()
                                                ? std::make_shared<StatsRepository>(nullptr, inputs.clock)
                                                : statsRepositoryProvider();
                             if (services.contains<CheckinRepository>()) inputs.checkin = services.get<CheckinRepository>();
                             if (services.contains<UserSessionController>()) inputs.session = services.get<UserSessionController>();
                             if (services.contains<AppSettingsNotifier>()) inputs.settings = services.get<AppSettingsNotifier>();
                             return new StatsPage(std::move(inputs));
                         }}};
}

} // namespace inkvale
