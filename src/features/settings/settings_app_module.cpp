#include "features/settings/settings_app_module.h"

#include "app/modular/app_service_registry.h"
#include "app/navigation/app_route_stand_in_page.h"
#include "data/database/app_database.h"
#include "data/database/database_connection.h"
#include "features/ai/data/ai_prompt_config_store.h"
#include "features/ai/presentation/ai_prompt_config_page.h"
#include "features/settings/application/app_settings_notifier.h"
#include "features/settings/data/database_app_settings_repository.h"
#include "features/settings/presentation/app_settings_page.h"
#include "l10n/app_localizations.h"

namespace inkvale {

AppManifest SettingsAppModule::manifest() const {
    return {QStringLiteral("settings"), QStringLiteral("Settings"), QStringLiteral("/settings"),
            QStringLiteral("Global app preferences and module settings.")};
}

QCoro::Task<> SettingsAppModule::prepareServices(AppServiceRegistry &registry) {
    co_await obtainRegisteredAppDatabase(registry);
}

QCoro::Task<> SettingsAppModule::registerServices(AppServiceRegistry &registry) {
    const auto database = co_await obtainRegisteredAppDatabase(registry);
    registry.registerSingleton<AppSettingsRepository>(std::make_shared<DatabaseAppSettingsRepository>(database));
    if (!registry.contains<AppSettingsNotifier>()) {
        registry.registerSingleton<AppSettingsNotifier>(std::make_shared<AppSettingsNotifier>());
    }
}

QList<AppRouteSpec> SettingsAppModule::buildRoutes(AppServiceRegistry &) {
    const auto settingsPage = [](std::optional<QString> groupId) {
        return [groupId](QWidget *, AppServiceRegistry &registry, const AppRouterState &state) -> QWidget * {
            std::optional<QString> initial = groupId;
            if (!initial && state.pathParameters.contains(QStringLiteral("groupId"))) {
                initial = state.pathParameters.value(QStringLiteral("groupId"));
            }
            return new AppSettingsPage(AppSettingsPage::Services::fromRegistry(registry), initial);
        };
    };
    QList<AppRouteSpec> routes = {
        {QStringLiteral("settings"), QStringLiteral("/settings"), settingsPage(std::nullopt)},
        {QStringLiteral("settings-group"), QStringLiteral("/settings/group/:groupId"), settingsPage(std::nullopt)},
        {QStringLiteral("ai-prompt"), QStringLiteral("/settings/ai-prompt"),
         [](QWidget *, AppServiceRegistry &registry, const AppRouterState &) -> QWidget * {
             return new AiPromptConfigPage(std::make_shared<AiPromptConfigStore>(registry.get<AppDatabase>()), 0, {});
         }},
    };
    // The about pages come later; their addresses are in place already.
    static const QList<std::pair<const char *, const char *>> about = {
        {"settings-about-help", "/settings/about/help"},
        {"settings-about-share", "/settings/about/share"},
        {"settings-about-feedback-reward", "/settings/about/feedback-reward"},
        {"settings-about-creative-tools", "/settings/about/creative-tools"},
        {"settings-about-feedback", "/settings/about/feedback"},
        {"settings-about-contact", "/settings/about/contact"},
        {"settings-about-terms", "/settings/about/terms"},
        {"settings-about-changelog", "/settings/about/changelog"},
        {"settings-about-us", "/settings/about/about-us"},
    };
    for (const auto &[name, path] : about) {
        routes << AppRouteStandInPage::route(QString::fromLatin1(name), QString::fromLatin1(path));
    }
    return routes;
}

QList<AppSettingsContribution> SettingsAppModule::buildSettingsContributions(AppServiceRegistry &) {
    AppSettingsContributionItem item;
    item.id = QStringLiteral("ai.settings");
    item.titleBuilder = [](const AppLocalizations &l10n) { return l10n.settingsAiModuleTitle(); };
    item.subtitleBuilder = [](const AppLocalizations &l10n) { return l10n.settingsAiModuleDescription(); };
    item.icon = QStringLiteral("auto_awesome_outlined");
    item.routeName = QStringLiteral("ai-prompt");

    AppSettingsContribution section;
    section.id = QStringLiteral("ai.module");
    section.group = AppSettingsGroup::modules;
    section.order = 105;
    section.titleBuilder = [](const AppLocalizations &l10n) { return l10n.settingsModuleSection(); };
    section.items = {item};
    return {section};
}

} // namespace inkvale
