#include "features/migration/legacy_migration_app_module.h"

namespace inkvale {

AppManifest LegacyMigrationAppModule::manifest() const {
    return {QStringLiteral("legacy-migration"), QStringLiteral("Legacy Migration"), QStringLiteral("/settings/migration/legacy-center"),
            QStringLiteral("Guided legacy migration center across supported platforms.")};
}

} // namespace inkvale
