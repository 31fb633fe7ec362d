/*
 * Wires the introduction into the application. prepareServices decides whether an existing
 * installation may skip it, registerServices publishes the same store object, and buildHome hands
 * that store to the page together with whichever shell services are registered. The route and its
 * guard share one path constant.
 */
#include "features/onboarding/onboarding_app_module.h"

#include "app/diagnostics/app_diagnostics.h"
#include "app/modular/app_service_registry.h"
#include "app/platform/app_preferences.h"
#include "app/platform/platform_profile.h"
#include "app/shell/app_toast_service.h"
#include "app/shell/app_url_launcher.h"
#include "data/database/app_database.h"
#include "data/database/database_connection.h"
#include "features/onboarding/data/onboarding_store.h"
#include "features/onboarding/onboarding_route_guard.h"
#include "features/onboarding/presentation/onboarding_page.h"
#include "data/database/story_work_source_types.h"

namespace inkvale {

namespace {
// Asks only whether a row exists, hence LIMIT 1. Rows whose source_type is NULL do not match "<>"
// in SQL and so do not count as own work.
QCoro::Task<bool> onboardingHasOwnWork(AppServiceRegistry &registry) {
    try {
        const std::shared_ptr<AppDatabase> database = co_await obtainRegisteredAppDatabase(registry);
        // Bound to locals first: temporaries inside a co_await expression trip this compiler.
        QString sql = QStringLiteral("SELECT 1 FROM story_works WHERE source_type <> ? LIMIT 1");
        SqlArgs args = {StoryWorkSourceTypes::modelEssay};
        const SqlRows rows = co_await database->select(std::move(sql), std::move(args));
        co_return !rows.isEmpty();
    } catch (...) {
        AppDiagnostics::logError(std::current_exception(), std::nullopt, QStringLiteral("onboarding"));
    }
    // Reached only after a logged failure. Nothing has been written by then, so the next start
    // asks the database again.
    co_return false;
}
} // namespace

AppManifest OnboardingAppModule::manifest() const {
    return {QStringLiteral("onboarding"), QStringLiteral("Onboarding"), QStringLiteral("/onboarding"),
            QStringLiteral("First-run feature introduction and consent gate.")};
}

QCoro::Task<> OnboardingAppModule::prepareServices(AppServiceRegistry &registry) {
    _store = std::make_shared<OnboardingStore>(AppPreferences::of(registry));
    // Ordinary starts end here without opening the database.
    if (_store->hasCompletedFlag()) co_return;
    const bool ownWork = co_await onboardingHasOwnWork(registry);
    if (ownWork) _store->adoptExistingInstallation();
}

QCoro::Task<> OnboardingAppModule::registerServices(AppServiceRegistry &registry) {
    // The prepared store must be kept: if adoption could not be written, its completion lives only
    // in that object, and a fresh store would send the author through the introduction.
    if (!_store) _store = std::make_shared<OnboardingStore>(AppPreferences::of(registry));
    registry.registerSingleton<OnboardingStore>(_store);
    co_return;
}

QWidget *OnboardingAppModule::buildHome(AppServiceRegistry &registry) {
    const PlatformProfile platform =
        registry.contains<PlatformProfile>() ? *registry.get<PlatformProfile>() : PlatformProfile::current();
    OnboardingPage::Services services;
    services.store = registry.contains<OnboardingStore>() ? registry.get<OnboardingStore>()
                                                          : std::make_shared<OnboardingStore>(AppPreferences::of(registry));
    // Optional services stay unset in the struct when the registry lacks them.
    if (registry.contains<AppUrlLauncher>()) services.urlLauncher = registry.get<AppUrlLauncher>();
    if (registry.contains<AppToastService>()) services.toast = registry.get<AppToastService>();
    services.presentAsDialog = platform.isDesktopPlatform();
    return new OnboardingPage(std::move(services));
}

QList<AppRouteSpec> OnboardingAppModule::buildRoutes(AppServiceRegistry &) {
    // The path is the constant the guard compares with; a different one would make the guard
    // redirect away from this route.
    return {{QStringLiteral("onboarding"), OnboardingRouteGuard::onboardingPath,
             [](QWidget *, AppServiceRegistry &registry, const AppRouterState &) { return buildHome(registry); }}};
}

QList<std::shared_ptr<AppRouteGuard>> OnboardingAppModule::buildRouteGuards() {
    return {std::make_shared<OnboardingRouteGuard>()};
}

} // namespace inkvale
