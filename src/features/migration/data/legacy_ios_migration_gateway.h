#pragma once

#include "features/migration/data/legacy_migration_gateway.h"
#include "shared/domain/app_exception.h"

#include <QMap>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace inkvale {

class AppClock;

// The old app's local storage on an iPhone could not be read; the code says why:
// "container_unavailable", "website_data_missing", "database_missing", "empty_item_table" or
// "database_unreadable".
class LegacyIosLocalStorageUnavailable : public AppException {
public:
    explicit LegacyIosLocalStorageUnavailable(QString code) : AppException(code, code) {}
    QString toString() const override;
};

// What the old app's web view kept: the snapshot text and every key with its value.
struct LegacyIosLocalStorageSnapshot {
    QString envelope;
    QMap<QString, QString> entries;
    qsizetype entryCount = 0;
};

// One WebKit local-storage database below the website-data folder, with the origin written
// beside it.
struct LegacyIosLocalStorageCandidate {
    QString relativePath;
    std::optional<QString> origin;

    bool operator==(const LegacyIosLocalStorageCandidate &) const = default;
};

// The app container: HOME when set and not blank, else the documents folder's parent.
std::optional<QString> resolveLegacyIosContainer();

// Reads the container's WebKit local storage. Every database is opened read-only and
// immutable, so the old app's files (its write-ahead log too) are never touched. The
// candidate with the most legacy keys wins, then one of the old app's origin, then the
// smaller path; one unreadable database does not fail the read while another reads.
LegacyIosLocalStorageSnapshot readLegacyIosLocalStorageSnapshot();
LegacyIosLocalStorageSnapshot readLegacyIosLocalStorageSnapshotIn(const std::optional<QString> &container);

// Files named exactly "localstorage.sqlite3" below the folder, links not followed, at most 8;
// the old app's origin first, then by relative path.
QList<LegacyIosLocalStorageCandidate> findLegacyIosLocalStorageDatabases(const QString &websiteData);

// The old account's sign-in evidence among the stored entries, or none.
std::optional<LegacyDavOdureIdentityEvidence> parseLegacyIosIdentityEvidence(const QMap<QString, QString> &entries);

// The iOS gateway: reads the container itself and saves archives into the documents folder
// ("legacy_migration_exports"), where the Files app shows them.
class LegacyIosMigrationGateway final : public LegacyMigrationGateway {
public:
    struct Folders {
        std::function<std::optional<QString>()> container = resolveLegacyIosContainer;
        // The application documents folder.
        std::function<QString()> documents;
    };

    LegacyIosMigrationGateway();
    explicit LegacyIosMigrationGateway(Folders folders, std::shared_ptr<AppClock> clock = nullptr);

    QCoro::Task<QString> captureSnapshot() override;
    LegacyBackupSourcePlatform sourcePlatform() const override { return LegacyBackupSourcePlatform::ios; }
    QCoro::Task<LegacyBackupDownloadsReceipt> saveBackupToDownloads(QByteArray bytes, QString fileName) override;
    // Any failure gives no evidence.
    QCoro::Task<std::optional<LegacyDavOdureIdentityEvidence>> captureDavOdureIdentityEvidence() override;

private:
    Folders _folders;
    std::shared_ptr<AppClock> _clock;
};

} // namespace inkvale
