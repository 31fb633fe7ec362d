/*
 * Packs one work into a portable archive: database rows become the manifest's payload, while
 * chapter bodies, images and cover files become objects with descriptors. The capture runs inside
 * a single database transaction, gathering the rows first, then the bodies with their images, then
 * the cover. Strict mode throws at the first gap in the files; otherwise the gap is logged and
 * whatever could be read is kept. At the end the work and chapter rows are read again, and a
 * difference fails the capture in both modes.
 */
#include "features/cloud_backup/data/portable_work_backup_repository.h"

#include "app/diagnostics/app_diagnostics.h"
#include "data/database/app_database.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_chapter_cards_table.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_graph_edges_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "data/database/story_graphs_table.h"
#include "data/database/story_work_covers_table.h"
#include "data/database/story_works_table.h"
#include "features/cloud_backup/data/portable_work_payload.h"
#include "features/story/data/story_repository.h"
#include "features/story/domain/story_content_hash.h"
#include "shared/domain/text_rules.h"

#include <QRegularExpression>
#include <QSet>

namespace inkvale {

namespace {

constexpr QLatin1StringView portableAssetsMarker{"chapter_assets/"};

QString portableBodyMimeType(ChapterContentFormat format) {
    switch (format) {
    case ChapterContentFormat::markdown: return QStringLiteral("text/markdown");
    case ChapterContentFormat::rawText: return QStringLiteral("text/plain");
    case ChapterContentFormat::paragraphJson: return QStringLiteral("application/json");
    }
    // Reached only by a value outside the enumerators, which then counts as Markdown like an
    // unknown format name in the capture.
    return QStringLiteral("text/markdown");
}

// Markdown images; the first group is everything between the opening parenthesis and the
// first closing one.
const QRegularExpression &portableImagePattern() {
    static const QRegularExpression pattern(QStringLiteral("!\\[[^\\]]*\\]\\(([^)]+)\\)"));
    return pattern;
}

void notePortableSafetyGap(const QString &workId, const QString &what) {
    AppDiagnostics::debugConsole(QStringLiteral("[cloud_backup] safety copy of work %1: %2").arg(workId, what));
}

// The objects, their descriptors and the attachment records of one capture, in capture order.
struct PortableCaptureObjects {
    // Kept in step with descriptors: add appends to both, so entry i of one belongs to entry i of
    // the other.
    PortableBackupObjectBytes bytes;
    QList<PortableBackupObject> descriptors;

    void add(const QString &logicalPath, const QByteArray &content, const QString &mimeType) {
        bytes.append({logicalPath, content});
        descriptors.append(portableBackupObjectForBytes(content, logicalPath, mimeType));
    }
};

} // namespace

// The callback returns no value, so the archive comes out through the captured optional. Capturing
// by reference works because this coroutine's frame stays alive while it awaits the transaction.
// An exception from the capture must leave transaction as an exception too, since the optional is
// still empty then.
QCoro::Task<PortableWorkBackupArchive> PortableWorkBackupRepository::_capture(QString workId, CaptureMode mode) {
    AppDatabase &database = _storyRepository->database();
    std::optional<PortableWorkBackupArchive> archive;
    co_await database.transaction([&](DatabaseTransaction &tx) -> QCoro::Task<> {
        archive = co_await _captureBackup(tx, workId, mode);
    });
    co_return std::move(*archive);
}

QCoro::Task<PortableWorkBackupArchive> PortableWorkBackupRepository::_captureBackup(DatabaseTransaction &tx,
                                                                                   QString workId, CaptureMode mode) {
    const bool strict = mode == CaptureMode::strict;
    AppDatabase &database = _storyRepository->database();
    ChapterDocumentStore &documents = _storyRepository->documentStore();
    const SqlValue workKey(workId);
    const SqlArgs workArgs{workKey};
    const QString byWork = QStringLiteral("\"work_id\" = ?");
    const QString graphColumn = QStringLiteral("graph_id");

    portable_work_payload::Rows rows;
    // A missing work row throws in both modes: without it there is nothing to save.
    rows.work = co_await database.storyWorks().getByKeyOrThrow(tx, workKey);
    rows.chapters = co_await database.storyChapters().listByWork(tx, workId);
    const std::optional<StoryWorkCover> cover = co_await database.storyWorkCovers().findByKey(tx, workKey);
    rows.blocks = co_await database.storyBlocks().selectWhere(tx, byWork, workArgs);
    rows.chapterCards = co_await database.storyChapterCards().selectWhere(tx, byWork, workArgs);
    rows.graphs = co_await database.storyGraphs().selectWhere(tx, byWork, workArgs);
    QStringList graphIds;
    for (const StoryGraph &graph : std::as_const(rows.graphs)) graphIds << graph.id;
    // The query is left out for an empty id list; a work without graphs then has no nodes, and so
    // no edges either.
    if (!graphIds.isEmpty()) rows.graphNodes = co_await database.storyGraphNodes().selectWhereIn(tx, graphColumn, graphIds);
    QStringList nodeIds;
    for (const StoryGraphNode &node : std::as_const(rows.graphNodes)) nodeIds << node.id;
    if (!nodeIds.isEmpty()) {
        // An edge whose ends fall into different chunks is found by both queries, so ids already
        // seen are dropped.
        QSet<QString> seen;
        for (const SqlArgs &chunk : table_mapping::inListChunks(nodeIds)) {
            const QString list = table_mapping::placeholders(chunk.size());
            const QString where = QStringLiteral("\"from_node_id\" IN (%1) OR \"to_node_id\" IN (%1)").arg(list);
            // The placeholder list stands twice in the condition, so the values are bound twice:
            // ids a and b give four placeholders and the arguments a, b, a, b.
            const SqlArgs args = chunk + chunk;
            const QList<StoryGraphEdge> edges = co_await database.storyGraphEdges().selectWhere(tx, where, args);
            for (const StoryGraphEdge &edge : edges) {
                if (!seen.contains(edge.id)) {
                    seen.insert(edge.id);
                    rows.graphEdges << edge;
                }
            }
        }
    }

    PortableCaptureObjects objects;
    QSet<QString> takenReferences;
    for (const StoryChapter &chapter : std::as_const(rows.chapters)) {
        const ChapterContentFormat format =
            tryParseChapterContentFormat(chapter.contentFormat).value_or(ChapterContentFormat::markdown);
        const QString documentId =
            ChapterDocumentStore::chapterDocumentIdForRead(chapter.id, chapter.contentPath, format);
        const std::optional<QString> body = co_await documents.readChapterContent(documentId, workId, format);
        if (!body) {
            if (strict) throw StateError(QStringLiteral("portable_backup_chapter_source_changed"));
            notePortableSafetyGap(workId, QStringLiteral("body of chapter %1 missing, left out").arg(chapter.id));
            // Only the body is left out, along with any images it would have named. The chapter's
            // row is already in rows and still goes into the payload.
            continue;
        }
        // A row without a hash counts as a mismatch, so strict mode accepts only a body proven to
        // be the one its row describes.
        if (!chapter.contentHash || storyContentHash(*body) != *chapter.contentHash) {
            if (strict) throw StateError(QStringLiteral("portable_backup_chapter_source_changed"));
            notePortableSafetyGap(workId, QStringLiteral("body of chapter %1 differs from its row, kept as read").arg(chapter.id));
        }
        // A plain substring test first, so bodies without stored images skip the pattern. In
        // formats other than Markdown nothing can set `named`, so there the marker alone counts as
        // unsupported.
        if (body->contains(portableAssetsMarker)) {
            bool named = false;
            if (format == ChapterContentFormat::markdown) {
                QRegularExpressionMatchIterator images = portableImagePattern().globalMatch(*body);
                while (images.hasNext()) {
                    const QString reference = images.next().captured(1);
                    if (!reference.contains(portableAssetsMarker)) continue;
                    // Set before the duplicate test, so a chapter that only repeats images of
                    // earlier chapters still counts as naming them.
                    named = true;
                    if (takenReferences.contains(reference)) continue;
                    // The set spans all chapters, so an image used twice is stored once. Marking
                    // it before the read also means a missing image is looked up and logged once.
                    takenReferences.insert(reference);
                    const std::optional<ChapterDocumentAsset> asset = co_await documents.readWorkAsset(reference, workId);
                    if (!asset) {
                        if (strict) throw StateError(QStringLiteral("portable_backup_chapter_asset_missing"));
                        notePortableSafetyGap(workId, QStringLiteral("image %1 missing, left out").arg(reference));
                        continue;
                    }
                    // Numbered by the records made so far: the first image is "attachments/0", the
                    // next "attachments/1". A missing image adds no record and so leaves no hole
                    // in the numbers.
                    const QString logicalPath =
                        QStringLiteral("attachments/") + QString::number(qsizetype(rows.attachments.size()));
                    objects.add(logicalPath, asset->bytes, QStringLiteral("application/octet-stream"));
                    rows.attachments.push_back(
                        portable_work_payload::attachmentRecord(reference, logicalPath, asset->assetPath));
                }
            }
            if (!named) {
                if (strict) throw StateError(QStringLiteral("portable_backup_chapter_assets_unsupported"));
                notePortableSafetyGap(workId, QStringLiteral("chapter %1 names chapter_assets/ outside an image, kept as read")
                                                  .arg(chapter.id));
            }
        }
        // The body is stored with its image references unchanged; the attachment records link
        // these references to the logical paths. Its object follows those of the images it was
        // first to name.
        objects.add(QStringLiteral("chapters/") + chapter.id + extensionOf(format), TextRules::encodeUtf8(*body),
                    portableBodyMimeType(format));
    }

    if (cover) {
        std::optional<QString> backgroundSourcePath;
        // Without storage, the safety copy still gets the cover record below, with no background
        // path.
        if (!_coverStorage) {
            if (strict) throw StateError(QStringLiteral("portable_backup_cover_storage_unavailable"));
            notePortableSafetyGap(workId, QStringLiteral("no cover storage, cover files left out"));
        } else {
            const std::optional<QString> design = co_await _coverStorage->readDesignJson(workId, cover->coverId);
            const std::optional<QByteArray> image =
                co_await _coverStorage->readBinaryAsset(workId, cover->coverId, CoverAssetKind::imagePng);
            const std::optional<QByteArray> thumbnail =
                co_await _coverStorage->readBinaryAsset(workId, cover->coverId, CoverAssetKind::thumbnailPng);
            // Design, image and thumbnail belong to every complete cover, so strict mode needs all
            // three. A safety copy keeps those that were found, and one note stands for however
            // many are missing.
            if (!design || !image || !thumbnail) {
                if (strict) throw StateError(QStringLiteral("portable_backup_cover_asset_missing"));
                notePortableSafetyGap(workId, QStringLiteral("a cover file is missing, left out"));
            }
            const QString png = QStringLiteral("image/png");
            if (design) objects.add(QStringLiteral("cover/design.json"), TextRules::encodeUtf8(*design),
                                    QStringLiteral("application/json"));
            if (image) objects.add(QStringLiteral("cover/image.png"), *image, png);
            if (thumbnail) objects.add(QStringLiteral("cover/thumbnail.png"), *thumbnail, png);
            const std::optional<QByteArray> background =
                co_await _coverStorage->readBinaryAsset(workId, cover->coverId, CoverAssetKind::backgroundImage);
            // The background is optional: its absence is no gap, even in strict mode. Its source
            // path is resolved only when the bytes were read, so a record with a path has a
            // matching "cover/background.png".
            if (background) {
                objects.add(QStringLiteral("cover/background.png"), *background, png);
                const CoverAssetRef ref =
                    co_await _coverStorage->resolveRef(workId, cover->coverId, CoverAssetKind::backgroundImage);
                backgroundSourcePath = ref.absolutePath;
            }
        }
        rows.cover = portable_work_payload::coverRecord(*cover, backgroundSourcePath);
    }

    // The rows read first must still be the rows: the transaction keeps other writers out,
    // so a difference here means something wrote through this very transaction.
    const StoryWork again = co_await database.storyWorks().getByKeyOrThrow(tx, workKey);
    if (again.revision != rows.work.revision || again.updatedAt != rows.work.updatedAt) {
        throw StateError(QStringLiteral("portable_backup_work_changed"));
    }
    for (const StoryChapter &chapter : std::as_const(rows.chapters)) {
        const SqlValue chapterKey(chapter.id);
        const std::optional<StoryChapter> now = co_await database.storyChapters().findByKey(tx, chapterKey);
        // A deleted chapter, or one moved to another work, fails here as well as an edited one.
        // Comparing the hash ties the bodies to the final rows: in strict mode the body matched
        // the first row's hash, so it matches this one too.
        if (!now || now->workId != chapter.workId || now->revision != chapter.revision ||
            now->contentHash != chapter.contentHash) {
            throw StateError(QStringLiteral("portable_backup_chapter_source_changed"));
        }
    }

    // Built last, since the descriptors and rows must be complete: the manifest carries the
    // descriptors, and the bytes are handed over beside it in the same order.
    PortableWorkBackupManifest manifest(objects.descriptors, workId, portable_work_payload::build(rows));
    co_return PortableWorkBackupArchive::fromDescribedBytes(std::move(manifest), objects.bytes);
}

} // namespace inkvale
