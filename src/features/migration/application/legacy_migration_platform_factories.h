#pragma once

#include "app/platform/platform_profile.h"
#include "features/migration/application/legacy_file_migration_coordinators.h"

#include <memory>

namespace inkvale {

class AppClock;
class AppDatabase;
class LegacyImportFileStoreIo;
class LegacyMigrationCoordinator;
class LegacyMigrationGateway;

// The import file store over the chapter store's workspace folder.
std::shared_ptr<LegacyImportFileStoreIo> createLegacyImportFileStore();

// The phone's own gateway to the old app: the host's channel on Android, the app container on
// iOS; none elsewhere.
std::shared_ptr<LegacyMigrationGateway> createPlatformLegacyMigrationGateway(const PlatformProfile &platform);

// The migration of the old product installed on the same phone; none on the web and on the
// desktops, where there is no such product to read. `gateway` defaults to the platform's own;
// `files` and `clock` as below.
std::shared_ptr<LegacyMigrationCoordinator> createPlatformLegacyMigrationCoordinator(
    std::shared_ptr<AppDatabase> database, const PlatformProfile &platform,
    std::shared_ptr<LegacyMigrationGateway> gateway = nullptr, std::shared_ptr<LegacyImportFileStoreIo> files = nullptr,
    std::shared_ptr<AppClock> clock = nullptr);

// The file flows, where a file can be picked: Android, iOS, Windows, macOS and Linux (this
// build ships on Linux, and the flows need only a file, HTTP and the database); none on the
// web. Both materializer factories share one import file store; `files` and `clock` default
// to the workspace store and the system clock.
std::shared_ptr<LegacyArchiveFileMigrationCoordinator> createPlatformLegacyArchiveFileMigrationCoordinator(
    std::shared_ptr<AppDatabase> database, const PlatformProfile &platform,
    std::shared_ptr<LegacyImportFileStoreIo> files = nullptr, std::shared_ptr<AppClock> clock = nullptr);
std::shared_ptr<LegacyIkvxCloudFileMigrationCoordinator> createPlatformLegacyIkvxCloudFileMigrationCoordinator(
    std::shared_ptr<AppDatabase> database, const PlatformProfile &platform,
    std::shared_ptr<LegacyImportFileStoreIo> files = nullptr, std::shared_ptr<AppClock> clock = nullptr);

struct LegacyMigrationEligibilityInput {
    bool isAuthenticated = false;
    // The signed-in account is linked to an old account.
    bool linked = false;
    // A local migration coordinator is registered.
    bool supportsLocalSnapshot = false;
};

// Which cards the migration centre shows.
struct LegacyMigrationEligibility {
    bool showLocalMigration = false;
    bool showSignInCard = false;
    bool showLinkedRecovery = false;
    bool showBindingCard = false;

    bool operator==(const LegacyMigrationEligibility &) const = default;
};

LegacyMigrationEligibility resolveLegacyMigrationEligibility(const LegacyMigrationEligibilityInput &input);

} // namespace inkvale
