#pragma once

#include "features/storage_remote/domain/remote_storage_records.h"

#include <QByteArray>

#include <qcoro/qcorotask.h>

namespace inkvale {

// The back end's file storage: a ticket names where to post a file, the upload stores it.
class RemoteStorageRepository {
public:
    virtual ~RemoteStorageRepository() = default;
    virtual QCoro::Task<UploadTicket> createUploadTicket(QString fileName, UploadScene scene) = 0;
    virtual QCoro::Task<RemoteObjectDescriptor> uploadFile(QByteArray bytes, QString contentType, UploadTicket ticket) = 0;
};

} // namespace inkvale
