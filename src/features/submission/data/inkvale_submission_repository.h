#pragma once

#include "features/submission/data/submission_repository.h"

#include <QHash>

#include <memory>

namespace inkvale {

class AppClock;
class AppPreferences;
class InkvaleSocialClient;

// Over the shared back-end client. The object ids of uploaded packages are kept in memory and
// in the preferences ("publication.package.<package key>"); the idempotency key of a pending
// create lives in memory until that create succeeds.
class InkvaleSubmissionRepository final : public SubmissionRepository {
public:
    static constexpr int listPageSize = 100;
    // A reviewer's download of someone else's package.
    static constexpr qint64 packageDownloadMaxBytes = 16LL * 1024 * 1024;

    InkvaleSubmissionRepository(std::shared_ptr<InkvaleSocialClient> client, std::shared_ptr<AppPreferences> preferences,
                                std::shared_ptr<AppClock> clock);

    QCoro::Task<SocialPagedResponse<SubmissionItem>> listSubmissions(std::optional<QString> communityId = std::nullopt,
                                                                    bool mine = false) override;
    QCoro::Task<SubmissionItem> createSubmission(SubmissionCreateDraft draft) override;
    QCoro::Task<SubmissionItem> withdrawSubmission(QString submissionId) override;
    QCoro::Task<SubmissionItem> updateSubmissionStatus(QString submissionId, SubmissionStatus status, QString reason,
                                                       QString reviewNote) override;
    QCoro::Task<std::optional<Json>> fetchReadingSnapshot(QString submissionId) override;

    // The lower-case hex SHA-256 of "<account>:<community>:<work>:<revision>:<content hash>".
    static QString packageKey(const QString &accountId, const SubmissionCreateDraft &draft);
    // The upload's JSON text, {"bytesBase64": the standard Base64 of the bytes}.
    static QByteArray uploadBody(const QByteArray &packageBytes);
    // The create body: the draft's request, the object id, the snapshot's display subset and
    // the idempotency key.
    static Json createBody(const SubmissionCreateDraft &draft, const QString &objectId, const QString &idempotencyKey);
    // Reads a package file into a reading snapshot within the package limits.
    static Json readingSnapshotOf(const QByteArray &packageBytes);
    // The same on a worker: inflating and parsing up to the limits takes far longer than a frame.
    static QCoro::Task<Json> readingSnapshotOffThread(QByteArray packageBytes);

private:
    QCoro::Task<SubmissionItem> _create(const SubmissionCreateDraft &draft, bool retryAllowed);

    const std::shared_ptr<InkvaleSocialClient> _client;
    const std::shared_ptr<AppPreferences> _preferences;
    const std::shared_ptr<AppClock> _clock;
    QHash<QString, QString> _objectIds;
    QHash<QString, QString> _idempotencyKeys;
};

} // namespace inkvale
