#pragma once

#include "shared/data/json_support.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace inkvale::test {

// The back end's cloud backups of one account: objects by SHA-256 shared by all its works,
// the works' records, uploads under way and the account's quota.
struct FakeCloudBackupAccount {
    struct Work {
        QString workId;
        std::optional<QString> revisionToken;
        qint64 deletionGeneration = 0;
        std::optional<QString> contentHash;
        std::optional<QString> sourceDeviceId;
        std::optional<QString> sourceDeviceName;
        std::optional<QDateTime> committedAt;
        // The current revision's manifest descriptor and object descriptors; null without one.
        Json manifest;
        Json objects;

        // The record as the API sends it.
        Json toJson() const;
        // The digests the current revision declares, manifest first.
        QStringList digests() const;
    };
    struct Upload {
        QString id;
        QString workId;
        std::optional<QString> baseRevisionToken;
        qint64 deletionGeneration = 0;
        Json manifest;
        Json objects;
        QString idempotencyKey;
        QString contentHash;
        QString sourceDeviceId;
        QString sourceDeviceName;
        QSet<QString> uploaded;
        bool expired = false;
        bool committed = false;

        QStringList declaredDigests() const;
    };

    QHash<QString, QByteArray> objects;
    // By work id, and the ids in the order the works were first committed.
    QHash<QString, Work> works;
    QStringList workOrder;
    QHash<QString, Upload> uploads;
    QHash<QString, QString> uploadByIdempotencyKey;
    qint64 quotaBytes = qint64(10) * 1024 * 1024 * 1024;

    // The stored objects' bytes.
    qint64 storedBytes() const;
};

// The server model behind the cloud backup endpoints, per account (the bearer's user id).
class FakeCloudBackupModel {
public:
    QHash<QString, FakeCloudBackupAccount> accounts;
    // The quota new accounts start with.
    qint64 defaultQuotaBytes = qint64(10) * 1024 * 1024 * 1024;
    // After this many objects an upload is expired ("cloud_backup_session_expired"); never
    // when unset.
    std::optional<int> expireUploadsAfter;
    // "GET /user/storage-summary" answers this status (401, 500) instead of the summary.
    std::optional<int> storageSummaryStatus;
    // How late every answer of the backup itself (prepare, upload, commit, list, read, download,
    // delete) leaves, so a backup can be caught while it runs.
    int answerDelayMs = 0;
    // The counter behind revision tokens ("r-<n>") and upload ids ("u-<n>").
    int revisions = 0;
    int uploadCount = 0;

    FakeCloudBackupAccount &account(const QString &userId);
    void setQuotaBytes(const QString &userId, qint64 bytes) { account(userId).quotaBytes = bytes; }
};

} // namespace inkvale::test
