#pragma once

#include "shared/domain/app_exception.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace inkvale {

// A failure of the cloud backup API: a snake_case code and, for failures the server
// answered, its HTTP status.
class CloudBackupRemoteException : public AppException {
public:
    explicit CloudBackupRemoteException(QString code, std::optional<int> status = std::nullopt);

    std::optional<int> status() const { return httpStatus(); }
    // "CloudBackupRemoteException(<code>, <status or null>)".
    QString toString() const override;
};

// The server's answer to a prepare: the upload's id and the digests it still lacks, in the
// server's order.
struct CloudBackupUploadSession {
    QString id;
    QStringList missingSha256;

    bool operator==(const CloudBackupUploadSession &) const = default;
};

// The server's record of one backed-up work.
struct CloudBackupRemoteWork {
    QString workId;
    // None: the server holds no live revision (the work was deleted there, its record kept).
    std::optional<QString> revisionToken;
    qint64 deletionGeneration = 0;
    std::optional<QString> contentHash;
    std::optional<QString> sourceDeviceName;
    // In UTC.
    std::optional<QDateTime> committedAt;
    // The distinct objects of the current revision, manifest included; none when unknown.
    std::optional<qint64> sizeBytes;

    bool operator==(const CloudBackupRemoteWork &) const = default;
};

} // namespace inkvale
