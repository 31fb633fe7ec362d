/*
 * Turns cloud backup data into what a storage view shows: usage figures, formatted sizes and
 * times, and tiles with their texts and actions. mergeRows joins local titles, remote records and
 * backup states into one row per work. backupBytes adds up the remote sizes of such rows, and tile
 * derives the status, details and permitted actions of a single row. Finished texts are stored in
 * the tile, so a tile has to be built again after a language change.
 */
#include "features/cloud_backup/presentation/cloud_space_model.h"

#include "app/platform/platform_profile.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"

#include <QLocale>
#include <QSet>

#include <algorithm>

namespace inkvale::cloud_space {

namespace {
constexpr QLatin1StringView deletedReason{"cloud_backup_deleted"};
constexpr QLatin1StringView deletedRemotelyReason{"cloud_backup_deleted_remotely"};

// One decimal digit, rounded half away from zero, whatever the language.
QString oneDecimal(qint64 bytes, qint64 unit) {
    // Half a unit is added before the division, so 2000 bytes in units of 1024 give (20000 + 512)
    // / 1024 = 20, shown as "2.0".
    const qint64 tenths = (bytes * 10 + unit / 2) / unit;
    return QStringLiteral("%1.%2").arg(tenths / 10).arg(tenths % 10);
}
} // namespace

QString bytes(qint64 value) {
    // Negative values take this branch too and are printed as they are.
    if (value < 1024) return QString::number(value) + QStringLiteral(" B");
    if (value >= 1048576) {
        // Large values without overflow: whole units first.
        const qint64 whole = value / 1048576;
        const qint64 rest = value % 1048576;
        const qint64 tenths = (rest * 10 + 524288) / 1048576;
        // The tenths can round up to 10, which has to carry into the whole part: 2097151 bytes
        // give whole 1 and tenths 10, shown as "2.0 MiB".
        return QStringLiteral("%1.%2 MiB").arg(whole + tenths / 10).arg(tenths % 10);
    }
    return oneDecimal(value, 1024) + QStringLiteral(" KiB");
}

CloudSpaceUsage usage(const CloudStorageSummary &summary, qint64 backup) {
    CloudSpaceUsage figures;
    figures.usedBytes = summary.usedBytes;
    figures.quotaBytes = summary.quotaBytes;
    figures.backupBytes = backup;
    // The two totals are separate inputs and may disagree; a backup figure above the used bytes
    // gives 0 here, not a negative size.
    figures.otherBytes = std::max<qint64>(0, summary.usedBytes - backup);
    // Usage exactly at the quota already blocks, and so does a quota of zero or less.
    figures.blocked = summary.quotaBytes <= 0 || summary.usedBytes >= summary.quotaBytes;
    // 80 per cent in integers; the quota is below 2^62 on any real account, anything larger
    // is compared in long double.
    const long double used = summary.usedBytes;
    const long double quota = summary.quotaBytes;
    // With a quota of 1000 this turns true at 800 used bytes. It excludes blocked, so the two
    // flags are never set together.
    figures.nearQuota = !figures.blocked && used * 5 >= quota * 4;
    // Without a positive quota the fill is full, in line with blocked, and the division below is
    // avoided.
    if (summary.quotaBytes < 1) {
        figures.fill = 1;
    } else {
        figures.fill = std::clamp(double(used / quota), 0.0, 1.0);
    }
    return figures;
}

qint64 backupBytes(const QList<CloudWorkRow> &rows) {
    qint64 total = 0;
    for (const CloudWorkRow &row : rows) {
        // A row without a remote record, or whose record has no size, adds nothing.
        if (row.remote && row.remote->sizeBytes) total += *row.remote->sizeBytes;
    }
    return total;
}

QString pauseDescription(const QString &reason) {
    static const struct {
        QLatin1StringView reason;
        QLatin1StringView key;
    } texts[] = {
        {QLatin1StringView("cloud_backup_quota_exceeded"), MessageKeys::cloudSpacePauseQuotaExceeded},
        {QLatin1StringView("cloud_backup_quota_unavailable"), MessageKeys::cloudSpacePauseQuotaUnavailable},
        {QLatin1StringView("cloud_backup_later"), MessageKeys::cloudSpacePauseLater},
        {QLatin1StringView("cloud_backup_cas_conflict"), MessageKeys::cloudSpacePauseCasConflict},
        {QLatin1StringView("cloud_backup_deleted_remotely"), MessageKeys::cloudSpacePauseDeletedRemotely},
        {QLatin1StringView("cloud_backup_session_expired"), MessageKeys::cloudSpacePauseSessionExpired},
        {QLatin1StringView("cloud_backup_retry_exhausted"), MessageKeys::cloudSpacePauseRetryExhausted},
        {QLatin1StringView("cloud_backup_remote_changed"), MessageKeys::cloudSpacePauseRemoteChanged},
        {QLatin1StringView("cloud_backup_restore_requested"), MessageKeys::cloudSpacePauseRestoreRequested},
        {QLatin1StringView("cloud_backup_confirmation_stale"), MessageKeys::cloudSpacePauseConfirmationStale},
        {QLatin1StringView("auth_required"), MessageKeys::cloudSpacePauseSignInAgain},
    };
    // Codes must match in full, including case. A new code needs an entry in the table, or it gets
    // the general text below.
    for (const auto &text : texts) {
        if (reason == text.reason) return appText(text.key);
    }
    // Any other code is the server's or the client's word for a failure: not for the author.
    return appText(MessageKeys::cloudSpacePauseOtherReason);
}

QString dateTime(const QDateTime &instant) {
    const QLocale locale = AppLanguage::current();
    // Date and time are both taken from the converted value, so they stay together: 23:30 UTC
    // becomes 01:30 of the next day at UTC+2. The time is in 24-hour form in every language.
    const QDateTime local = instant.toLocalTime();
    return locale.toString(local.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           local.time().toString(QStringLiteral("HH:mm"));
}

CloudSpaceTile tile(const CloudWorkRow &row) {
    CloudSpaceTile tile;
    tile.title = row.displayText();
    const std::optional<QString> reason = row.state ? row.state->pausedReason : std::nullopt;
    tile.enabled = row.state && row.state->enabled;
    // A work with deletedReason shows as enabled or disabled, not as paused. Its reason remains
    // set, though, and still counts in the action rules below.
    tile.paused = reason && *reason != deletedReason;
    tile.iconTone = tile.paused ? CloudSpaceTone::error : tile.enabled ? CloudSpaceTone::primary : CloudSpaceTone::muted;
    if (tile.paused) {
        tile.status = appText(MessageKeys::cloudSpacePaused) + QStringLiteral(" · ") + pauseDescription(*reason);
        tile.statusTone = CloudSpaceTone::error;
    } else {
        tile.status = appText(tile.enabled ? MessageKeys::cloudSpaceEnabled : MessageKeys::cloudSpaceDisabled);
    }
    const bool L = row.localTitle.has_value();
    const bool R = row.remote.has_value();
    const bool Rt = R && row.remote->revisionToken.has_value();
    const bool S = row.state.has_value();
    const bool St = S && row.state->revisionToken.has_value();
    // An empty optional compares unequal, so this is false without a state or a reason.
    const bool deletedRemotely = reason == deletedRemotelyReason;
    // This sign of a remote deletion comes from the tokens alone: the remote record has lost its
    // revision token while the state still holds one. deletedRemotely above comes from the pause
    // reason, and the two can differ.
    const bool D = R && !Rt && S && St;
    tile.deletedRemotely = D;
    if (R) {
        const CloudBackupRemoteWork &remote = *row.remote;
        const QString unknown = appText(MessageKeys::cloudSpaceUnknown);
        tile.details = appText(MessageKeys::cloudSpaceWorkDetails, {},
                               {bytes(remote.sizeBytes.value_or(0)),
                                remote.committedAt ? dateTime(*remote.committedAt) : unknown,
                                remote.sourceDeviceName.value_or(unknown)});
    }
    // Either sign of deletion is enough, but the remote record must be there without a token. With
    // L, S, St and R set and Rt not, D is true and recreate is the only action, as each later rule
    // fails.
    if (L && S && (deletedRemotely || St) && R && !Rt) tile.actions << CloudSpaceAction::recreate;
    // A local work is enough here; no remote record or state is needed. Works with either sign of
    // deletion are left out.
    if (L && !deletedRemotely && !D) {
        tile.actions << (tile.enabled ? CloudSpaceAction::disable : CloudSpaceAction::enable);
        tile.actions << CloudSpaceAction::backupNow;
    }
    // A work known only from the cloud has no state and gets restore and remove. Once a state
    // carries a reason, restore gives way to resolve, unless that reason is deletedRemotelyReason,
    // which leaves only remove.
    if (R && Rt && (!S || !reason)) tile.actions << CloudSpaceAction::restore;
    if (R && Rt) tile.actions << CloudSpaceAction::remove;
    if (S && reason && !deletedRemotely && R && Rt) tile.actions << CloudSpaceAction::resolve;
    return tile;
}

QList<CloudWorkRow> mergeRows(const QList<std::pair<QString, QString>> &localTitles,
                              const QList<CloudBackupRemoteWork> &records, const QList<CloudBackupWorkState> &states,
                              const QStringList &excluded, const std::optional<QString> &focusWorkId,
                              const QHash<QString, QString> &cloudTitles) {
    QStringList ids;
    QSet<QString> seen;
    const QSet<QString> left(excluded.begin(), excluded.end());
    // Gives each work one row, in order of first sight: local, then remote, then state. Excluded
    // ids are dropped here, so the maps below may hold entries that no row uses.
    const auto add = [&](const QString &id) {
        if (seen.contains(id) || left.contains(id)) return;
        seen.insert(id);
        ids << id;
    };
    QHash<QString, QString> titles;
    QHash<QString, CloudBackupRemoteWork> remotes;
    QHash<QString, CloudBackupWorkState> byWork;
    for (const auto &[id, title] : localTitles) {
        // QHash::insert would replace an earlier entry; the test makes the first one win for a
        // repeated id, here and in the two loops below.
        if (!titles.contains(id)) titles.insert(id, title);
        add(id);
    }
    for (const CloudBackupRemoteWork &record : records) {
        if (!remotes.contains(record.workId)) remotes.insert(record.workId, record);
        add(record.workId);
    }
    for (const CloudBackupWorkState &state : states) {
        if (!byWork.contains(state.workId)) byWork.insert(state.workId, state);
        add(state.workId);
    }
    QList<CloudWorkRow> rows;
    rows.reserve(ids.size());
    for (const QString &id : std::as_const(ids)) {
        CloudWorkRow row;
        row.workId = id;
        if (const auto title = titles.constFind(id); title != titles.constEnd()) row.localTitle = *title;
        if (const auto remote = remotes.constFind(id); remote != remotes.constEnd()) row.remote = *remote;
        if (const auto state = byWork.constFind(id); state != byWork.constEnd()) row.state = *state;
        // The cloud title only stands in for a missing local one. An id found in cloudTitles alone
        // gets no row.
        if (const auto cloud = cloudTitles.constFind(id); !row.localTitle && cloud != cloudTitles.constEnd()) {
            row.cloudTitle = *cloud;
        }
        rows << row;
    }
    // The sort is stable, so rows with equal text keep the order in which their ids were
    // collected.
    std::stable_sort(rows.begin(), rows.end(), [&focusWorkId](const CloudWorkRow &a, const CloudWorkRow &b) {
        const bool aFocus = focusWorkId && a.workId == *focusWorkId;
        const bool bFocus = focusWorkId && b.workId == *focusWorkId;
        // The focused row goes first whatever its text. If the focus id is unset or has no row,
        // both flags are false for each pair and the text alone decides.
        if (aFocus != bFocus) return aFocus;
        // QString compares UTF-16 code units.
        return QString::compare(a.displayText(), b.displayText(), Qt::CaseSensitive) < 0;
    });
    return rows;
}

} // namespace inkvale::cloud_space
