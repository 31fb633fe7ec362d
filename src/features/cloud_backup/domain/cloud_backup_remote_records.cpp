/*
 * Builds the cloud backup API's exception, whose code doubles as its message, and prints an absent
 * status as the word null.
 */
#include "features/cloud_backup/domain/cloud_backup_remote_records.h"

namespace inkvale {

CloudBackupRemoteException::CloudBackupRemoteException(QString code, std::optional<int> status)
    : AppException(code, code, status) {}

QString CloudBackupRemoteException::toString() const {
    return QStringLiteral("CloudBackupRemoteException(%1, %2)")
        .arg(code(), status() ? QString::number(*status()) : QStringLiteral("null"));
}

} // namespace inkvale
