#pragma once

#include "app/platform/app_clock.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <utility>

namespace inkvale {

class AppDatabase;
class CloudBackupCoordinator;
class UserSessionController;

// Keeps the backup engine going without the author: every 15 seconds, after every write
// to the story tables and after every session change it finds the signed-in account's
// backed-up works, records their local edits and asks the coordinator to back up what is
// due. One recheck at a time; a trigger during one is dropped (a story write is remembered
// for the next).
//
// A story write marks only the works whose rows changed: the runtime keeps a marker per
// backed-up work (the work row's revision and update time, and per other story table the
// count and the latest update time of its rows), read with one grouped query per table.
// What a marker cannot see is caught by marking every backed-up work on the first story
// write after 30 minutes without such a full mark.
class CloudBackupRuntime : public QObject, public std::enable_shared_from_this<CloudBackupRuntime> {
    Q_OBJECT
public:
    static constexpr qint64 recheckIntervalMs = 15'000;
    static constexpr qint64 fullMarkIntervalMs = 30 * 60 * 1000;

    // Starts working at once (make it with std::make_shared and call start).
    CloudBackupRuntime(std::shared_ptr<AppDatabase> database, std::shared_ptr<CloudBackupCoordinator> coordinator,
                       std::shared_ptr<UserSessionController> session,
                       std::shared_ptr<AppClock> clock = AppClock::system());
    ~CloudBackupRuntime() override;

    // Subscribes, starts the timer and rechecks once.
    void start();
    // Never fails.
    QCoro::Task<> recheck();
    QCoro::Task<> dispose();

    bool isRunning() const { return _running; }
    bool isDirty() const { return _dirty; }
    // The works the last recheck found backed up, in the order read.
    const QStringList &backedUpWorks() const { return _backedUp; }

    // Tables whose writes can change a work's backup.
    static const QStringList &watchedTables();
    // From the settings rows ("cloud_backup.v1.work." keys with their JSON values) and the work
    // rows (id and source type): the works backed up for the account, in row order.
    // What a settings row says, when it is an object: none for a row that does not parse.
    struct StateRow {
        std::optional<QString> accountId;
        std::optional<QString> workId;
        bool enabled = false;
    };
    // Rows already read, by key with the text they were read from.
    using StateRowMemo = QHash<QString, std::pair<QString, std::optional<StateRow>>>;
    static QStringList _backedUpWorks(const QList<std::pair<QString, QString>> &stateRows,
                                      const QHash<QString, QString> &sourceTypes, const QString &accountId,
                                      StateRowMemo *memo = nullptr);

private:
    QCoro::Task<> _recheck(QString accountId, bool dirty);
    // A text per work that changes with any write to its rows the runtime can see.
    QCoro::Task<QHash<QString, QString>> _readMarkers(QHash<QString, QString> workMarkers);
    void _scheduleTick();
    std::optional<QString> _accountId() const;

    std::shared_ptr<AppDatabase> _database;
    std::shared_ptr<CloudBackupCoordinator> _coordinator;
    std::shared_ptr<UserSessionController> _session;
    std::shared_ptr<AppClock> _clock;
    std::unique_ptr<AppTimerHandle> _timer;
    QList<QMetaObject::Connection> _connections;
    bool _running = false;
    bool _dirty = false;
    bool _disposed = false;
    QHash<QString, QString> _markers;
    bool _markersRead = false;
    qint64 _lastFullMarkMs = 0;
    QStringList _backedUp;
    StateRowMemo _stateRows;
};

} // namespace inkvale
