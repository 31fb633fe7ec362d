/*
 * Puts the services of the old app's migration into the registry and builds from them the pages
 * and settings entries the user sees. registerServices settles interrupted imports, leaves on the
 * web, and then runs _registerFlows, which adds a flow when its database, account or platform is
 * there and otherwise leaves it out. The registry is the state the steps share: buildRoutes and
 * buildSettingsContributions decide by what is registered in it, so they have to run after
 * registration. A flow that could not be registered therefore has no page of its own. Page
 * builders look their services up again when the page is made.
 */
#include "features/migration/legacy_migration_app_module.h"

#include "app/diagnostics/app_diagnostics.h"
#include "app/modular/app_service_registry.h"
#include "app/platform/app_clock.h"
#include "app/shell/app_file_picker.h"
#include "app/shell/app_toast_service.h"
#include "data/database/app_database.h"
#include "app/platform/app_tasks.h"
#include "app/platform/app_preferences.h"
#include "features/migration/application/inkvale_legacy_direct_upgrade_coordinator.h"
#include "features/migration/application/legacy_android_migration_probe.h"
#include "features/migration/application/legacy_dav_odure_auto_upgrade_coordinator.h"
#include "features/migration/application/legacy_ikvx_cloud_batch_migration_coordinator.h"
#include "features/migration/application/legacy_migration_coordinator.h"
#include "features/migration/application/legacy_migration_platform_factories.h"
#include "features/migration/data/legacy_cloud_backup_repository.h"
#include "features/migration/data/legacy_desktop_source_locator.h"
#include "features/migration/data/legacy_import_file_store_io.h"
#include "features/migration/data/legacy_import_materializer.h"
#include "features/migration/data/legacy_migration_gateway.h"
#include "features/migration/data/legacy_migration_status_repository.h"
#include "features/migration/presentation/legacy_cloud_backup_recovery_page.h"
#include "features/migration/presentation/legacy_direct_upgrade_page.h"
#include "features/migration/presentation/legacy_file_migration_page.h"
#include "features/migration/presentation/legacy_local_migration_page.h"
#include "features/migration/presentation/legacy_migration_center_page.h"
#include "features/user/application/inkvale_user_session_controller.h"
#include "features/social_core/domain/user_auth_feature_config.h"
#include "features/social_core/domain/user_session_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/data/file_task.h"

#include <QtGlobal>

namespace inkvale {

namespace {

// Asks contains before get, so a service that was not registered comes back as null instead of
// being requested. Callers either test the pointer or hand it on as an optional input, as with the
// toast service, the file picker and the clock.
template <typename T>
std::shared_ptr<T> optionalService(AppServiceRegistry &registry) {
    return registry.contains<T>() ? registry.get<T>() : nullptr;
}

// A registered profile wins over the detected one, so registration, routes and pages decide by the
// same platform. The profile is returned as a copy and stays valid whatever happens to the
// registry.
PlatformProfile platformOf(AppServiceRegistry &registry) {
    return registry.contains<PlatformProfile>() ? *registry.get<PlatformProfile>() : PlatformProfile::current();
}

// Both are registered one after the other in _registerFlows, and only with an account, a database
// and a cloud-file coordinator. Testing both keeps the recovery page from being offered when
// registration stopped between them.
bool hasCloudBackups(AppServiceRegistry &registry) {
    return registry.contains<LegacyCloudBackupRepository>() && registry.contains<LegacyIkvxCloudBatchMigrationCoordinator>();
}

// No route and no settings entry when nothing of the migration is offered.
bool offersAnything(AppServiceRegistry &registry) {
    // One of the four is enough. A session controller counts even without a database, because the
    // centre page needs nothing else. The direct-upgrade page of a computer hangs on this test
    // too, as buildRoutes returns before reaching it.
    return registry.contains<UserSessionController>() || registry.contains<LegacyMigrationCoordinator>() ||
           registry.contains<LegacyIkvxCloudFileMigrationCoordinator>() || registry.contains<LegacyArchiveFileMigrationCoordinator>();
}

// Where the settings entry leads: the centre, else the local flow, else the archive file.
QString entryRouteName(AppServiceRegistry &registry) {
    // The first two tests are the ones under which buildRoutes adds the routes of these names, so
    // a changed condition there has to be changed here as well. A computer with a database but no
    // session controller, for example, passes both tests and is led to the archive file page.
    return registry.contains<UserSessionController>()        ? QStringLiteral("legacy-migration-center")
           : registry.contains<LegacyMigrationCoordinator>() ? QStringLiteral("legacy-migration")
                                                             : QStringLiteral("legacy-archive-file-migration");
}

// The lambda copies the two flags, so the scan refers to nothing of the caller while it runs
// through runFileTask. It is a local of the coroutine and lives until the awaited result is there.
QCoro::Task<QList<LegacyDesktopDiscoveryResult>> discoverOnFileTask(bool isMacOS, bool isWindows) {
    auto scan = [isMacOS, isWindows] { return discoverLegacyDesktopCandidates(isMacOS, isWindows); };
    const QList<LegacyDesktopDiscoveryResult> results = co_await runFileTask(scan);
    co_return results;
}

// The probe's completed-migration test; the probe holds no strong hold on the coordinator.
QCoro::Task<bool> completedLocalMigration(std::weak_ptr<LegacyMigrationCoordinator> weakLocal) {
    // The strong pointer is a local of the coroutine, so the coordinator can't be destroyed while
    // the test below is awaited, and the hold ends with this one question.
    const std::shared_ptr<LegacyMigrationCoordinator> coordinator = weakLocal.lock();
    // A coordinator that is already gone answers "not completed" instead of failing the probe.
    if (!coordinator) co_return false;
    auto test = coordinator->hasCompletedLocalMigration();
    co_return co_await std::move(test);
}

} // namespace

// statusRepository, cloudFile, cloudBackups and archiveFile are called without a test for an empty
// function, so a custom set has to fill them: calling an empty std::function throws
// std::bad_function_call. localGateway and local may be left empty. A null result is accepted from
// cloudFile, archiveFile, localGateway and local, and means that the flow is not offered.
LegacyMigrationServiceFactories LegacyMigrationServiceFactories::platform() {
    LegacyMigrationServiceFactories factories;
    factories.statusRepository = [](std::shared_ptr<UserAuthFeatureConfig> config, std::shared_ptr<UserSessionController> session) {
        return std::make_shared<InkvaleLegacyMigrationStatusRepository>(std::move(config), std::move(session));
    };
    factories.cloudFile = [](std::shared_ptr<AppDatabase> database, const PlatformProfile &platform) {
        return createPlatformLegacyIkvxCloudFileMigrationCoordinator(std::move(database), platform);
    };
    factories.cloudBackups = [](std::shared_ptr<UserAuthFeatureConfig> config, std::shared_ptr<UserSessionController> session) {
        return std::make_shared<InkvaleLegacyCloudBackupRepository>(std::move(config), std::move(session));
    };
    factories.archiveFile = [](std::shared_ptr<AppDatabase> database, const PlatformProfile &platform) {
        return createPlatformLegacyArchiveFileMigrationCoordinator(std::move(database), platform);
    };
    factories.localGateway = [](const PlatformProfile &platform) { return createPlatformLegacyMigrationGateway(platform); };
    factories.local = [](std::shared_ptr<AppDatabase> database, const PlatformProfile &platform,
                         std::shared_ptr<LegacyMigrationGateway> gateway) {
        return createPlatformLegacyMigrationCoordinator(std::move(database), platform, std::move(gateway));
    };
    return factories;
}

LegacyMigrationAppModule::LegacyMigrationAppModule(LegacyMigrationServiceFactories factories) : _factories(std::move(factories)) {}

AppManifest LegacyMigrationAppModule::manifest() const {
    // The path is the one buildRoutes gives to "legacy-migration-center"; the two strings have to
    // stay equal.
    return {QStringLiteral("legacy-migration"), QStringLiteral("Legacy Migration"), QStringLiteral("/settings/migration/legacy-center"),
            QStringLiteral("Guided legacy migration center across supported platforms.")};
}

// Runs on every platform, the web included, as registerServices awaits it before its platform
// test; without a database there is nothing to settle. A std::exception ends here with only its
// type name in the log, so a failed settling does not keep the flows from being registered.
QCoro::Task<> LegacyMigrationAppModule::_settleInterruptedReplaces(AppServiceRegistry &registry) {
    if (!registry.contains<AppDatabase>()) co_return;
    // An import or replace that a crash interrupted is finished or undone before anything else can
    // read the chapters it published or held aside. Without one this is a few folder listings.
    try {
        auto settling = settleInterruptedLegacyImports(registry.get<AppDatabase>(), createLegacyImportFileStore(),
                                                       AppClock::system());
        co_await std::move(settling);
    } catch (const std::exception &error) {
        // The held files stay where they are and are tried again at the next start.
        qWarning("Interrupted legacy import replace not settled: %s", qUtf8Printable(exceptionTypeName(error)));
    }
}

QCoro::Task<> LegacyMigrationAppModule::registerServices(AppServiceRegistry &registry) {
    co_await _settleInterruptedReplaces(registry);
    // A local copy, because _registerFlows takes the profile by reference and suspends several
    // times. The copy lives in this coroutine, which awaits that task to its end.
    const PlatformProfile platform = platformOf(registry);
    // Linux registers as the other desktops do: linking an old account leads to the centre.
    if (platform.isWeb) co_return;
    // A failure skips what comes after it and keeps what came before. If the archive factory
    // throws, for example, the cloud-file flow is already registered and gets its page, while the
    // archive and the phone's local migration get none.
    try {
        auto registering = _registerFlows(registry, platform);
        co_await std::move(registering);
    } catch (const std::exception &error) {
        // What was registered so far stays; the module still counts as registered.
        QString line = QStringLiteral("legacy-migration bootstrap degraded: ");
        // Null for an exception of another type. Such a one is described by its type name and
        // what(), so a std::runtime_error("disk full") ends the line with its type name, a colon
        // and "disk full". An AppException brings its own text and, when it has one, its stack
        // trace on a new line.
        const auto *coded = dynamic_cast<const AppException *>(&error);
        line += coded ? coded->toString() : exceptionTypeName(error) + QStringLiteral(": ") + QString::fromUtf8(error.what());
        if (coded && !coded->stackTrace().isEmpty()) line += QLatin1Char('\n') + coded->stackTrace();
        AppDiagnostics::debugConsole(line);
    }
}

// Goes from what needs least to what needs most and returns at the first missing prerequisite, so
// an early return drops everything below it. A computer with a database but no account gets the
// cloud-file and archive flows, as far as the factories supply them, but no link status and no
// cloud backups.
QCoro::Task<> LegacyMigrationAppModule::_registerFlows(AppServiceRegistry &registry, const PlatformProfile &platform) {
    const std::shared_ptr<UserAuthFeatureConfig> config = optionalService<UserAuthFeatureConfig>(registry);
    const std::shared_ptr<UserSessionController> session = optionalService<UserSessionController>(registry);
    // Both are needed, since the status and backup factories take config and session together and
    // are not called with a null one.
    const bool account = config && session;
    if (account) {
        // The callback passed with the service closes the repository. It returns a task because
        // the registry's signature asks for one, and awaits nothing itself.
        registry.registerSingleton<LegacyMigrationStatusRepository>(
            _factories.statusRepository(config, session), [](std::shared_ptr<LegacyMigrationStatusRepository> repository) -> QCoro::Task<> {
                repository->close();
                co_return;
            });
    }
    const std::shared_ptr<AppDatabase> database = optionalService<AppDatabase>(registry);
    // Each flow from here on is built over the database. Without it only the link status stays
    // registered.
    if (!database) co_return;
    // The cloud backups are nested here because the batch coordinator works through this same
    // cloud-file coordinator. With no such coordinator, or no account, neither of the two is
    // registered and hasCloudBackups answers false.
    if (std::shared_ptr<LegacyIkvxCloudFileMigrationCoordinator> cloudFile = _factories.cloudFile(database, platform)) {
        registry.registerSingleton<LegacyIkvxCloudFileMigrationCoordinator>(cloudFile);
        if (account) {
            registry.registerSingleton<LegacyCloudBackupRepository>(
                _factories.cloudBackups(config, session), [](std::shared_ptr<LegacyCloudBackupRepository> repository) -> QCoro::Task<> {
                    repository->close();
                    co_return;
                });
            registry.registerSingleton<LegacyIkvxCloudBatchMigrationCoordinator>(
                std::make_shared<LegacyIkvxCloudBatchMigrationCoordinator>(cloudFile));
        }
    }
    // Depends neither on the account nor on the cloud-file flow, so a null cloudFile above does
    // not take the archive away.
    if (std::shared_ptr<LegacyArchiveFileMigrationCoordinator> archive = _factories.archiveFile(database, platform)) {
        registry.registerSingleton<LegacyArchiveFileMigrationCoordinator>(archive);
    }
    if (!platform.isAndroid && !platform.isIOS) co_return;
    // The phone's own old data: the local migration and the start-up probe. Interrupted
    // replaces were settled above, before anything here can read the receipt.
    const std::shared_ptr<LegacyMigrationGateway> gateway = _factories.localGateway ? _factories.localGateway(platform) : nullptr;
    // The gateway is made first because the local factory is given it. If either is missing, the
    // phone keeps the file flows registered above and goes without local migration, probe and
    // one-step upgrade.
    if (!gateway || !_factories.local) co_return;
    const std::shared_ptr<LegacyMigrationCoordinator> local = _factories.local(database, platform, gateway);
    if (!local) co_return;
    registry.registerSingleton<LegacyMigrationCoordinator>(local, [](std::shared_ptr<LegacyMigrationCoordinator> coordinator) -> QCoro::Task<> {
        coordinator->dispose();
        co_return;
    });
    // The probe's callback gets this weak pointer, since a captured strong one would keep the
    // coordinator alive as long as the probe. The gateway is captured strongly and lives at least
    // as long as the callback that captures from it.
    const std::weak_ptr<LegacyMigrationCoordinator> weakLocal = local;
    // The probe is given two functions rather than the services: one takes the snapshot, the other
    // asks whether a local migration was already completed. The clock may be null here when none
    // is registered.
    auto probe = std::make_shared<LegacyAndroidMigrationProbe>(
        [gateway]() { return gateway->captureSnapshot(); },
        [weakLocal]() { return completedLocalMigration(weakLocal); },
        gateway->sourcePlatform(), optionalService<AppClock>(registry));
    registry.registerSingleton<LegacyAndroidMigrationProbe>(probe, [](std::shared_ptr<LegacyAndroidMigrationProbe> probe) -> QCoro::Task<> {
        probe->dispose();
        co_return;
    });
    // The one-step upgrade, over the real session controller only.
    if (const auto controller = std::dynamic_pointer_cast<InkvaleUserSessionController>(session)) {
        // The cast above gives null both for a missing session and for a controller of another
        // type. Then this step is left out, and the probe is registered and started all the same.
        auto upgrade = _registerDirectUpgrade(registry, controller, gateway, local, probe);
        // Awaited before the probe is started below, so the one-step upgrade already holds the
        // probe when its capture begins.
        co_await std::move(upgrade);
    }
    // In the background: the capture may take up to its limit and must not hold the start.
    detachTask(
        [](std::shared_ptr<LegacyAndroidMigrationProbe> probe) -> QCoro::Task<> {
            // The probe comes in as a parameter, not as a capture. A coroutine copies its
            // parameters into its frame, while captures stay in the lambda object, which is a
            // temporary here and gone before a detached task need be finished.
            auto start = probe->start();
            co_await std::move(start);
        }(probe),
        QStringLiteral("legacy-migration.probe"));
}

// The pointers are taken by value, so the coroutine's frame owns them across its two awaits. The
// registry is a reference and has to outlive the task, which holds because _registerFlows awaits
// it.
QCoro::Task<> LegacyMigrationAppModule::_registerDirectUpgrade(AppServiceRegistry &registry,
                                                               std::shared_ptr<InkvaleUserSessionController> session,
                                                               std::shared_ptr<LegacyMigrationGateway> gateway,
                                                               std::shared_ptr<LegacyMigrationCoordinator> local,
                                                               std::shared_ptr<LegacyAndroidMigrationProbe> probe) {
    const std::shared_ptr<AppClock> clock = optionalService<AppClock>(registry);
    auto autoUpgrade = std::make_shared<LegacyDavOdureAutoUpgradeCoordinator>(gateway, session, clock);
    registry.registerSingleton<LegacyDavOdureAutoUpgradeCoordinator>(
        autoUpgrade, [](std::shared_ptr<LegacyDavOdureAutoUpgradeCoordinator> coordinator) -> QCoro::Task<> {
            coordinator->dispose();
            co_return;
        });
    // After a local migration of an earlier start, a guest is upgraded on its own.
    auto completed = local->hasCompletedLocalMigration();
    // Only the start depends on the answer. The coordinator is registered either way and is handed
    // to the one-step upgrade below, so a first start with nothing migrated yet has it ready but
    // not running.
    if (co_await std::move(completed)) autoUpgrade->start();
    auto creating = LegacyDirectUpgradeProgressStore::create(AppPreferences::of(registry));
    const std::shared_ptr<LegacyDirectUpgradeProgressStore> progress = co_await std::move(creating);
    registry.registerSingleton<LegacyDirectUpgradeProgressStore>(progress);
    // Probe, local and session are moved in here, at their last use; a line added below must not
    // use them any more. autoUpgrade and progress are copied, as the registry holds them too.
    LegacyDirectUpgradeServices services;
    services.probe = std::move(probe);
    services.progressStore = progress;
    services.local = std::move(local);
    services.autoUpgrade = autoUpgrade;
    services.session = std::move(session);
    // These three were registered earlier by _registerFlows, which is why this step has to come
    // after them. Each may be null: without a cloud-file coordinator, for instance, there are
    // neither cloud backups nor a batch.
    services.cloudBackups = optionalService<LegacyCloudBackupRepository>(registry);
    services.batch = optionalService<LegacyIkvxCloudBatchMigrationCoordinator>(registry);
    services.status = optionalService<LegacyMigrationStatusRepository>(registry);
    auto direct = std::make_shared<InkvaleLegacyDirectUpgradeCoordinator>(std::move(services));
    // Registered under the interface, and that is the type buildRoutes and the page ask for. A
    // lookup by the concrete class would look for another registration.
    registry.registerSingleton<LegacyDirectUpgradeCoordinator>(
        direct, [](std::shared_ptr<LegacyDirectUpgradeCoordinator> coordinator) -> QCoro::Task<> {
            // The cast is unchecked and holds because the pointer registered with this callback
            // was made as that concrete class just above. Registering another implementation here
            // means changing the cast with it.
            static_cast<InkvaleLegacyDirectUpgradeCoordinator &>(*coordinator).dispose();
            co_return;
        });
}

// Reads the registry at two times: now, to decide which routes exist, and again inside each
// builder when its page is made. The builders capture nothing and use the registry they are
// handed.
QList<AppRouteSpec> LegacyMigrationAppModule::buildRoutes(AppServiceRegistry &registry) {
    if (!offersAnything(registry)) return {};
    QList<AppRouteSpec> routes;
    // Without the phone's upgrade (a computer) the page says so and leads to what works here.
    const PlatformProfile platform = platformOf(registry);
    // A computer gets the page even without the coordinator, which then arrives there as null. A
    // phone gets it only with the coordinator, so an Android device without a session controller
    // has no such route.
    if (registry.contains<LegacyDirectUpgradeCoordinator>() || (!platform.isWeb && !platform.isAndroid && !platform.isIOS)) {
        routes << AppRouteSpec{QStringLiteral("legacy-direct-upgrade"), QStringLiteral("/migration/legacy/direct-upgrade"),
                               [](QWidget *, AppServiceRegistry &services, const AppRouterState &) -> QWidget * {
                                   return new LegacyDirectUpgradePage(optionalService<LegacyDirectUpgradeCoordinator>(services),
                                                                      entryRouteName(services),
                                                                      optionalService<AppToastService>(services));
                               }};
    }
    if (registry.contains<UserSessionController>()) {
        routes << AppRouteSpec{QStringLiteral("legacy-migration-center"), QStringLiteral("/settings/migration/legacy-center"),
                               [](QWidget *, AppServiceRegistry &services, const AppRouterState &) -> QWidget * {
                                   const PlatformProfile platform = platformOf(services);
                                   LegacyMigrationCenterPageInputs inputs;
                                   // Fetched without a test, since the route exists only if the
                                   // controller was registered. The other services are optional,
                                   // and the flags below tell the page which flows it may offer.
                                   inputs.sessionController = services.get<UserSessionController>();
                                   inputs.statusRepository = optionalService<LegacyMigrationStatusRepository>(services);
                                   inputs.supportsLocalSnapshot = services.contains<LegacyMigrationCoordinator>();
                                   inputs.supportsCloudBackupRecovery = hasCloudBackups(services);
                                   inputs.supportsArchiveFile = services.contains<LegacyArchiveFileMigrationCoordinator>();
                                   inputs.supportsCloudFile = services.contains<LegacyIkvxCloudFileMigrationCoordinator>();
                                   // Linux and the phones leave this function empty, so the page
                                   // gets no way to scan for old desktop data there. The two flags
                                   // are copied into the lambda because platform is a local of
                                   // this builder and is gone once the page is returned.
                                   if (platform.isMacOS || platform.isWindows) {
                                       inputs.discoverDesktopCandidates = [macOS = platform.isMacOS, windows = platform.isWindows] {
                                           return discoverOnFileTask(macOS, windows);
                                       };
                                   }
                                   return new LegacyMigrationCenterPage(std::move(inputs));
                               }};
    }
    if (registry.contains<LegacyMigrationCoordinator>()) {
        routes << AppRouteSpec{QStringLiteral("legacy-migration"), QStringLiteral("/settings/migration/legacy-local"),
                               [](QWidget *, AppServiceRegistry &services, const AppRouterState &) -> QWidget * {
                                   return new LegacyMigrationPage(services.get<LegacyMigrationCoordinator>());
                               }};
    }
    // The recovery page has a button that pushes "legacy-cloud-file-migration". Asking for the
    // cloud-file coordinator here makes sure that the route added by the next block exists as
    // well.
    if (registry.contains<LegacyIkvxCloudFileMigrationCoordinator>() && hasCloudBackups(registry)) {
        routes << AppRouteSpec{QStringLiteral("legacy-cloud-backup-recovery"), QStringLiteral("/settings/migration/legacy-cloud-backups"),
                               [](QWidget *, AppServiceRegistry &services, const AppRouterState &) -> QWidget * {
                                   return new LegacyCloudBackupRecoveryPage(services.get<LegacyCloudBackupRepository>(),
                                                                            services.get<LegacyIkvxCloudBatchMigrationCoordinator>());
                               }};
    }
    if (registry.contains<LegacyIkvxCloudFileMigrationCoordinator>()) {
        routes << AppRouteSpec{QStringLiteral("legacy-cloud-file-migration"), QStringLiteral("/settings/migration/legacy-cloud-file"),
                               [](QWidget *, AppServiceRegistry &services, const AppRouterState &) -> QWidget * {
                                   // The coordinator is certain by the test above, but the file
                                   // picker may be null when the app registered none.
                                   return new LegacyIkvxCloudFileMigrationPage(services.get<LegacyIkvxCloudFileMigrationCoordinator>(),
                                                                               optionalService<AppFilePicker>(services));
                               }};
    }
    if (registry.contains<LegacyArchiveFileMigrationCoordinator>()) {
        routes << AppRouteSpec{QStringLiteral("legacy-archive-file-migration"), QStringLiteral("/settings/migration/legacy-archive-file"),
                               [](QWidget *, AppServiceRegistry &services, const AppRouterState &) -> QWidget * {
                                   return new LegacyArchiveFileMigrationPage(services.get<LegacyArchiveFileMigrationCoordinator>(),
                                                                             optionalService<AppFilePicker>(services));
                               }};
    }
    return routes;
}

// Starts with the same test as buildRoutes, so no section appears where there are no pages. The
// result is one section with one or two entries, the second only with the cloud-file flow.
QList<AppSettingsContribution> LegacyMigrationAppModule::buildSettingsContributions(AppServiceRegistry &registry) {
    if (!offersAnything(registry)) return {};
    AppSettingsContribution section;
    section.id = QStringLiteral("legacy-migration.data");
    section.titleBuilder = [](const AppLocalizations &) { return appText(MessageKeys::settingsWorkspaceSection); };
    section.group = AppSettingsGroup::workspace;
    section.order = 25;

    AppSettingsContributionItem entry;
    entry.id = QStringLiteral("legacy-migration.entry");
    entry.icon = QStringLiteral("systemUpdate");
    // The name is worked out now and stored, not when the entry is pressed, so a service
    // registered later does not change where it leads.
    entry.routeName = entryRouteName(registry);
    // The builder ignores its argument and reads the text through appText each time it is called,
    // so no translated string is stored in the entry.
    entry.titleBuilder = [](const AppLocalizations &) { return appText(MessageKeys::migrationLegacyTitle); };
    entry.subtitleBuilder = [](const AppLocalizations &) { return appText(MessageKeys::migrationLegacySettingsDescription); };
    section.items << entry;

    if (registry.contains<LegacyIkvxCloudFileMigrationCoordinator>()) {
        AppSettingsContributionItem cloud;
        cloud.id = QStringLiteral("legacy-migration.cloud-backup-entry");
        cloud.icon = QStringLiteral("download");
        // With cloud backups the entry opens the recovery of the stored backups; without them, as
        // when nobody can sign in, it opens the page for a backup file the user picks.
        cloud.routeName = hasCloudBackups(registry) ? QStringLiteral("legacy-cloud-backup-recovery")
                                                    : QStringLiteral("legacy-cloud-file-migration");
        cloud.titleBuilder = [](const AppLocalizations &) { return appText(MessageKeys::migrationCloudRecoveryTitle); };
        cloud.subtitleBuilder = [](const AppLocalizations &) { return appText(MessageKeys::migrationCloudRecoverySettingsDescription); };
        section.items << cloud;
    }
    return {section};
}

} // namespace inkvale
