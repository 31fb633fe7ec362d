/*
 * Plugs settings into the application: it registers the services behind the settings pages, lists
 * their routes and contributes the entry that leads to the AI prompt page. Registration obtains
 * the database first, because the settings repository and the data management service are built on
 * it. Most services are added only when the registry has none of that type, so an earlier
 * registration wins. The route builders look their services up when a page is opened, so whatever
 * a page requires must be registered by then.
 */
#include "features/settings/settings_app_module.h"

#include "app/modular/app_service_registry.h"
#include "data/database/app_database.h"
#include "data/database/database_connection.h"
#include "features/ai/data/ai_access.h"
#include "features/ai/data/ai_prompt_config_store.h"
#include "features/ai/presentation/ai_prompt_config_page.h"
#include "app/platform/platform_profile.h"
#include "app/shell/app_device_info_service.h"
#include "app/shell/app_file_picker.h"
#include "app/shell/app_package_info.h"
#include "app/shell/app_toast_service.h"
#include "app/shell/app_url_launcher.h"
#include "features/settings/application/app_settings_notifier.h"
#include "features/settings/application/settings_app_update_notifier.h"
#include "features/settings/data/database_app_settings_repository.h"
#include "features/settings/data/inkvale_settings_feedback_service.h"
#include "features/settings/data/inkvale_settings_update_service.h"
#include "features/settings/presentation/app_settings_about_page.h"
#include "features/settings/presentation/app_settings_page.h"
#include "features/settings/presentation/settings_data_management_tiles.h"
#include "shared/domain/open_editor_registry.h"
#include "features/settings/data/data_management_service.h"
#include "features/settings/presentation/app_update_dialog.h"
#include "app/platform/app_preferences.h"
#include "app/shell/app_secure_store.h"
#include "features/storage_remote/domain/remote_storage_repository.h"
#include "features/social_core/domain/user_session_controller.h"
#include "features/social_core/domain/user_auth_feature_config.h"
#include "l10n/app_localizations.h"

namespace inkvale {

AppManifest SettingsAppModule::manifest() const {
    return {QStringLiteral("settings"), QStringLiteral("Settings"), QStringLiteral("/settings"),
            QStringLiteral("Global app preferences and module settings.")};
}

// Obtains the database for its effect alone and drops the result; registerServices asks for it
// again. The registry is held by reference across the suspension, so it must stay alive until the
// task has finished.
QCoro::Task<> SettingsAppModule::prepareServices(AppServiceRegistry &registry) {
    co_await obtainRegisteredAppDatabase(registry);
}

// Order matters towards other modules: the contains checks and most lookups run here, once, so a
// session controller or auth configuration registered later does not bring the feedback service
// into being. Only the work inside the lazy factories and the stored callbacks is put off.
QCoro::Task<> SettingsAppModule::registerServices(AppServiceRegistry &registry) {
    const auto database = co_await obtainRegisteredAppDatabase(registry);
    // Registered without a contains check, unlike the services below.
    registry.registerSingleton<AppSettingsRepository>(std::make_shared<DatabaseAppSettingsRepository>(database));
    // Needs both the auth configuration and the session. With either one absent nothing is
    // registered, and the about pages are built without a feedback service.
    if (!registry.contains<SettingsFeedbackService>() && registry.contains<UserAuthFeatureConfig>() &&
        registry.contains<UserSessionController>()) {
        // The factory captures the configuration and session found now, so creating the service
        // later does not look them up again.
        registry.registerLazySingleton<SettingsFeedbackService>(
            [config = registry.get<UserAuthFeatureConfig>(), session = registry.get<UserSessionController>()](
                AppServiceRegistry &) { return std::make_shared<InkvaleSettingsFeedbackService>(config, session); });
    }
    // Update checks need the configuration but no session, so this service can exist where the
    // feedback service does not.
    if (!registry.contains<SettingsUpdateService>() && registry.contains<UserAuthFeatureConfig>()) {
        // A registered profile takes precedence over the detected one. It is copied, so the
        // factory holds no reference to the registry's object.
        const PlatformProfile platform =
            registry.contains<PlatformProfile>() ? *registry.get<PlatformProfile>() : PlatformProfile::current();
        registry.registerLazySingleton<SettingsUpdateService>(
            [config = registry.get<UserAuthFeatureConfig>(), platform](AppServiceRegistry &) {
                return std::make_shared<InkvaleSettingsUpdateService>(config, platform);
            });
    }
    if (!registry.contains<DataManagementService>()) {
        DataManagementOptions options;
        options.preferences = AppPreferences::of(registry);
        // Open editors save before the tables are read; the registry outlives the service it owns.
        AppServiceRegistry *services = &registry;
        // Stored in the options and run later, not during registration. The editor registry is
        // therefore looked up at the time of the flush, and one registered after this module is
        // still found; without one there is nothing to wait for.
        options.flushEditors = [services, database]() -> QCoro::Task<> {
            if (!services->contains<OpenEditorRegistry>()) co_return;
            const std::shared_ptr<OpenEditorRegistry> editors = services->get<OpenEditorRegistry>();
            const QString sql = QStringLiteral("SELECT id FROM story_works");
            const SqlRows works = co_await database->select(sql);
            // Asks about each stored work in turn and waits only for those with open editors. With
            // works a, b and c and an editor open on b, there is a single wait, for b. The waits
            // run one after another, so the flush ends when the last of them has ended.
            for (qsizetype i = 0; i < works.size(); ++i) {
                const QString workId = works.at(i, 0).text();
                if (editors->hasEditors(workId)) co_await editors->waitForQuiescence(workId);
            }
        };
        // Package info and secure store are resolved now and captured by the factory. A missing
        // package info is loaded instead, while a missing secure store is passed on as null.
        const AppPackageInfo package = registry.contains<AppPackageInfo>() ? *registry.get<AppPackageInfo>() : AppPackageInfo::load();
        const std::shared_ptr<AppSecureStore> secure = registry.contains<AppSecureStore>() ? registry.get<AppSecureStore>() : nullptr;
        registry.registerLazySingleton<DataManagementService>(
            [database, package, secure, options = std::move(options)](AppServiceRegistry &) {
                return createPlatformDataManagementService(database, package, secure, options);
            });
    }
    if (!registry.contains<SettingsDataManagementTiles>()) {
        // Resolved when the page builds its tiles: the closer of open works comes with the shell.
        auto tiles = std::make_shared<SettingsDataManagementTiles>();
        // The registry owns the builder, so it outlives it.
        AppServiceRegistry *services = &registry;
        tiles->build = [services](QWidget *page) -> QList<QWidget *> {
            return SettingsDataManagementFlows::buildTiles(page, SettingsDataManagementFlows::Services::fromRegistry(*services));
        };
        registry.registerSingleton<SettingsDataManagementTiles>(tiles);
    }
    // Comes after the repository registration above; a notifier that is already present is kept.
    if (!registry.contains<AppSettingsNotifier>()) {
        registry.registerSingleton<AppSettingsNotifier>(std::make_shared<AppSettingsNotifier>());
    }
    if (!registry.contains<AppUpdateNotifier>()) {
        // The notifier receives the dialog function as a pointer, so the presentation code is
        // handed in from here.
        registry.registerSingleton<AppUpdateNotifier>(std::make_shared<SettingsAppUpdateNotifier>(&showAppUpdateDialog));
    }
}

namespace {

// The about page of that kind over the registered services: the shell's are required, the
// back end's optional (a page without one lacks that feature).
AppSettingsAboutPage *settingsBuildAboutPage(AppServiceRegistry &registry, SettingsAboutPageKind kind) {
    // Package info and platform profile are dereferenced without a check or a fallback, unlike in
    // registerServices, so both must be registered before an about route is opened. The optional
    // services are tested one by one, and an absent one leaves its field at the default.
    AppSettingsAboutPage::Services services;
    services.packageInfo = *registry.get<AppPackageInfo>();
    services.platformProfile = *registry.get<PlatformProfile>();
    services.toastService = registry.get<AppToastService>();
    services.urlLauncher = registry.get<AppUrlLauncher>();
    services.deviceInfoService = registry.get<AppDeviceInfoService>();
    services.filePicker = registry.get<AppFilePicker>();
    if (registry.contains<RemoteStorageRepository>()) services.uploadRepository = registry.get<RemoteStorageRepository>();
    if (registry.contains<SettingsFeedbackService>()) services.feedbackService = registry.get<SettingsFeedbackService>();
    if (registry.contains<SettingsUpdateService>()) services.updateService = registry.get<SettingsUpdateService>();
    if (registry.contains<UserSessionController>()) services.sessionController = registry.get<UserSessionController>();
    if (registry.contains<AppUpdateNotifier>()) services.updateNotifier = registry.get<AppUpdateNotifier>();
    return new AppSettingsAboutPage(kind, std::move(services));
}

} // namespace

QList<AppRouteSpec> SettingsAppModule::buildRoutes(AppServiceRegistry &) {
    // Makes a page builder for an optional fixed group. A fixed group wins over the path
    // parameter; both routes below pass none, so "/settings/group/modules" opens with "modules" as
    // the initial group and "/settings" opens with no group.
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
             // The database is fetched when the page is opened, not when the routes are listed.
             return new AiPromptConfigPage(AiAccess::settings(registry.get<AppDatabase>()), 0, {});
         }},
    };
    struct About {
        const char *name;
        const char *path;
        SettingsAboutPageKind kind;
    };
    // Built once and reused on later calls. The paths share one builder and differ only in the
    // page kind, so a new about page needs a row here and a kind that the page understands.
    static const QList<About> about = {
        {"settings-about-help", "/settings/about/help", SettingsAboutPageKind::help},
        {"settings-about-share", "/settings/about/share", SettingsAboutPageKind::share},
        {"settings-about-feedback-reward", "/settings/about/feedback-reward", SettingsAboutPageKind::feedbackReward},
        {"settings-about-creative-tools", "/settings/about/creative-tools", SettingsAboutPageKind::creativeTools},
        {"settings-about-feedback", "/settings/about/feedback", SettingsAboutPageKind::feedback},
        {"settings-about-contact", "/settings/about/contact", SettingsAboutPageKind::contact},
        {"settings-about-terms", "/settings/about/terms", SettingsAboutPageKind::terms},
        {"settings-about-changelog", "/settings/about/changelog", SettingsAboutPageKind::changelog},
        {"settings-about-us", "/settings/about/about-us", SettingsAboutPageKind::aboutUs},
    };
    for (const About &page : about) {
        // The kind is captured by value, so the stored builder does not depend on the loop
        // variable. The nine rows join the three routes above, which makes twelve.
        routes << AppRouteSpec{QString::fromLatin1(page.name), QString::fromLatin1(page.path),
                               [kind = page.kind](QWidget *, AppServiceRegistry &registry, const AppRouterState &) -> QWidget * {
                                   return settingsBuildAboutPage(registry, kind);
                               }};
    }
    return routes;
}

// Contributes one section with a single item. Titles and subtitle are functions of the
// localizations, so their text is chosen when they are called and not fixed here.
QList<AppSettingsContribution> SettingsAppModule::buildSettingsContributions(AppServiceRegistry &) {
    AppSettingsContributionItem item;
    item.id = QStringLiteral("ai.settings");
    item.titleBuilder = [](const AppLocalizations &l10n) { return l10n.settingsAiModuleTitle(); };
    item.subtitleBuilder = [](const AppLocalizations &l10n) { return l10n.settingsAiModuleDescription(); };
    item.icon = QStringLiteral("auto_awesome_outlined");
    // Must equal the name of the AI prompt route in buildRoutes; renaming one without the other
    // breaks the link between the item and its page.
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
