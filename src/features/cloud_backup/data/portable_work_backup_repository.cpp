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

#include <QUuid>

namespace inkvale {

namespace {
[[noreturn]] void throwPortablePayloadInvalid() {
    throw PortableBackupFormatError(QStringLiteral("portable_backup_payload_invalid"));
}

QString randomPortableUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

QStringList portableIdsOf(const SqlRows &rows) {
    QStringList ids;
    ids.reserve(rows.size());
    for (qsizetype row = 0; row < rows.size(); ++row) ids << rows.at(row, 0).text();
    return ids;
}

// Reads every record of a payload list before any of them is written.
template <typename Companion, typename Read>
QList<Companion> readPortableRecords(const Json &payload, const char *key, Read read) {
    const Json &records = portable_payload::objectList(payload, key);
    QList<Companion> rows;
    rows.reserve(qsizetype(records.size()));
    for (const Json &record : records) rows.append(read(record));
    return rows;
}
} // namespace

PortableWorkBackupRepository::PortableWorkBackupRepository(std::shared_ptr<StoryRepository> storyRepository,
                                                           std::shared_ptr<CoverStorage> coverStorage,
                                                           std::function<QString()> uuidGenerator)
    : _storyRepository(std::move(storyRepository)), _coverStorage(std::move(coverStorage)),
      _uuidGenerator(uuidGenerator ? std::move(uuidGenerator) : std::function<QString()>(randomPortableUuid)) {}

QCoro::Task<> PortableWorkBackupRepository::_replaceWorkRows(std::function<void()> stillCurrent,
                                                             QHash<QString, ChapterDocumentRef> stagedDocuments,
                                                             std::optional<_RestoredCover> restoredCover, Json payload,
                                                             QString workId) {
    const auto workRecord = payload.find("work");
    if (workRecord == payload.end() || !workRecord->is_object()) throwPortablePayloadInvalid();
    if (portable_payload::requiredText(*workRecord, "id") != workId) {
        throw StateError(QStringLiteral("portable_backup_work_mismatch"));
    }
    // Ids from a backup become file names: refuse any that is not one path segment before
    // anything is written.
    if (!isValidPathSegment(workId)) throwPortablePayloadInvalid();
    const auto chapters = payload.find("chapters");
    if (chapters != payload.end() && chapters->is_array()) {
        for (const Json &record : *chapters) {
            if (record.is_object()) portableChapterFileId(record, portable_work_payload::chapterFormat(record));
        }
    }

    AppDatabase &database = _storyRepository->database();
    QList<StoryContentSnapshot> removedSnapshots;
    co_await database.transaction([&](DatabaseTransaction &tx) -> QCoro::Task<> {
        namespace rows = portable_work_payload;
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
        if (!graphIds.isEmpty()) {
            const QList<StoryGraphNode> nodes =
                co_await database.storyGraphNodes().selectWhereIn(tx, graphColumn, graphIds);
            QStringList nodeIds;
            nodeIds.reserve(nodes.size());
            for (const StoryGraphNode &node : nodes) nodeIds << node.id;
            if (!nodeIds.isEmpty()) {
                co_await database.storyGraphEdges().deleteWhereIn(tx, fromColumn, nodeIds);
                co_await database.storyGraphEdges().deleteWhereIn(tx, toColumn, nodeIds);
            }
            co_await database.storyGraphNodes().deleteWhereIn(tx, graphColumn, graphIds);
            co_await database.storyGraphs().deleteWhere(tx, byWork, workArgs);
        }
        co_await database.storyChapterCards().deleteWhere(tx, byWork, workArgs);
        co_await database.storyBlocks().deleteWhere(tx, byWork, workArgs);
        removedSnapshots = co_await database.storyContentSnapshots().selectWhere(tx, byWork, workArgs);
        co_await database.storyContentSnapshots().deleteWhere(tx, byWork, workArgs);
        co_await database.storyChapters().deleteWhere(tx, byWork, workArgs);
        co_await database.storyWorkCovers().deleteWhere(tx, byWork, workArgs);

        const std::optional<QString> coverUri =
            restoredCover ? std::optional<QString>(restoredCover->bundle.thumbnailPng.absolutePath) : std::nullopt;
        StoryWorksCompanion work = rows::workRow(*workRecord, coverUri);
        if (co_await database.storyWorks().updateByKey(tx, work, workKey) == 0) {
            work.id = workId;
            co_await database.storyWorks().insert(tx, work);
        }

        const auto chapterRows = readPortableRecords<StoryChaptersCompanion>(payload, "chapters", [&](const Json &record) {
            const auto staged = stagedDocuments.constFind(portable_payload::requiredText(record, "id"));
            return rows::chapterRow(record, workId,
                                    staged == stagedDocuments.constEnd() ? std::nullopt
                                                                         : std::optional<QString>(staged->relativePath));
        });
        co_await database.storyChapters().insertAll(tx, chapterRows);
        const auto cardRows = readPortableRecords<StoryChapterCardsCompanion>(
            payload, "chapterCards", [&](const Json &record) { return rows::chapterCardRow(record, workId); });
        co_await database.storyChapterCards().insertAll(tx, cardRows);
        const auto blockRows = readPortableRecords<StoryBlocksCompanion>(
            payload, "blocks", [&](const Json &record) { return rows::blockRow(record, workId); });
        co_await database.storyBlocks().insertAll(tx, blockRows);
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
        if (stillCurrent) stillCurrent();
    });

    // The snapshots' documents belonged to the replaced bodies; the rows naming them are gone.
    ChapterDocumentStore &documents = _storyRepository->documentStore();
    for (const StoryContentSnapshot &snapshot : std::as_const(removedSnapshots)) {
        if (!isValidPathSegment(snapshot.chapterId) || !isValidPathSegment(snapshot.id)) continue;
        try {
            const QString documentId = snapshot.chapterId + QStringLiteral(".snapshot.") + snapshot.id;
            co_await documents.deleteChapterFile(documentId, workId, ChapterContentFormat::markdown);
        } catch (const std::exception &) {
            // The rows are replaced already; a snapshot file left behind harms nothing.
        }
    }
}

} // namespace inkvale
