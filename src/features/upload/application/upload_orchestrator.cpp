/*
 * Uploads in two awaited steps, since the file call needs the ticket that the first call returns.
 * An exception from either step goes straight to the caller, and nothing is retried.
 */
#include "features/upload/application/upload_orchestrator.h"

namespace inkvale {

UploadOrchestrator::UploadOrchestrator(std::shared_ptr<RemoteStorageRepository> repository)
    : _repository(std::move(repository)) {}

QCoro::Task<UploadedAsset> UploadOrchestrator::uploadBytes(QByteArray bytes, QString fileName, UploadScene scene) {
    const UploadTicket ticket = co_await _repository->createUploadTicket(fileName, scene);
    const RemoteObjectDescriptor stored =
        co_await _repository->uploadFile(std::move(bytes), QStringLiteral("image/jpeg"), ticket);
    co_return UploadedAsset{stored.url, stored.objectKey};
}

} // namespace inkvale
