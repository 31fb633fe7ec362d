/*
 * Builds the cloud backup services, hands them to the service registry and offers their pages and
 * settings entry. Registration goes in two steps: local works are enough for the cellular choice,
 * the state store and the editor registry, while the engine also needs an account. Routes and
 * settings look for the registered coordinator, so registerServices has to run before them. One
 * editor registry is shared by the story repository, the archive store and the coordinator.
 * Services that use others are registered after them, because disposal goes in reverse.
 */
#include "features/cloud_backup/cloud_backup_app_module.h"

#include "app/diagnostics/app_diagnostics.h"
#include "app/modular/app_service_registry.h"
#include "app/platform/app_clock.h"
#include "app/shell/app_deep_link_resolver.h"
#include "data/database/app_database.h"
#include "features/cloud_backup/application/cloud_backup_coordinator.h"
#include "shared/domain/open_editor_registry.h"
#include "features/cloud_backup/application/cloud_backup_platform_adapter.h"
#include "features/cloud_backup/application/cloud_backup_runtime.h"
#include "features/cloud_backup/data/cloud_backup_local_archive_store.h"
#include "features/cloud_backup/data/cloud_backup_network_preferences.h"
#include "features/cloud_backup/data/cloud_backup_remote_repository.h"
#include "features/cloud_backup/data/cloud_backup_state_store.h"
#include "features/cloud_backup/data/cloud_storage_summary_source.h"
#include "features/cloud_backup/data/portable_work_backup_repository.h"
#include "features/cloud_backup/data/writing_handoff_repository.h"
#include "features/cloud_backup/presentation/cloud_space_page.h"
#include "features/cloud_backup/presentation/writing_handoff_wait_page.h"
#include "shared/domain/library_open_work_closer.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_workspace_repository.h"
#include "features/social_core/domain/user_session_controller.h"
#include "features/social_core/domain/user_auth_feature_config.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/text_rules.h"

#include <QSysInfo>

namespace inkvale {

namespace {
// Called once a service has finished disposing, so the log shows the order in which the hooks
// completed.
void logCloudBackupDisposed(const char *service) {
    AppDiagnostics::log(QStringLiteral("[cloud_backup] %1 disposed").arg(QLatin1String(service)));
}

// Process-wide; 0 leaves the client's own limit in place. It is read when registerServices makes
// the client, so a later change does not reach a client that already exists.
qint64 cloudBackupInactivityLimitInTests = 0;
} // namespace

void CloudBackupAppModule::setInactivityLimitInTests(qint64 limitMs) { cloudBackupInactivityLimitInTests = limitMs; }

AppManifest CloudBackupAppModule::manifest() const {
    return {QStringLiteral("cloud-backup"), QStringLiteral("Cloud Backup"), QStringLiteral("/home"),
            QStringLiteral("Private authenticated work backup services without UI routes.")};
}

// Runs straight through, since its own body awaits nothing. The checks see the registry as it is
// at this moment, so the story and account services must already be there. An early co_return
// keeps whatever was registered before it.
QCoro::Task<> CloudBackupAppModule::registerServices(AppServiceRegistry &registry) {
    // Without local works there is nothing to back up.
    if (!registry.contains<StoryWorkspaceRepository>() || !registry.contains<AppDatabase>()) co_return;
    const std::shared_ptr<AppDatabase> database = registry.get<AppDatabase>();
    const std::shared_ptr<StoryWorkspaceRepository> workspace = registry.get<StoryWorkspaceRepository>();

    const auto preferences = std::make_shared<CloudBackupNetworkPreferences>(database);
    registry.registerSingleton<CloudBackupNetworkPreferences>(preferences);
    // Held by its interface type, under which it is also registered; the coordinator and the pages
    // share this one instance.
    const std::shared_ptr<CloudBackupStateStore> states =
        std::make_shared<BrindleCloudBackupStateStore>(database, AppClock::system());
    registry.registerSingleton<CloudBackupStateStore>(states);
    const auto editors = std::make_shared<OpenEditorRegistry>();
    // Inside the lambda `registry` is the editor registry, not the service registry of the
    // enclosing method. As a coroutine parameter the pointer lives in the coroutine's frame, which
    // keeps the object alive until its dispose has finished.
    const std::function<QCoro::Task<>(std::shared_ptr<OpenEditorRegistry>)> disposeEditors =
        [](std::shared_ptr<OpenEditorRegistry> registry) -> QCoro::Task<> {
        co_await registry->dispose();
        logCloudBackupDisposed("OpenEditorRegistry");
    };
    registry.registerSingleton<OpenEditorRegistry>(editors, disposeEditors);
    // Applied AI suggestions flush and reload the open chapter editors through it.
    workspace->sharedStoryRepository()->editorRegistry = editors;

    // The engine needs the account: where no account module runs, the works stay local.
    if (!registry.contains<UserAuthFeatureConfig>() || !registry.contains<UserSessionController>()) co_return;
    const std::shared_ptr<UserSessionController> session = registry.get<UserSessionController>();
    const auto adapter = std::make_shared<LoomCloudBackupPlatformAdapter>();
    // A positive test limit wins, so 5000 gives 5 seconds without traffic; 0 or less falls back to
    // the repository's default.
    const qint64 inactivityLimitMs = cloudBackupInactivityLimitInTests > 0 ? cloudBackupInactivityLimitInTests
                                                                           : InkvaleCloudBackupRepository::defaultInactivityLimitMs;
    const auto remote = std::make_shared<InkvaleCloudBackupRepository>(registry.get<UserAuthFeatureConfig>(), session,
                                                                       AppClock::system(), inactivityLimitMs);
    // Works on the same story repository and cover storage as the workspace, so captures and
    // restores see the data the rest of the application uses.
    const auto backups =
        std::make_shared<PortableWorkBackupRepository>(workspace->sharedStoryRepository(), workspace->sharedCoverStorage());
    // A chapter that a cloud copy replaces keeps this device's text in its history.
    keepReplacedChaptersInHistory(*backups, workspace);
    // Must get the registry that the story repository was given above: with another instance, a
    // restore would not know of the open chapter editors.
    const auto archives = std::make_shared<EditorGuardedCloudArchiveStore>(backups, editors);
    // Asks the preferences on each call instead of keeping an answer, so a changed choice counts
    // from the next question on. The captured pointer keeps the preferences alive as long as the
    // coordinator holds this function.
    const CloudBackupCoordinator::AllowsCellular allowsCellular = [preferences](QString accountId) {
        return preferences->allowsCellular(accountId);
    };
    // The cloud copy names the computer it came from, so two devices of one account can be
    // told apart when they disagree.
    CloudBackupCoordinator::Settings settings;
    // Trimmed first, then cut to 64 UTF-16 units: a name of 80 keeps its first 64. A blank host
    // name leaves the default of Settings untouched.
    const QString host = TextRules::trim(QSysInfo::machineHostName()).left(64);
    if (!host.isEmpty()) settings.deviceName = host;
    const auto coordinator = std::make_shared<CloudBackupCoordinator>(remote, states, archives, editors, adapter, session,
                                                                      allowsCellular, settings);

    // The hand-off service: its links must open this program's wait page on the website host.
    const auto handoff = std::make_shared<WritingHandoffRepository>(registry.get<UserAuthFeatureConfig>(), session,
                                                                    AppDeepLinkResolver::defaultWebsiteHost());
    // The disposal itself is synchronous; the co_return only makes the lambda a coroutine, as the
    // hook has to return a task.
    const std::function<QCoro::Task<>(std::shared_ptr<WritingHandoffRepository>)> disposeHandoff =
        [](std::shared_ptr<WritingHandoffRepository> repository) -> QCoro::Task<> {
        repository->dispose();
        logCloudBackupDisposed("WritingHandoffRepository");
        co_return;
    };
    registry.registerSingleton<WritingHandoffRepository>(handoff, disposeHandoff);
    // The hook receives the interface type, so the captured pointer supplies the concrete client
    // whose close() aborts the requests under way.
    const std::function<QCoro::Task<>(std::shared_ptr<CloudBackupRemoteRepository>)> closeRemote =
        [remote](std::shared_ptr<CloudBackupRemoteRepository>) -> QCoro::Task<> {
        remote->close();
        logCloudBackupDisposed("InkvaleCloudBackupRepository");
        co_return;
    };
    registry.registerSingleton<CloudBackupRemoteRepository>(remote, closeRemote);
    const std::function<QCoro::Task<>(std::shared_ptr<CloudBackupCoordinator>)> disposeCoordinator =
        [](std::shared_ptr<CloudBackupCoordinator> coordinator) -> QCoro::Task<> {
        co_await coordinator->dispose();
        logCloudBackupDisposed("CloudBackupCoordinator");
    };
    registry.registerSingleton<CloudBackupCoordinator>(coordinator, disposeCoordinator);
    // Registered last of all, so that in reverse order the runtime is disposed before the
    // coordinator it calls.
    const auto runtime = std::make_shared<CloudBackupRuntime>(database, coordinator, session);
    const std::function<QCoro::Task<>(std::shared_ptr<CloudBackupRuntime>)> disposeRuntime =
        [](std::shared_ptr<CloudBackupRuntime> runtime) -> QCoro::Task<> {
        co_await runtime->dispose();
        logCloudBackupDisposed("CloudBackupRuntime");
    };
    registry.registerSingleton<CloudBackupRuntime>(runtime, disposeRuntime);
    // Comes after every registration because start() rechecks at once and may put the coordinator
    // to work.
    runtime->start();
}

// An empty list when registerServices stopped before the engine, so neither page can be reached
// without the services it fetches.
QList<AppRouteSpec> CloudBackupAppModule::buildRoutes(AppServiceRegistry &registry) {
    QList<AppRouteSpec> routes;
    if (!registry.contains<CloudBackupCoordinator>()) return routes;
    routes << AppRouteSpec{
        QStringLiteral("writing-handoff-wait"), QStringLiteral("/writing-handoff/:token"),
        [](QWidget *, AppServiceRegistry &services, const AppRouterState &state) -> QWidget * {
            // The services are fetched when the page is opened, not when the routes are built. The
            // token is the last part of the path: "/writing-handoff/abc" gives "abc".
            WritingHandoffWaitPageInputs inputs;
            inputs.token = state.pathParameters.value(QStringLiteral("token"));
            inputs.handoff = services.get<WritingHandoffRepository>();
            inputs.coordinator = services.get<CloudBackupCoordinator>();
            inputs.states = services.get<CloudBackupStateStore>();
            inputs.remote = services.get<CloudBackupRemoteRepository>();
            inputs.workspace = services.get<StoryWorkspaceRepository>();
            inputs.session = services.get<UserSessionController>();
            return new WritingHandoffWaitPage(std::move(inputs));
        }};
    routes << AppRouteSpec{
        QStringLiteral("cloud-space"), QStringLiteral("/cloud-space"),
        [](QWidget *, AppServiceRegistry &services, const AppRouterState &state) -> QWidget * {
            CloudSpacePageInputs inputs;
            inputs.database = services.get<AppDatabase>();
            inputs.coordinator = services.get<CloudBackupCoordinator>();
            inputs.remote = services.get<CloudBackupRemoteRepository>();
            inputs.states = services.get<CloudBackupStateStore>();
            inputs.preferences = services.get<CloudBackupNetworkPreferences>();
            inputs.session = services.get<UserSessionController>();
            // Optional: without a registered closer the field keeps its default, and the page has
            // to cope with that.
            if (services.contains<LibraryOpenWorkCloser>()) inputs.closer = services.get<LibraryOpenWorkCloser>();
            // A source registered by a test, else one of the page's own.
            inputs.summary = services.contains<CloudStorageSummarySource>()
                                 ? services.get<CloudStorageSummarySource>()
                                 : std::make_shared<InkvaleCloudStorageSummarySource>(services.get<UserAuthFeatureConfig>());
            // "/cloud-space?workId=w1" opens the page focused on w1; a missing or empty parameter
            // leaves focusWorkId unset.
            const QString focus = state.queryParameters.value(QStringLiteral("workId"));
            if (!focus.isEmpty()) inputs.focusWorkId = focus;
            return new CloudSpacePage(std::move(inputs));
        }};
    return routes;
}

QList<AppSettingsContribution> CloudBackupAppModule::buildSettingsContributions(AppServiceRegistry &registry) {
    if (!registry.contains<CloudBackupCoordinator>()) return {};
    AppSettingsContribution section;
    section.id = QStringLiteral("cloud_backup");
    // The texts are builders, so they are looked up when the settings ask for them rather than
    // fixed here.
    section.titleBuilder = [](const AppLocalizations &) { return appText(MessageKeys::cloudSpaceTitle); };
    section.group = AppSettingsGroup::workspace;
    section.order = 210;
    AppSettingsContributionItem manage;
    manage.id = QStringLiteral("cloud_backup.manage");
    manage.titleBuilder = [](const AppLocalizations &) { return appText(MessageKeys::cloudSpaceTitle); };
    manage.subtitleBuilder = [](const AppLocalizations &) { return appText(MessageKeys::cloudSpaceSettingsHint); };
    manage.icon = QStringLiteral("cloud_outlined");
    // Has to equal the route name given in buildRoutes, or the entry leads nowhere.
    manage.routeName = QStringLiteral("cloud-space");
    section.items = {manage};
    return {section};
}

} // namespace inkvale
