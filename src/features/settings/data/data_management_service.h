#pragma once

#include "features/settings/data/works_backup_archive.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace inkvale {

class AppClock;
class AppDatabase;
class AppPreferences;
class AppSecureStore;
class DatabaseExecutor;
struct AppPackageInfo;

struct DataManagementLocationInfo {
    QString workspacePath;
    QString cachePath;
    bool operator==(const DataManagementLocationInfo &) const = default;
};

struct DataBackupResult {
    QString path;
    int workCount = 0;
    bool operator==(const DataBackupResult &) const = default;
};

struct DataCacheClearResult {
    int clearedFileCount = 0;
    bool operator==(const DataCacheClearResult &) const = default;
};

struct DataRestorePreview {
    QString packagePath;
    QDateTime createdAt;
    int workCount = 0;
    int fileCount = 0;
    int currentWorkCount = 0;
    int conflictingTitleCount = 0;
    // Message keys, in order.
    QStringList warnings;
    bool operator==(const DataRestorePreview &) const = default;
};

// How far a restore is: the archive's files written so far and their number, heard on the
// thread that asked for the restore.
using DataRestoreProgress = std::function<void(qint64 done, qint64 total)>;

// Everything the application keeps on this computer beyond single settings: the works backup
// archive, its preview and restore, cache clearing, the wipe, and where the folders are. One
// operation at a time: another call meanwhile fails with "data_management_busy".
class DataManagementService {
public:
    virtual ~DataManagementService() = default;

    virtual QCoro::Task<DataManagementLocationInfo> inspectLocations() = 0;
    virtual QCoro::Task<DataBackupResult> backupWorks(QString targetFolder) = 0;
    virtual QCoro::Task<DataBackupResult> createTemporaryBackupPackage() = 0;
    virtual QCoro::Task<DataRestorePreview> previewRestore(QString archivePath) = 0;
    virtual QCoro::Task<> restoreWorks(QString archivePath, DataRestoreProgress progress = {}) = 0;
    virtual QCoro::Task<DataCacheClearResult> clearCaches() = 0;
    virtual QCoro::Task<> clearAllLocalData() = 0;
    // Whether an operation runs now.
    virtual bool isBusy() const = 0;
};

// What the platform service works with besides the Part's three: the preferences store, the
// flush of open editors before a backup, the clock and the archive's caps.
struct DataManagementOptions {
    std::shared_ptr<AppPreferences> preferences;
    // Saves the open editors of every work; awaited before the tables are read.
    std::function<QCoro::Task<>()> flushEditors;
    std::shared_ptr<AppClock> clock;
    WorksBackupLimits limits;
    // Called as a restore passes "unpacked" (files staged, nothing committed) and "committed"
    // (rows in, folders not yet swapped); a throw there stops the restore as a crash would.
    std::function<void(const QString &step)> restoreStepProbe;
};

std::shared_ptr<DataManagementService> createPlatformDataManagementService(std::shared_ptr<AppDatabase> database,
                                                                           AppPackageInfo packageInfo,
                                                                           std::shared_ptr<AppSecureStore> secureStore,
                                                                           DataManagementOptions options = {});

// "DELETE FROM <table>" for each name in order, awaited one by one; the names come only from
// the fixed table lists. Opens no transaction: callers run it inside one.
QCoro::Task<> deleteLocalDataRows(DatabaseExecutor &executor, QStringList tables);

} // namespace inkvale
