/*
 * Runs the cloud backup of works for the signed-in account: it decides when a work is due, uploads
 * its snapshot against the last known remote revision and stores the outcome as a state per work.
 * Operations that change a state pass through one queue, so their read-then-write steps do not
 * interleave. A session counter and a counter per work are compared again after awaits and end
 * jobs that have lost their account or purpose. When local and remote disagree, the work is paused
 * with a conflict; acting on that conflict first checks that the remote is still the one recorded.
 */
#include "features/cloud_backup/application/cloud_backup_coordinator.h"

#include "app/diagnostics/app_diagnostics.h"
#include "app/platform/app_tasks.h"
#include "shared/domain/open_editor_registry.h"
#include "features/cloud_backup/application/cloud_backup_platform_adapter.h"
#include "features/cloud_backup/data/cloud_backup_local_archive_store.h"
#include "features/cloud_backup/data/cloud_backup_remote_repository.h"
#include "features/cloud_backup/data/cloud_backup_state_store.h"
#include "features/cloud_backup/domain/cloud_backup_snapshot.h"
#include "features/social_core/domain/user_session_controller.h"

#include <QCryptographicHash>
#include <QSet>
#include <QUuid>

namespace inkvale {

// Ends a job that is no longer current; the queue swallows it.
class CloudBackupCoordinator::Cancelled : public std::exception {
public:
    const char *what() const noexcept override { return "cloud backup job cancelled"; }
};

namespace {

// Written by _runBackup and matched again by recheckDueWork as a passing failure, so both must use
// this same text.
constexpr QLatin1StringView coordinatorRetryExhausted{"cloud_backup_retry_exhausted"};

bool coordinatorIsQuotaReason(const std::optional<QString> &reason) {
    return reason == QLatin1String("cloud_backup_quota_exceeded") ||
           reason == QLatin1String("cloud_backup_quota_unavailable");
}

// Empty both for a work the remote does not have and for one it lists without a revision;
// coordinatorGenerationOf tells the two apart.
std::optional<QString> coordinatorTokenOf(const std::optional<CloudBackupRemoteWork> &work) {
    return work ? work->revisionToken : std::nullopt;
}

std::optional<qint64> coordinatorGenerationOf(const std::optional<CloudBackupRemoteWork> &work) {
    return work ? std::optional<qint64>(work->deletionGeneration) : std::nullopt;
}

// Switches backup off again for a work that one run switched on for itself; a work whose
// state is gone since stays without one.
QCoro::Task<> coordinatorSwitchOffAgain(std::shared_ptr<CloudBackupStateStore> states, QString account,
                                        QString workId) {
    // The state is read afresh because the run in between may have stored a new revision, hash or
    // pause; writing back the copy from before the run would lose them.
    const std::optional<CloudBackupWorkState> after = co_await states->read(account, workId);
    if (!after) co_return;
    CloudBackupWorkState::Changes off;
    off.enabled = false;
    co_await states->write(after->copyWith(off));
}

} // namespace

// The object must be owned by a shared_ptr: the coroutines call shared_from_this, which throws
// without one, and keep the result so that the object outlives their suspensions. For the same
// reason none of them may be started from this constructor.
CloudBackupCoordinator::CloudBackupCoordinator(std::shared_ptr<CloudBackupRemoteRepository> remote,
                                               std::shared_ptr<CloudBackupStateStore> states,
                                               std::shared_ptr<CloudBackupLocalArchiveStore> archives,
                                               std::shared_ptr<OpenEditorQuiescence> editors,
                                               std::shared_ptr<CloudBackupPlatformAdapter> platform,
                                               std::shared_ptr<UserSessionController> session,
                                               AllowsCellular allowsCellular, Settings settings)
    : _remote(std::move(remote)), _states(std::move(states)), _archives(std::move(archives)),
      _editors(std::move(editors)), _platform(std::move(platform)), _session(std::move(session)),
      _allowsCellular(std::move(allowsCellular)), _settings(std::move(settings)) {
    if (!_settings.clock) _settings.clock = AppClock::system();
    if (!_settings.deviceIdGenerator) {
        _settings.deviceIdGenerator = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); };
    }
    // Set before the signal is connected, because _handleSessionChanged compares against this
    // value and ignores a signal that brings no other account.
    _accountId = _currentAccountId();
    if (_session) {
        _connections << connect(_session.get(), &UserSessionController::stateChanged, this,
                                [this] { _handleSessionChanged(); });
    }
    if (_platform) {
        // Every foreground or network change looks at the due works again.
        _connections << connect(_platform.get(), &CloudBackupPlatformAdapter::changed, this, [this] {
            // Nobody awaits this recheck. Without a list of works it covers those stored for the
            // account and those remembered since the start.
            detachTask(recheckDueWork(), QStringLiteral("cloud_backup"));
        });
    }
}

CloudBackupCoordinator::~CloudBackupCoordinator() = default;

// The NUL between the parts keeps pairs apart that would otherwise run together: account "a" with
// work "bc" and account "ab" with work "c" would both give "abc".
QString CloudBackupCoordinator::_workKey(const QString &accountId, const QString &workId) {
    return accountId + QChar(u'\0') + workId;
}

// A session that counts as authenticated but carries no identity is treated as signed out.
std::optional<QString> CloudBackupCoordinator::_currentAccountId() const {
    if (!_session) return std::nullopt;
    const UserSessionState state = _session->state();
    if (!state.isAuthenticated() || !state.identity) return std::nullopt;
    return state.identity->id;
}

// Called inside the queued jobs, so the account is the one at the time the job runs. The
// StateError is not swallowed by the queue and reaches whoever awaits the operation.
QString CloudBackupCoordinator::_requireAccount() const {
    if (!_accountId) throw StateError(QStringLiteral("cloud_backup_auth_required"));
    return *_accountId;
}

QDateTime CloudBackupCoordinator::_now() const { return _settings.clock->nowUtc(); }

// The check for jobs that do not depend on the upload conditions. Both values are needed: after a
// switch from A to B and back to A the account matches again, but the generation has moved by two,
// so a job from the first session still ends.
void CloudBackupCoordinator::_ensureCurrent(const std::optional<QString> &accountId, quint64 generation) const {
    if (_disposed || generation != _generation || _accountId != accountId) throw Cancelled();
}

// Stricter than _ensureCurrent: an upload also ends when its work's counter moves, the app leaves
// the foreground or the network stops being acceptable. The platform is asked anew on each call,
// so a change in the middle of an upload takes effect at the next check.
bool CloudBackupCoordinator::_uploadIsCurrent(const QString &accountId, const QString &workId, quint64 generation,
                                              quint64 workGeneration) const {
    if (_disposed || generation != _generation || _accountId != accountId) return false;
    if (_workGenerations.value(_workKey(accountId, workId)) != workGeneration) return false;
    if (!_platform || !_platform->isForeground()) return false;
    const CloudBackupNetworkAccess access = _platform->networkAccess();
    // An unknown network passes here like a metered one, provided the run allows metered use;
    // _networkAllowed has already turned away unforced runs on an unknown network.
    return access == CloudBackupNetworkAccess::unmetered ||
           (access != CloudBackupNetworkAccess::offline && _runAllowsMetered);
}

// The gate before a run starts. An unknown network might be metered, so it needs both a forced run
// and consent to metered use; backupForHandoff passes (false, true) and therefore gets through on
// an unmetered network only.
bool CloudBackupCoordinator::_networkAllowed(CloudBackupNetworkAccess access, bool allowMetered, bool forced) {
    switch (access) {
    case CloudBackupNetworkAccess::offline: return false;
    case CloudBackupNetworkAccess::unmetered: return true;
    case CloudBackupNetworkAccess::metered: return allowMetered;
    case CloudBackupNetworkAccess::unknown: return forced && allowMetered;
    }
    return false;
}

// Decides for unforced runs only. A work with neither a success nor an edit is due at once, one
// with a success but no edit is not. After an edit the quiet time must pass first: with a quiet
// time of 5000 ms, an edit 3000 ms ago is not due yet. Then a work without a success is due, and
// another waits until the minimum interval since its last success is over.
bool CloudBackupCoordinator::_isDue(const CloudBackupWorkState &state) const {
    const QDateTime now = _now();
    const auto verified = _verifiedAt.constFind(_workKey(state.accountId, state.workId));
    // A success does not remove lastEditedAt, so an edited work becomes due again after each
    // interval even when nothing changed. An unforced run that finds equal content stores no new
    // success; this in-memory time is what keeps it from being repeated at each recheck.
    if (verified != _verifiedAt.constEnd() && verified->msecsTo(now) < _settings.minimumIntervalMs) return false;
    if (!state.lastSuccessfulAt && !state.lastEditedAt) return true;
    if (!state.lastEditedAt) return false;
    if (state.lastEditedAt->msecsTo(now) < _settings.quietAfterEditMs) return false;
    if (!state.lastSuccessfulAt) return true;
    return state.lastSuccessfulAt->msecsTo(now) >= _settings.minimumIntervalMs;
}

// The key depends on its inputs alone, with no time or random part, so a retry of the same content
// from the same state repeats the key. Once a session has expired the counter goes from 0 to 1 and
// the next attempt gets a different key.
QString CloudBackupCoordinator::_idempotencyKey(const QString &accountId, const QString &workId,
                                                const CloudBackupWorkState &state, const QString &fingerprint) const {
    const QString joined = QStringList{accountId, workId, state.revisionToken.value_or(QStringLiteral("null")),
                                       QString::number(state.deletionGeneration), fingerprint,
                                       QString::number(_sessionExpiries.value(_workKey(accountId, workId)))}
                               .join(QChar(u'\0'));
    // Each UTF-16 unit gives one byte, its low eight bits. Switching to UTF-8 would change the
    // keys of ids with characters beyond ASCII.
    QByteArray bytes;
    bytes.reserve(joined.size());
    for (const QChar unit : joined) bytes.append(char(unit.unicode() & 0xFF));
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Keeps the order of first mention and drops repeats; recheckDueWork queues its jobs in this order
// when it is given no list.
void CloudBackupCoordinator::_rememberWork(const QString &accountId, const QString &workId) {
    QStringList &works = _knownWorks[accountId];
    if (!works.contains(workId)) works << workId;
}

void CloudBackupCoordinator::_handleSessionChanged() {
    const std::optional<QString> account = _currentAccountId();
    if (account == _accountId) return;
    _accountId = account;
    // Makes the running job fail its next check and the jobs queued for the old account end before
    // they start. The verified times and known works may stay, since they are kept under the
    // account's id.
    ++_generation;
    _conflicts.clear();
}

// The way into the queue. An empty result means the job was dropped or cancelled; other exceptions
// pass through to the caller. A job calls the private steps directly, because a public queued
// operation would ask for the lock again while the job still holds it.
template <typename T>
QCoro::Task<std::optional<T>> CloudBackupCoordinator::_serial(std::function<QCoro::Task<T>()> job) {
    const std::shared_ptr<CloudBackupCoordinator> self = shared_from_this();
    // Taken before the wait for the lock, so the job belongs to the session that asked for it and
    // not to the one present when its turn comes.
    const std::optional<QString> account = _accountId;
    const quint64 generation = _generation;
    const std::shared_ptr<ChapterSourceMutex> queue = _queue;
    const ChapterSourceLockHold hold = co_await queue->lock();
    // A job queued while signed out skips this test and runs; it then decides itself, either by
    // throwing through _requireAccount or by doing without an account as currentWorkContentHash
    // does.
    if (account && (self->_disposed || self->_generation != generation || self->_accountId != account)) {
        co_return std::nullopt;
    }
    try {
        // The await has to stand inside the try, otherwise Cancelled would escape. A coroutine
        // lambda reads its captures from the closure, not from its own frame; job is a by-value
        // parameter, so the closure lives until the await is over.
        co_return co_await job();
    } catch (const Cancelled &) {
        co_return std::nullopt;
    }
}

// Gives a job without a result a bool, so that _serial can report whether it ran to its end. The
// operations here discard the answer, which is why a cancelled enable or backupNow ends quietly
// instead of throwing.
QCoro::Task<bool> CloudBackupCoordinator::_serialVoid(std::function<QCoro::Task<>()> job) {
    const std::function<QCoro::Task<bool>()> wrapped = [job]() -> QCoro::Task<bool> {
        co_await job();
        co_return true;
    };
    const std::optional<bool> ran = co_await _serial<bool>(wrapped);
    co_return ran.has_value();
}

// The initial state is only returned, not stored; a row comes into being when the caller writes.
QCoro::Task<CloudBackupWorkState> CloudBackupCoordinator::_stateOrInitial(QString accountId, QString workId) {
    const std::optional<CloudBackupWorkState> state = co_await _states->read(accountId, workId);
    co_return state ? *state : CloudBackupWorkState::initial(accountId, workId);
}

// ---------------------------------------------------------------- the backup run

QCoro::Task<> CloudBackupCoordinator::_runBackup(QString accountId, bool forced, QString workId, bool allowMetered) {
    // One run of one work, to be called from inside a queued job. Remote and upload failures are
    // not thrown but stored as the pausedReason, so a caller that needs the outcome must read the
    // state afterwards, as backupForHandoff does.
    const std::shared_ptr<CloudBackupCoordinator> self = shared_from_this();
    const std::optional<CloudBackupWorkState> state = co_await _states->read(accountId, workId);
    if (!state || !state->enabled) co_return;
    if (!forced && state->pausedReason) co_return;
    if (!_platform || !_platform->isForeground()) co_return;
    // For an unforced run the argument is replaced by the account's own preference, so the false
    // that enable and recheckDueWork pass has no effect. Without a preference callback metered
    // networks stay excluded.
    if (!forced) allowMetered = _allowsCellular ? co_await _allowsCellular(accountId) : false;
    if (!_networkAllowed(networkAccess(), allowMetered, forced)) co_return;
    if (!forced && !_isDue(*state)) co_return;
    // Fixed before the loop, so that each attempt and each wait is measured against the same
    // session and the same work counter.
    const quint64 generation = _generation;
    const QString key = _workKey(accountId, workId);
    const quint64 workGeneration = _workGenerations.value(key);
    // Kept in a member because _uploadIsCurrent reads it. That works as long as runs go through
    // the queue, where one at a time is under way.
    _runAllowsMetered = allowMetered;

    for (int attempt = 0; attempt < _settings.attempts; ++attempt) {
        if (!_uploadIsCurrent(accountId, workId, generation, workGeneration)) co_return;
        // C++ does not allow co_await inside a catch handler, so the failure is carried out of the
        // try and dealt with below, where states can be written and waits awaited.
        std::optional<CloudBackupRemoteException> remoteFailure;
        std::exception_ptr otherFailure;
        try {
            co_await _uploadOnce(accountId, generation, *state, workGeneration, workId, forced);
            co_return;
        } catch (const Cancelled &) {
            co_return;
        } catch (const CloudBackupRemoteException &error) {
            remoteFailure = error;
        } catch (...) {
            otherFailure = std::current_exception();
        }
        const bool attemptsRemain = attempt + 1 < _settings.attempts;
        const auto waitBeforeNext = [&]() -> QCoro::Task<bool> {
            // The wait doubles with each attempt: 1000, 2000, then 4000 for attempts 0, 1 and 2.
            // Much can change meanwhile, so the conditions are checked again before the next
            // upload.
            co_await AppClock::sleep(_settings.clock, qint64(1000) << attempt);
            co_return _uploadIsCurrent(accountId, workId, generation, workGeneration);
        };
        if (remoteFailure) {
            const QString code = remoteFailure->code();
            const std::optional<int> status = remoteFailure->status();
            AppDiagnostics::debugConsole(QStringLiteral("Cloud backup request failed: %1 (HTTP %2)")
                                             .arg(code, status ? QString::number(*status) : QStringLiteral("null")));
            if (!_uploadIsCurrent(accountId, workId, generation, workGeneration)) co_return;
            // A conflict is not retried, since the same base revision would be refused again; it
            // becomes a decision for the user. A failure without an HTTP status can only match
            // through its code.
            if (status == 409 || code.contains(QLatin1String("conflict"))) {
                co_await _resolveRemoteConflict(accountId, generation, *state, workId);
                co_return;
            }
            if (code == QLatin1String("cloud_backup_session_expired")) {
                // Counted before the retry, because the count is part of the idempotency key and
                // the next attempt must not present the key of the expired session. This retry
                // needs no wait and applies to forced runs too. On the last attempt the code falls
                // through and is stored as the pause.
                ++_sessionExpiries[key];
                if (attemptsRemain) continue;
            } else if (!forced && status != 401 && status != 403 && status != 507 && attemptsRemain) {
                // Reached by unforced runs only; a forced run goes straight to the pause so that
                // its caller learns the reason at once. 401, 403 and 507 are not repeated. A
                // failure without a status differs from all three and is retried.
                if (!(co_await waitBeforeNext())) co_return;
                continue;
            }
            CloudBackupWorkState::Changes changes;
            // The code itself becomes the reason, and it decides what happens next: recheckDueWork
            // lifts the passing ones and resumeQuotaPaused the quota ones. The rest of the state,
            // the revision included, stays as it was.
            changes.pausedReason = code;
            const CloudBackupWorkState written = state->copyWith(changes);
            co_await _states->write(written);
            co_return;
        }
        AppDiagnostics::debugConsole(QStringLiteral("Cloud backup unexpected failure: ") + exceptionTypeName(otherFailure));
        if (!_uploadIsCurrent(accountId, workId, generation, workGeneration)) co_return;
        // An unexpected failure has no code to store, so the general reason stands for it. A
        // forced run gets it after its first attempt.
        if (forced || !attemptsRemain) {
            CloudBackupWorkState::Changes changes;
            changes.pausedReason = coordinatorRetryExhausted;
            const CloudBackupWorkState written = state->copyWith(changes);
            co_await _states->write(written);
            co_return;
        }
        if (!(co_await waitBeforeNext())) co_return;
    }
}

// One attempt: capture, compare with the remote, then prepare, upload and commit. It either stores
// a new state, records a conflict, finds nothing to do or throws to _runBackup. The local state is
// written after the commit, so a broken attempt leaves the old revision as the base for the next
// one.
QCoro::Task<> CloudBackupCoordinator::_uploadOnce(QString accountId, quint64 generation, CloudBackupWorkState state,
                                                  quint64 workGeneration, QString workId, bool forced) {
    const std::shared_ptr<CloudBackupCoordinator> self = shared_from_this();
    const auto check = [&] {
        if (!_uploadIsCurrent(accountId, workId, generation, workGeneration)) throw Cancelled();
    };
    // The editors come to rest before the capture, so that the archive does not hold a
    // half-finished edit.
    co_await _editors->waitForQuiescence(workId);
    check();
    const PortableWorkBackupArchive archive = co_await _archives->capture(workId);
    const CloudBackupSnapshot snapshot(archive);
    check();
    const std::optional<CloudBackupRemoteWork> remote = co_await _remote->getWork(workId);
    check();

    // A revision is known here but the remote has no such work any more. Uploading would silently
    // bring back what was deleted elsewhere.
    if (!remote && state.revisionToken) {
        const std::optional<CloudBackupRemoteWork> noRemote;
        const QString reason = QStringLiteral("cloud_backup_deleted_remotely");
        co_await _pauseConflict(accountId, reason, noRemote, state, workId);
        co_return;
    }
    // The remote lists the work as deleted. Going on is allowed only for a state that already
    // accepted this very deletion: no revision and the same generation. With local generation 2
    // and remote 3 the work is paused; with 3 on both sides and no local revision the upload
    // creates it anew.
    if (remote && !remote->revisionToken &&
        !(!state.revisionToken && state.deletionGeneration == remote->deletionGeneration)) {
        const QString reason = QStringLiteral("cloud_backup_deleted_remotely");
        co_await _pauseConflict(accountId, reason, remote, state, workId);
        co_return;
    }
    // The remote moved on since our last success, or holds a revision this device does not know.
    // An empty local revision counts as different, so an existing copy is not overwritten by a
    // first upload.
    if (remote && remote->revisionToken && remote->revisionToken != state.revisionToken) {
        if (remote->contentHash == snapshot.contentHash()) {
            // Another device uploaded exactly this content: take its revision as ours.
            CloudBackupWorkState::Changes changes;
            changes.deletionGeneration = remote->deletionGeneration;
            changes.revisionToken = remote->revisionToken;
            changes.contentHash = remote->contentHash;
            changes.lastSuccessfulAt = _now();
            changes.clearPausedReason = true;
            const CloudBackupWorkState written = state.copyWith(changes);
            co_await _states->write(written);
            co_return;
        }
        const QString reason = QStringLiteral("cloud_backup_remote_changed");
        co_await _pauseConflict(accountId, reason, remote, state, workId);
        co_return;
    }
    // Nothing changed on either side. An empty stored hash does not equal the snapshot's, which is
    // how useLocal and recreateAfterRemoteDeletion, by clearing it, make sure the upload takes
    // place.
    if (snapshot.contentHash() == state.contentHash && coordinatorTokenOf(remote) == state.revisionToken) {
        _verifiedAt.insert(_workKey(accountId, workId), _now());
        // A forced run has just verified the copy: an old pause no longer holds.
        if (forced) {
            CloudBackupWorkState::Changes changes;
            changes.lastSuccessfulAt = _now();
            changes.clearPausedReason = true;
            const CloudBackupWorkState written = state.copyWith(changes);
            co_await _states->write(written);
        }
        co_return;
    }

    const QString deviceId = co_await _deviceId();
    check();
    // The remote's generation is the fresher one; the stored one serves when the remote has no
    // entry yet.
    const qint64 deletionGeneration = remote ? remote->deletionGeneration : state.deletionGeneration;
    const QString key = _idempotencyKey(accountId, workId, state, snapshot.contentHash());
    const CloudBackupUploadSession session = co_await _remote->prepare(
        workId, state.revisionToken, deletionGeneration, snapshot, key, deviceId, _settings.deviceName);
    check();
    // Looks up bytes by digest, the manifest's own included. Objects with equal content share one
    // entry.
    QHash<QString, QByteArray> bytesByDigest;
    bytesByDigest.insert(snapshot.manifestObject().sha256, snapshot.manifestBytes());
    for (const PortableBackupObject &object : archive.manifest().objects()) {
        bytesByDigest.insert(object.sha256, archive.read(object.logicalPath));
    }
    // Only what the server lacks is sent. With an empty list the commit follows directly.
    for (const QString &digest : session.missingSha256) {
        check();
        const auto bytes = bytesByDigest.constFind(digest);
        // Never a path built from a digest this upload did not declare.
        if (bytes == bytesByDigest.constEnd()) throw CloudBackupRemoteException(QStringLiteral("cloud_backup_missing_declared_bytes"));
        co_await _remote->uploadObject(*bytes, session.id, digest);
        check();
    }
    check();
    const std::optional<QString> revision = co_await _remote->commit(session.id);
    // If the run ends here, the remote has the new revision while the local state still names the
    // old one. The next run then meets an unknown revision, and if the content is still the same
    // it adopts that revision above instead of reporting a conflict.
    check();
    // A commit the server did not confirm with a revision is no success.
    if (!revision) throw CloudBackupRemoteException(QStringLiteral("cloud_backup_commit_invalid"));
    CloudBackupWorkState::Changes changes;
    changes.deletionGeneration = deletionGeneration;
    changes.revisionToken = revision;
    changes.contentHash = snapshot.contentHash();
    changes.lastSuccessfulAt = _now();
    changes.clearPausedReason = true;
    const CloudBackupWorkState written = state.copyWith(changes);
    co_await _states->write(written);
}

// Stores the reason with the work's state, but keeps the remote side in memory only, where
// conflictFor, useLocal and useCloud find it. An earlier conflict of the work is replaced. The
// recorded local state already carries the pause, so whoever resolves the conflict must clear it.
QCoro::Task<> CloudBackupCoordinator::_pauseConflict(QString accountId, QString reason,
                                                     std::optional<CloudBackupRemoteWork> remote,
                                                     CloudBackupWorkState state, QString workId) {
    CloudBackupWorkState::Changes changes;
    changes.pausedReason = reason;
    const CloudBackupWorkState paused = state.copyWith(changes);
    co_await _states->write(paused);
    _conflicts.insert(_workKey(accountId, workId), CloudBackupConflict{paused, std::move(remote)});
}

QCoro::Task<> CloudBackupCoordinator::_resolveRemoteConflict(QString accountId, quint64 generation,
                                                             CloudBackupWorkState state, QString workId) {
    // Read again, because the remote entry the failed attempt compared with may be out of date.
    // _ensureCurrent is enough afterwards: recording the conflict does not require the foreground
    // or an unmetered network.
    const std::optional<CloudBackupRemoteWork> remote = co_await _remote->getWork(workId);
    _ensureCurrent(accountId, generation);
    const QString reason = QStringLiteral("cloud_backup_cas_conflict");
    co_await _pauseConflict(accountId, reason, remote, state, workId);
}

// The id is stored before it is returned, so prepare is not given an id that failed to be saved.
// It is created at the first upload that gets as far as needing it.
QCoro::Task<QString> CloudBackupCoordinator::_deviceId() {
    const std::optional<QString> stored = co_await _states->readDeviceId();
    if (stored) co_return *stored;
    const QString id = _settings.deviceIdGenerator();
    co_await _states->writeDeviceId(id);
    co_return id;
}

// ---------------------------------------------------------------- queued operations

QCoro::Task<> CloudBackupCoordinator::enable(QString workId) {
    const std::shared_ptr<CloudBackupCoordinator> self = shared_from_this();
    const std::function<QCoro::Task<>()> job = [self, workId]() -> QCoro::Task<> {
        const QString account = self->_requireAccount();
        self->_rememberWork(account, workId);
        const CloudBackupWorkState state = co_await self->_stateOrInitial(account, workId);
        CloudBackupWorkState::Changes changes;
        changes.enabled = true;
        changes.clearPausedReason = true;
        const CloudBackupWorkState written = state.copyWith(changes);
        co_await self->_states->write(written);
        // The run below compares with the remote again and records a new conflict if the two still
        // differ.
        self->_conflicts.remove(_workKey(account, workId));
        // Unforced, so the due time, the network and the foreground still apply; the work can be
        // enabled without having been uploaded when this returns.
        co_await self->_runBackup(account, false, workId, false);
    };
    co_await _serialVoid(job);
}

QCoro::Task<> CloudBackupCoordinator::disable(QString workId) {
    const std::shared_ptr<CloudBackupCoordinator> self = shared_from_this();
    // An upload of the work in progress stops at its next check.
    if (_accountId) ++_workGenerations[_workKey(*_accountId, workId)];
    const std::function<QCoro::Task<>()> job = [self, workId]() -> QCoro::Task<> {
        const QString account = self->_requireAccount();
        const std::optional<CloudBackupWorkState> state = co_await self->_states->read(account, workId);
        // A work without a state was not enabled, so no row is created. For the others only the
        // flag changes; the revision and hash remain, and enabling again continues from them.
        if (!state) co_return;
        CloudBackupWorkState::Changes changes;
        changes.enabled = false;
        const CloudBackupWorkState written = state->copyWith(changes);
        co_await self->_states->write(written);
    };
    co_await _serialVoid(job);
}

QCoro::Task<> CloudBackupCoordinator::backupNow(QString workId, bool allowMetered) {
    const std::shared_ptr<CloudBackupCoordinator> self = shared_from_this();
    const std::function<QCoro::Task<>()> job = [self, workId, allowMetered]() -> QCoro::Task<> {
        const QString account = self->_requireAccount();
        // Forced: an existing pause, the due time and the stored preference are passed over, with
        // the caller's allowMetered in its place. A work whose backup is off is still not
        // uploaded.
        co_await self->_runBackup(account, true, workId, allowMetered);
    };
    co_await _serialVoid(job);
}

QCoro::Task<> CloudBackupCoordinator::later(QString workId) {
    const std::shared_ptr<CloudBackupCoordinator> self = shared_from_this();
    const std::function<QCoro::Task<>()> job = [self, workId]() -> QCoro::Task<> {
        const QString account = self->_requireAccount();
        const std::optional<CloudBackupWorkState> state = co_await self->_states->read(account, workId);
        if (!state) co_return;
        CloudBackupWorkState::Changes changes;
        // This reason is not among the passing ones, so recheckDueWork leaves the work alone. The
        // conflict stays recorded and can still be decided in this session.
        changes.pausedReason = QStringLiteral("cloud_backup_later");
        const CloudBackupWorkState written = state->copyWith(changes);
        co_await self->_states->write(written);
    };
    co_await _serialVoid(job);
}

// Uploads the local content over the remote copy, provided the remote is still what the author
// saw. It prepares the state so that the comparisons in _uploadOnce let the forced run through.
QCoro::Task<> CloudBackupCoordinator::useLocal(QString workId, bool allowMetered,
                                               std::optional<QString> seenRemoteRevisionToken) {
    const std::shared_ptr<CloudBackupCoordinator> self = shared_from_this();
    const std::function<QCoro::Task<>()> job = [self, workId, allowMetered, seenRemoteRevisionToken]() -> QCoro::Task<> {
        const QString account = self->_requireAccount();
        const quint64 generation = self->_generation;
        const QString key = _workKey(account, workId);
        const auto found = self->_conflicts.constFind(key);
        if (found == self->_conflicts.constEnd()) throw StateError(QStringLiteral("cloud_backup_conflict_not_available"));
        // Copied, because the iterator may become invalid when _conflicts changes during the
        // awaits below.
        const CloudBackupConflict conflict = *found;
        const std::optional<CloudBackupRemoteWork> remote = co_await self->_remote->getWork(workId);
        self->_ensureCurrent(account, generation);
        // Three views must agree: what the caller saw, what the conflict recorded and what the
        // remote has now. If "r5" was seen and recorded but the remote is at "r6", the choice is
        // dropped and a new conflict with "r6" is kept. The generation separates two deletions,
        // which both have no revision.
        if (coordinatorTokenOf(remote) != seenRemoteRevisionToken ||
            coordinatorTokenOf(remote) != coordinatorTokenOf(conflict.remote) ||
            coordinatorGenerationOf(remote) != coordinatorGenerationOf(conflict.remote)) {
            const QString reason = QStringLiteral("cloud_backup_confirmation_stale");
            co_await self->_pauseConflict(account, reason, remote, conflict.local, workId);
            co_return;
        }
        CloudBackupWorkState::Changes changes;
        if (remote) changes.deletionGeneration = remote->deletionGeneration;
        if (remote && remote->revisionToken) {
            // Taking over the remote's revision makes _uploadOnce treat it as our own base, so it
            // no longer looks like a foreign change.
            changes.revisionToken = remote->revisionToken;
        } else {
            changes.clearRevisionToken = true;
        }
        changes.clearContentHash = true;
        changes.clearPausedReason = true;
        // The author's choice is uploaded even where backup is off; it stays off afterwards.
        const bool wasEnabled = conflict.local.enabled;
        // _runBackup returns at once for a work that is switched off, hence the temporary switch.
        changes.enabled = true;
        const CloudBackupWorkState written = conflict.local.copyWith(changes);
        co_await self->_states->write(written);
        self->_conflicts.remove(key);
        std::exception_ptr failure;
        try {
            co_await self->_runBackup(account, true, workId, allowMetered);
        } catch (...) {
            // Held back, a cancellation included, so that the switch is undone first; it is
            // rethrown afterwards.
            failure = std::current_exception();
        }
        if (!wasEnabled) co_await coordinatorSwitchOffAgain(self->_states, account, workId);
        if (failure) std::rethrow_exception(failure);
    };
    co_await _serialVoid(job);
}

// Replaces the local content with the recorded remote copy. It needs a conflict whose remote has a
// revision, so a deleted work cannot be restored this way.
QCoro::Task<> CloudBackupCoordinator::useCloud(QString workId) {
    const std::shared_ptr<CloudBackupCoordinator> self = shared_from_this();
    const std::function<QCoro::Task<>()> job = [self, workId]() -> QCoro::Task<> {
        const QString account = self->_requireAccount();
        const QString key = _workKey(account, workId);
        const auto found = self->_conflicts.constFind(key);
        if (found == self->_conflicts.constEnd() || !found->remote || !found->remote->revisionToken) {
            throw StateError(QStringLiteral("cloud_backup_conflict_not_available"));
        }
        const CloudBackupConflict conflict = *found;
        const quint64 generation = self->_generation;
        co_await self->_editors->waitForQuiescence(workId);
        self->_ensureCurrent(account, generation);
        const PortableWorkBackupArchive archive = co_await self->_remote->readArchive(workId);
        self->_ensureCurrent(account, generation);
        // Asked after the download: if the remote still has the recorded revision now, the archive
        // just read can be taken as belonging to it.
        const std::optional<CloudBackupRemoteWork> remote = co_await self->_remote->getWork(workId);
        self->_ensureCurrent(account, generation);
        if (coordinatorTokenOf(remote) != conflict.remote->revisionToken ||
            coordinatorGenerationOf(remote) != conflict.remote->deletionGeneration) {
            const QString reason = QStringLiteral("cloud_backup_confirmation_stale");
            co_await self->_pauseConflict(account, reason, remote, conflict.local, workId);
            co_return;
        }
        // Lets restore stop when the session changes, by throwing Cancelled from the callback. The
        // weak pointer means that the callback does not itself keep the coordinator alive.
        const std::weak_ptr<CloudBackupCoordinator> weak = self;
        const std::function<void()> stillCurrent = [weak, account, generation] {
            const auto coordinator = weak.lock();
            if (!coordinator) throw Cancelled();
            coordinator->_ensureCurrent(account, generation);
        };
        co_await self->_archives->restore(archive, stillCurrent, workId);
        self->_ensureCurrent(account, generation);
        // The hash is taken from the work as it now stands on the device, not from the download,
        // because later runs compare against a fresh capture in the same way.
        const PortableWorkBackupArchive restored = co_await self->_archives->capture(workId);
        const QString fingerprint = CloudBackupSnapshot::_contentFingerprint(restored.manifest());
        self->_ensureCurrent(account, generation);
        CloudBackupWorkState::Changes changes;
        changes.deletionGeneration = conflict.remote->deletionGeneration;
        changes.revisionToken = conflict.remote->revisionToken;
        changes.contentHash = fingerprint;
        changes.lastSuccessfulAt = self->_now();
        changes.clearPausedReason = true;
        // Built on the state from the conflict, so whether backup is on does not change; only the
        // pause ends and both sides count as equal.
        const CloudBackupWorkState written = conflict.local.copyWith(changes);
        co_await self->_states->write(written);
        self->_conflicts.remove(key);
    };
    co_await _serialVoid(job);
}

// Offers the remote copy for restoring by recording it as a conflict, which useCloud then
// requires. Nothing is downloaded yet. The pause also writes a state for a work that had none on
// this device.
QCoro::Task<> CloudBackupCoordinator::inspectForRestore(QString workId) {
    const std::shared_ptr<CloudBackupCoordinator> self = shared_from_this();
    const std::function<QCoro::Task<>()> job = [self, workId]() -> QCoro::Task<> {
        const QString account = self->_requireAccount();
        const quint64 generation = self->_generation;
        const std::optional<CloudBackupRemoteWork> remote = co_await self->_remote->getWork(workId);
        self->_ensureCurrent(account, generation);
        if (!remote || !remote->revisionToken) throw StateError(QStringLiteral("cloud_backup_not_found"));
        const CloudBackupWorkState state = co_await self->_stateOrInitial(account, workId);
        self->_ensureCurrent(account, generation);
        const QString reason = QStringLiteral("cloud_backup_restore_requested");
        co_await self->_pauseConflict(account, reason, remote, state, workId);
    };
    co_await _serialVoid(job);
}

QCoro::Task<> CloudBackupCoordinator::deleteRemote(QString workId) {
    const std::shared_ptr<CloudBackupCoordinator> self = shared_from_this();
    // Raised at the call and not in the job, so an upload of this work already running ends at its
    // next check instead of being finished before the deletion gets its turn.
    if (_accountId) ++_workGenerations[_workKey(*_accountId, workId)];
    const std::function<QCoro::Task<>()> job = [self, workId]() -> QCoro::Task<> {
        const QString account = self->_requireAccount();
        const CloudBackupWorkState state = co_await self->_stateOrInitial(account, workId);
        const quint64 generation = self->_generation;
        const qint64 deletionGeneration = co_await self->_remote->deleteWork(workId);
        self->_ensureCurrent(account, generation);
        CloudBackupWorkState::Changes changes;
        changes.enabled = false;
        // With the new generation and no revision the state has accepted this deletion. If backup
        // is enabled later, _uploadOnce does not mistake it for a deletion made elsewhere.
        changes.deletionGeneration = deletionGeneration;
        changes.clearRevisionToken = true;
        changes.clearContentHash = true;
        changes.pausedReason = QStringLiteral("cloud_backup_deleted");
        const CloudBackupWorkState written = state.copyWith(changes);
        co_await self->_states->write(written);
        self->_conflicts.remove(_workKey(account, workId));
    };
    co_await _serialVoid(job);
}

// Uploads the work again after its remote copy was deleted, once the caller has confirmed that
// deletion. Unlike useLocal it leaves backup switched on.
QCoro::Task<> CloudBackupCoordinator::recreateAfterRemoteDeletion(QString workId, bool allowMetered,
                                                                  qint64 seenDeletionGeneration) {
    const std::shared_ptr<CloudBackupCoordinator> self = shared_from_this();
    const std::function<QCoro::Task<>()> job = [self, workId, allowMetered, seenDeletionGeneration]() -> QCoro::Task<> {
        const QString account = self->_requireAccount();
        const quint64 generation = self->_generation;
        const std::optional<CloudBackupWorkState> state = co_await self->_states->read(account, workId);
        self->_ensureCurrent(account, generation);
        // The choice needs a sign of an earlier remote copy: either the recorded deletion or a
        // revision still held here.
        if (!state || (state->pausedReason != QLatin1String("cloud_backup_deleted_remotely") && !state->revisionToken)) {
            throw StateError(QStringLiteral("cloud_backup_deleted_choice_not_available"));
        }
        const std::optional<CloudBackupRemoteWork> remote = co_await self->_remote->getWork(workId);
        self->_ensureCurrent(account, generation);
        // The remote must still list the work as deleted, with the generation the caller saw. If 4
        // was seen and the remote is at 5, or has a revision again, the work is paused anew for
        // another decision.
        if (!remote || remote->revisionToken || remote->deletionGeneration != seenDeletionGeneration) {
            const QString reason = QStringLiteral("cloud_backup_confirmation_stale");
            co_await self->_pauseConflict(account, reason, remote, *state, workId);
            co_return;
        }
        CloudBackupWorkState::Changes changes;
        changes.enabled = true;
        // An equal generation together with the cleared revision is exactly what _uploadOnce asks
        // for before it uploads over a deletion.
        changes.deletionGeneration = seenDeletionGeneration;
        changes.clearRevisionToken = true;
        changes.clearContentHash = true;
        changes.clearPausedReason = true;
        const CloudBackupWorkState written = state->copyWith(changes);
        co_await self->_states->write(written);
        self->_conflicts.remove(_workKey(account, workId));
        co_await self->_runBackup(account, true, workId, allowMetered);
    };
    co_await _serialVoid(job);
}

// Records the time only and starts no upload; a later recheckDueWork does that. Being queued, it
// waits for a running backup, whose closing write therefore cannot overwrite the new edit time.
// Signed out, it returns without an error.
QCoro::Task<> CloudBackupCoordinator::markLocalEdit(QString workId) {
    const std::shared_ptr<CloudBackupCoordinator> self = shared_from_this();
    const std::function<QCoro::Task<>()> job = [self, workId]() -> QCoro::Task<> {
        const std::optional<QString> account = self->_accountId;
        if (!account) co_return;
        self->_rememberWork(*account, workId);
        const std::optional<CloudBackupWorkState> state = co_await self->_states->read(*account, workId);
        if (!state) co_return;
        // The last verification no longer speaks for the content, so it must not hold back the
        // next run. Each edit also starts the quiet time again.
        self->_verifiedAt.remove(_workKey(*account, workId));
        CloudBackupWorkState::Changes changes;
        changes.lastEditedAt = self->_now();
        const CloudBackupWorkState written = state->copyWith(changes);
        co_await self->_states->write(written);
    };
    co_await _serialVoid(job);
}

QCoro::Task<QString> CloudBackupCoordinator::currentWorkContentHash(QString workId) {
    const std::shared_ptr<CloudBackupCoordinator> self = shared_from_this();
    const std::function<QCoro::Task<QString>()> job = [self, workId]() -> QCoro::Task<QString> {
        const std::optional<QString> account = self->_accountId;
        const quint64 generation = self->_generation;
        co_await self->_editors->waitForQuiescence(workId);
        // The account may be empty here: hashing works while signed out, and the check then
        // requires that the session stays that way.
        self->_ensureCurrent(account, generation);
        const PortableWorkBackupArchive archive = co_await self->_archives->capture(workId);
        co_return CloudBackupSnapshot::_contentFingerprint(archive.manifest());
    };
    const std::optional<QString> fingerprint = co_await _serial<QString>(job);
    // A value is owed to the caller, so a cancelled job becomes an error here instead of ending
    // quietly.
    if (!fingerprint) throw StateError(QStringLiteral("cloud_backup_handoff_cancelled"));
    co_return *fingerprint;
}

// Makes a backup and returns the remote entry only after proving that the device, the stored state
// and the remote hold the same content. Backup that was off is switched on for the run and off
// again, after a failure too.
QCoro::Task<CloudBackupRemoteWork> CloudBackupCoordinator::backupForHandoff(QString workId) {
    const std::shared_ptr<CloudBackupCoordinator> self = shared_from_this();
    const std::function<QCoro::Task<CloudBackupRemoteWork>()> job = [self, workId]() -> QCoro::Task<CloudBackupRemoteWork> {
        const QString account = self->_requireAccount();
        const quint64 generation = self->_generation;
        if (!self->_platform || !self->_platform->isForeground() ||
            !_networkAllowed(self->networkAccess(), false, true)) {
            throw StateError(QStringLiteral("cloud_backup_network_not_allowed"));
        }
        const std::optional<CloudBackupWorkState> before = co_await self->_states->read(account, workId);
        const bool wasOn = before && before->enabled;
        if (!wasOn) {
            CloudBackupWorkState::Changes on;
            on.enabled = true;
            const CloudBackupWorkState written = (before ? *before : CloudBackupWorkState::initial(account, workId)).copyWith(on);
            co_await self->_states->write(written);
        }
        std::optional<CloudBackupRemoteWork> verified;
        std::exception_ptr failure;
        try {
            co_await self->_runBackup(account, true, workId, false);
            self->_ensureCurrent(account, generation);
            const std::optional<CloudBackupWorkState> state = co_await self->_states->read(account, workId);
            // The run stores its failures instead of throwing them; here the stored reason becomes
            // the error.
            if (state && state->pausedReason) throw StateError(*state->pausedReason);
            co_await self->_editors->waitForQuiescence(workId);
            self->_ensureCurrent(account, generation);
            // Captured again after the upload: an edit made in the meantime gives another
            // fingerprint, and the handoff is refused below. The same comparison catches a run
            // that ended early without a pause.
            const PortableWorkBackupArchive archive = co_await self->_archives->capture(workId);
            const QString fingerprint = CloudBackupSnapshot::_contentFingerprint(archive.manifest());
            self->_ensureCurrent(account, generation);
            const std::optional<CloudBackupRemoteWork> remote = co_await self->_remote->getWork(workId);
            self->_ensureCurrent(account, generation);
            if (!remote || !remote->revisionToken || !state || state->revisionToken != remote->revisionToken ||
                state->contentHash != fingerprint || remote->contentHash != fingerprint) {
                throw StateError(QStringLiteral("cloud_backup_handoff_revision_not_verified"));
            }
            verified = remote;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!wasOn) co_await coordinatorSwitchOffAgain(self->_states, account, workId);
        if (failure) std::rethrow_exception(failure);
        co_return *verified;
    };
    const std::optional<CloudBackupRemoteWork> result = co_await _serial<CloudBackupRemoteWork>(job);
    if (!result) throw StateError(QStringLiteral("cloud_backup_handoff_cancelled"));
    co_return *result;
}

// Queues one unforced run for each given work, or for the known works of the account without a
// list. Signed out, it does nothing.
QCoro::Task<> CloudBackupCoordinator::recheckDueWork(std::optional<QStringList> workIds) {
    const std::shared_ptr<CloudBackupCoordinator> self = shared_from_this();
    if (!_accountId) co_return;
    const QString account = *_accountId;
    QStringList works;
    if (workIds) {
        works = *workIds;
    } else {
        const QList<CloudBackupWorkState> states = co_await _states->listForAccount(account);
        // Brings in works stored in earlier sessions, which are not remembered until they are
        // listed or touched.
        for (const CloudBackupWorkState &state : states) _rememberWork(account, state.workId);
        works = _knownWorks.value(account);
    }
    // Every job is queued at once, in order; the call waits for all of them. The first job
    // to run reads the account's states in one query; a work that this read shows with
    // nothing to do (backup off, paused for a decision, not due) ends there, the others are
    // read again on their own before anything is decided. Only a job of this call changes
    // a state between the two reads, and only its own work's, which is then read again.
    struct Preread {
        bool done = false;
        std::optional<QHash<QString, CloudBackupWorkState>> states;
        QSet<QString> touched;
    };
    const auto preread = std::make_shared<Preread>();
    std::vector<QCoro::Task<bool>> jobs;
    for (const QString &workId : std::as_const(works)) {
        const std::function<QCoro::Task<>()> job = [self, account, workId, preread]() -> QCoro::Task<> {
            // The account may have changed while the states were being listed. _serial compares
            // with the account present at queueing time, so this test ties the job to the account
            // the list was read for.
            if (self->_accountId != account) co_return;
            static const QStringList transient = {QStringLiteral("network_failed"), coordinatorRetryExhausted,
                                                  QStringLiteral("cloud_backup_session_expired")};
            if (!preread->done) {
                // Set before the attempt, so a query that fails is not repeated by each following
                // job.
                preread->done = true;
                try {
                    QHash<QString, CloudBackupWorkState> byWork;
                    for (const CloudBackupWorkState &state : co_await self->_states->listForAccount(account)) {
                        byWork.insert(state.workId, state);
                    }
                    preread->states = std::move(byWork);
                } catch (...) {
                    // A row the list cannot read: every job reads its own.
                }
                if (self->_accountId != account) co_return;
            }
            // A work listed twice is decided from the shared read only the first time; its second
            // job reads the state again, since the first may have changed it.
            if (preread->states && !preread->touched.contains(workId)) {
                const auto known = preread->states->constFind(workId);
                // For example, a work paused with "cloud_backup_later" is idle, while one paused
                // with "network_failed" goes on to the full read. _runBackup still applies the due
                // time to it.
                const bool idle = known == preread->states->constEnd() || !known->enabled ||
                                  (known->pausedReason ? !transient.contains(*known->pausedReason) : !self->_isDue(*known));
                if (idle) co_return;
            }
            preread->touched.insert(workId);
            const std::optional<CloudBackupWorkState> state = co_await self->_states->read(account, workId);
            if (state && state->enabled && state->pausedReason && transient.contains(*state->pausedReason) &&
                self->_platform && self->_platform->isForeground() &&
                self->networkAccess() == CloudBackupNetworkAccess::unmetered) {
                // An unforced run stops at any pause, so a passing one has to be cleared and
                // stored first. This happens only in the foreground on an unmetered network;
                // otherwise the pause stays for a later recheck.
                CloudBackupWorkState::Changes changes;
                changes.clearPausedReason = true;
                const CloudBackupWorkState written = state->copyWith(changes);
                co_await self->_states->write(written);
            }
            co_await self->_runBackup(account, false, workId, false);
        };
        // A QCoro task starts when it is created, so this call already places the job in the
        // queue; the loop below only collects the results.
        jobs.push_back(_serialVoid(job));
    }
    std::exception_ptr failure;
    for (QCoro::Task<bool> &job : jobs) {
        try {
            co_await std::move(job);
        } catch (...) {
            // The remaining jobs are still awaited after a failure, and the first exception is the
            // one reported at the end.
            if (!failure) failure = std::current_exception();
        }
    }
    if (failure) std::rethrow_exception(failure);
}

// Lifts the pause of works stopped by a quota reason but starts no upload; the next recheck finds
// them. An account other than the current one is ignored.
QCoro::Task<> CloudBackupCoordinator::resumeQuotaPaused(QString accountId) {
    const std::shared_ptr<CloudBackupCoordinator> self = shared_from_this();
    if (_accountId != accountId) co_return;
    const QList<CloudBackupWorkState> states = co_await _states->listForAccount(accountId);
    for (const CloudBackupWorkState &listed : states) {
        if (!coordinatorIsQuotaReason(listed.pausedReason)) continue;
        const QString workId = listed.workId;
        const std::function<QCoro::Task<>()> job = [self, accountId, workId]() -> QCoro::Task<> {
            if (self->_accountId != accountId) co_return;
            const quint64 generation = self->_generation;
            const std::optional<CloudBackupWorkState> state = co_await self->_states->read(accountId, workId);
            self->_ensureCurrent(accountId, generation);
            // Checked again inside the queue, because a job ahead of this one may have switched
            // the work off or paused it for another reason since it was listed.
            if (!state || !state->enabled || !coordinatorIsQuotaReason(state->pausedReason)) co_return;
            CloudBackupWorkState::Changes changes;
            changes.clearPausedReason = true;
            const CloudBackupWorkState written = state->copyWith(changes);
            co_await self->_states->write(written);
        };
        co_await _serialVoid(job);
    }
}

// ---------------------------------------------------------------- immediate operations

std::optional<CloudBackupConflict> CloudBackupCoordinator::conflictFor(const QString &workId) const {
    // Conflicts belong to an account, so signed out there is none to return. The caller gets a
    // copy that later changes do not touch.
    if (!_accountId) return std::nullopt;
    const auto found = _conflicts.constFind(_workKey(*_accountId, workId));
    if (found == _conflicts.constEnd()) return std::nullopt;
    return *found;
}

// Without a platform the answer is unknown, which _networkAllowed refuses for unforced runs.
CloudBackupNetworkAccess CloudBackupCoordinator::networkAccess() const {
    return _platform ? _platform->networkAccess() : CloudBackupNetworkAccess::unknown;
}

QCoro::Task<> CloudBackupCoordinator::dispose() {
    if (_disposed) co_return;
    const std::shared_ptr<CloudBackupCoordinator> self = shared_from_this();
    // Set before the first await, so a running job ends at its next check and jobs queued for an
    // account are dropped. The connections go next, so that no signal starts another recheck while
    // the platform is closing. A second call returns at once.
    _disposed = true;
    ++_generation;
    for (const QMetaObject::Connection &connection : std::as_const(_connections)) disconnect(connection);
    _connections.clear();
    if (_platform) co_await _platform->dispose();
}

} // namespace inkvale
