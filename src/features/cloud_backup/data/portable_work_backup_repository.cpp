/*
 * Queues backups and restores of one work behind a mutex of its own and carries out the commit
 * step of a restore. A restore arrives through restoreBackup, runs in _restoreUnlocked, where the
 * new files are staged, and ends in _replaceWorkRows, which swaps the work's rows in one
 * transaction. File deletion comes strictly after that transaction: until the commit the old rows
 * still name the old files. What the transaction removed is therefore carried out of it in local
 * lists, which then decide which files go.
 */
#include "features/cloud_backup/data/portable_work_backup_repository.h"

#include "data/database/app_database.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_chapter_cards_table.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_content_snapshots_table.h"
#include "data/database/story_graph_edges_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "data/database/story_graphs_table.h"
#include "data/database/story_work_covers_table.h"
#include "data/database/story_works_table.h"
#include "features/cloud_backup/data/portable_work_payload.h"
#include "features/cloud_backup/domain/portable_backup_errors.h"
#include "features/cloud_backup/domain/portable_payload_reader.h"
#include "features/story/data/story_repository.h"
#include "shared/data/path_segment.h"

#include <QSet>
#include <QUuid>

namespace inkvale {

namespace {
[[noreturn]] void throwPortablePayloadInvalid() {
    throw PortableBackupFormatError(QStringLiteral("portable_backup_payload_invalid"));
}

// The default generator. The text has no braces, so it can be joined into file and folder names as
// it is.
QString randomPortableUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// Reads column 0 of each row as text, so the query has to select the id first. No rows give an
// empty list.
QStringList portableIdsOf(const SqlRows &rows) {
    QStringList ids;
    ids.reserve(rows.size());
    for (qsizetype row = 0; row < rows.size(); ++row) ids << rows.at(row, 0).text();
    return ids;
}

// Reads every record of a payload list before any of them is written.
template <typename Companion, typename Read>
QList<Companion> readPortableRecords(const Json &payload, const char *key, Read read) {
    // The whole list is converted before the caller inserts it, so a malformed record throws
    // before any row of that list reaches its table. Lists inserted earlier in the same
    // transaction go with its rollback.
    const Json &records = portable_payload::objectList(payload, key);
    QList<Companion> rows;
    rows.reserve(qsizetype(records.size()));
    for (const Json &record : records) rows.append(read(record));
    return rows;
}
// Awaits a deletion whose failure changes nothing for the caller.
QCoro::Task<> deletePortableFileQuietly(QCoro::Task<> deletion) {
    // A task hands over its exception when it is awaited, so the co_await has to stand inside the
    // try block. Only failures derived from std::exception are swallowed; anything else still
    // reaches the caller.
    try {
        co_await std::move(deletion);
    } catch (const std::exception &) {
    }
}
} // namespace

// An empty generator is replaced here, so _uuidGenerator can be called later without a check. The
// cover storage stays optional and is tested where it is used.
PortableWorkBackupRepository::PortableWorkBackupRepository(std::shared_ptr<StoryRepository> storyRepository,
                                                           std::shared_ptr<CoverStorage> coverStorage,
                                                           std::function<QString()> uuidGenerator)
    : _storyRepository(std::move(storyRepository)), _coverStorage(std::move(coverStorage)),
      _uuidGenerator(uuidGenerator ? std::move(uuidGenerator) : std::function<QString()>(randomPortableUuid)) {}

PortableWorkBackupRepository::~PortableWorkBackupRepository() = default;

// Finds or creates the mutex of one work. The entry stays in _mutexes, so a later call for the
// same id gets the same object and queues behind the earlier ones. The caller receives a shared
// pointer of its own, not a reference into the hash, which could move its entries when another
// work is added while the caller waits.
std::shared_ptr<PortableWorkMutex> PortableWorkBackupRepository::_mutexFor(const QString &workId) {
    std::shared_ptr<PortableWorkMutex> &mutex = _mutexes[workId];
    if (!mutex) mutex = std::make_shared<PortableWorkMutex>();
    return mutex;
}

QCoro::Task<PortableWorkBackupArchive> PortableWorkBackupRepository::createBackup(QString workId) {
    const std::shared_ptr<PortableWorkMutex> mutex = _mutexFor(workId);
    // The type is spelled out because protect deduces its T from a std::function parameter, which
    // a bare lambda does not match. The lambda is no coroutine itself: it passes its captures by
    // value to the member coroutine it starts.
    const std::function<QCoro::Task<PortableWorkBackupArchive>()> action = [this, workId] {
        return _createBackupUnlocked(workId);
    };
    co_return co_await mutex->protect(action);
}

// Meant for code already running inside the work's mutex. Calling createBackup there would wait
// for the operation that is itself waiting for the result.
QCoro::Task<PortableWorkBackupArchive> PortableWorkBackupRepository::_createBackupUnlocked(QString workId) {
    co_return co_await _capture(workId, CaptureMode::strict);
}

QCoro::Task<> PortableWorkBackupRepository::restoreBackup(PortableWorkBackupArchive archive, StillCurrent stillCurrent,
                                                          QString workId) {
    const std::shared_ptr<PortableWorkMutex> mutex = _mutexFor(workId);
    // The archive and the callback are captured by value, so they stay available however long this
    // restore waits behind another operation on the work.
    const std::function<QCoro::Task<>()> action = [this, archive, stillCurrent, workId] {
        return _restoreUnlocked(archive, stillCurrent, workId);
    };
    co_await mutex->protect(action);
}

QCoro::Task<> PortableWorkBackupRepository::_replaceWorkRows(StillCurrent stillCurrent,
                                                             QHash<QString, ChapterDocumentRef> stagedDocuments,
                                                             std::optional<RestoredCover> restoredCover, Json payload,
                                                             QString workId, QStringList replacedAssets) {
    namespace rows = portable_work_payload;
    // These checks need nothing but the payload, so a refusal here leaves the rows and the old
    // files untouched.
    const auto workRecord = payload.find("work");
    if (workRecord == payload.end() || !workRecord->is_object()) throwPortablePayloadInvalid();
    // The rows below are deleted by workId but written from the payload. With a record of another
    // id, one work would be emptied and filled with the content of another.
    if (portable_payload::requiredText(*workRecord, "id") != workId) {
        throw StateError(QStringLiteral("portable_backup_work_mismatch"));
    }
    // Ids from a backup become file names: refuse any that is not one path segment before
    // anything is written.
    if (!isValidPathSegment(workId)) throwPortablePayloadInvalid();
    const auto chapters = payload.find("chapters");
    if (chapters != payload.end() && chapters->is_array()) {
        for (const Json &record : *chapters) {
            // Called for its exception alone; the returned name is dropped. A payload without a
            // chapter array passes this loop, and the list is read again inside the transaction.
            if (record.is_object()) portableChapterFileId(record, rows::chapterFormat(record));
        }
    }

    AppDatabase &database = _storyRepository->database();
    // Filled inside the transaction and used after it. They live outside the lambda because the
    // rows they describe can no longer be queried once the commit is through.
    QList<StoryContentSnapshot> removedSnapshots;
    QList<StoryChapter> removedChapters;
    std::optional<StoryWorkCover> removedCover;
    // The chapter documents the new rows read, as "<documentId><extension>".
    QSet<QString> readDocuments;
    // An exception from any step in the body leaves through this co_await, so the file deletions
    // further down are skipped and the files of the old rows stay.
    co_await database.transaction([&](DatabaseTransaction &tx) -> QCoro::Task<> {
        // Arguments live in named locals: temporaries inside a co_await expression are not safe
        // with every compiler this builds on.
        const SqlArgs workArgs{SqlValue(workId)};
        const SqlValue workKey(workId);
        const QString byWork = QStringLiteral("\"work_id\" = ?");
        const QString graphIdsSql = QStringLiteral("SELECT \"id\" FROM \"story_graphs\" WHERE \"work_id\" = ?");
        const QString graphColumn = QStringLiteral("graph_id");
        const QString fromColumn = QStringLiteral("from_node_id");
        const QString toColumn = QStringLiteral("to_node_id");

        const SqlRows graphs = co_await tx.select(graphIdsSql, workArgs);
        const QStringList graphIds = portableIdsOf(graphs);
        // Nodes are found through their graph and edges through their nodes, so the ids are
        // collected first and the rows deleted from the bottom up: edges, nodes, graphs. Deleting
        // the graphs first would lose the way to the other two.
        if (!graphIds.isEmpty()) {
            const QList<StoryGraphNode> nodes =
                co_await database.storyGraphNodes().selectWhereIn(tx, graphColumn, graphIds);
            QStringList nodeIds;
            nodeIds.reserve(nodes.size());
            for (const StoryGraphNode &node : nodes) nodeIds << node.id;
            if (!nodeIds.isEmpty()) {
                // Edges go by either end, so one that has just a single end among this work's
                // nodes is removed as well.
                co_await database.storyGraphEdges().deleteWhereIn(tx, fromColumn, nodeIds);
                co_await database.storyGraphEdges().deleteWhereIn(tx, toColumn, nodeIds);
            }
            co_await database.storyGraphNodes().deleteWhereIn(tx, graphColumn, graphIds);
            co_await database.storyGraphs().deleteWhere(tx, byWork, workArgs);
        }
        co_await database.storyChapterCards().deleteWhere(tx, byWork, workArgs);
        co_await database.storyBlocks().deleteWhere(tx, byWork, workArgs);
        // Snapshots, chapters and the cover are selected before they are deleted, because their
        // ids and paths are needed to find the files after the commit.
        removedSnapshots = co_await database.storyContentSnapshots().selectWhere(tx, byWork, workArgs);
        co_await database.storyContentSnapshots().deleteWhere(tx, byWork, workArgs);
        removedChapters = co_await database.storyChapters().selectWhere(tx, byWork, workArgs);
        co_await database.storyChapters().deleteWhere(tx, byWork, workArgs);
        removedCover = co_await database.storyWorkCovers().findByKey(tx, workKey);
        co_await database.storyWorkCovers().deleteWhere(tx, byWork, workArgs);

        // The work row takes the absolute path of the thumbnail, while the cover row further down
        // takes paths relative to the storage. Without a restored cover the work row is given no
        // path.
        const std::optional<QString> coverUri =
            restoredCover ? std::optional<QString>(restoredCover->bundle.thumbnailPng.absolutePath) : std::nullopt;
        StoryWorksCompanion work = rows::workRow(*workRecord, coverUri);
        // Zero updated rows means the work is not in the table yet, so it is inserted. The id is
        // set only for that case, as the update already addresses the row by its key.
        if (co_await database.storyWorks().updateByKey(tx, work, workKey) == 0) {
            work.id = workId;
            co_await database.storyWorks().insert(tx, work);
        }

        readDocuments.clear();
        // Each chapter is pointed at the document staged for it. A chapter without a staged
        // document gets no content path. The document each new row will read is noted on the way,
        // so that the cleanup after the commit spares it.
        const auto chapterRows = readPortableRecords<StoryChaptersCompanion>(payload, "chapters", [&](const Json &record) {
            const QString id = portable_payload::requiredText(record, "id");
            const auto staged = stagedDocuments.constFind(id);
            const std::optional<QString> contentPath =
                staged == stagedDocuments.constEnd() ? std::nullopt : std::optional<QString>(staged->relativePath);
            StoryChaptersCompanion row = rows::chapterRow(record, workId, contentPath);
            const ChapterContentFormat format = rows::chapterFormat(record);
            readDocuments.insert(ChapterDocumentStore::chapterDocumentIdForRead(id, contentPath, format) +
                                 extensionOf(format));
            return row;
        });
        co_await database.storyChapters().insertAll(tx, chapterRows);
        const auto cardRows = readPortableRecords<StoryChapterCardsCompanion>(
            payload, "chapterCards", [&](const Json &record) { return rows::chapterCardRow(record, workId); });
        co_await database.storyChapterCards().insertAll(tx, cardRows);
        const auto blockRows = readPortableRecords<StoryBlocksCompanion>(
            payload, "blocks", [&](const Json &record) { return rows::blockRow(record, workId); });
        co_await database.storyBlocks().insertAll(tx, blockRows);
        // Graphs, nodes and edges are written from the top down, the reverse of the deletion, so
        // that the row another one names is there first.
        const auto graphRows = readPortableRecords<StoryGraphsCompanion>(
            payload, "graphs", [&](const Json &record) { return rows::graphRow(record, workId); });
        co_await database.storyGraphs().insertAll(tx, graphRows);
        const auto nodeRows = readPortableRecords<StoryGraphNodesCompanion>(payload, "graphNodes", rows::graphNodeRow);
        co_await database.storyGraphNodes().insertAll(tx, nodeRows);
        const auto edgeRows = readPortableRecords<StoryGraphEdgesCompanion>(payload, "graphEdges", rows::graphEdgeRow);
        co_await database.storyGraphEdges().insertAll(tx, edgeRows);

        if (restoredCover) {
            const CoverStorageBundle &bundle = restoredCover->bundle;
            const StoryWorkCoversCompanion cover =
                rows::coverRow(restoredCover->record, workId, restoredCover->coverId, bundle.designJson.relativePath,
                               bundle.imagePng.relativePath, bundle.thumbnailPng.relativePath);
            co_await database.storyWorkCovers().insert(tx, cover);
        }
        // Runs after the last insert, so it also covers everything that happened while the
        // statements above were awaited.
        if (stillCurrent) stillCurrent();
    });

    // Committed: the files only the replaced rows named go. Their bytes stay in the safety
    // backup; a file left behind harms nothing, so failures are ignored.
    ChapterDocumentStore &documents = _storyRepository->documentStore();
    // A snapshot's document is named after both ids: chapter "c1" and snapshot "s7" give
    // "c1.snapshot.s7". These ids come from rows that were already stored, so they are checked
    // here before they become part of a file name.
    for (const StoryContentSnapshot &snapshot : std::as_const(removedSnapshots)) {
        if (!isValidPathSegment(snapshot.chapterId) || !isValidPathSegment(snapshot.id)) continue;
        const QString documentId = snapshot.chapterId + QStringLiteral(".snapshot.") + snapshot.id;
        QCoro::Task<> deletion = documents.deleteChapterFile(documentId, workId, ChapterContentFormat::markdown);
        co_await deletePortableFileQuietly(std::move(deletion));
    }
    for (const StoryChapter &chapter : std::as_const(removedChapters)) {
        // A stored format that cannot be parsed is treated as Markdown, so the cleanup still has
        // an extension to look for.
        const ChapterContentFormat format =
            tryParseChapterContentFormat(chapter.contentFormat).value_or(ChapterContentFormat::markdown);
        const QString documentId =
            ChapterDocumentStore::chapterDocumentIdForRead(chapter.id, chapter.contentPath, format);
        // The extension is part of the comparison because the same document id in two formats
        // means two files. If the old row read "c1" and the new one reads "c1.restore." with a
        // UUID, the old file goes; if both read the same file, it stays.
        if (readDocuments.contains(documentId + extensionOf(format)) || !isValidPathSegment(documentId)) continue;
        QCoro::Task<> deletion = documents.deleteChapterFile(documentId, workId, format);
        co_await deletePortableFileQuietly(std::move(deletion));
    }
    // A restored cover with the same id uses the same files, so deleting the old one would take
    // the new one with it.
    if (removedCover && _coverStorage && (!restoredCover || restoredCover->coverId != removedCover->coverId) &&
        isValidPathSegment(removedCover->coverId)) {
        QCoro::Task<> deletion = _coverStorage->deleteCover(workId, removedCover->coverId);
        co_await deletePortableFileQuietly(std::move(deletion));
    }
    // The caller has already left out the paths it staged for this restore, so this list is
    // deleted without a further look.
    for (const QString &asset : std::as_const(replacedAssets)) {
        QCoro::Task<> deletion = documents.deleteWorkAsset(asset, workId);
        co_await deletePortableFileQuietly(std::move(deletion));
    }
}

} // namespace inkvale
