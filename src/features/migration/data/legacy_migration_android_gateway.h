#pragma once

#include "features/migration/data/legacy_migration_gateway.h"
#include "shared/domain/app_exception.h"

#include <memory>

namespace inkvale {

class MethodChannel;

// The name of the channel whose host side reads the old app's storage on Android.
QString legacyMigrationChannelName();

// An error the native side answered; it reaches the caller as the host raised it.
class LegacyMigrationPlatformException : public AppException {
public:
    LegacyMigrationPlatformException(QString code, QString message) : AppException(std::move(code), std::move(message)) {}
    QString toString() const override;
};

// The Android gateway: the host reads the old web view's storage, saves the archive to the
// downloads folder and reads the old account's evidence. Bad answers are
// LegacyMigrationExportException with fixed messages that never quote the answer (it may hold
// the old account's credentials). No time limit of its own: the caller sets one.
class LegacyMigrationAndroidGateway final : public LegacyMigrationGateway {
public:
    explicit LegacyMigrationAndroidGateway(std::shared_ptr<MethodChannel> channel);

    QCoro::Task<QString> captureSnapshot() override;
    LegacyBackupSourcePlatform sourcePlatform() const override { return LegacyBackupSourcePlatform::android; }
    QCoro::Task<LegacyBackupDownloadsReceipt> saveBackupToDownloads(QByteArray bytes, QString fileName) override;
    QCoro::Task<std::optional<LegacyDavOdureIdentityEvidence>> captureDavOdureIdentityEvidence() override;

private:
    std::shared_ptr<MethodChannel> _channel;
};

// The evidence text the host answered, or none when it is blank.
std::optional<LegacyDavOdureIdentityEvidence> parseLegacyAndroidIdentityEvidence(const QString &text);

} // namespace inkvale
