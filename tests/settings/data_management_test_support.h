/*
 * Builds the world the data management tests run in: hand-made ZIP archives, a real SQLite
 * database with a workspace folder under the same root, and readable images of both for comparing
 * the state before and after a call. DataManagementFixture comes first, since it opens the
 * database and hands it to the service; seedLibrary then fills the tables and the workspace
 * through it. storyDump and workspaceTree turn that state into plain values that a test can
 * compare with ==. writeArchive and readArchive work on files alone and need no fixture, and
 * outcomeOf reduces a service call to its failure code.
 */
#pragma once

#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_package_info.h"
#include "app/shell/app_secure_store.h"
#include "data/database/app_database.h"
#include "data/database/app_schema_migrator.h"
#include "features/settings/data/data_management_service.h"
#include "features/settings/data/works_backup_archive.h"
#include "test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <memory>
#include <optional>

#include <zlib.h>

namespace inkvale::test {

// One entry of a hand-made archive: a file, or (by its mode) a folder or a link.
struct ArchiveEntry {
    QString name;
    QByteArray bytes;
    // A Unix mode in octal, whose leading digits give the kind of entry: 0100644 is a regular
    // file, 040755 a folder, 0120777 a symbolic link and 010644 a named pipe. Mind the digits, as
    // the last differs from the first by a single zero.
    quint32 mode = 0100644;
    // Keeps the bytes uncompressed. An entry with a declaredSize is stored whatever this says.
    bool stored = false;
    // Written stored with this size in its headers in place of the true one.
    std::optional<ulong> declaredSize = std::nullopt;
};

// Writes a ZIP of the entries, in order.
inline void writeArchive(const QString &path, const QList<ArchiveEntry> &entries) {
    QuaZip zip(path);
    zip.setUtf8Enabled(true);
    if (!zip.open(QuaZip::mdCreate)) throw std::runtime_error("cannot create the test archive");
    for (const ArchiveEntry &entry : entries) {
        QuaZipNewInfo info(entry.name);
        // ZIP keeps the Unix mode in the upper 16 bits of the external attributes: 0100644 is
        // 0x81A4, so the field becomes 0x81A40000.
        info.externalAttr = entry.mode << 16;
        QuaZipFile file(&zip);
        bool opened = false;
        if (entry.declaredSize) {
            // Raw mode takes the size and the checksum from the caller instead of working them out
            // while writing. One byte of data with 300 MiB declared thus gives headers that say
            // 314572800.
            info.uncompressedSize = *entry.declaredSize;
            // Taken over the real bytes, so it is the size, not the checksum, that disagrees with
            // the data.
            const quint32 crc = quint32(::crc32(0, reinterpret_cast<const Bytef *>(entry.bytes.constData()), uInt(entry.bytes.size())));
            opened = file.open(QIODevice::WriteOnly, info, nullptr, crc, 0, 0, true);
        } else {
            opened = file.open(QIODevice::WriteOnly, info, nullptr, 0, entry.stored ? 0 : Z_DEFLATED);
        }
        if (!opened) throw std::runtime_error("cannot add a test entry");
        file.write(entry.bytes);
        // A QuaZip has one entry open at a time, so this one must be finished before the loop adds
        // the next.
        file.close();
    }
    // Writes the central directory, the index at the end of the file without which the archive
    // cannot be listed.
    zip.close();
}

// The entries of an archive, in order: name, bytes, external attributes, method, UTF-8 flag.
struct ReadEntry {
    QString name;
    QByteArray bytes;
    quint32 externalAttr = 0;
    quint16 method = 0;
    quint16 flags = 0;
};

// Gives an empty list when the file does not open as a ZIP, which looks the same as an archive
// without entries. It walks the entries by position and not by name, so repeated names all appear.
inline QList<ReadEntry> readArchive(const QString &path) {
    QList<ReadEntry> entries;
    QuaZip zip(path);
    zip.setUtf8Enabled(true);
    if (!zip.open(QuaZip::mdUnzip)) return entries;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        zip.getCurrentFileInfo(&info);
        // Reads the entry the archive currently stands on, so it has to be closed before the walk
        // moves on.
        QuaZipFile file(&zip);
        file.open(QIODevice::ReadOnly);
        entries.append({info.name, file.readAll(), info.externalAttr, info.method, info.flags});
        file.close();
    }
    return entries;
}

// The works data service over a real database file and workspace in a fresh data root.
class DataManagementFixture {
public:
    explicit DataManagementFixture(DataManagementOptions options = {}) {
        database = std::make_shared<AppDatabase>(std::make_unique<DatabaseWorker>(
            root.file(QStringLiteral("app_loom.sqlite")), &AppSchemaMigrator::ensureSchema));
        // Waits until the database is open before the service is built and the listener below is
        // connected; updates sent during the opening are therefore not counted.
        blockingWait(database->ensureOpen());
        preferences = AppPreferences::shared();
        secure = std::make_shared<MemoryAppSecureStore>();
        // Replaces any preferences the caller put in the options, and has to happen before the
        // options are moved into the service.
        options.preferences = preferences;
        AppPackageInfo package;
        package.packageName = QStringLiteral("inkvale");
        package.version = QStringLiteral("1.4.2");
        package.buildNumber = QStringLiteral("57");
        service = createPlatformDataManagementService(database, package, secure, std::move(options));
        // Counts signals, not tables: one signal that names both story_works and story_chapters
        // adds 1, and one that names no works table adds nothing.
        QObject::connect(database.get(), &AppDatabase::tablesUpdated, [this](const TableUpdates &updates) {
            for (const TableUpdate &update : updates) {
                if (worksBackupTables().contains(update.table)) {
                    ++storyAnnouncements;
                    break;
                }
            }
        });
    }
    // Waits for the close to end before any member is destroyed.
    ~DataManagementFixture() { blockingWait(database->close()); }

    QString workspace() const { return root.file(QStringLiteral("plumet_workspace")); }

    void exec(const QString &sql, SqlArgs args = {}) { blockingWait(database->execute(sql, args)); }
    // Reads the first cell of the first row, so the query must return a row; SELECT COUNT(*) does
    // so even for an empty table.
    qint64 count(const QString &sql) {
        const SqlRows rows = blockingWait(database->select(sql));
        return rows.at(0, 0).integer();
    }

    // Every row of the 17 tables, as text, in stored order.
    QString storyDump() {
        // Each table opens with a line of its own name, so an empty table still shows. Rows
        // inserted in another order give a different dump.
        QString text;
        for (const QString &table : worksBackupTables()) {
            // The table name is joined into the text because SQL cannot bind an identifier as a
            // parameter. Without the ORDER BY, SQLite promises no row order and equal tables could
            // give unequal dumps.
            const SqlRows rows = blockingWait(database->select(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" ORDER BY rowid")));
            text += table + QStringLiteral(":\n");
            for (qsizetype r = 0; r < rows.size(); ++r) {
                QStringList cells;
                for (int c = 0; c < rows.columnCount(); ++c) {
                    const SqlValue &value = rows.at(r, c);
                    // Gives NULL a mark of its own: chapter c3 of seedLibrary, which has no
                    // content_path, shows <null> in that cell.
                    cells << (value.type() == SqlValue::Type::null ? QStringLiteral("<null>") : value.toDisplayString());
                }
                text += cells.join(QLatin1Char('|')) + QLatin1Char('\n');
            }
        }
        return text;
    }

    // Every entry below the workspace: files with their digest, links with their target.
    QMap<QString, QString> workspaceTree() const { return treeOf(workspace()); }
    // Keys are relative to the folder and sorted by the map, so trees under two different roots
    // can be compared directly. A folder that does not exist gives an empty map.
    static QMap<QString, QString> treeOf(const QString &folder) {
        QMap<QString, QString> tree;
        // Hidden and System bring in dot files and broken links, which the iterator otherwise
        // passes over. Links are listed but not entered, as FollowSymlinks is not set.
        QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QFileInfo info(path);
            const QString relative = QDir(folder).relativeFilePath(path);
            // Has to come first, because isFile looks through a link at its target: a link to a
            // folder would otherwise end up recorded as a plain folder.
            if (info.isSymLink()) {
                tree.insert(relative, QStringLiteral("link ") + info.symLinkTarget());
            } else if (info.isFile()) {
                tree.insert(relative, QString::fromLatin1(QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha256).toHex()));
            } else {
                // Folders get an entry too, so an empty one that appears or vanishes changes the
                // map.
                tree.insert(relative, QStringLiteral("folder"));
            }
        }
        return tree;
    }

    // Declared first and so destroyed last, after the database whose file lies under it.
    TempDataRoot root;
    std::shared_ptr<AppDatabase> database;
    std::shared_ptr<AppPreferences> preferences;
    std::shared_ptr<MemoryAppSecureStore> secure;
    std::shared_ptr<DataManagementService> service;
    // A running total since construction; compare it with a value read before the call under test.
    int storyAnnouncements = 0;
};

// Three works (one archived, one in the trash) with chapters, a snapshot, a graph, a
// suggestion, a card, an analysis run, a cover and a published work; the workspace holds their
// files, CJK names in nested folders, a file outside the works' folders and a link to a folder
// outside it.
inline void seedLibrary(DataManagementFixture &fixture, const QString &outside) {
    // Rows that name other rows come after them: works, then chapters, then what hangs on those.
    // Keep that order when adding inserts. They fill 17 tables with at least one row each.
    const auto exec = [&fixture](const QString &sql) { fixture.exec(sql); };
    exec(QStringLiteral("INSERT INTO story_works (id, title, status, created_at, updated_at) VALUES "
                        "('w1', '雾中灯塔', 'draft', 1, 2), ('w2', 'Archived Tale', 'archived', 3, 4), "
                        "('w3', 'Trashed', 'trash', 5, 6)"));
    // This path starts with the workspace folder's name, while the content_path values of the
    // chapters start below it. Both resolve to files written at the end of this function.
    exec(QStringLiteral("INSERT INTO story_work_covers (work_id, cover_id, image_path, created_at, updated_at) "
                        "VALUES ('w1', 'cv1', 'plumet_workspace/covers/w1/cv1.png', 1, 1)"));
    // Three kinds of chapter: c1 has text, c2 points to an empty file, and c3 has no file at all.
    exec(QStringLiteral("INSERT INTO story_chapters (id, work_id, title, sort_order, content_path, word_count, "
                        "created_at, updated_at) VALUES ('c1', 'w1', '第一章', 0, 'works/w1/chapters/c1.md', 12, 1, 1), "
                        "('c2', 'w1', 'Two', 1, 'works/w1/chapters/c2.md', 0, 1, 1), "
                        "('c3', 'w2', 'Old', 0, NULL, 0, 1, 1)"));
    exec(QStringLiteral("INSERT INTO story_chapter_cards (chapter_id, work_id, updated_at) VALUES ('c1', 'w1', 1)"));
    exec(QStringLiteral("INSERT INTO story_blocks (id, work_id, chapter_id, kind, confidence, created_at, updated_at) "
                        "VALUES ('b1', 'w1', 'c1', 'character', 0.75, 1, 1)"));
    exec(QStringLiteral("INSERT INTO story_graphs (id, work_id, kind, title, created_at, updated_at) "
                        "VALUES ('g1', 'w1', 'relations', 'Bonds', 1, 1)"));
    exec(QStringLiteral("INSERT INTO story_graph_nodes (id, graph_id, node_type, label, created_at, updated_at) "
                        "VALUES ('n1', 'g1', 'character', 'Ann', 1, 1), ('n2', 'g1', 'character', 'Bo', 1, 1)"));
    exec(QStringLiteral("INSERT INTO story_graph_edges (id, graph_id, from_node_id, to_node_id, edge_type, created_at, "
                        "updated_at) VALUES ('e1', 'g1', 'n1', 'n2', 'ally', 1, 1)"));
    exec(QStringLiteral("INSERT INTO story_projections (id, work_id, chapter_id, kind, input_hash, generated_at) "
                        "VALUES ('p1', 'w1', 'c1', 'summary', 'h', 1)"));
    exec(QStringLiteral("INSERT INTO story_suggestions (id, work_id, chapter_id, kind, target_type, created_at, updated_at) "
                        "VALUES ('s1', 'w1', 'c1', 'ai_analyzeChapter', 'chapter', 1, 1)"));
    exec(QStringLiteral("INSERT INTO story_content_snapshots (id, work_id, chapter_id, snapshot_path, content_hash, "
                        "created_at) VALUES ('sn1', 'w1', 'c1', 'works/w1/snapshots/sn1.md', 'h', 1)"));
    exec(QStringLiteral("INSERT INTO ai_analysis_runs (id, work_id, mode, status, started_at, error) "
                        "VALUES ('r1', 'w1', 'full', 'done', 1, NULL)"));
    exec(QStringLiteral("INSERT INTO ai_analysis_run_items (id, run_id, kind, action, created_at) "
                        "VALUES ('ri1', 'r1', 'block', 'create', 1)"));
    exec(QStringLiteral("INSERT INTO story_published_works (id, work_id, title, created_at, updated_at) "
                        "VALUES ('pw1', 'w1', '雾中灯塔', 1, 1)"));
    exec(QStringLiteral("INSERT INTO story_published_revisions (id, published_work_id, work_id, revision_number, "
                        "title, created_at) VALUES ('pr1', 'pw1', 'w1', 1, '雾中灯塔', 1)"));
    // The \n escapes reach the table as real line breaks, so this row spans several lines in
    // storyDump.
    exec(QStringLiteral("INSERT INTO story_published_units (id, revision_id, chapter_id, title, sort_order, "
                        "content_markdown, created_at) VALUES ('pu1', 'pr1', 'c1', '第一章', 0, '# 第一章\n\n雨。', 1)"));
    exec(QStringLiteral("INSERT INTO story_published_assets (id, revision_id, asset_type, asset_uri, created_at) "
                        "VALUES ('pa1', 'pr1', 'cover', 'covers/w1/cv1.png', 1)"));

    const QString ws = fixture.workspace();
    writeFile(ws + QStringLiteral("/works/w1/chapters/c1.md"), QStringLiteral("# 第一章\n\n雨落在灯塔上。\n").toUtf8());
    // Empty but present, so a copy that skips files without bytes shows up as a missing key in
    // workspaceTree.
    writeFile(ws + QStringLiteral("/works/w1/chapters/c2.md"), QByteArray());
    writeFile(ws + QStringLiteral("/works/w1/snapshots/sn1.md"), "an older draft\n");
    // 70,000 bytes exceed 64 KiB, so a copy through a buffer of that size takes more than one
    // round.
    writeFile(ws + QStringLiteral("/covers/w1/cv1.png"), QByteArray(70'000, '\x89'));
    // No row inserted above names this file; a copy guided by the table rows alone would miss it.
    writeFile(ws + QStringLiteral("/avatars/角色/头像/林.png"), QByteArray::fromHex("89504e470d0a1a0a"));
    // Not a file of the works: a backup leaves it out.
    writeFile(ws + QStringLiteral("/stray.txt"), "dropped here by hand\n");
    QDir().mkpath(outside);
    writeFile(outside + QStringLiteral("/secret.txt"), "not a work\n");
    // Leads to a folder with a file in it, so whatever follows links would pick up secret.txt as
    // if it lay in the workspace.
    QFile::link(outside, ws + QStringLiteral("/outside-link"));
}

// The code of the failure a call ends with, or "ok".
template <typename T>
QString outcomeOf(QCoro::Task<T> task, QString *message = nullptr) {
    // Catches AppException alone, so any other exception still reaches the test. The task's result
    // is dropped, and message keeps its old value when the call succeeds.
    try {
        blockingWait(std::move(task));
        return QStringLiteral("ok");
    } catch (const AppException &error) {
        if (message) *message = error.message();
        return error.code();
    }
}

} // namespace inkvale::test
