#pragma once

#include "features/migration/data/legacy_account_request.h"
#include "features/migration/domain/legacy_cloud_backup_records.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace inkvale {

// The cloud copies the old product kept for the linked old account: sources, pages of
// backup files, and a file's bytes. Failures are LegacyCloudBackupRepositoryException.
class LegacyCloudBackupRepository {
public:
    virtual ~LegacyCloudBackupRepository() = default;

    virtual QCoro::Task<QList<LegacyCloudBackupSource>> listSources() = 0;
    virtual QCoro::Task<LegacyCloudBackupPage> listBackups(std::optional<QString> cursor = std::nullopt) = 0;
    virtual QCoro::Task<LegacyCloudBackupDownloadedFile> download(LegacyCloudBackupRemoteFile file) = 0;
    virtual void close() = 0;
};

// Over a plain client of its own: GET only, no retry or refresh, given up after 30 s, and a
// download past 32 MiB is refused ("legacy_cloud_backup_download_too_large").
class InkvaleLegacyCloudBackupRepository final : public LegacyCloudBackupRepository {
public:
    static constexpr qint64 maxDownloadBytes = qint64(32) * 1024 * 1024;

    InkvaleLegacyCloudBackupRepository(std::shared_ptr<UserAuthFeatureConfig> config,
                                       std::shared_ptr<UserSessionController> session,
                                       std::shared_ptr<AppClock> clock = AppClock::system(),
                                       qint64 timeoutMs = PlainApiClient::defaultTimeoutMs,
                                       qint64 maxAnswerBytes = maxDownloadBytes);

    QCoro::Task<QList<LegacyCloudBackupSource>> listSources() override;
    QCoro::Task<LegacyCloudBackupPage> listBackups(std::optional<QString> cursor = std::nullopt) override;
    QCoro::Task<LegacyCloudBackupDownloadedFile> download(LegacyCloudBackupRemoteFile file) override;
    void close() override { _requests.close(); }

private:
    QCoro::Task<QByteArray> _get(QString encodedPath, QString encodedQuery, bool download);

    LegacyAccountRequester _requests;
};

} // namespace inkvale
