#pragma once

#include "shared/data/http_transport.h"
#include "app/platform/app_clock.h"
#include "features/storage_remote/domain/remote_storage_repository.h"

#include <memory>


namespace inkvale {

class UserAuthFeatureConfig;
class UserSessionController;

struct InkvaleUploadRepositoryOptions {
    std::shared_ptr<AppClock> clock = AppClock::system();
    // An upload that makes no progress for this long is given up ("network_timeout").
    qint64 stallTimeoutMs = 30'000;
};

// Uploads to the back end's "/upload/file": one POST of the raw bytes per file, with the
// session's bearer token. Nothing is retried.
//
// Failures: a full storage (507, or "upload_storage_quota_exceeded") is a
// StorageQuotaExceededException; any other answer outside 2xx a SocialApiException with the
// server's "error", else "message", else "上传失败（HTTP <status>）", its status and retry hint;
// an answer that is not JSON or lacks the item is "malformed_response"; a stalled or lost
// connection "network_timeout" or "network_unavailable".
class InkvaleUploadRepository final : public RemoteStorageRepository {
public:
    InkvaleUploadRepository(std::shared_ptr<UserAuthFeatureConfig> config, std::shared_ptr<UserSessionController> session,
                            InkvaleUploadRepositoryOptions options = {});
    ~InkvaleUploadRepository() override;

    QCoro::Task<UploadTicket> createUploadTicket(QString fileName, UploadScene scene) override;
    QCoro::Task<RemoteObjectDescriptor> uploadFile(QByteArray bytes, QString contentType, UploadTicket ticket) override;
    void close();
    bool isClosed() const { return !_transport; }

    // ASCII letters, digits, ".", "_" and "-" only; a base left empty becomes "upload-<nowMs>".
    static QString asciiSafeFileName(const QString &name, qint64 nowMs);

private:
    std::shared_ptr<UserAuthFeatureConfig> _config;
    std::shared_ptr<UserSessionController> _session;
    InkvaleUploadRepositoryOptions _options;
    std::unique_ptr<HttpTransport> _transport;
};

} // namespace inkvale
