#pragma once

#include "app/platform/app_clock.h"
#include "features/cloud_backup/domain/cloud_backup_remote_records.h"
#include "features/cloud_backup/domain/cloud_backup_snapshot.h"
#include "features/cloud_backup/domain/portable_work_backup_archive.h"
#include "shared/data/http_transport.h"
#include "shared/data/json_support.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>


namespace inkvale {

class ApiPath;
class UserAuthFeatureConfig;
class UserSessionController;

// The back end's cloud backup service: a work is a series of revisions, each one portable
// backup uploaded by prepare, upload of the missing objects, commit.
class CloudBackupRemoteRepository {
public:
    virtual ~CloudBackupRemoteRepository() = default;

    virtual QCoro::Task<CloudBackupUploadSession> prepare(QString workId, std::optional<QString> baseRevisionToken,
                                                          qint64 deletionGeneration, CloudBackupSnapshot snapshot,
                                                          QString idempotencyKey, QString sourceDeviceId,
                                                          QString sourceDeviceName) = 0;
    virtual QCoro::Task<> uploadObject(QByteArray bytes, QString sessionId, QString sha256) = 0;
    // The new revision token, or nothing when the answer names none.
    virtual QCoro::Task<std::optional<QString>> commit(QString sessionId) = 0;
    // Nothing when the server has no record of the work (404).
    virtual QCoro::Task<std::optional<CloudBackupRemoteWork>> getWork(QString workId) = 0;
    virtual QCoro::Task<QList<CloudBackupRemoteWork>> listWorks() = 0;
    // The current revision's manifest, downloaded and checked against the declaration.
    virtual QCoro::Task<PortableWorkBackupManifest> readManifest(QString workId) = 0;
    // The current revision whole, every object checked for size and digest, verified.
    virtual QCoro::Task<PortableWorkBackupArchive> readArchive(QString workId) = 0;
    // The work's new deletion generation.
    virtual QCoro::Task<qint64> deleteWork(QString workId) = 0;
};

// The client over the back end configured in `UserAuthFeatureConfig` (https, or http to
// loopback only), with the signed-in session's token and an HTTP client of its own.
//
// What it never does: follow a redirect (the token stays with the configured host), insert
// an id into a path as more than one percent-encoded segment, or read an answer without
// limits. A request ends with a time-out when no byte has moved for the inactivity limit,
// JSON answers are capped at 16 MiB ("cloud_backup_response_invalid"), and a download is
// aborted as soon as it passes its declared size ("cloud_backup_object_size_mismatch"). The
// declared sizes are the server's word, so a manifest past answerMaxBytes, an object past
// objectMaxBytes or a revision past archiveMaxBytes in all is refused before its bytes are
// asked for ("cloud_backup_archive_too_large"). No byte of a failed read reaches the caller.
class InkvaleCloudBackupRepository final : public CloudBackupRemoteRepository {
public:
    static constexpr qint64 defaultInactivityLimitMs = 120'000;
    static constexpr qint64 answerMaxBytes = 16 * 1024 * 1024;
    // A revision is held in memory whole while it is checked and restored: the caps of a
    // works backup archive's entry and (a quarter of) its total.
    static constexpr qint64 objectMaxBytes = qint64(256) * 1024 * 1024;
    static constexpr qint64 archiveMaxBytes = qint64(1024) * 1024 * 1024;

    InkvaleCloudBackupRepository(std::shared_ptr<UserAuthFeatureConfig> config,
                                 std::shared_ptr<UserSessionController> session,
                                 std::shared_ptr<AppClock> clock = AppClock::system(),
                                 qint64 inactivityLimitMs = defaultInactivityLimitMs);
    ~InkvaleCloudBackupRepository() override;

    QCoro::Task<CloudBackupUploadSession> prepare(QString workId, std::optional<QString> baseRevisionToken,
                                                  qint64 deletionGeneration, CloudBackupSnapshot snapshot,
                                                  QString idempotencyKey, QString sourceDeviceId,
                                                  QString sourceDeviceName) override;
    QCoro::Task<> uploadObject(QByteArray bytes, QString sessionId, QString sha256) override;
    QCoro::Task<std::optional<QString>> commit(QString sessionId) override;
    QCoro::Task<std::optional<CloudBackupRemoteWork>> getWork(QString workId) override;
    QCoro::Task<QList<CloudBackupRemoteWork>> listWorks() override;
    QCoro::Task<PortableWorkBackupManifest> readManifest(QString workId) override;
    QCoro::Task<PortableWorkBackupArchive> readArchive(QString workId) override;
    QCoro::Task<qint64> deleteWork(QString workId) override;

    // Closes the HTTP client: later calls fail with "cloud_backup_client_closed".
    void close();

    // The answer check: an empty body or a JSON value that is not an object counts as {};
    // a body that is not JSON fails with the parser's error whatever the status; a status
    // outside 2xx, or "ok": false, fails with the "error" text (else
    // "cloud_backup_request_failed") and the status.
    static Json _ensureSuccess(int status, const QByteArray &body);
    static CloudBackupRemoteWork _workFromJson(const Json &record);
    // A declared descriptor, validated by the format's rules.
    static PortableBackupObject _objectFromJson(const Json &descriptor);
    // The total of the distinct objects of "manifest" and "objects", when every entry names
    // a text digest and a numeric size.
    static std::optional<qint64> _workSizeBytes(const Json &record);

private:
    struct Answer {
        int status = 0;
        QByteArray body;
    };
    struct Declared {
        PortableWorkBackupManifest manifest;
        QList<PortableBackupObject> objects;
    };
    // `maxBody` caps a 2xx body (a download's declared size); other answers take the JSON cap.
    // `stopOn404` answers a 404 at once, without its body.
    QCoro::Task<Answer> _transfer(QByteArray verb, ApiPath path, QByteArray body, QByteArray contentType,
                                  qint64 maxBody = answerMaxBytes, bool stopOn404 = false);
    QCoro::Task<Json> _sendJson(QByteArray verb, ApiPath path, std::optional<Json> body);
    QCoro::Task<QByteArray> _downloadObject(QString workId, PortableBackupObject descriptor);
    QCoro::Task<Declared> _readDeclaredManifest(QString workId);
    QString _bearerToken() const;

    std::shared_ptr<UserAuthFeatureConfig> _config;
    std::shared_ptr<UserSessionController> _session;
    std::shared_ptr<AppClock> _clock;
    qint64 _inactivityLimitMs;
    HttpTransport _transport;
    bool _closed = false;
};

} // namespace inkvale
