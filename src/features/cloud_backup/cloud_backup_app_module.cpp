#include "features/cloud_backup/cloud_backup_app_module.h"

namespace inkvale {

AppManifest CloudBackupAppModule::manifest() const {
    return {QStringLiteral("cloud-backup"), QStringLiteral("Cloud Backup"), QStringLiteral("/home"),
            QStringLiteral("Private authenticated work backup services without UI routes.")};
}

} // namespace inkvale
