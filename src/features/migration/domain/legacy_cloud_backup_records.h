#pragma once

#include "shared/domain/app_exception.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace inkvale {

// A place the old product kept cloud copies in, as the back end lists it.
struct LegacyCloudBackupSource {
    QString id;
    QString label;

    bool operator==(const LegacyCloudBackupSource &) const = default;
};

// One backup file of the linked old account: a legacy cloud document.
struct LegacyCloudBackupRemoteFile {
    QString id;
    QString name;

    bool operator==(const LegacyCloudBackupRemoteFile &) const = default;
};

// One page of the account's backup list, in the server's order (newest first).
struct LegacyCloudBackupPage {
    QList<LegacyCloudBackupRemoteFile> items;
    // None on the last page.
    std::optional<QString> nextCursor;

    bool operator==(const LegacyCloudBackupPage &) const = default;
};

struct LegacyCloudBackupDownloadedFile {
    QByteArray bytes;
};

class LegacyCloudBackupRepositoryException : public AppException {
public:
    explicit LegacyCloudBackupRepositoryException(QString code) : AppException(code, code) {}
    QString toString() const override;
};

// Whether the signed-in account is linked to an old account. Unlinked carries only `linked`.
struct LegacyMigrationLinkStatus {
    bool linked = false;
    std::optional<QString> legacyUserId;
    std::optional<QDateTime> verifiedAt;
    std::optional<QString> pendingProvider;

    bool operator==(const LegacyMigrationLinkStatus &) const = default;
};

class LegacyMigrationStatusRepositoryException : public AppException {
public:
    explicit LegacyMigrationStatusRepositoryException(QString code) : AppException(code, code) {}
    QString toString() const override;
};

} // namespace inkvale
