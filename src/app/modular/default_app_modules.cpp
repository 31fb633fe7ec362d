/*
 * Makes the application's feature modules, a new set of objects on each call. The list is handed
 * to AppRegistry, whose bootstrap, settings, guards and routes all walk it from the front.
 */
#include "app/modular/default_app_modules.h"

#include "app/desktop/desktop_app_module.h"
#include "features/call_for_works/call_for_works_app_module.h"
#include "features/cloud_backup/cloud_backup_app_module.h"
#include "features/community/community_app_module.h"
#include "features/cover/cover_app_module.h"
#include "features/growth/growth_app_module.h"
#include "features/invite/invite_app_module.h"
#include "features/library/library_app_module.h"
#include "features/message/message_app_module.h"
#include "features/migration/legacy_migration_app_module.h"
#include "features/notifications/notifications_app_module.h"
#include "features/onboarding/onboarding_app_module.h"
#include "features/reader/reader_app_module.h"
#include "features/reading/reading_app_module.h"
#include "features/settings/settings_app_module.h"
#include "features/stats/stats_app_module.h"
#include "features/user/user_app_module.h"
#include "features/wallet/wallet_app_module.h"

namespace inkvale {

// A module added here needs a shell branch from 0 to 4, or the router's build fails, and one
// module has to carry the id "library", which buildDefaultAppRegistry names as home.
QList<std::shared_ptr<AppModule>> defaultAppModules() {
    // Position is a preference where services are concerned: if the first module needs a type that
    // the second registers, bootstrap runs the second, then returns to the first. Contributions
    // and guards still follow this order as written.
    return {
        std::make_shared<OnboardingAppModule>(),
        std::make_shared<LibraryAppModule>(),
        std::make_shared<CoverAppModule>(),
        std::make_shared<ReaderAppModule>(),
        std::make_shared<UserAppModule>(),
        std::make_shared<CloudBackupAppModule>(),
        std::make_shared<LegacyMigrationAppModule>(),
        std::make_shared<NotificationsAppModule>(),
        std::make_shared<WalletAppModule>(),
        std::make_shared<SettingsAppModule>(),
        std::make_shared<CommunityAppModule>(),
        std::make_shared<GrowthAppModule>(),
        std::make_shared<ReadingAppModule>(),
        std::make_shared<MessageAppModule>(),
        std::make_shared<InviteAppModule>(),
        std::make_shared<CallForWorksAppModule>(),
        std::make_shared<DesktopAppModule>(),
        std::make_shared<StatsAppModule>(),
    };
}

} // namespace inkvale
