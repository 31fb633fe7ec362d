#pragma once

#include "shared/data/json_support.h"
#include "shared/domain/app_exception.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace inkvale {

// A stored backup state that cannot be used: its text names the reason
// ("cloud_backup_state_invalid", "cloud_backup_state_owner_mismatch").
class CloudBackupStateFormatError : public AppException {
public:
    explicit CloudBackupStateFormatError(QString message)
        : AppException(QStringLiteral("format_error"), std::move(message)) {}
};

// What the backup engine knows of one work for one account. Times are instants; read back
// from storage they are in UTC.
struct CloudBackupWorkState {
    QString accountId;
    QString workId;
    bool enabled = false;
    qint64 deletionGeneration = 0;
    std::optional<QString> revisionToken;
    std::optional<QString> contentHash;
    std::optional<QDateTime> lastSuccessfulAt;
    std::optional<QDateTime> lastEditedAt;
    std::optional<QString> pausedReason;

    // Backup off, generation 0, nothing else known.
    static CloudBackupWorkState initial(QString accountId, QString workId);

    struct Changes {
        std::optional<bool> enabled;
        std::optional<qint64> deletionGeneration;
        std::optional<QString> revisionToken;
        std::optional<QString> contentHash;
        std::optional<QDateTime> lastSuccessfulAt;
        std::optional<QDateTime> lastEditedAt;
        std::optional<QString> pausedReason;
        // A clear flag wins over a value given beside it.
        bool clearRevisionToken = false;
        bool clearContentHash = false;
        bool clearPausedReason = false;
    };
    // The owner never changes.
    CloudBackupWorkState copyWith(const Changes &changes) const;

    // Fails with "cloud_backup_state_owner_mismatch" when the object names another owner;
    // members of the wrong kind read as absent, except a generation that is no number.
    static CloudBackupWorkState fromJson(const Json &object, const QString &accountId, const QString &workId);
    Json toJson() const;
    // ISO-8601 with milliseconds (microseconds never occur here): UTC with "Z", a local
    // time without a zone.
    static QString formatInstant(const QDateTime &instant);

    bool operator==(const CloudBackupWorkState &other) const = default;
};

} // namespace inkvale
