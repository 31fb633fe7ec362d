/*
 * Keeps the remote side of a backup in plain containers and supplies fixed surroundings for the
 * engine. An upload runs as prepare, which records the declared digests under a session id and
 * names the missing ones, then uploadObject for those, then commit, which makes the declared set
 * the work's contents under a new revision. The containers have no lock, so calls have to stay on
 * one thread. The archive wrapper counts captures, while the platform and session classes give the
 * same answers throughout.
 */
#pragma once
// The backup engine on a real database and real files, with the back end in memory: the
// service's rules that matter for costs (only missing objects travel, revisions move on),
// every call counted and, when asked, answered after a delay.
#include "app/platform/app_clock.h"
#include "features/cloud_backup/application/cloud_backup_platform_adapter.h"
#include "features/cloud_backup/data/cloud_backup_local_archive_store.h"
#include "features/cloud_backup/data/cloud_backup_remote_repository.h"
#include "features/social_core/domain/user_session_controller.h"

#include <QHash>
#include <QSet>

namespace inkvale::bench {

class BenchCloudRemote final : public CloudBackupRemoteRepository {
public:
    // Created by prepare, but without a revision token until the first commit; digests holds the
    // set of the latest commit.
    struct Work {
        CloudBackupRemoteWork record;
        QSet<QString> digests;
    };
    QHash<QString, Work> works;
    // Work ids by first commit, since a QHash has no dependable order to list them in.
    QStringList order;
    // Shared by all works: a digest uploaded for one is not asked for again by another.
    QSet<QString> objects;
    QHash<QString, std::pair<QString, QSet<QString>>> uploads;
    int requests = 0;
    int uploadsSent = 0;
    int revisions = 0;
    qint64 delayMs = 0;

    // Counts before the wait, so a request still in flight is already in the total.
    QCoro::Task<> _answer() {
        ++requests;
        if (delayMs > 0) co_await AppClock::sleep(AppClock::system(), delayMs);
    }
    QCoro::Task<CloudBackupUploadSession> prepare(QString workId, std::optional<QString>, qint64 generation,
                                                  CloudBackupSnapshot snapshot, QString, QString, QString) override {
        co_await _answer();
        // A set, so content that occurs twice in the manifest is declared and asked for once.
        QSet<QString> declared{snapshot.manifestObject().sha256};
        for (const PortableBackupObject &object : snapshot.archive().manifest().objects()) declared.insert(object.sha256);
        // No method here removes a session, so size plus one is a fresh id: u-1, then u-2. Nothing
        // suspends between here and the insert, so overlapping calls cannot draw the same one.
        CloudBackupUploadSession session{QStringLiteral("u-%1").arg(uploads.size() + 1), {}};
        for (const QString &digest : declared) {
            // With three digests declared and one already stored, two are listed as missing.
            if (!objects.contains(digest)) session.missingSha256 << digest;
        }
        uploads.insert(session.id, {workId, declared});
        // Taken after the wait on purpose: an insert by another call during a suspension could
        // rehash the table and leave the reference dangling.
        Work &work = works[workId];
        work.record.workId = workId;
        work.record.deletionGeneration = generation;
        work.record.contentHash = snapshot.contentHash();
        co_return session;
    }
    QCoro::Task<> uploadObject(QByteArray, QString, QString digest) override {
        co_await _answer();
        ++uploadsSent;
        objects.insert(digest);
    }
    QCoro::Task<std::optional<QString>> commit(QString sessionId) override {
        co_await _answer();
        const auto upload = uploads.value(sessionId);
        Work &work = works[upload.first];
        // A later commit of the same work keeps its first place in the list.
        if (!order.contains(upload.first)) order << upload.first;
        work.digests = upload.second;
        // One counter serves all works, so tokens do not repeat: A gets r-1, B r-2, A again r-3.
        work.record.revisionToken = QStringLiteral("r-%1").arg(++revisions);
        work.record.committedAt = QDateTime::currentDateTimeUtc();
        // A copy: co_return of a non-const lvalue moves from it.
        const std::optional<QString> token = work.record.revisionToken;
        co_return token;
    }
    QCoro::Task<std::optional<CloudBackupRemoteWork>> getWork(QString workId) override {
        co_await _answer();
        // constFind adds no entry for an unknown id, as works[workId] would. A work prepared but
        // not yet committed is reported as absent too.
        const auto found = works.constFind(workId);
        if (found == works.constEnd() || !found->record.revisionToken) co_return std::nullopt;
        co_return found->record;
    }
    QCoro::Task<QList<CloudBackupRemoteWork>> listWorks() override {
        co_await _answer();
        QList<CloudBackupRemoteWork> listed;
        for (const QString &workId : std::as_const(order)) listed << works[workId].record;
        co_return listed;
    }
    // Without co_await or co_return this is an ordinary function: it throws at the call itself,
    // not when the task is awaited, and adds nothing to requests.
    QCoro::Task<PortableWorkBackupManifest> readManifest(QString) override {
        throw StateError(QStringLiteral("not in this bench"));
    }
    QCoro::Task<PortableWorkBackupArchive> readArchive(QString) override {
        throw StateError(QStringLiteral("not in this bench"));
    }
    QCoro::Task<qint64> deleteWork(QString workId) override {
        co_await _answer();
        // Returns the generation after the increment, so 2 becomes 3 and 3 is the answer.
        co_return ++works[workId].record.deletionGeneration;
    }
};

// Counts the captures of the store it wraps.
class BenchCountingArchives final : public CloudBackupLocalArchiveStore {
public:
    explicit BenchCountingArchives(std::shared_ptr<CloudBackupLocalArchiveStore> inner) : _inner(std::move(inner)) {}
    QCoro::Task<PortableWorkBackupArchive> capture(QString workId) override {
        // Counted before the inner call, so a capture that throws is included.
        ++captures;
        co_return co_await _inner->capture(workId);
    }
    QCoro::Task<> restore(PortableWorkBackupArchive archive, std::function<void()> stillCurrent, QString workId) override {
        co_await _inner->restore(archive, stillCurrent, workId);
    }
    int captures = 0;

private:
    std::shared_ptr<CloudBackupLocalArchiveStore> _inner;
};

class BenchPlatform final : public CloudBackupPlatformAdapter {
public:
    bool isForeground() const override { return true; }
    CloudBackupNetworkAccess networkAccess() const override { return CloudBackupNetworkAccess::unmetered; }
    QCoro::Task<> dispose() override { co_return; }
};

// Signed in from construction on: a token refresh is ignored and expireSession leaves the state as
// it is.
class BenchSession final : public UserSessionController {
public:
    explicit BenchSession(QString userId = QStringLiteral("bench-user"), QString token = QStringLiteral("token")) {
        UserIdentity identity;
        identity.kind = UserIdentityKind::authenticated;
        identity.id = std::move(userId);
        _state = UserSessionState{UserSessionStatus::authenticated, identity, std::move(token), std::nullopt};
    }
    UserSessionState state() const override { return _state; }
    bool startBackgroundRestore() override { return false; }
    void applyTokenRefresh(const QString &, const Json &) override {}
    QCoro::Task<> expireSession() override { co_return; }

private:
    UserSessionState _state;
};

} // namespace inkvale::bench
