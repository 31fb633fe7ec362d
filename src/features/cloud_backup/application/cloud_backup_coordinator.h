#pragma once

#include "app/platform/app_clock.h"
#include "features/cloud_backup/domain/cloud_backup_network_access.h"
#include "features/cloud_backup/domain/cloud_backup_remote_records.h"
#include "features/cloud_backup/domain/cloud_backup_work_state.h"
#include "features/story/data/chapter_source_lock.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace inkvale {

class OpenEditorQuiescence;
class CloudBackupLocalArchiveStore;
class CloudBackupPlatformAdapter;
class CloudBackupRemoteRepository;
class CloudBackupSnapshot;
class CloudBackupStateStore;
class UserSessionController;

// Where a work's local copy and its server copy went different ways: the local state as it
// was paused and the server's record as it was seen then (none when the server had none).
struct CloudBackupConflict {
    CloudBackupWorkState local;
    std::optional<CloudBackupRemoteWork> remote;
};

// The coordinator's fixed settings.
struct CloudBackupCoordinatorSettings {
    // The least time between two automatic backups of a work, and how long a verified
    // work is left alone.
    qint64 minimumIntervalMs = 30 * 60 * 1000;
    // The quiet after the last local edit before an automatic backup.
    qint64 quietAfterEditMs = 60 * 1000;
    int attempts = 3;
    QString deviceName = QStringLiteral("app-loom");
    std::shared_ptr<AppClock> clock = AppClock::system();
    // Random version-4 UUIDs, for the device id.
    std::function<QString()> deviceIdGenerator;
};

// The cloud backup engine of the signed-in account. Every operation runs as one job on one
// queue, strictly one after another for all works; a job that is no longer current (another
// account, disposal) is dropped and completes without failure, and every job checks at its
// waits that it is still wanted. Uploads stop when the work's backup is switched off or
// deleted, the application leaves the foreground or the network becomes unsuitable.
//
// Jobs hold the coordinator by shared ownership: make it with std::make_shared.
class CloudBackupCoordinator : public QObject, public std::enable_shared_from_this<CloudBackupCoordinator> {
    Q_OBJECT
public:
    using Settings = CloudBackupCoordinatorSettings;
    using AllowsCellular = std::function<QCoro::Task<bool>(QString accountId)>;

    CloudBackupCoordinator(std::shared_ptr<CloudBackupRemoteRepository> remote,
                           std::shared_ptr<CloudBackupStateStore> states,
                           std::shared_ptr<CloudBackupLocalArchiveStore> archives,
                           std::shared_ptr<OpenEditorQuiescence> editors,
                           std::shared_ptr<CloudBackupPlatformAdapter> platform,
                           std::shared_ptr<UserSessionController> session, AllowsCellular allowsCellular,
                           Settings settings = {});
    ~CloudBackupCoordinator() override;

    // ---- Queued operations
    QCoro::Task<> enable(QString workId);
    QCoro::Task<> disable(QString workId);
    QCoro::Task<> backupNow(QString workId, bool allowMetered);
    QCoro::Task<> later(QString workId);
    QCoro::Task<> useLocal(QString workId, bool allowMetered, std::optional<QString> seenRemoteRevisionToken);
    QCoro::Task<> useCloud(QString workId);
    QCoro::Task<> inspectForRestore(QString workId);
    QCoro::Task<> deleteRemote(QString workId);
    QCoro::Task<> recreateAfterRemoteDeletion(QString workId, bool allowMetered, qint64 seenDeletionGeneration);
    QCoro::Task<> markLocalEdit(QString workId);
    QCoro::Task<QString> currentWorkContentHash(QString workId);
    QCoro::Task<CloudBackupRemoteWork> backupForHandoff(QString workId);
    QCoro::Task<> recheckDueWork(std::optional<QStringList> workIds = std::nullopt);
    QCoro::Task<> resumeQuotaPaused(QString accountId);

    // ---- Immediate operations
    std::optional<CloudBackupConflict> conflictFor(const QString &workId) const;
    CloudBackupNetworkAccess networkAccess() const;
    // Once; later calls do nothing.
    QCoro::Task<> dispose();
    bool isDisposed() const { return _disposed; }
    const Settings &settings() const { return _settings; }

    // ---- The rules, for the tests of their tables
    // offline never; unmetered always; metered with the permission; unknown only for a forced
    // run with the permission.
    static bool _networkAllowed(CloudBackupNetworkAccess access, bool allowMetered, bool forced);
    bool _isDue(const CloudBackupWorkState &state) const;
    // SHA-256 over account, work, base token ("null"), generation, fingerprint and the
    // work's session-expiry count, joined with U+0000, one byte per UTF-16 unit.
    QString _idempotencyKey(const QString &accountId, const QString &workId, const CloudBackupWorkState &state,
                            const QString &fingerprint) const;
    static QString _workKey(const QString &accountId, const QString &workId);

private:
    class Cancelled;

    template <typename T>
    QCoro::Task<std::optional<T>> _serial(std::function<QCoro::Task<T>()> job);
    QCoro::Task<bool> _serialVoid(std::function<QCoro::Task<>()> job);

    std::optional<QString> _currentAccountId() const;
    QString _requireAccount() const;
    void _ensureCurrent(const std::optional<QString> &accountId, quint64 generation) const;
    bool _uploadIsCurrent(const QString &accountId, const QString &workId, quint64 generation,
                          quint64 workGeneration) const;
    QDateTime _now() const;

    QCoro::Task<CloudBackupWorkState> _stateOrInitial(QString accountId, QString workId);
    QCoro::Task<> _runBackup(QString accountId, bool forced, QString workId, bool allowMetered);
    // True when the attempt reached its end (uploaded, adopted, decided or nothing to do).
    QCoro::Task<> _uploadOnce(QString accountId, quint64 generation, CloudBackupWorkState state,
                              quint64 workGeneration, QString workId, bool forced);
    QCoro::Task<> _pauseConflict(QString accountId, QString reason, std::optional<CloudBackupRemoteWork> remote,
                                 CloudBackupWorkState state, QString workId);
    QCoro::Task<> _resolveRemoteConflict(QString accountId, quint64 generation, CloudBackupWorkState state,
                                         QString workId);
    QCoro::Task<QString> _deviceId();
    void _rememberWork(const QString &accountId, const QString &workId);
    void _handleSessionChanged();

    std::shared_ptr<CloudBackupRemoteRepository> _remote;
    std::shared_ptr<CloudBackupStateStore> _states;
    std::shared_ptr<CloudBackupLocalArchiveStore> _archives;
    std::shared_ptr<OpenEditorQuiescence> _editors;
    std::shared_ptr<CloudBackupPlatformAdapter> _platform;
    std::shared_ptr<UserSessionController> _session;
    AllowsCellular _allowsCellular;
    Settings _settings;

    std::shared_ptr<ChapterSourceMutex> _queue = std::make_shared<ChapterSourceMutex>();
    std::optional<QString> _accountId;
    quint64 _generation = 0;
    bool _disposed = false;
    bool _runAllowsMetered = false;
    QHash<QString, CloudBackupConflict> _conflicts;
    QHash<QString, QStringList> _knownWorks;
    QHash<QString, QDateTime> _verifiedAt;
    QHash<QString, quint64> _workGenerations;
    QHash<QString, int> _sessionExpiries;
    QList<QMetaObject::Connection> _connections;
};

} // namespace inkvale
