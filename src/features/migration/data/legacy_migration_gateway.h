#pragma once

#include "features/migration/domain/legacy_backup_downloads_receipt.h"
#include "features/migration/domain/legacy_backup_source.h"
#include "features/migration/domain/legacy_identity_evidence.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace inkvale {

// How the system reaches the legacy app's data on the device it replaces: the platform's own
// gateway reads the old app's storage, saves the export archive where the user keeps files, and
// reads the old account's sign-in evidence for the account upgrade.
class LegacyMigrationGateway {
public:
    virtual ~LegacyMigrationGateway() = default;

    // The snapshot JSON text of the legacy app's local storage.
    virtual QCoro::Task<QString> captureSnapshot() = 0;
    // `android` or `ios`.
    virtual LegacyBackupSourcePlatform sourcePlatform() const = 0;
    // Saves the archive under the file name (in the downloads or documents folder) and tells
    // where it landed.
    virtual QCoro::Task<LegacyBackupDownloadsReceipt> saveBackupToDownloads(QByteArray bytes, QString fileName) = 0;
    // The legacy account's evidence, or nothing when the old app holds none.
    virtual QCoro::Task<std::optional<LegacyDavOdureIdentityEvidence>> captureDavOdureIdentityEvidence() = 0;
};

} // namespace inkvale
