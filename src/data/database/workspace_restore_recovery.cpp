#include "data/database/workspace_restore_recovery.h"

#include "app/diagnostics/app_diagnostics.h"
#include "data/database/app_database.h"
#include "shared/data/file_system_exception.h"
#include "shared/data/file_task.h"
#include "shared/data/json_support.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace inkvale {

namespace {

constexpr QLatin1StringView recoverySource{"database"};

void recoveryRename(const QString &from, const QString &to) {
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        throw FileSystemException(QStringLiteral("rename"), from, errno);
    }
}

} // namespace

void removeTreeWithoutFollowingLinks(const QString &path) {
    std::error_code error;
    // remove_all removes a link itself, never what it points at.
    std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(path).toStdString()), error);
    if (error) throw FileSystemException(QStringLiteral("remove"), path, error.value());
}

void swapInRestoredWorkspace(const QString &supportFolder, const QString &stagingName) {
    const QDir support(supportFolder);
    const QString workspace = support.filePath(QStringLiteral("plumet_workspace"));
    const QString staging = support.filePath(stagingName);
    QString replaced;
    if (QFileInfo::exists(workspace) || QFileInfo(workspace).isSymLink()) {
        replaced = support.filePath(worksRestoreReplacedPrefix + QString::number(QDateTime::currentMSecsSinceEpoch() * 1000));
        recoveryRename(workspace, replaced);
    }
    recoveryRename(staging, workspace);
    if (!replaced.isEmpty()) removeTreeWithoutFollowingLinks(replaced);
}

namespace {

// Swaps in the staging folder the committed row names; removes every other staging folder and
// what an earlier swap left behind. Gives whether it swapped one in.
// The entries whose names start with `prefix`, in any case as a name filter takes them. Compared
// by hand: every start looks, and a name filter compiles a pattern for it.
QStringList restoreRecoveryEntriesStartingWith(const QDir &folder, QLatin1StringView prefix) {
    QStringList names = folder.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    names.removeIf([prefix](const QString &name) { return !name.startsWith(prefix, Qt::CaseInsensitive); });
    return names;
}

bool recoverStagingFolders(const QString &supportFolder, const QString &committed) {
    bool swapped = false;
    const QDir support(supportFolder);
    for (const QString &name : restoreRecoveryEntriesStartingWith(support, worksRestoreStagingPrefix)) {
        if (!committed.isEmpty() && name == committed) {
            swapInRestoredWorkspace(supportFolder, name);
            swapped = true;
        } else {
            removeTreeWithoutFollowingLinks(support.filePath(name));
        }
    }
    // Listed after the swap, which leaves the replaced workspace behind.
    for (const QString &name : restoreRecoveryEntriesStartingWith(support, worksRestoreReplacedPrefix)) {
        removeTreeWithoutFollowingLinks(support.filePath(name));
    }
    return swapped;
}

} // namespace

QCoro::Task<> completeInterruptedWorksRestore(AppDatabase &database, QString supportFolder) {
    try {
        SqlArgs key;
        key << SqlValue(worksRestoreCommittedKey);
        const QString selectSql = QStringLiteral("SELECT value_json FROM app_settings_entries WHERE key = ?");
        // Tasks awaited inside a try block are named: this compiler destroys a temporary
        // awaited there twice.
        QCoro::Task<SqlRows> reading = database.select(selectSql, key);
        const SqlRows rows = co_await std::move(reading);
        QString committed;
        if (!rows.isEmpty()) {
            const std::optional<Json> value = json::tryParse(rows.first().value(0).text());
            if (value && value->is_string()) committed = json::toQString(value->get<std::string>());
        }
        // A leftover staging folder holds a whole workspace: its walk runs on the file pool,
        // never on the window thread that is still putting up the first window.
        const auto recover = [supportFolder, committed] { return recoverStagingFolders(supportFolder, committed); };
        QCoro::Task<bool> recovering = runFileTask(recover);
        const bool swapped = co_await std::move(recovering);
        if (swapped) {
            AppDiagnostics::log(QStringLiteral("[restore] finished the interrupted restore ") + committed);
        }
        if (!rows.isEmpty()) {
            TableUpdates updates;
            updates.insert(TableUpdate::deleted(QStringLiteral("app_settings_entries")));
            const QString deleteSql = QStringLiteral("DELETE FROM app_settings_entries WHERE key = ?");
            QCoro::Task<qint64> removing = database.execute(deleteSql, key, updates);
            co_await std::move(removing);
        }
    } catch (...) {
        AppDiagnostics::logError(std::current_exception(), std::nullopt, recoverySource);
    }
}

} // namespace inkvale
