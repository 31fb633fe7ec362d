/*
 * Packs the works' table rows and workspace files into one ZIP and reads them back within given
 * limits. An archive holds manifest.json, one JSON list per table below data/ and the files below
 * files/. A restore takes two passes: read() checks names and kinds, loads the rows and lists the
 * files without inflating them, then unpackFiles() opens the archive again and writes the listed
 * files. Refused archives and failed writes are thrown as WorksBackupException, and neither
 * write() nor unpackFiles() removes what it had put on the disk before failing.
 */
#include "features/settings/data/works_backup_archive.h"

#include "data/database/app_schema.h"
#include "shared/data/path_segment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTimeZone>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

namespace inkvale {

namespace {

// Contents are copied in pieces of 262,144 bytes and the caps are tested after each piece, so an
// oversized entry is noticed within one piece of the cap.
constexpr qint64 archiveChunk = 256 * 1024;
constexpr QLatin1StringView manifestEntry{"manifest.json"};
constexpr QLatin1StringView filesPrefix{"files/"};

// The columns of a table whose text values become one path segment each.
const QHash<QString, QStringList> &archivePathColumns() {
    // Built once, on first use. A table not listed here gives an empty list in validateRows(), so
    // its text is not tested as a path segment.
    static const QHash<QString, QStringList> columns = {
        {QStringLiteral("story_works"), {QStringLiteral("id")}},
        {QStringLiteral("story_work_covers"), {QStringLiteral("work_id"), QStringLiteral("cover_id")}},
        {QStringLiteral("story_chapters"), {QStringLiteral("id"), QStringLiteral("work_id")}},
        {QStringLiteral("story_content_snapshots"), {QStringLiteral("id"), QStringLiteral("work_id"), QStringLiteral("chapter_id")}},
        {QStringLiteral("story_blocks"), {QStringLiteral("id"), QStringLiteral("work_id")}},
    };
    return columns;
}

// The size an entry's header declares once inflated, saturated.
qint64 archiveDeclaredSize(const QuaZipFileInfo64 &info) {
    // The header's field is unsigned: a claim above the qint64 maximum would turn negative in a
    // plain cast and pass below the caps, so it is clamped first.
    return qint64(std::min<quint64>(info.uncompressedSize, quint64(std::numeric_limits<qint64>::max())));
}

// One entry, inflated whole, refused past the caps: first by the size its header declares,
// then by the bytes it really inflates to.
QByteArray archiveReadEntry(QuaZip &zip, const QuaZipFileInfo64 &info, qint64 entryCap, qint64 &total, qint64 totalCap) {
    const qint64 declared = archiveDeclaredSize(info);
    // The total is compared by subtraction because total + declared could overflow when the header
    // claims a huge size. With 90 of 100 bytes used, a declared 11 is refused before the entry is
    // opened. The caller passes the same total for all entries of one reading.
    if (declared > entryCap || declared > totalCap - total) throw WorksBackupException::tooLarge();
    QuaZipFile entry(&zip);
    if (!entry.open(QIODevice::ReadOnly)) throw WorksBackupException::unreadable(zip.getCurrentFileName());
    QByteArray bytes;
    QByteArray chunk(archiveChunk, Qt::Uninitialized);
    while (true) {
        const qint64 read = entry.read(chunk.data(), chunk.size());
        if (read < 0) throw WorksBackupException::unreadable(zip.getCurrentFileName());
        if (read == 0) break;
        total += read;
        // The real bytes are counted before they are appended, so the buffer stays within the cap
        // whatever the header declared.
        if (bytes.size() + read > entryCap || total > totalCap) throw WorksBackupException::tooLarge();
        bytes.append(chunk.constData(), read);
    }
    entry.close();
    // Closing an entry that was read to its end compares its checksum, so damaged contents can
    // show up here although the reads succeeded.
    if (entry.getZipError() != UNZ_OK) throw WorksBackupException::unreadable(zip.getCurrentFileName());
    return bytes;
}

// Opens an entry, lets writeBody fill it and closes it. An exception from writeBody passes through
// to the caller, and the entry is then closed by its destructor.
void archiveAddEntry(QuaZip &zip, const QString &name, const std::function<void(QuaZipFile &)> &writeBody) {
    QuaZipNewInfo info(name);
    // The entry carries the time of packing, not the source file's own time.
    info.dateTime = QDateTime::currentDateTime();
    // A regular file, rw-r--r--.
    info.externalAttr = quint32(0100644) << 16;
    QuaZipFile entry(&zip);
    if (!entry.open(QIODevice::WriteOnly, info, nullptr, 0, Z_DEFLATED, Z_DEFAULT_COMPRESSION)) {
        throw WorksBackupException(QStringLiteral("backup_write_failed"), QStringLiteral("cannot add ") + name);
    }
    writeBody(entry);
    entry.close();
    // Closing writes out what the compressor still holds, so a full disk may show up here first,
    // after writeBody has succeeded.
    if (entry.getZipError() != ZIP_OK) {
        throw WorksBackupException(QStringLiteral("backup_write_failed"), QStringLiteral("cannot write ") + name);
    }
}

void archiveWriteBytes(QuaZipFile &entry, const QByteArray &bytes) {
    if (entry.write(bytes) != bytes.size()) {
        throw WorksBackupException(QStringLiteral("backup_write_failed"), entry.errorString());
    }
}

// Every name of an archive is a relative path of valid segments (a folder's ends in "/"):
// anything else is refused before a byte is read.
void archiveCheckName(const QString &name, bool folder) {
    QStringView rest(name);
    // One trailing slash is taken from a folder's name, so "files/works/" gives "files" and
    // "works". A file's name keeps its slash and so has an empty last segment.
    if (folder && rest.endsWith(u'/')) rest.chop(1);
    if (rest.isEmpty()) throw WorksBackupException::unsafeEntry(name);
    // The split keeps empty parts: "/etc" gives an empty segment and "etc", and the empty one is
    // tested like the others.
    for (const QStringView segment : rest.split(u'/')) {
        if (!isValidPathSegment(segment)) throw WorksBackupException::unsafeEntry(name);
    }
}

enum class ArchiveEntryKind { file, folder, other };

// A file, a folder or anything else (a link, a device, a pipe), by the Unix mode in the upper
// half of the external attributes; an archive made elsewhere has none there, and its folders
// end in "/" or carry the DOS folder bit.
ArchiveEntryKind archiveEntryKind(const QuaZipFileInfo64 &info) {
    // The mask keeps the file type and drops the permissions: the 0100644 that archiveAddEntry()
    // stores gives 0100000, a regular file.
    const quint32 type = (info.externalAttr >> 16) & 0170000;
    const bool slash = info.name.endsWith(QLatin1Char('/'));
    // The condition of the choice is the whole "or": a trailing slash or the DOS bit alone makes a
    // folder.
    if (type == 0) return slash || (info.externalAttr & 0x10) ? ArchiveEntryKind::folder : ArchiveEntryKind::file;
    if (type == 0040000) return ArchiveEntryKind::folder;
    // A regular file's mode under a name ending in "/" contradicts itself and falls through to
    // other, which read() refuses.
    if (type == 0100000 && !slash) return ArchiveEntryKind::file;
    return ArchiveEntryKind::other;
}

// The path below the workspace folder of a "files/" entry; a name outside the workspace's
// folders is refused. A folder entry on the way to them gives nothing.
std::optional<QString> archiveWorkspaceTarget(const QString &name, bool folder) {
    QString rest = name.mid(filesPrefix.size());
    if (folder && rest.endsWith(QLatin1Char('/'))) rest.chop(1);
    const QStringList segments = rest.isEmpty() ? QStringList() : rest.split(QLatin1Char('/'));
    // A bare "files/" has no segments and passes; otherwise the first segment must be the
    // workspace folder and the second, if there is one, one of its known folders.
    if (!segments.isEmpty() && segments.first() != worksWorkspaceFolderName) throw WorksBackupException::unsafeEntry(name);
    if (segments.size() >= 2 && !worksWorkspaceFolders().contains(segments.at(1))) throw WorksBackupException::unsafeEntry(name);
    // Folders need no target, since unpackFiles() makes them from the paths of the files. An empty
    // folder is therefore not restored.
    if (folder) return std::nullopt;
    // A file needs the workspace folder, a known folder and a name below it. With the segments
    // workspace folder, "covers", "w1" and "a.jpg" the target is "covers/w1/a.jpg".
    if (segments.size() < 3) throw WorksBackupException::unsafeEntry(name);
    return segments.mid(1).join(QLatin1Char('/'));
}

// A count the manifest names, or nothing; a count of another type fails the reading.
std::optional<qint64> archiveNamedCount(const Json &manifest, const char *key) {
    const auto found = manifest.find(key);
    if (found == manifest.end() || found->is_null()) return std::nullopt;
    if (!found->is_number()) throw WorksBackupException::typeError(QString::fromLatin1(key));
    // Read as a double, so 12.0 counts as 12 and a fraction is cut off.
    return qint64(found->get<double>());
}

// The archive holds at least what its manifest names: every table it lists, and as many works,
// chapters and files as it counts. A restore of less would replace the works by fewer.
void archiveCheckHoldsWhatManifestNames(const WorksBackupContents &contents, const QSet<QString> &heldTables) {
    const Json &manifest = contents.manifest;
    // A manifest whose "tables" is absent or no list skips this test; the counts below are still
    // compared.
    const auto listed = manifest.find("tables");
    if (listed != manifest.end() && listed->is_array()) {
        for (const Json &table : *listed) {
            if (!table.is_string()) continue;
            const QString name = json::toQString(table.get<std::string>());
            // Names outside worksBackupTables() are passed over, so an archive that lists further
            // tables can still be read. A listed table is missed even when the caller did not ask
            // for its rows.
            if (worksBackupTables().contains(name) && !heldTables.contains(name)) throw WorksBackupException::incomplete(name);
        }
    }
    const struct {
        const char *key;
        const char *table;
    } counted[] = {{"workCount", "story_works"}, {"chapterCount", "story_chapters"}};
    for (const auto &count : counted) {
        const std::optional<qint64> named = archiveNamedCount(manifest, count.key);
        const QString table = QString::fromLatin1(count.table);
        // Compares with the rows kept after parsing: a manifest counting 3 works is refused when 2
        // are held, while 4 are accepted. A table the caller did not ask for has no rows entry and
        // is not compared.
        if (named && contents.rows.contains(table) && contents.rows.value(table).size() < *named) {
            throw WorksBackupException::incomplete(table);
        }
    }
    const std::optional<qint64> files = archiveNamedCount(manifest, "fileCount");
    // Folder entries are not in fileEntries, so they cannot make up for missing files.
    if (files && contents.fileEntries.size() < *files) throw WorksBackupException::incomplete(QStringLiteral("files"));
}

} // namespace

// Shared by isWorkspaceFile() and archiveWorkspaceTarget(): taking a folder off this list makes
// read() refuse archives that hold files in it.
const QStringList &worksWorkspaceFolders() {
    static const QStringList folders = {QStringLiteral("works"), QStringLiteral("covers"), QStringLiteral("avatars"),
                                        QStringLiteral("editor_covers")};
    return folders;
}

// The order here is that of the data entries and of the manifest's list. An archive is held to the
// tables its own manifest lists, so adding a table here does not make archives written without it
// incomplete.
const QStringList &worksBackupTables() {
    static const QStringList tables = {
        QStringLiteral("story_works"),           QStringLiteral("story_work_covers"),      QStringLiteral("story_chapters"),
        QStringLiteral("story_chapter_cards"),   QStringLiteral("story_blocks"),           QStringLiteral("story_graphs"),
        QStringLiteral("story_graph_nodes"),     QStringLiteral("story_graph_edges"),      QStringLiteral("story_projections"),
        QStringLiteral("story_suggestions"),     QStringLiteral("story_content_snapshots"), QStringLiteral("ai_analysis_runs"),
        QStringLiteral("ai_analysis_run_items"), QStringLiteral("story_published_works"),  QStringLiteral("story_published_revisions"),
        QStringLiteral("story_published_units"), QStringLiteral("story_published_assets"),
    };
    return tables;
}

WorksBackupException WorksBackupException::unreadable(const QString &detail) {
    return {QStringLiteral("backup_archive_unreadable"), QStringLiteral("The backup file cannot be read as a ZIP archive: ") + detail};
}

WorksBackupException WorksBackupException::tooLarge() {
    return {QStringLiteral("backup_too_large"), QStringLiteral("The backup file holds more than it may.")};
}

// Carries the same code as tooLarge(), so a caller that tells the two apart must know whether it
// was writing or reading.
WorksBackupException WorksBackupException::tooLargeToWrite() {
    return {QStringLiteral("backup_too_large"), QStringLiteral("The works hold more than one backup file may.")};
}

WorksBackupException WorksBackupException::unsafeEntry(const QString &name) {
    return {QStringLiteral("backup_entry_unsafe"), QStringLiteral("The backup file holds an entry outside the works: ") + name};
}

WorksBackupException WorksBackupException::incomplete(const QString &what) {
    return {QStringLiteral("backup_incomplete"),
            QStringLiteral("The backup file holds less than its manifest names: ") + what};
}

WorksBackupException WorksBackupException::tableInvalid(const QString &table) {
    return {QStringLiteral("backup_table_invalid"), QStringLiteral("Backup table payload is invalid: ") + table};
}

WorksBackupException WorksBackupException::typeError(const QString &key) {
    return {QStringLiteral("json_type_error"), QStringLiteral("The backup manifest's \"%1\" has the wrong type.").arg(key)};
}

// The month, day and time are padded to two digits, so names with four-digit years sort by time:
// five past nine and two seconds ends in "090502".
QString WorksBackupArchive::fileNameFor(const QDateTime &localTime) {
    return QStringLiteral("inkvale-works-backup-") + QString::number(localTime.date().year()) +
           localTime.toString(QStringLiteral("MMdd-HHmmss")) + QStringLiteral(".ivbackup");
}

QString WorksBackupArchive::manifestTime(const QDateTime &localTime) {
    // A time in another zone is first turned into local wall time. The text has no zone mark, so
    // the moment cannot be recovered from it without knowing the zone.
    return localTime.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

bool WorksBackupArchive::isWorkspaceFile(const QString &relativePath) {
    const qsizetype slash = relativePath.indexOf(QLatin1Char('/'));
    // The first segment decides: "covers/a.jpg" is tested as "covers" and the rest is not looked
    // at. A bare name gives -1 and a leading slash 0, and both are refused.
    return slash > 0 && worksWorkspaceFolders().contains(relativePath.left(slash));
}

// Tests the limits and serialises the tables in memory, then creates the archive and adds the
// manifest, the tables and the files; returns the number of files packed. The manifest and the 17
// tables take 18 entries, so a limit of 1000 entries leaves room for 982 files.
int WorksBackupArchive::write(const QString &target, const WorksBackupSource &source, const WorksBackupLimits &limits) {
    // The counts a restore checks, checked first, so nothing is written that it would refuse.
    if (1 + qint64(worksBackupTables().size()) + qint64(source.files.size()) > limits.maxEntries) {
        throw WorksBackupException::tooLargeToWrite();
    }
    qint64 declaredFiles = 0;
    for (const QString &path : source.files) {
        // A file that no longer exists counts as 0 bytes here; opening it further down then fails
        // the backup.
        declaredFiles += QFileInfo(path).size();
        if (declaredFiles > limits.maxTotalBytes) throw WorksBackupException::tooLargeToWrite();
    }
    QHash<QString, QByteArray> payloads;
    qint64 dataBytes = 0;
    for (const QString &table : worksBackupTables()) {
        const auto found = source.tables.constFind(table);
        // A table missing from the source is written as an empty list, so read() finds every table
        // the manifest lists. Invalid UTF-8 is replaced, where the default handler would throw.
        // The text is kept, so the bytes measured here are those written later.
        QByteArray bytes = QByteArray::fromStdString(
            (found == source.tables.constEnd() ? Json::array() : *found).dump(-1, ' ', false, Json::error_handler_t::replace));
        // The rows and the files are held to the total separately, and read() keeps two sums as
        // well, so one archive may hold nearly the total of both.
        dataBytes += bytes.size();
        if (bytes.size() > limits.maxDataEntryBytes || dataBytes > limits.maxTotalBytes) throw WorksBackupException::tooLargeToWrite();
        payloads.insert(table, std::move(bytes));
    }
    QuaZip zip(target);
    zip.setUtf8Enabled(true);
    if (!zip.open(QuaZip::mdCreate)) {
        throw WorksBackupException(QStringLiteral("backup_write_failed"), QFile(target).exists() ? QStringLiteral("the file exists")
                                                                                                : QStringLiteral("cannot create the file"));
    }
    const Json noRows = Json::array();
    // Gives a reference to noRows for a missing table, so the manifest counts 0 rows without
    // copying any list. noRows must outlive its uses.
    const auto rowsOf = [&source, &noRows](const QString &table) -> const Json & {
        const auto found = source.tables.constFind(table);
        return found == source.tables.constEnd() ? noRows : *found;
    };
    Json manifest = Json::object();
    // The kind and the format version must match what validateManifest() accepts, or the archive
    // cannot be read back.
    manifest["kind"] = "works_backup";
    manifest["formatVersion"] = 1;
    manifest["createdAt"] = json::toStd(manifestTime(source.createdAt));
    manifest["appVersion"] = json::toStd(source.appVersion);
    // Recorded in the manifest, but validateManifest() does not compare it.
    manifest["schemaVersion"] = AppSchema::version;
    manifest["workCount"] = rowsOf(QStringLiteral("story_works")).size();
    manifest["fileCount"] = source.files.size();
    // Names what a restore must find, so an archive that lost its chapters is refused.
    manifest["chapterCount"] = rowsOf(QStringLiteral("story_chapters")).size();
    Json tables = Json::array();
    for (const QString &table : worksBackupTables()) tables.push_back(json::toStd(table));
    manifest["tables"] = std::move(tables);
    // The manifest goes in first, yet read() does not depend on that and takes it from whatever
    // position it has.
    archiveAddEntry(zip, manifestEntry, [&manifest](QuaZipFile &entry) { archiveWriteBytes(entry, QByteArray::fromStdString(manifest.dump())); });
    for (const QString &table : worksBackupTables()) {
        archiveAddEntry(zip, QStringLiteral("data/") + table + QStringLiteral(".json"),
                        [&](QuaZipFile &entry) { archiveWriteBytes(entry, payloads.value(table)); });
    }
    const QDir support(source.supportFolder);
    // A file that grew since it was counted still may not carry the archive past the total.
    qint64 copied = 0;
    for (const QString &path : source.files) {
        // The source files must lie in the workspace's folders below the support folder: a path
        // elsewhere gives a name that makes read() refuse the whole archive.
        const QString relative = support.relativeFilePath(path);
        archiveAddEntry(zip, filesPrefix + relative, [&path, &copied, &limits](QuaZipFile &entry) {
            QFile file(path);
            // One file that cannot be opened fails the backup instead of being left out, so the
            // manifest's file count stays true.
            if (!file.open(QIODevice::ReadOnly)) {
                throw WorksBackupException(QStringLiteral("backup_write_failed"), file.errorString() + QStringLiteral(": ") + path);
            }
            QByteArray chunk(archiveChunk, Qt::Uninitialized);
            while (true) {
                const qint64 read = file.read(chunk.data(), chunk.size());
                if (read < 0) throw WorksBackupException(QStringLiteral("backup_write_failed"), file.errorString());
                if (read == 0) break;
                copied += read;
                if (copied > limits.maxTotalBytes) throw WorksBackupException::tooLargeToWrite();
                if (entry.write(chunk.constData(), read) != read) {
                    throw WorksBackupException(QStringLiteral("backup_write_failed"), entry.errorString());
                }
            }
        });
    }
    // Closing writes the ZIP's central directory, without which its entries cannot be listed, so
    // an error here fails the whole archive.
    zip.close();
    if (zip.getZipError() != ZIP_OK) throw WorksBackupException(QStringLiteral("backup_write_failed"), QStringLiteral("cannot finish the archive"));
    return int(source.files.size());
}

void WorksBackupArchive::validateManifest(const Json &manifest) {
    const QString unsupported = QStringLiteral("Backup package is not a supported works backup.");
    const auto kind = manifest.find("kind");
    if (kind == manifest.end() || !kind->is_string() || kind->get<std::string>() != "works_backup") {
        throw WorksBackupException(QStringLiteral("backup_unsupported"), unsupported);
    }
    const auto version = manifest.find("formatVersion");
    if (version == manifest.end()) throw WorksBackupException(QStringLiteral("backup_unsupported"), unsupported);
    // A missing version is an unsupported package, while one of another type, such as the text
    // "1", is a type error.
    if (!version->is_number()) throw WorksBackupException::typeError(QStringLiteral("formatVersion"));
    const double value = version->get<double>();
    // Versions 1, 1.0 and 1.5 pass and 2 does not. The negated range also refuses a NaN, for which
    // both comparisons are false.
    if (!(value >= 1 && value < 2)) throw WorksBackupException(QStringLiteral("backup_unsupported"), unsupported);
}

// Throws at the first value its column cannot take and changes nothing in the rows. Unknown names
// are skipped here but stay in the rows, so the code that stores them has to leave them out.
void WorksBackupArchive::validateRows(const QString &table, const QList<Json> &rows) {
    const TableSpec &spec = AppSchema::table(table);
    const QStringList pathColumns = archivePathColumns().value(table);
    for (const Json &row : rows) {
        for (auto it = row.begin(); it != row.end(); ++it) {
            const ColumnSpec *column = spec.column(QString::fromStdString(it.key()));
            // Names that are no column of the table are dropped, as the format says.
            if (!column) continue;
            const Json &value = it.value();
            // Null, text and integers pass at first; booleans, lists and objects stay refused. The
            // tests below narrow the numbers and the path columns.
            bool valid = value.is_null() || value.is_string() || value.is_number_integer();
            // An unsigned value may exceed a signed 64-bit integer: 9223372036854775807 passes and
            // one more is refused.
            if (value.is_number_unsigned()) valid = value.get<quint64>() <= quint64(std::numeric_limits<qint64>::max());
            // A number written with a fraction, even 1.0, is refused for an integer column and
            // accepted for a column of another type.
            if (value.is_number_float()) valid = column->type != SqlColumnType::integer;
            if (valid && value.is_string() && pathColumns.contains(column->name)) {
                valid = isValidPathSegment(QString::fromStdString(value.get<std::string>()));
            }
            if (!valid) throw WorksBackupException::tableInvalid(table);
        }
    }
}

// First pass of a restore. The tables argument chooses the rows to load, and each name in it gets
// an entry in contents.rows, empty when the archive lacks the table. Column values are not tested
// here; validateRows() does that.
WorksBackupContents WorksBackupArchive::read(const QString &path, const QStringList &tables, const WorksBackupLimits &limits) {
    QuaZip zip(path);
    zip.setUtf8Enabled(true);
    if (!zip.open(QuaZip::mdUnzip)) throw WorksBackupException::unreadable(QFileInfo(path).fileName());
    if (zip.getEntriesCount() > limits.maxEntries) throw WorksBackupException::tooLarge();
    WorksBackupContents contents;
    std::optional<QByteArray> manifestBytes;
    QHash<QString, QByteArray> payloads;
    QSet<QString> heldTables;
    QSet<QString> seen;
    qint64 total = 0;
    qint64 declaredFiles = 0;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info)) throw WorksBackupException::unreadable(QFileInfo(path).fileName());
        const QString name = info.name;
        const ArchiveEntryKind kind = archiveEntryKind(info);
        const bool folder = kind == ArchiveEntryKind::folder;
        // Runs before the entry is sorted by its place, so a bad name refuses the archive even
        // where the entry would be ignored.
        archiveCheckName(name, folder);
        // A link could lead a later file out of the workspace; a device or a pipe is no work.
        if (kind == ArchiveEntryKind::other) throw WorksBackupException::unsafeEntry(name);
        // unpackFiles() finds targets by entry name, so two entries of one name would both be
        // written to the same file.
        if (seen.contains(name)) throw WorksBackupException::unsafeEntry(name);
        seen.insert(name);
        if (name.startsWith(filesPrefix)) {
            const std::optional<QString> target = archiveWorkspaceTarget(name, folder);
            if (!target) continue;
            // The files as declared must fit the total before a restore starts to unpack them.
            const qint64 declared = archiveDeclaredSize(info);
            if (declared > limits.maxTotalBytes - declaredFiles) throw WorksBackupException::tooLarge();
            declaredFiles += declared;
            // The two lists grow together: the entry at an index belongs to the target at the same
            // index, and unpackFiles() pairs them that way.
            contents.fileEntries << name;
            contents.fileTargets << *target;
        } else if (folder) {
            continue;
        } else if (name == manifestEntry) {
            manifestBytes = archiveReadEntry(zip, info, limits.maxDataEntryBytes, total, limits.maxTotalBytes);
        } else if (name.startsWith(QStringLiteral("data/")) && name.endsWith(QStringLiteral(".json"))) {
            // Takes off five characters at both ends: "data/story_blocks.json" has 22, and the 12
            // from position 5 are "story_blocks". Entries that fit none of these branches are
            // ignored.
            const QString table = name.mid(5, name.size() - 10);
            // Noted also for tables the caller did not ask for; these are not inflated but still
            // count as held in the final check.
            heldTables.insert(table);
            if (tables.contains(table)) payloads.insert(table, archiveReadEntry(zip, info, limits.maxDataEntryBytes, total, limits.maxTotalBytes));
        }
    }
    // The loop also stops when stepping to the next entry fails; the error code tells that from
    // the end of the list.
    if (zip.getZipError() != UNZ_OK) throw WorksBackupException::unreadable(QFileInfo(path).fileName());
    zip.close();
    if (!manifestBytes) {
        throw WorksBackupException(QStringLiteral("backup_manifest_missing"), QStringLiteral("Backup package is missing manifest.json."));
    }
    contents.manifest = json::parseBytes(*manifestBytes);
    if (!contents.manifest.is_object()) {
        throw WorksBackupException(QStringLiteral("backup_manifest_invalid"), QStringLiteral("Backup manifest has an invalid structure."));
    }
    validateManifest(contents.manifest);
    for (const QString &table : tables) {
        QList<Json> rows;
        if (payloads.contains(table)) {
            const Json payload = json::parseBytes(payloads.value(table));
            if (!payload.is_array()) throw WorksBackupException::tableInvalid(table);
            for (const Json &element : payload) {
                // Elements that are no objects are dropped without an error. For works and
                // chapters the check of the manifest's counts can still notice the loss.
                if (element.is_object()) rows << element;
            }
        }
        contents.rows.insert(table, std::move(rows));
    }
    // Comes last because it needs the rows and the files collected above, and a manifest already
    // known to be of this format.
    archiveCheckHoldsWhatManifestNames(contents, heldTables);
    return contents;
}

// Second pass of a restore. The contents must come from read() on the same archive, since the
// names and targets were checked there and are used here as they are. A file already at a target
// is overwritten.
void WorksBackupArchive::unpackFiles(const QString &path, const WorksBackupContents &contents, const QString &folder,
                                     const WorksBackupLimits &limits, const std::function<void(qint64, qint64)> &progress) {
    QHash<QString, QString> targets;
    for (qsizetype i = 0; i < contents.fileEntries.size(); ++i) targets.insert(contents.fileEntries.at(i), contents.fileTargets.at(i));
    if (!QDir().mkpath(folder)) throw WorksBackupException(QStringLiteral("backup_write_failed"), QStringLiteral("cannot create ") + folder);
    QuaZip zip(path);
    zip.setUtf8Enabled(true);
    if (!zip.open(QuaZip::mdUnzip)) throw WorksBackupException::unreadable(QFileInfo(path).fileName());
    const qint64 count = targets.size();
    // Often enough to move a progress bar, seldom enough to cost nothing.
    const qint64 step = std::max<qint64>(1, count / 200);
    if (progress) progress(0, count);
    // Remembers the parent folders already made, so many files in one folder cost one mkpath().
    QSet<QString> madeFolders;
    qint64 total = 0;
    qint64 written = 0;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        const QString name = zip.getCurrentFileName();
        const auto target = targets.constFind(name);
        if (target == targets.constEnd()) continue;
        QuaZipFileInfo64 info;
        // The archive was opened anew, so the kind is asked again before anything is written under
        // this name.
        if (!zip.getCurrentFileInfo(&info) || archiveEntryKind(info) != ArchiveEntryKind::file) {
            throw WorksBackupException::unsafeEntry(name);
        }
        const QString file = folder + QLatin1Char('/') + *target;
        const QString parent = QFileInfo(file).absolutePath();
        if (!madeFolders.contains(parent)) {
            if (!QDir().mkpath(parent)) {
                throw WorksBackupException(QStringLiteral("backup_write_failed"), QStringLiteral("cannot create the folder of ") + file);
            }
            madeFolders.insert(parent);
        }
        QuaZipFile entry(&zip);
        if (!entry.open(QIODevice::ReadOnly)) throw WorksBackupException::unreadable(name);
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            throw WorksBackupException(QStringLiteral("backup_write_failed"), out.errorString() + QStringLiteral(": ") + file);
        }
        QByteArray chunk(archiveChunk, Qt::Uninitialized);
        while (true) {
            const qint64 read = entry.read(chunk.data(), chunk.size());
            if (read < 0) throw WorksBackupException::unreadable(name);
            if (read == 0) break;
            // Counts the bytes really inflated over all files; read() summed just the sizes their
            // headers declare.
            total += read;
            if (total > limits.maxTotalBytes) throw WorksBackupException::tooLarge();
            if (out.write(chunk.constData(), read) != read) throw WorksBackupException(QStringLiteral("backup_write_failed"), out.errorString());
        }
        entry.close();
        if (entry.getZipError() != UNZ_OK) throw WorksBackupException::unreadable(name);
        // QFile::close() returns no result, so buffered bytes are flushed first, where a failed
        // write can still be noticed.
        if (!out.flush()) throw WorksBackupException(QStringLiteral("backup_write_failed"), out.errorString());
        out.close();
        ++written;
        // With 1003 files the step is 5, and the last report comes at 1003 although it is no
        // multiple. Below 200 files the division gives 0, and the step is raised to 1 so that this
        // remainder is defined.
        if (progress && (written % step == 0 || written == count)) progress(written, count);
    }
    if (zip.getZipError() != UNZ_OK) throw WorksBackupException::unreadable(QFileInfo(path).fileName());
    // Everything on the device before the rows that name it commit: one flush of the file
    // system for all files, where one per file made a large library take a minute.
    const int descriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // syncfs() flushes the file system that holds the descriptor, so the folder's own descriptor
    // covers the files below it on that file system. A folder that cannot be opened counts as not
    // flushed.
    const bool synced = descriptor >= 0 && ::syncfs(descriptor) == 0;
    // Closed before the throw below, so a failed flush does not leak the descriptor.
    if (descriptor >= 0) ::close(descriptor);
    if (!synced) throw WorksBackupException(QStringLiteral("backup_write_failed"), QStringLiteral("cannot flush ") + folder);
}

} // namespace inkvale
