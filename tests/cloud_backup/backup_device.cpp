/*
 * Builds one simulated device in a temporary folder: a database, a chapter store, a cover store, a
 * story repository over them and a backup repository over those. The database worker's setup
 * callback creates the schema, publishes the raw connection handle in a shared State and registers
 * the statement trace on it. The constructor waits for the open, so the handle is set before
 * another method can use it. Fixture data goes in by two routes, files through the stores and rows
 * through SQL, and the stored paths and hashes tie the two together.
 */
#include "backup_device.h"

#include "app/platform/app_tasks.h"
#include "data/database/app_schema_migrator.h"
#include "data/database/database_worker.h"
#include "data/database/sqlite_connection.h"
#include "data/database/story_chapters_table.h"
#include "features/story/data/chapter_document_file_store.h"
#include "features/story/domain/story_content_hash.h"

#include "portable_backup_test_support.h"

#include <QDir>
#include <QDirIterator>

#include <sqlite3.h>

namespace inkvale::test {

// SQLite keeps a raw pointer to this as its trace context, so it must live as long as the
// connection can run statements. The device and the worker's setup callback each hold a shared
// pointer to it. The mutex covers the flag and the list, which the trace and the test may touch
// from different threads.
struct BackupDevice::State {
    sqlite3 *handle = nullptr;
    std::mutex mutex;
    bool logging = false;
    QStringList statements;
};

namespace {
// SQLite passes the context given at registration and, for a statement event, the prepared
// statement about to run. The event mask and the statement's text argument are ignored.
int traceBackupStatement(unsigned, void *context, void *statement, void *) {
    auto *state = static_cast<BackupDevice::State *>(context);
    std::lock_guard<std::mutex> lock(state->mutex);
    if (state->logging) {
        // The expanded text has the bound values filled in, so a test can look for them in the
        // log. SQLite allocates it and may return null, for example when it grows too long; that
        // is logged as an empty entry, and sqlite3_free accepts the null.
        char *sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt *>(statement));
        // A 50 MB bound value is not worth keeping whole.
        state->statements << QString::fromUtf8(sql ? sql : "").left(400);
        sqlite3_free(sql);
    }
    return 0;
}
} // namespace

BackupDevice::BackupDevice() : state(std::make_shared<State>()) {
    // The setup callback captures this copy and not the device, so it keeps the trace context
    // alive by itself.
    const std::shared_ptr<State> shared = state;
    database = std::make_shared<AppDatabase>(std::make_unique<DatabaseWorker>(
        folder.filePath(QStringLiteral("app_loom.sqlite")), [shared](SqliteConnection &connection) {
            AppSchemaMigrator::ensureSchema(connection);
            shared->handle = connection.handle();
            sqlite3_trace_v2(connection.handle(), SQLITE_TRACE_STMT, traceBackupStatement, shared.get());
        }));
    // Blocks until the setup callback has run. Without it the raw handle could still be null when
    // a test first uses it.
    blockingWait(database->ensureOpen());
    const QString root = workspaceRoot();
    store = std::make_shared<HookedChapterDocumentStore>(
        std::make_shared<ChapterDocumentFileStore>([root] { return root; }));
    covers = std::make_shared<CoverFileStorage>([root] { return root; });
    story = std::make_shared<StoryRepository>(database, store);
    // The counter is padded to twelve decimal digits, so the first id ends in 000000000001 and the
    // next in 000000000002. Restored names are therefore the same in each run. The callback
    // captures the device itself, so the repository must not be called after the device is gone.
    backups = std::make_shared<PortableWorkBackupRepository>(story, covers, [this] {
        return QStringLiteral("00000000-0000-4000-8000-%1").arg(++uuids, 12, 10, QLatin1Char('0'));
    });
}

// The repositories are let go first and the database is closed before the members are destroyed.
// The temporary folder goes after this body, so its database file is closed by the time it is
// removed.
BackupDevice::~BackupDevice() {
    backups.reset();
    story.reset();
    blockingWait(database->close());
}

QString BackupDevice::workspaceRoot() const { return folder.filePath(QStringLiteral("plumet_workspace")); }

QString BackupDevice::workFolder(const QString &workId) const {
    return workspaceRoot() + QStringLiteral("/works/") + workId;
}

QStringList BackupDevice::workFiles(const QString &workId) const {
    QStringList files;
    // Covers live beside the works and not below them, so two folders are walked. A folder that
    // does not exist adds no entries. Hidden files are listed as well, so a leftover dot file
    // shows up in a comparison.
    for (const QString &base : {workFolder(workId), workspaceRoot() + QStringLiteral("/covers/") + workId}) {
        QDirIterator it(base, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) files << QDir(workspaceRoot()).relativeFilePath(it.next());
    }
    // Directory iteration has no promised order; sorting lets two listings be compared directly.
    files.sort();
    return files;
}

QString BackupDevice::storyDump() { return dumpTables(*database, portableStoryTables()); }

void BackupDevice::exec(const QString &sql, const SqlArgs &args) {
    const TableUpdates updates;
    blockingWait(database->execute(sql, args, updates));
}

qint64 BackupDevice::count(const QString &sql, const SqlArgs &args) {
    // Reads the first column of the first row, so the query must return at least one row with an
    // integer there, as SELECT COUNT(*) does.
    return blockingWait(database->select(sql, args)).at(0, 0).integer();
}

void BackupDevice::execBehindTheBack(const QString &sql) {
    char *error = nullptr;
    // Calls SQLite directly on the calling thread, without passing through the database worker.
    // Text with several statements runs until the first one that fails.
    sqlite3_exec(state->handle, sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (error) {
        // The message belongs to SQLite, so it is copied and freed before the throw leaves this
        // function.
        const QString message = QString::fromUtf8(error);
        sqlite3_free(error);
        throw AppException(QStringLiteral("test_sql"), message);
    }
}

void BackupDevice::startStatementLog() {
    std::lock_guard<std::mutex> lock(state->mutex);
    state->statements.clear();
    state->logging = true;
}

QStringList BackupDevice::stopStatementLog() {
    std::lock_guard<std::mutex> lock(state->mutex);
    state->logging = false;
    // Returns a copy; the list itself stays until the next start clears it.
    return state->statements;
}

QByteArray fixtureImageBytes(int n) {
    // The eight signature bytes are followed by 64 + n equal letters: n = 1 gives 73 bytes ending
    // in 'b'. Each number used by the fixture thus yields another length and content, though none
    // is a decodable picture.
    QByteArray bytes = QByteArrayLiteral("\x89PNG\r\n\x1a\n");
    bytes += QByteArray(64 + n, char('a' + n));
    return bytes;
}

QString BackupDevice::assetPath(const QString &workId, const QString &relative) const {
    return workFolder(workId) + QStringLiteral("/chapter_assets/") + relative;
}

void BackupDevice::writeChapter(const QString &chapterId, const QString &text) {
    const StoryChapter chapter = blockingWait(story->getChapterOrThrow(chapterId));
    // A missing or unknown format counts as markdown, here and in chapterBody, so both ask the
    // store for the same kind of document.
    const ChapterContentFormat format =
        tryParseChapterContentFormat(chapter.contentFormat).value_or(ChapterContentFormat::markdown);
    const QString documentId = ChapterDocumentStore::chapterDocumentIdForRead(chapter.id, chapter.contentPath, format);
    const ChapterDocumentRef ref = blockingWait(store->writeChapterContent(documentId, text, chapter.workId, format));
    // The row can only follow the file, because the store decides the relative path. Only path and
    // hash change; word count, revision and times keep their seeded values.
    exec(QStringLiteral("UPDATE story_chapters SET content_path = ?, content_hash = ? WHERE id = ?"),
         {SqlValue(ref.relativePath), SqlValue(storyContentHash(text)), SqlValue(chapterId)});
}

QString BackupDevice::chapterBody(const QString &chapterId) {
    const StoryChapter chapter = blockingWait(story->getChapterOrThrow(chapterId));
    const ChapterContentFormat format =
        tryParseChapterContentFormat(chapter.contentFormat).value_or(ChapterContentFormat::markdown);
    const QString documentId = ChapterDocumentStore::chapterDocumentIdForRead(chapter.id, chapter.contentPath, format);
    // The marker keeps a missing document apart from one that is present but empty.
    return blockingWait(store->readChapterContent(documentId, chapter.workId, format)).value_or(QStringLiteral("<none>"));
}

// Every row id except the cover's starts with the work id, so several fixture works fit in one
// database. Rows are inserted before the ones that refer to them, and chapters before their
// bodies, since writeChapter looks the row up.
QString BackupDevice::seedFixtureWork(const QString &workId) {
    exec(QStringLiteral("INSERT INTO story_works (id, title, author, primary_genre, tags_json, word_count, chapter_count, "
                        "revision, source_type, created_at, updated_at) VALUES (?, '港湾', 'Ann', 'long-novel', "
                        "'[\"sea\"]', 42, 3, 4, 'user', 1000, 2000)"),
         {SqlValue(workId)});
    const struct {
        const char *id;
        // Null is stored as SQL NULL, which makes ch-3 the chapter that depends on the markdown
        // fallback.
        const char *format;
        int order;
    } chapters[] = {{"ch-1", "markdown", 0}, {"ch-2", "rawtext", 1}, {"ch-3", nullptr, 2}};
    for (const auto &c : chapters) {
        exec(QStringLiteral("INSERT INTO story_chapters (id, work_id, title, sort_order, content_format, word_count, "
                            "revision, created_at, updated_at) VALUES (?, ?, ?, ?, ?, 10, 2, 1100, 1200)"),
             {SqlValue(workId + QLatin1Char('-') + QLatin1String(c.id)), SqlValue(workId),
              SqlValue(QStringLiteral("第%1章").arg(c.order + 1)), SqlValue(qint64(c.order)),
              c.format ? SqlValue(QString::fromLatin1(c.format)) : SqlValue()});
    }
    const QString image = assetPath(workId, QStringLiteral("ch-1/harbour.png"));
    const QString other = assetPath(workId, QStringLiteral("ch-1/gull.png"));
    test::writeFile(image, fixtureImageBytes(1));
    test::writeFile(other, fixtureImageBytes(2));
    // The same image once more under another reference text.
    const QString alias = workFolder(workId) + QStringLiteral("/chapter_assets/./ch-1/harbour.png");
    writeChapter(workId + QStringLiteral("-ch-1"),
                 QStringLiteral("# 一\n\n![港](%1)\n\nShips.\n\n![gull](%2) and ![again](%1)\n").arg(image, other));
    writeChapter(workId + QStringLiteral("-ch-2"), QStringLiteral("Plain text, no images."));
    writeChapter(workId + QStringLiteral("-ch-3"), QStringLiteral("![港](%1)\n\n![alias](%2)\n").arg(image, alias));

    // The first block has a chapter and a confidence, the second has NULL for both, so a backup
    // has to carry set and unset values of these columns.
    exec(QStringLiteral("INSERT INTO story_blocks (id, work_id, chapter_id, kind, title, confidence, revision, created_at, "
                        "updated_at) VALUES (?, ?, ?, 'character', 'Li', 0.75, 1, 1300, 1301), "
                        "(?, ?, NULL, 'world_rule', 'Tides', NULL, 1, 1302, 1303)"),
         {SqlValue(workId + QStringLiteral("-b1")), SqlValue(workId), SqlValue(workId + QStringLiteral("-ch-1")),
          SqlValue(workId + QStringLiteral("-b2")), SqlValue(workId)});
    exec(QStringLiteral("INSERT INTO story_chapter_cards (chapter_id, work_id, function_kind, updated_at) "
                        "VALUES (?, ?, 'setup', 1400)"),
         {SqlValue(workId + QStringLiteral("-ch-1")), SqlValue(workId)});
    exec(QStringLiteral("INSERT INTO story_graphs (id, work_id, kind, title, created_at, updated_at) "
                        "VALUES (?, ?, 'bond', 'Bonds', 1500, 1501)"),
         {SqlValue(workId + QStringLiteral("-g1")), SqlValue(workId)});
    exec(QStringLiteral("INSERT INTO story_graph_nodes (id, graph_id, block_id, node_type, label, created_at, updated_at) "
                        "VALUES (?, ?, ?, 'character', 'Li', 1600, 1601), (?, ?, NULL, 'character', 'Wu', 1602, 1603)"),
         {SqlValue(workId + QStringLiteral("-n1")), SqlValue(workId + QStringLiteral("-g1")),
          SqlValue(workId + QStringLiteral("-b1")), SqlValue(workId + QStringLiteral("-n2")),
          SqlValue(workId + QStringLiteral("-g1"))});
    exec(QStringLiteral("INSERT INTO story_graph_edges (id, graph_id, from_node_id, to_node_id, edge_type, created_at, "
                        "updated_at) VALUES (?, ?, ?, ?, 'ally', 1700, 1701)"),
         {SqlValue(workId + QStringLiteral("-e1")), SqlValue(workId + QStringLiteral("-g1")),
          SqlValue(workId + QStringLiteral("-n1")), SqlValue(workId + QStringLiteral("-n2"))});

    const QString coverId = QStringLiteral("cover-1");
    // The background is saved first because the design text below embeds its absolute path, a
    // value that differs from device to device.
    const CoverAssetRef background = blockingWait(
        covers->saveBinaryAsset(workId, coverId, fixtureImageBytes(3), CoverAssetKind::backgroundImage));
    const QString design = QStringLiteral("{\"layers\":[{\"kind\":\"image\",\"src\":\"%1\"}],\"title\":\"港湾\"}")
                               .arg(background.absolutePath);
    const CoverStorageBundle bundle =
        blockingWait(covers->saveCoverBundle(workId, coverId, design, fixtureImageBytes(4), fixtureImageBytes(5)));
    exec(QStringLiteral("INSERT INTO story_work_covers (work_id, cover_id, design_path, image_path, thumbnail_path, "
                        "metadata_json, created_at, updated_at) VALUES (?, ?, ?, ?, ?, '{\"layout\":1}', 1800, 1801)"),
         {SqlValue(workId), SqlValue(coverId), SqlValue(bundle.designJson.relativePath),
          SqlValue(bundle.imagePng.relativePath), SqlValue(bundle.thumbnailPng.relativePath)});
    // The work row takes the thumbnail's absolute path, while the cover row above holds relative
    // ones.
    exec(QStringLiteral("UPDATE story_works SET cover_uri = ? WHERE id = ?"),
         {SqlValue(bundle.thumbnailPng.absolutePath), SqlValue(workId)});
    return workId;
}

} // namespace inkvale::test
