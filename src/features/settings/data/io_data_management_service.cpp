/*
 * Backs up, previews, restores and erases the works, with rows going through the database and
 * files through worker tasks. A backup reads its tables in one transaction, turns them into JSON
 * on a worker, writes a temporary archive and links it to its final name. A restore checks the
 * whole archive, stages its files beside the live workspace, replaces the rows together with a
 * marker in one transaction, then swaps the folders and deletes the marker. Apart from
 * inspectLocations(), the public operations hold one shared busy flag for their whole run, so a
 * second one fails at once.
 */
#include "features/settings/data/data_management_service.h"

#include "app/platform/app_clock.h"
#include "app/platform/app_paths.h"
#include "app/platform/app_preferences.h"
#include "app/shell/app_package_info.h"
#include "app/shell/app_secure_store.h"
#include "data/database/app_database.h"
#include "data/database/app_schema.h"
#include "data/database/workspace_restore_recovery.h"
#include "features/online_store/data/online_store_publication_package_cache.h"
#include "features/online_store/data/publication_package_cache_store.h"
#include "shared/data/file_system_exception.h"
#include "shared/data/file_task.h"
#include "shared/data/iso_date_time.h"
#include "shared/domain/text_rules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <QScopeGuard>
#include <QSet>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace inkvale {

namespace {

namespace fs = std::filesystem;

// Temporary files of a save younger than this may belong to a save under way.
constexpr qint64 dmStaleTemporaryMs = 10 * 60 * 1000;

// Paths cross between Qt and the standard library in the file system's own encoding; dmQString()
// is the way back.
fs::path dmPath(const QString &path) { return fs::path(QFile::encodeName(path).toStdString()); }
QString dmQString(const fs::path &path) { return QFile::decodeName(QByteArray::fromStdString(path.string())); }

// Every regular file below `root`, links neither followed nor listed, in listing order.
QStringList dmRegularFiles(const QString &root) {
    QStringList files;
    std::error_code error;
    const fs::file_status rootStatus = fs::symlink_status(dmPath(root), error);
    // A missing root gives an empty list. So does a root that is itself a link, because
    // symlink_status() describes the link and not its target.
    if (error || !fs::is_directory(rootStatus)) return files;
    fs::recursive_directory_iterator it(dmPath(root), fs::directory_options::none, error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const fs::file_status status = it->symlink_status(error);
        if (error) break;
        if (fs::is_regular_file(status)) files << dmQString(it->path());
    }
    // A failure part-way throws instead of returning the files found so far, which a backup would
    // otherwise take for the whole workspace.
    if (error) throw FileSystemException(QStringLiteral("list"), root, error.value());
    return files;
}

// Counts the regular files below the folder, then removes it; links are removed, never followed.
int dmCountAndRemove(const QString &folder) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(dmPath(folder), error);
    if (error || !fs::exists(status)) return 0;
    // Counted before the removal, while there is still something to list. A link or plain file in
    // the folder's place counts 0 but is removed all the same.
    const int count = fs::is_directory(status) ? int(dmRegularFiles(folder).size()) : 0;
    removeTreeWithoutFollowingLinks(folder);
    return count;
}

// The leftovers of interrupted saves: a ".bak" whose file is back in place, a temporary file
// old enough that no save is writing it. A ".bak" alone is the only good copy and stays.
int dmDeleteStaleWorkspaceFiles(const QString &workspace, qint64 nowMs) {
    int count = 0;
    for (const QString &path : dmRegularFiles(workspace)) {
        const QFileInfo info(path);
        const QString name = info.fileName();
        bool stale = false;
        if (name.endsWith(QStringLiteral(".bak"))) {
            // Dropping the four characters of ".bak" gives the file it was made from:
            // "a/text.json.bak" is stale only while "a/text.json" exists.
            stale = QFileInfo::exists(path.chopped(4));
        } else if (name.contains(QStringLiteral(".tmp-"))) {
            // Exactly ten minutes is already stale. A file dated later than the clock gives a
            // negative age and stays.
            stale = nowMs - info.lastModified().toMSecsSinceEpoch() >= dmStaleTemporaryMs;
        }
        // A file that cannot be removed is passed over without an error and is not counted.
        if (stale && QFile::remove(path)) ++count;
    }
    return count;
}

// On POSIX systems a new name is lasting only once its folder is flushed too, not just the file.
// This is a best effort: by now the archive is in place, so a failure to open or flush the folder
// is ignored.
void dmSyncFolder(const QString &folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Moves the finished archive to its name without replacing anything: a taken name gets "-1",
// "-2" and so on.
QString dmPlaceArchive(const QString &temporary, const QString &folder, const QString &fileName) {
    // Expects a name ending in ".ivbackup"; the number goes before the ending, so a taken
    // "x.ivbackup" leads to "x-1.ivbackup".
    const QString base = fileName.chopped(QStringLiteral(".ivbackup").size());
    for (int attempt = 0;; ++attempt) {
        const QString name = attempt == 0 ? fileName : base + QStringLiteral("-%1.ivbackup").arg(attempt);
        const QString target = QDir(folder).filePath(name);
        // A hard link fails when the name is taken, so no other archive is ever replaced.
        if (::link(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) == 0) {
            ::unlink(QFile::encodeName(temporary).constData());
            dmSyncFolder(folder);
            return target;
        }
        // Only a taken name leads to another attempt. Any other error would recur with each new
        // number, so it ends the loop.
        if (errno != EEXIST) throw FileSystemException(QStringLiteral("link"), target, errno);
    }
}

// Each row becomes an object keyed by column name, so a restore can match columns by name and does
// not depend on their order.
Json dmRowsToJson(const SqlRows &rows) {
    Json array = Json::array();
    for (qsizetype r = 0; r < rows.size(); ++r) {
        Json object = Json::object();
        for (int c = 0; c < rows.columnCount(); ++c) {
            const SqlValue &value = rows.at(r, c);
            const std::string column = json::toStd(rows.columns().at(c));
            switch (value.type()) {
            case SqlValue::Type::integer:
                object[column] = value.integer();
                break;
            case SqlValue::Type::real:
                object[column] = value.real();
                break;
            case SqlValue::Type::text:
                // Lone surrogates have no valid UTF-8 form, and the JSON text must be valid UTF-8.
                object[column] = json::toStd(TextRules::replaceLoneSurrogates(value.text()));
                break;
            // JSON has no binary type, so a blob is written as null just like an empty column.
            case SqlValue::Type::null:
            case SqlValue::Type::blob:
                object[column] = nullptr;
                break;
            }
        }
        array.push_back(std::move(object));
    }
    return array;
}

// The reverse of dmRowsToJson(): 3 comes back as an integer and 3.0 as a real, which is why the
// two number tests are separate. Booleans, arrays and objects become SQL null.
SqlValue dmSqlValue(const Json &value) {
    if (value.is_string()) return SqlValue(json::toQString(value.get<std::string>()));
    if (value.is_number_integer()) return SqlValue(value.get<qint64>());
    if (value.is_number_float()) return SqlValue(value.get<double>());
    return SqlValue();
}

// The insert of one row: only the object's keys that are columns of the table, quoted; the
// values bound.
SqlStatement dmInsertStatement(const TableSpec &spec, const Json &row) {
    QStringList columns;
    SqlArgs args;
    for (auto it = row.begin(); it != row.end(); ++it) {
        // A key the table does not know is skipped, and a column the row does not name is left to
        // its default. The name put into the SQL comes from the table's own spec, not from the
        // archive.
        const ColumnSpec *column = spec.column(QString::fromStdString(it.key()));
        if (!column) continue;
        columns << AppSchema::quoted(column->name);
        args << dmSqlValue(it.value());
    }
    const QString table = AppSchema::quoted(spec.name);
    // SQLite accepts no empty column list, so a row without any known column needs this form.
    if (columns.isEmpty()) return {QStringLiteral("INSERT INTO ") + table + QStringLiteral(" DEFAULT VALUES"), {}, {}};
    QStringList marks;
    // One mark for each column kept, which matches the number of bound values.
    for (qsizetype i = 0; i < columns.size(); ++i) marks << QStringLiteral("?");
    return {QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + columns.join(QStringLiteral(", ")) +
                QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')'),
            args,
            {}};
}

TableUpdates dmUpdatesOf(const QStringList &tables) {
    TableUpdates updates;
    for (const QString &table : tables) updates.insert(TableUpdate::any(table));
    return updates;
}

// Reads a manifest value of one JSON type, or nothing when it is missing; another type fails.
template <typename Check>
bool dmManifestHas(const Json &manifest, const char *key, Check isOfType) {
    // An explicit null counts as missing. When this returns true the type has been checked, so the
    // caller may read the value without testing it again.
    const auto found = manifest.find(key);
    if (found == manifest.end() || found->is_null()) return false;
    if (!isOfType(*found)) throw WorksBackupException::typeError(QString::fromLatin1(key));
    return true;
}

// Carries a worker's progress to the thread of the restore; after stop() nothing more arrives.
class DataRestoreProgressRelay {
public:
    explicit DataRestoreProgressRelay(DataRestoreProgress callback) : _state(std::make_shared<State>(std::move(callback))) {}
    void post(qint64 done, qint64 total) const {
        if (!_state->callback) return;
        // The call is queued to the thread of the application object and holds its own share of
        // the state, so it can still run after the relay is gone. The plain stopped flag requires
        // stop() to be called on that same thread.
        QMetaObject::invokeMethod(
            qApp, [state = _state, done, total] { if (!state->stopped) state->callback(done, total); }, Qt::QueuedConnection);
    }
    void stop() { _state->stopped = true; }

private:
    struct State {
        explicit State(DataRestoreProgress callback) : callback(std::move(callback)) {}
        // Constant after construction, so the worker can test it in post() while the other thread
        // calls it.
        const DataRestoreProgress callback;
        bool stopped = false;
    };
    std::shared_ptr<State> _state;
};

class IoDataManagementService final : public DataManagementService {
public:
    IoDataManagementService(std::shared_ptr<AppDatabase> database, AppPackageInfo packageInfo,
                            std::shared_ptr<AppSecureStore> secureStore, DataManagementOptions options)
        : _database(std::move(database)),
          _packageInfo(std::move(packageInfo)),
          _secureStore(std::move(secureStore)),
          _options(std::move(options)) {
        // Filled in here so that later code can use both without a null check. The editor flush,
        // the step probe and the secure store stay optional and are tested where they are used.
        if (!_options.preferences) _options.preferences = AppPreferences::shared();
        if (!_options.clock) _options.clock = AppClock::system();
    }

    bool isBusy() const override { return _busy; }

    // Only puts paths together, so it takes no busy guard and answers while another operation
    // runs.
    QCoro::Task<DataManagementLocationInfo> inspectLocations() override {
        co_return DataManagementLocationInfo{_workspaceRoot(), AppPaths::cacheDirectory()};
    }

    QCoro::Task<DataBackupResult> backupWorks(QString targetFolder) override {
        // The guard lives in the coroutine's frame and so spans every suspension. It holds a bare
        // pointer, which means the service must outlive the operation.
        const Busy busy(this);
        co_return co_await _writeBackupPackage(std::move(targetFolder));
    }

    QCoro::Task<DataBackupResult> createTemporaryBackupPackage() override {
        const Busy busy(this);
        // A fixed folder below the temporary directory; the backup creates it when it is absent.
        QString folder = QDir(AppPaths::temporaryDirectory()).filePath(QStringLiteral("backup_exports"));
        co_return co_await _writeBackupPackage(std::move(folder));
    }

    QCoro::Task<DataRestorePreview> previewRestore(QString archivePath) override {
        const Busy busy(this);
        const WorksBackupLimits limits = _options.limits;
        // The chapters only so that an archive holding fewer than its manifest names is refused here.
        const QStringList tables = {QStringLiteral("story_works"), QStringLiteral("story_chapters")};
        const auto read = [archivePath, tables, limits] { return WorksBackupArchive::read(archivePath, tables, limits); };
        const WorksBackupContents contents = co_await runFileTask(read);
        const Json &manifest = contents.manifest;
        const auto isText = [](const Json &value) { return value.is_string(); };
        const auto isNumber = [](const Json &value) { return value.is_number(); };
        const bool hasCreatedAt = dmManifestHas(manifest, "createdAt", isText);
        // Called for the type check alone, as are the two counts below: a manifest with
        // "workCount" as text is refused, while a missing one is accepted.
        dmManifestHas(manifest, "appVersion", isText);
        const bool hasSchema = dmManifestHas(manifest, "schemaVersion", isNumber);
        dmManifestHas(manifest, "workCount", isNumber);
        dmManifestHas(manifest, "fileCount", isNumber);

        QSet<QString> backupTitles;
        const QList<Json> works = contents.rows.value(QStringLiteral("story_works"));
        for (const Json &row : works) {
            const auto title = row.find("title");
            // A work without a text title cannot conflict by title and is skipped here, but it
            // still counts in workCount.
            if (title == row.end() || !title->is_string()) continue;
            const QString trimmed = TextRules::trim(json::toQString(title->get<std::string>()));
            if (!trimmed.isEmpty()) backupTitles.insert(trimmed);
        }
        // Works that are archived or in the trash do not take part in the title comparison.
        const QString currentSql = QStringLiteral("SELECT title FROM story_works WHERE status NOT IN ('archived', 'trash')");
        const SqlRows current = co_await _database->select(currentSql);
        QSet<QString> currentTitles;
        for (qsizetype i = 0; i < current.size(); ++i) {
            const QString trimmed = TextRules::trim(current.at(i, 0).text());
            if (!trimmed.isEmpty()) currentTitles.insert(trimmed);
        }
        DataRestorePreview preview;
        preview.packagePath = archivePath;
        // intersect() changes the set it is called on, hence the copy. Backup titles "Dawn" and
        // "Dusk" against current titles "Dawn" and "Noon" give 1.
        preview.conflictingTitleCount = int(QSet<QString>(backupTitles).intersect(currentTitles).size());
        preview.currentWorkCount = int(currentTitles.size());
        if (!currentTitles.isEmpty()) preview.warnings << QStringLiteral("restore.replaces_current_works");
        if (preview.conflictingTitleCount > 0) preview.warnings << QStringLiteral("restore.same_title_conflicts");
        // The missing case is tested first, because at() would throw on an absent key. A different
        // schema only adds a warning here and does not fail the preview.
        if (!hasSchema || qint64(manifest.at("schemaVersion").get<double>()) != AppSchema::version) {
            preview.warnings << QStringLiteral("restore.schema_mismatch");
        }
        std::optional<QDateTime> created;
        if (hasCreatedAt) created = parseIsoDateTime(json::toQString(manifest.at("createdAt").get<std::string>()));
        if (created) created = created->toLocalTime();
        // A date that is missing or cannot be read shows as the epoch, so the field holds a valid
        // date in each case.
        preview.createdAt = created.value_or(QDateTime::fromMSecsSinceEpoch(0));
        // What the archive holds, which the reading checked against what its manifest names.
        preview.workCount = int(works.size());
        preview.fileCount = int(contents.fileEntries.size());
        co_return preview;
    }

    // The transaction is the turning point. A failure before its commit leaves the old rows and
    // folders and removes the staged files; a failure after it keeps both the staged files and the
    // marker, because the rows already belong to the new files.
    QCoro::Task<> restoreWorks(QString archivePath, DataRestoreProgress progress) override {
        const Busy busy(this);
        const WorksBackupLimits limits = _options.limits;
        // Everything is checked before anything changes.
        const QStringList tables = worksBackupTables();
        // The archive's rows are checked and turned into inserts on the worker: a large
        // library is many thousand rows.
        const auto read = [archivePath, tables, limits] {
            WorksBackupContents contents = WorksBackupArchive::read(archivePath, tables, limits);
            QList<QList<SqlStatement>> inserts;
            for (const QString &table : tables) {
                const QList<Json> rows = contents.rows.value(table);
                // Runs for every table before the first statement reaches the database, so one bad
                // row refuses the archive while the current works are untouched.
                WorksBackupArchive::validateRows(table, rows);
                const TableSpec &spec = AppSchema::table(table);
                QList<SqlStatement> statements;
                statements.reserve(rows.size());
                for (const Json &row : rows) statements << dmInsertStatement(spec, row);
                // Added even for a table without rows; such a list is passed over when the inserts
                // run.
                inserts << statements;
            }
            return std::make_pair(std::move(contents), std::move(inserts));
        };
        auto checked = co_await runFileTask(read);
        const WorksBackupContents contents = std::move(checked.first);
        const QList<QList<SqlStatement>> inserts = std::move(checked.second);

        const QString support = AppPaths::applicationSupportDirectory();
        // The microsecond clock gives each attempt its own folder name. The bare name is kept
        // apart from the full path because the marker and the swap work with the name.
        const QString staging = worksRestoreStagingPrefix + QString::number(_options.clock->nowMicros());
        const QString stagingPath = QDir(support).filePath(staging);
        // The worker's counts reach the caller on this thread, while the restore is the one
        // that asked for them.
        const auto reporter = std::make_shared<DataRestoreProgressRelay>(std::move(progress));
        // Captured by value because it runs on another thread; only the progress state is shared
        // with this one.
        const auto unpack = [archivePath, contents, stagingPath, limits, reporter] {
            WorksBackupArchive::unpackFiles(archivePath, contents, stagingPath, limits,
                                            [reporter](qint64 done, qint64 total) { reporter->post(done, total); });
        };
        // Runs however the coroutine ends, so a count still queued at that point is dropped
        // instead of reaching a caller whose restore is over.
        const auto stopReporting = qScopeGuard([reporter] { reporter->stop(); });
        std::exception_ptr failure;
        try {
            // Tasks awaited inside a try block are named: this compiler destroys a temporary
            // awaited there twice.
            QCoro::Task<> unpacking = runFileTask(unpack);
            // From here the files are staged, but neither the database nor the live workspace has
            // changed.
            co_await std::move(unpacking);
            if (_options.restoreStepProbe) _options.restoreStepProbe(QStringLiteral("unpacked"));
            // Rows are deleted in the reverse of the insert order, so a table goes before the
            // earlier ones that its rows may refer to.
            QStringList reversed = tables;
            std::reverse(reversed.begin(), reversed.end());
            const qint64 now = _options.clock->nowMs();
            // The column holds JSON text, so the folder's name is stored as a JSON string, quotes
            // included.
            const QString marker = json::dump(json::string(staging));
            const auto replaceRows = [reversed, inserts, marker, now](DatabaseTransaction &tx) -> QCoro::Task<> {
                co_await deleteLocalDataRows(tx, reversed);
                for (const QList<SqlStatement> &statements : inserts) {
                    if (!statements.isEmpty()) co_await tx.batch(statements);
                }
                SqlArgs args;
                // Written in the same transaction as the rows, so the marker exists exactly when
                // the new rows do, and it names the staging folder still to be swapped in.
                args << SqlValue(worksRestoreCommittedKey) << SqlValue(marker) << SqlValue(now);
                const QString sql = QStringLiteral("INSERT OR REPLACE INTO app_settings_entries (key, value_json, updated_at) "
                                                   "VALUES (?, ?, ?)");
                co_await tx.execute(sql, args);
            };
            QCoro::Task<> committing = _database->transaction(replaceRows);
            co_await std::move(committing);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // Nothing was committed: only the unpacked files go.
            try {
                // A failure to clean up is swallowed, so the caller receives the error that
                // stopped the restore and not a later one.
                removeTreeWithoutFollowingLinks(stagingPath);
            } catch (...) {
            }
            std::rethrow_exception(failure);
        }
        // Outside the try block on purpose: a throw here must not remove the staged files, which
        // the committed rows need.
        if (_options.restoreStepProbe) _options.restoreStepProbe(QStringLiteral("committed"));
        const auto swap = [support, staging] { swapInRestoredWorkspace(support, staging); };
        // The swap comes before the marker's deletion. If the process ends between the two, the
        // marker still tells that a restore was committed; the other way round, staged files could
        // be left with nothing pointing to them.
        co_await runFileTask(swap);
        SqlArgs key;
        key << SqlValue(worksRestoreCommittedKey);
        const QString deleteMarker = QStringLiteral("DELETE FROM app_settings_entries WHERE key = ?");
        co_await _database->execute(deleteMarker, key);
        // Once, with the files in place: open lists reload what is there now.
        _database->notifyUpdates(dmUpdatesOf(tables));
    }

    QCoro::Task<DataCacheClearResult> clearCaches() override {
        const Busy busy(this);
        const int cleared = co_await _clearCaches();
        co_return DataCacheClearResult{cleared};
    }

    // Several separate steps, not one transaction: a failure leaves what is already erased erased
    // and skips the rest. The caches come first, since clearing them still works with the
    // preferences that the last step empties.
    QCoro::Task<> clearAllLocalData() override {
        const Busy busy(this);
        co_await _clearCaches();
        co_await _clearStoryDataOnly();
        const QStringList local = {QStringLiteral("app_settings_entries"), QStringLiteral("sync_queue_entries")};
        const auto emptyLocal = [local](DatabaseTransaction &tx) -> QCoro::Task<> {
            co_await deleteLocalDataRows(tx, local);
            // Announced from within the transaction that empties the tables, for exactly the
            // tables in the list.
            tx.notifyUpdates(dmUpdatesOf(local));
        };
        co_await _database->transaction(emptyLocal);
        // The keychain first: its list of items lives in the preferences.
        if (_secureStore) co_await _secureStore->deleteAll();
        const std::shared_ptr<AppPreferences> preferences = _options.preferences;
        for (const QString &key : preferences->keys()) preferences->remove(key);
        preferences->sync();
    }

private:
    // One operation at a time; the flag goes with the operation however it ends.
    struct Busy {
        explicit Busy(IoDataManagementService *service) : _service(service) {
            // A constructor that throws runs no destructor, so a refused call leaves the flag of
            // the running operation set.
            if (_service->_busy) {
                _service = nullptr;
                throw AppException(QStringLiteral("data_management_busy"), QStringLiteral("Another data operation is running."));
            }
            _service->_busy = true;
        }
        ~Busy() {
            if (_service) _service->_busy = false;
        }
        // A copy would clear the flag when it is destroyed, while the operation is still running.
        Busy(const Busy &) = delete;
        Busy &operator=(const Busy &) = delete;
        IoDataManagementService *_service;
    };

    static QString _workspaceRoot() { return QDir(AppPaths::applicationSupportDirectory()).filePath(worksWorkspaceFolderName); }

    QCoro::Task<DataBackupResult> _writeBackupPackage(QString targetFolder) {
        // Must come before the tables are read, or text still held in open editors would be
        // missing from the archive.
        if (_options.flushEditors) co_await _options.flushEditors();
        // The 17 tables as one moment of the works; they become JSON on the worker below.
        auto rows = std::make_shared<QHash<QString, SqlRows>>();
        // One transaction for all the selects: a save between two of them could otherwise leave a
        // chapter in the archive without its work.
        const auto readTables = [rows](DatabaseTransaction &tx) -> QCoro::Task<> {
            for (const QString &table : worksBackupTables()) {
                const QString sql = QStringLiteral("SELECT * FROM ") + AppSchema::quoted(table);
                rows->insert(table, co_await tx.select(sql));
            }
        };
        co_await _database->transaction(readTables);
        WorksBackupSource source;
        // Version "1.4.0" and build number "12" give "1.4.0+12".
        source.appVersion = _packageInfo.version + QLatin1Char('+') + _packageInfo.buildNumber;
        source.createdAt = _options.clock->nowLocal();
        source.supportFolder = AppPaths::applicationSupportDirectory();
        // Counted now, because the worker empties the rows once they are converted.
        const int workCount = int(rows->value(QStringLiteral("story_works")).size());
        const QString fileName = WorksBackupArchive::fileNameFor(source.createdAt);
        // The worker thread alone touches it until the write is over.
        const qint64 micros = _options.clock->nowMicros();
        const QString workspace = _workspaceRoot();
        const auto shared = std::make_shared<WorksBackupSource>(std::move(source));
        const WorksBackupLimits limits = _options.limits;
        // Everything from the conversion to the final name runs here on the worker, and failures
        // are gathered under one error code. Errors of the editor flush and of the table reads
        // happen earlier and reach the caller unchanged.
        const auto write = [shared, rows, targetFolder, fileName, micros, workspace, limits] {
            QString temporary;
            try {
                for (auto table = rows->cbegin(); table != rows->cend(); ++table) {
                    shared->tables.insert(table.key(), dmRowsToJson(table.value()));
                }
                // The JSON copy is complete, so the database rows are released before the archive
                // is written and a large library is not held twice.
                rows->clear();
                if (!QDir().mkpath(targetFolder)) throw FileSystemException(QStringLiteral("create"), targetFolder, errno);
                // Only the works' own folders: a stray file elsewhere would make the archive one
                // that a restore refuses.
                for (const QString &file : dmRegularFiles(workspace)) {
                    if (WorksBackupArchive::isWorkspaceFile(QDir(workspace).relativeFilePath(file))) shared->files << file;
                }
                // Placed in the target folder itself, because a hard link cannot cross file
                // systems. The name is set before the writing starts, so that a half-written
                // archive can be found and removed on failure.
                temporary = QDir(targetFolder).filePath(fileName + QStringLiteral(".tmp-") + QString::number(micros));
                WorksBackupArchive::write(temporary, *shared, limits);
                QFile written(temporary);
                // The contents are flushed before the final name exists, so a power cut cannot
                // leave that name on an incomplete archive.
                if (!written.open(QIODevice::ReadWrite) || ::fsync(written.handle()) != 0) {
                    throw FileSystemException(QStringLiteral("flush"), temporary, errno);
                }
                written.close();
                return dmPlaceArchive(temporary, targetFolder, fileName);
            } catch (const std::exception &error) {
                // An empty name means the failure came before an archive was begun, for instance
                // when the folder could not be created.
                if (!temporary.isEmpty()) QFile::remove(temporary);
                const auto *known = dynamic_cast<const AppException *>(&error);
                // The application's own exceptions carry a readable message; for the others the
                // text of what() is decoded from the local encoding.
                const QString cause = known ? known->message() : QString::fromLocal8Bit(error.what());
                throw AppException(QStringLiteral("backup_write_failed"),
                                   QStringLiteral("Failed to write the backup package to \"%1\": %2").arg(targetFolder, cause));
            }
        };
        const QString path = co_await runFileTask(write);
        co_return DataBackupResult{path, workCount};
    }

    QCoro::Task<int> _clearCaches() {
        const QString avatars = QDir(AppPaths::temporaryDirectory()).filePath(QStringLiteral("character_avatars"));
        const QString fonts = QDir(AppPaths::cacheDirectory()).filePath(QStringLiteral("cover/fonts"));
        const QString workspace = _workspaceRoot();
        // Read once, so all the files are judged against the same moment.
        const qint64 now = _options.clock->nowMs();
        const auto files = [avatars, fonts, workspace, now] {
            // The first two folders go completely, while in the workspace only the stale leftovers
            // are removed.
            return dmCountAndRemove(avatars) + dmCountAndRemove(fonts) + dmDeleteStaleWorkspaceFiles(workspace, now);
        };
        int count = co_await runFileTask(files);
        const std::shared_ptr<PublicationPackageCacheStore> packages = createPlatformPublicationPackageCacheStore();
        const std::shared_ptr<AppPreferences> preferences = _options.preferences;
        // Adds what the package cache reports to the file count, so the result is the sum of both.
        count += co_await clearOnlineStorePublicationPackageCache(preferences, packages);
        _options.preferences->remove(QStringLiteral("cover_font_cached"));
        co_return count;
    }

    // Empties the backup's tables and then the workspace. If it stops in between, files are left
    // that no row names, and not rows whose files are gone.
    QCoro::Task<> _clearStoryDataOnly() {
        QStringList reversed = worksBackupTables();
        std::reverse(reversed.begin(), reversed.end());
        const auto emptyStory = [reversed](DatabaseTransaction &tx) -> QCoro::Task<> {
            co_await deleteLocalDataRows(tx, reversed);
            tx.notifyUpdates(dmUpdatesOf(reversed));
        };
        co_await _database->transaction(emptyStory);
        // The files go once no row refers to them any more.
        const QString workspace = _workspaceRoot();
        const auto remove = [workspace] { removeTreeWithoutFollowingLinks(workspace); };
        co_await runFileTask(remove);
    }

    std::shared_ptr<AppDatabase> _database;
    AppPackageInfo _packageInfo;
    std::shared_ptr<AppSecureStore> _secureStore;
    DataManagementOptions _options;
    // A plain flag without a lock, so the operations must be started and resumed on one thread.
    bool _busy = false;
};

} // namespace

// The list is taken by value so that it lives in the coroutine across the awaits; the executor is
// only referenced and must outlive the task. A failing statement ends the loop, and undoing the
// earlier ones is left to the caller's transaction.
QCoro::Task<> deleteLocalDataRows(DatabaseExecutor &executor, QStringList tables) {
    for (const QString &table : tables) {
        const QString sql = QStringLiteral("DELETE FROM ") + AppSchema::quoted(table);
        co_await executor.execute(sql);
    }
}

// The secure store may be null, in which case the wipe skips the keychain. The database may not,
// because the operations use it unchecked.
std::shared_ptr<DataManagementService> createPlatformDataManagementService(std::shared_ptr<AppDatabase> database,
                                                                           AppPackageInfo packageInfo,
                                                                           std::shared_ptr<AppSecureStore> secureStore,
                                                                           DataManagementOptions options) {
    return std::make_shared<IoDataManagementService>(std::move(database), std::move(packageInfo), std::move(secureStore),
                                                     std::move(options));
}

} // namespace inkvale
