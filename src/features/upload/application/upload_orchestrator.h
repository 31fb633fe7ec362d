#pragma once

#include "features/storage_remote/domain/remote_storage_repository.h"

#include <memory>

namespace inkvale {

// The way features upload images: a ticket, then the bytes as "image/jpeg".
class UploadOrchestrator {
public:
    explicit UploadOrchestrator(std::shared_ptr<RemoteStorageRepository> repository);

    virtual ~UploadOrchestrator() = default;
    virtual QCoro::Task<UploadedAsset> uploadBytes(QByteArray bytes, QString fileName, UploadScene scene);

private:
    std::shared_ptr<RemoteStorageRepository> _repository;
};

} // namespace inkvale
