#pragma once

#include "features/cloud_backup/data/cloud_storage_summary_source.h"
#include "features/cloud_backup/domain/cloud_backup_remote_records.h"
#include "features/cloud_backup/domain/cloud_backup_work_state.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace inkvale {

// One work of the cloud space: its local title (none when it is not on this device), its
// cloud record and this device's backup state, each when known.
struct CloudWorkRow {
    QString workId;
    std::optional<QString> localTitle;
    std::optional<CloudBackupRemoteWork> remote;
    std::optional<CloudBackupWorkState> state;
    // The title the cloud copy carries, for a work not on this device.
    std::optional<QString> cloudTitle;

    // The local title, else the cloud copy's, else the work id.
    QString displayText() const { return localTitle ? *localTitle : cloudTitle.value_or(workId); }
};

enum class CloudSpaceAction { recreate, enable, disable, backupNow, restore, remove, resolve };

// Which colour of the theme a text or icon takes.
enum class CloudSpaceTone { muted, primary, error };

// What a work's tile shows.
struct CloudSpaceTile {
    QString title;
    bool enabled = false;
    bool paused = false;
    CloudSpaceTone iconTone = CloudSpaceTone::muted;
    QString status;
    CloudSpaceTone statusTone = CloudSpaceTone::muted;
    // The cloud copy was deleted on another device.
    bool deletedRemotely = false;
    // Size, commit time and device of the cloud copy, when there is one.
    std::optional<QString> details;
    QList<CloudSpaceAction> actions;
};

// The storage figures of the usage section.
struct CloudSpaceUsage {
    qint64 usedBytes = 0;
    qint64 quotaBytes = 0;
    qint64 backupBytes = 0;
    qint64 otherBytes = 0;
    bool blocked = false;
    bool nearQuota = false;
    // 0 to 1.
    double fill = 0;
};

namespace cloud_space {

// "1023 B", "1.0 KiB" … "1024.0 KiB", "1.0 MiB" and up; a full stop in every language.
QString bytes(qint64 bytes);
CloudSpaceUsage usage(const CloudStorageSummary &summary, qint64 backupBytes);
// The sum of the rows' cloud sizes.
qint64 backupBytes(const QList<CloudWorkRow> &rows);
// The text of a pause reason in the interface language; an unknown reason is named by its code.
QString pauseDescription(const QString &reason);
// The locale's short date and "HH:mm".
QString dateTime(const QDateTime &instant);
CloudSpaceTile tile(const CloudWorkRow &row);
// Rows from the local titles, the cloud records and the states (ids in that order of first
// appearance, without the excluded ones): the focus work first, the rest by display text in
// UTF-16 code units.
QList<CloudWorkRow> mergeRows(const QList<std::pair<QString, QString>> &localTitles,
                              const QList<CloudBackupRemoteWork> &records, const QList<CloudBackupWorkState> &states,
                              const QStringList &excluded, const std::optional<QString> &focusWorkId,
                              const QHash<QString, QString> &cloudTitles = {});

} // namespace cloud_space

} // namespace inkvale
