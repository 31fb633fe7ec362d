#pragma once

#include "shared/data/json_support.h"
#include "shared/domain/app_exception.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace inkvale {

// The 17 tables that hold works, in export (and insert) order.
const QStringList &worksBackupTables();
// The folder of the works inside the application-support folder.
inline constexpr QLatin1StringView worksWorkspaceFolderName{"plumet_workspace"};
// The folders of the workspace that hold the works' files: chapters and their assets, covers,
// character avatars and the editor's images. An archive holds files of these only.
const QStringList &worksWorkspaceFolders();

// How much an archive may hold before it is refused ("backup_too_large"), counted as the
// entries inflate. The entry cap lies far above a real library's count (a few thousand).
struct WorksBackupLimits {
    qint64 maxEntries = 100'000;
    qint64 maxDataEntryBytes = qint64(256) * 1024 * 1024;
    qint64 maxTotalBytes = qint64(4) * 1024 * 1024 * 1024;
};

// A refused or damaged archive. Codes: "backup_archive_unreadable" (not a ZIP, damaged),
// "backup_manifest_missing", "backup_manifest_invalid", "backup_unsupported",
// "backup_table_invalid", "backup_entry_unsafe" (an unsafe name, a name outside the works, an
// entry that is no regular file), "backup_incomplete" (fewer works, chapters or files than the
// manifest names, or a table it names missing), "backup_too_large", "json_type_error",
// "backup_write_failed"; the messages are the archive format's own texts.
class WorksBackupException : public AppException {
public:
    WorksBackupException(QString code, QString message) : AppException(std::move(code), std::move(message)) {}
    static WorksBackupException unreadable(const QString &detail);
    static WorksBackupException tooLarge();
    // The works hold more than an archive that can be restored may.
    static WorksBackupException tooLargeToWrite();
    static WorksBackupException unsafeEntry(const QString &name);
    static WorksBackupException incomplete(const QString &what);
    static WorksBackupException tableInvalid(const QString &table);
    static WorksBackupException typeError(const QString &key);
};

// What the writer puts in an archive.
struct WorksBackupSource {
    QString appVersion;
    QDateTime createdAt;
    // Per table of worksBackupTables(): the rows, each an object of column name to value in
    // the database's column order.
    QHash<QString, Json> tables;
    // The application-support folder and the workspace files below it (absolute paths).
    QString supportFolder;
    QStringList files;
};

// The archive as read. Only "files/plumet_workspace/<workspace folder>/…" entries are taken;
// every name of the archive was checked to be a plain relative path of valid segments.
struct WorksBackupContents {
    Json manifest;
    // Rows (objects) of each table read; a table without its entry has none.
    QHash<QString, QList<Json>> rows;
    // Entry names of the workspace files, in archive order, and their paths below the
    // workspace folder ("works/w1/chapters/c1.md").
    QStringList fileEntries;
    QStringList fileTargets;
};

class WorksBackupArchive {
public:
    // "inkvale-works-backup-<yyyyMMdd-HHmmss>.ivbackup".
    static QString fileNameFor(const QDateTime &localTime);
    // "yyyy-MM-ddTHH:mm:ss.zzz", local, without an offset.
    static QString manifestTime(const QDateTime &localTime);

    // Writes the archive to `target` (which must not exist yet), entry by entry: the manifest,
    // the 17 tables, then the files read in chunks. Returns the number of files stored. Works
    // past the limits a restore applies are refused ("backup_too_large") before the file is
    // made, and while the files are copied, so no backup is written that could not be restored.
    static int write(const QString &target, const WorksBackupSource &source, const WorksBackupLimits &limits = {});
    // Whether a workspace file (its path below the workspace folder) belongs in an archive.
    static bool isWorkspaceFile(const QString &relativePath);

    // Reads the manifest, checks it and every entry; reads the payloads of `tables` (pass
    // worksBackupTables() for all 17). Refuses an archive that holds fewer works, chapters or
    // files than its manifest names; the counts need "story_works" and "story_chapters" among
    // the tables.
    static WorksBackupContents read(const QString &path, const QStringList &tables, const WorksBackupLimits &limits);
    // Inflates the workspace files of the contents below `folder`, counting against the limits,
    // and flushes them to the device. `progress` hears the files written so far and their
    // number, now and then, on the thread that unpacks.
    static void unpackFiles(const QString &path, const WorksBackupContents &contents, const QString &folder,
                            const WorksBackupLimits &limits,
                            const std::function<void(qint64 done, qint64 total)> &progress = {});

    // The checks every restore makes of a manifest (kind and format version).
    static void validateManifest(const Json &manifest);
    // The rows of a table as they may be inserted: scalar values only, the ids that become
    // path segments valid. Fails with "Backup table payload is invalid: <table>".
    static void validateRows(const QString &table, const QList<Json> &rows);
};

} // namespace inkvale
