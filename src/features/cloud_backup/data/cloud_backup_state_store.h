#pragma once

#include "features/cloud_backup/domain/cloud_backup_work_state.h"

#include <QHash>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace inkvale {

class AppClock;
class AppDatabase;

// The backup states of works per account, and this installation's device id.
class CloudBackupStateStore {
public:
    virtual ~CloudBackupStateStore() = default;
    // Nothing when the work has no stored state; fails on a state that cannot be read or
    // belongs to another owner.
    virtual QCoro::Task<std::optional<CloudBackupWorkState>> read(QString accountId, QString workId) = 0;
    virtual QCoro::Task<> write(CloudBackupWorkState state) = 0;
    // One unreadable row fails the whole list.
    virtual QCoro::Task<QList<CloudBackupWorkState>> listForAccount(QString accountId) = 0;
    // Nothing when none is stored or the stored text is blank.
    virtual QCoro::Task<std::optional<QString>> readDeviceId() = 0;
    virtual QCoro::Task<> writeDeviceId(QString deviceId) = 0;
};

// The store over the application's settings table: one row per account and work under
// "cloud_backup.v1.work.<account>.<work>" holding the state's compact JSON.
class BrindleCloudBackupStateStore final : public CloudBackupStateStore {
public:
    static constexpr QLatin1StringView workKeyPrefix{"cloud_backup.v1.work."};
    static constexpr QLatin1StringView deviceIdKey{"cloud_backup.v1.device_id"};

    BrindleCloudBackupStateStore(std::shared_ptr<AppDatabase> database, std::shared_ptr<AppClock> clock);

    static QString workKey(const QString &accountId, const QString &workId);

    QCoro::Task<std::optional<CloudBackupWorkState>> read(QString accountId, QString workId) override;
    QCoro::Task<> write(CloudBackupWorkState state) override;
    QCoro::Task<QList<CloudBackupWorkState>> listForAccount(QString accountId) override;
    QCoro::Task<std::optional<QString>> readDeviceId() override;
    QCoro::Task<> writeDeviceId(QString deviceId) override;

private:
    QCoro::Task<> _put(QString key, QString value);

    std::shared_ptr<AppDatabase> _database;
    std::shared_ptr<AppClock> _clock;
    // The last list's states by row key with the text they were read from: the engine lists
    // every few seconds and most rows have not changed since.
    QString _listedAccount;
    QHash<QString, std::pair<QString, CloudBackupWorkState>> _listed;
};

} // namespace inkvale
