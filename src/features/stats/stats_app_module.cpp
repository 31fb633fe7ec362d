/*
 * Connects the statistics feature to the rest of the app. Registration wraps the check-in source
 * in one shared cache and ties its invalidation to app and session events. The route then builds
 * the page from whatever services the registry holds, taking the cache in preference to the bare
 * source.
 */
#include "features/stats/stats_app_module.h"

#include "app/modular/app_service_registry.h"
#include "app/platform/app_foreground_notifier.h"
#include "features/settings/application/app_settings_notifier.h"
#include "features/stats/application/checkin_streak_cache.h"
#include "features/stats/application/stats_providers.h"
#include "features/stats/data/stats_repository.h"
#include "features/stats/presentation/stats_page.h"
#include "features/social_core/domain/user_session_controller.h"
#include "features/user/domain/checkin_repository.h"

namespace inkvale {

QCoro::Task<> StatsAppModule::registerServices(AppServiceRegistry &registry) {
    // Without a check-in source there is nothing to cache. An existing cache ends the call too, so
    // a repeated call adds neither a second cache nor a second set of connections.
    if (!registry.contains<CheckinRepository>() || registry.contains<CheckinStreakCache>()) co_return;
    const std::shared_ptr<AppClock> clock = registry.contains<AppClock>() ? registry.get<AppClock>() : nullptr;
    auto cache = std::make_shared<CheckinStreakCache>(registry.get<CheckinRepository>(), clock);
    registry.registerSingleton<CheckinStreakCache>(cache);
    // Back in the foreground, the streak may have moved on another device. Connected before
    // any screen's own reload, so those reloads already ask anew.
    const std::weak_ptr<CheckinStreakCache> weak = cache;
    // The notifier is its own context object, so the connection lasts as long as it does. The weak
    // pointer keeps the handler from prolonging the cache's life; once the cache is gone, the
    // handler does nothing.
    QObject::connect(AppForegroundNotifier::shared(), &AppForegroundNotifier::resumed, AppForegroundNotifier::shared(),
                     [weak] {
                         if (const std::shared_ptr<CheckinStreakCache> cache = weak.lock()) cache->invalidate();
                     });
    // The session controller has to be registered before this point, or changes of token will not
    // clear the cache.
    if (!registry.contains<UserSessionController>()) co_return;
    // Another account or token (signing in or out) asks the server anew.
    const std::shared_ptr<UserSessionController> session = registry.get<UserSessionController>();
    // The controller is captured as a plain pointer, since a shared one held by its own connection
    // would keep it alive. As the context object it also ends the connection when it is destroyed.
    // The last token seen is kept in the handler between calls.
    QObject::connect(session.get(), &UserSessionController::stateChanged, session.get(),
                     [weak, controller = session.get(), last = session->state().jwt]() mutable {
                         const std::optional<QString> jwt = controller->state().jwt;
                         // State changes that leave the token alone keep the cached streak.
                         if (jwt == last) return;
                         last = jwt;
                         if (const std::shared_ptr<CheckinStreakCache> cache = weak.lock()) cache->invalidate();
                     });
}

// Yields null when neither service is registered, a case statsPageTodayLoad allows for.
std::shared_ptr<CheckinRepository> StatsAppModule::checkinFor(const AppServiceRegistry &registry) {
    if (registry.contains<CheckinStreakCache>()) return registry.get<CheckinStreakCache>();
    if (registry.contains<CheckinRepository>()) return registry.get<CheckinRepository>();
    return nullptr;
}

AppManifest StatsAppModule::manifest() const {
    return {QStringLiteral("stats"), QStringLiteral("统计"), QStringLiteral("/stats"),
            QStringLiteral("")};
}

QList<AppRouteSpec> StatsAppModule::buildRoutes(AppServiceRegistry &) {
    return {AppRouteSpec{QStringLiteral("stats-home"), QStringLiteral("/stats"),
                         [](QWidget *, AppServiceRegistry &services, const AppRouterState &) -> QWidget * {
                             // Services are looked up when the page is built, so ones registered
                             // after buildRoutes are found as well. Inputs whose service is absent
                             // keep their defaults.
                             StatsPageInputs inputs;
                             if (services.contains<AppClock>()) inputs.clock = services.get<AppClock>();
                             // A registered clock gets a repository of its own built around it;
                             // otherwise the provider supplies one.
                             inputs.stats = services.contains<AppClock>()
                                                ? std::make_shared<StatsRepository>(nullptr, inputs.clock)
                                                : statsRepositoryProvider();
                             // The shared cache: a claim here clears the streak the bookshelf keeps.
                             inputs.checkin = checkinFor(services);
                             if (services.contains<UserSessionController>()) inputs.session = services.get<UserSessionController>();
                             if (services.contains<AppSettingsNotifier>()) inputs.settings = services.get<AppSettingsNotifier>();
                             return new StatsPage(std::move(inputs));
                         }}};
}

} // namespace inkvale
