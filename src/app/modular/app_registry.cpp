#include "app/modular/app_registry.h"

#include "app/desktop/desktop_work_route_cache.h"

#include "app/modular/default_app_modules.h"
#include "app/platform/app_asset_bundle.h"
#include "app/platform/app_preferences.h"
#include "app/theme_service.h"
#include "shared/data/network_image_loader.h"
#include "app/navigation/app_router.h"

#include <algorithm>

namespace inkvale {

QCoro::Task<> AppRuntime::dispose() { co_await _services->dispose(); }

AppRegistry::AppRegistry(QList<std::shared_ptr<AppModule>> modules, QString homeModuleId)
    : _modules(std::move(modules)), _homeModuleId(std::move(homeModuleId)) {}

std::shared_ptr<AppModule> AppRegistry::homeModule() const {
    for (const auto &module : _modules) {
        if (module->manifest().id == _homeModuleId) {
            return module;
        }
    }
    throw StateError(QStringLiteral("Home module not found: ") + _homeModuleId);
}

namespace {
// Holds the module and the registry for as long as the step runs: a step that outlives
// its time limit goes on in the background.
QCoro::Task<> registerModuleServices(std::shared_ptr<AppModule> module, std::shared_ptr<AppServiceRegistry> registry) {
    co_await module->registerServices(*registry);
}

// The first service the module needs that nothing has registered yet, or none.
const std::type_info *firstMissingNeed(const AppModule &module, const AppServiceRegistry &registry) {
    for (const AppServiceNeed &need : module.requiredServices()) {
        if (!registry.containsType(*need.type)) return need.type;
    }
    return nullptr;
}

QCoro::Task<> prepareModuleServices(std::shared_ptr<AppModule> module, std::shared_ptr<AppServiceRegistry> registry) {
    co_await module->prepareServices(*registry);
}
} // namespace

QCoro::Task<std::shared_ptr<AppRuntime>> AppRegistry::bootstrap() {
    auto registry = std::make_shared<AppServiceRegistry>();

    // Coroutine arguments are bound to named locals first: a temporary built inside a
    // co_await expression can be destroyed twice by this compiler.
    const QString shellStep = QStringLiteral("shell-services");
    QCoro::Task<ShellServiceBundle> shellTask = shellServicesFactory();
    const ShellServiceBundle shell = co_await _awaitBootstrapStep<ShellServiceBundle>(std::move(shellTask), shellStep);
    registry->enterStep(shellStep);
    registry->registerSingleton<PlatformProfile>(std::make_shared<PlatformProfile>(shell.platformProfile));
    if (shell.platformProfile.isDesktopPlatform()) {
        registry->registerSingleton<DesktopWorkRouteCache>(
            std::make_shared<DesktopWorkRouteCache>(), [](std::shared_ptr<DesktopWorkRouteCache> cache) -> QCoro::Task<> {
                cache->dispose();
                co_return;
            });
    }
    registry->registerSingleton<AppPackageInfo>(shell.packageInfo);
    registry->registerSingleton<AppUrlLauncher>(shell.urlLauncher);
    registry->registerSingleton<AppClipboardService>(shell.clipboard);
    registry->registerSingleton<AppSecureStore>(shell.secureStore);
    registry->registerSingleton<AppDeepLinkService>(shell.deepLinks);
    registry->registerSingleton<AppDeviceInfoService>(shell.deviceInfo);
    registry->registerSingleton<AppFilePicker>(shell.filePicker);
    registry->registerSingleton<AppToastService>(shell.toast);
    registry->registerSingleton<AppShareService>(shell.share);
    if (shell.preferences) registry->registerSingleton<AppPreferences>(shell.preferences);
    if (shell.assets) registry->registerSingleton<AppAssetBundle>(shell.assets);
    if (shell.theme) registry->registerSingleton<ThemeService>(shell.theme);
    if (shell.images) registry->registerSingleton<NetworkImageLoader>(shell.images);

    // Each round runs the first module, in list order, whose needs are registered: the list
    // order holds wherever the needs allow it, and a module never starts without its needs.
    QList<std::shared_ptr<AppModule>> pending = _modules;
    while (!pending.isEmpty()) {
        const auto ready = std::find_if(pending.cbegin(), pending.cend(), [&registry](const auto &module) {
            return firstMissingNeed(*module, *registry) == nullptr;
        });
        if (ready == pending.cend()) {
            const std::shared_ptr<AppModule> &blocked = pending.front();
            throw StateError(QStringLiteral("Bootstrap failed at module:") + blocked->manifest().id +
                             QStringLiteral(": Service not registered: ") +
                             AppServiceRegistry::typeName(*firstMissingNeed(*blocked, *registry)));
        }
        const std::shared_ptr<AppModule> module = *ready;
        pending.erase(ready);
        const QString step = QStringLiteral("module:") + module->manifest().id;
        registry->enterStep(step);
        QCoro::Task<> preparation = prepareModuleServices(module, registry);
        co_await _awaitBootstrapStep<void>(std::move(preparation), step, false);
        QCoro::Task<> registration = registerModuleServices(module, registry);
        co_await _awaitBootstrapStep<void>(std::move(registration), step);
    }
    registry->enterStep(QString());

    auto settings = std::make_shared<AppSettingsContributionRegistry>();
    for (const auto &module : _modules) {
        settings->contributions += module->buildSettingsContributions(*registry);
    }
    registry->registerSingleton<AppSettingsContributionRegistry>(settings);

    auto guards = std::make_shared<AppRouteGuardRegistry>();
    for (const auto &module : _modules) {
        guards->guards += module->buildRouteGuards();
    }
    registry->registerSingleton<AppRouteGuardRegistry>(guards);

    auto security = std::make_shared<AccountSecurityContributionRegistry>();
    for (const auto &module : _modules) {
        security->items += module->buildAccountSecurityContributions(*registry);
    }
    registry->registerSingleton<AccountSecurityContributionRegistry>(security);

    std::shared_ptr<AppRouter> router = AppRuntime::_buildRouter(*this, registry);
    co_return std::make_shared<AppRuntime>(registry, std::move(router));
}

AppRegistry buildDefaultAppRegistry() {
    // Every tab branch holds routes, so the router's check guards the default application.
    return AppRegistry(defaultAppModules(), QStringLiteral("library"));
}

// Nothing holds the first frame back, so there is nothing to let go of.
void LaunchGate::release() {}

} // namespace inkvale
