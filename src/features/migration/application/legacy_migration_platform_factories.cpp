/*
 * Decides which migration flows a platform gets and wires their gateways, file store, clock and
 * materializers. A null result means that the flow is not offered there, so callers must check
 * before use. The local flow needs a phone gateway and uses fixed receipt keys, while the archive
 * and cloud-file flows also run on desktop and get factories that build materializers for a key
 * given later. File store, clock and, for the local flow, gateway can be passed in; null selects
 * the platform default.
 */
#include "features/migration/application/legacy_migration_platform_factories.h"

#include "app/platform/app_clock.h"
#include "app/platform/app_host.h"
#include "app/platform/method_channel.h"
#include "features/migration/application/legacy_migration_coordinator.h"
#include "features/story/data/chapter_document_store_factory.h"
#include "features/migration/data/legacy_import_file_store_io.h"
#include "features/migration/data/legacy_import_materializer.h"
#include "features/migration/data/legacy_ios_migration_gateway.h"
#include "features/migration/data/legacy_migration_android_gateway.h"
#include "features/migration/data/legacy_migration_export_service.h"
#include "features/migration/data/legacy_people_materializer.h"

namespace inkvale {

namespace {

// The web flag is tested first and wins even if an operating system flag is set as well. Platforms
// that match none of the listed systems get no file flows.
bool legacyFileFlowsAvailable(const PlatformProfile &platform) {
    if (platform.isWeb) return false;
    return platform.isAndroid || platform.isIOS || platform.isWindows || platform.isMacOS || platform.isLinux;
}

struct LegacyMaterializerFactories {
    LegacyImportMaterializerFactory works;
    LegacyPeopleMaterializerFactory people;
};

// Defaults are filled in once, before the lambdas copy them, so all materializers from one pair of
// factories share the same clock and database, and the works materializers share one file store.
// The copies keep these objects alive as long as the factories exist.
LegacyMaterializerFactories legacyMaterializerFactories(std::shared_ptr<AppDatabase> database,
                                                        std::shared_ptr<LegacyImportFileStoreIo> files,
                                                        std::shared_ptr<AppClock> clock) {
    if (!files) files = createLegacyImportFileStore();
    if (!clock) clock = AppClock::system();
    // The materializers check each key ("receiptKey: must be a non-empty key").
    return {[database, files, clock](const QString &receiptKey) {
                return std::make_shared<LegacyImportMaterializer>(database, files, clock, receiptKey);
            },
            [database, clock](const QString &receiptKey) {
                return std::make_shared<LegacyPeopleMaterializer>(database, clock, receiptKey);
            }};
}

} // namespace

std::shared_ptr<LegacyImportFileStoreIo> createLegacyImportFileStore() {
    // The root is handed over as a coroutine callback, not as a finished path. The lambda captures
    // nothing, so its coroutine cannot outlive any captured data.
    return std::make_shared<LegacyImportFileStoreIo>([]() -> QCoro::Task<QString> { co_return chapterWorkspaceRoot(); });
}

// Null on the web, on desktop and on unknown platforms. Only Android talks through a method
// channel; iOS has a gateway class of its own.
std::shared_ptr<LegacyMigrationGateway> createPlatformLegacyMigrationGateway(const PlatformProfile &platform) {
    if (platform.isWeb) return nullptr;
    if (platform.isAndroid) {
        return std::make_shared<LegacyMigrationAndroidGateway>(std::make_shared<MethodChannel>(
            legacyMigrationChannelName(), AppHost::messenger(), MethodChannelMessenger::Side::application));
    }
    if (platform.isIOS) return std::make_shared<LegacyIosMigrationGateway>();
    return nullptr;
}

std::shared_ptr<LegacyMigrationCoordinator> createPlatformLegacyMigrationCoordinator(
    std::shared_ptr<AppDatabase> database, const PlatformProfile &platform, std::shared_ptr<LegacyMigrationGateway> gateway,
    std::shared_ptr<LegacyImportFileStoreIo> files, std::shared_ptr<AppClock> clock) {
    // Only a phone has the old product's local storage to read.
    if (!database || platform.isWeb || !(platform.isAndroid || platform.isIOS)) return nullptr;
    if (!gateway) gateway = createPlatformLegacyMigrationGateway(platform);
    if (!gateway) return nullptr;
    if (!files) files = createLegacyImportFileStore();
    if (!clock) clock = AppClock::system();
    // One materializer both reads the completed import's receipt and writes.
    auto works = std::make_shared<LegacyImportMaterializer>(database, files, clock, legacyLocalWorkReceiptKey());
    // Works and people keep separate receipts. A completed works import therefore does not mark
    // the people as done, and a retry can supply them alone.
    auto people = std::make_shared<LegacyPeopleMaterializer>(database, clock, legacyLocalPeopleReceiptKey());
    return std::make_shared<LegacyMigrationCoordinator>(std::make_shared<LegacyMigrationExportService>(std::move(gateway), clock),
                                                        std::move(works), std::move(people));
}

// Receives factories where the local flow receives finished materializers, so the receipt key can
// be chosen for each import.
std::shared_ptr<LegacyArchiveFileMigrationCoordinator> createPlatformLegacyArchiveFileMigrationCoordinator(
    std::shared_ptr<AppDatabase> database, const PlatformProfile &platform, std::shared_ptr<LegacyImportFileStoreIo> files,
    std::shared_ptr<AppClock> clock) {
    if (!database || !legacyFileFlowsAvailable(platform)) return nullptr;
    LegacyMaterializerFactories factories = legacyMaterializerFactories(std::move(database), std::move(files), std::move(clock));
    return std::make_shared<LegacyArchiveFileMigrationCoordinator>(std::move(factories.works), std::move(factories.people));
}

// Same conditions and wiring as the archive flow. Each call builds its own factories, so the two
// coordinators share a file store or clock only if the caller passes one in.
std::shared_ptr<LegacyIkvxCloudFileMigrationCoordinator> createPlatformLegacyIkvxCloudFileMigrationCoordinator(
    std::shared_ptr<AppDatabase> database, const PlatformProfile &platform, std::shared_ptr<LegacyImportFileStoreIo> files,
    std::shared_ptr<AppClock> clock) {
    if (!database || !legacyFileFlowsAvailable(platform)) return nullptr;
    LegacyMaterializerFactories factories = legacyMaterializerFactories(std::move(database), std::move(files), std::move(clock));
    return std::make_shared<LegacyIkvxCloudFileMigrationCoordinator>(std::move(factories.works), std::move(factories.people));
}

LegacyMigrationEligibility resolveLegacyMigrationEligibility(const LegacyMigrationEligibilityInput &input) {
    // The order must follow the fields of the result type. After the snapshot flag, which is
    // passed through, exactly one value is true: signed out gives true, false, false whatever
    // `linked` says; signed in and linked gives false, true, false; signed in but not linked gives
    // false, false, true.
    return {input.supportsLocalSnapshot, !input.isAuthenticated, input.isAuthenticated && input.linked,
            input.isAuthenticated && !input.linked};
}

} // namespace inkvale
