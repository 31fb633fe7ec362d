#pragma once

#include "data/database/story_blocks_table.h"
#include "data/database/story_chapter_cards_table.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_graph_edges_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "data/database/story_graphs_table.h"
#include "data/database/story_work_covers_table.h"
#include "data/database/story_works_table.h"
#include "features/story/data/chapter_document_store.h"
#include "shared/data/json_support.h"

#include <QList>
#include <QString>

#include <optional>

namespace inkvale {

// The work payload of a portable backup: the work's rows as JSON records with camelCase
// keys in a fixed order. Columns that only make sense on one device travel without their
// value (the work's cover URI, each chapter's content path, the child rows' work id) and
// are filled in by the device that restores.
namespace portable_work_payload {

// The tables the backup carries, and those it leaves out; informative only.
Json includedEntityTypes();
Json excludedEntityTypes();

// Records as capture writes them: every key, a null column as JSON null.
Json workRecord(const StoryWork &row);
Json chapterRecord(const StoryChapter &row);
Json attachmentRecord(const QString &sourcePath, const QString &logicalPath, const QString &assetPath);
Json chapterCardRecord(const StoryChapterCard &row);
Json blockRecord(const StoryBlock &row);
Json graphRecord(const StoryGraph &row);
Json graphNodeRecord(const StoryGraphNode &row);
Json graphEdgeRecord(const StoryGraphEdge &row);
// The background's absolute path on this device when the cover has one.
Json coverRecord(const StoryWorkCover &row, const std::optional<QString> &backgroundSourcePath);

struct Rows {
    StoryWork work;
    QList<StoryChapter> chapters;
    Json attachments = Json::array();
    QList<StoryChapterCard> chapterCards;
    QList<StoryBlock> blocks;
    QList<StoryGraph> graphs;
    QList<StoryGraphNode> graphNodes;
    QList<StoryGraphEdge> graphEdges;
    // The cover record, present only when the work has a cover.
    std::optional<Json> cover;
};
// The payload object in its key order.
Json build(const Rows &rows);

// Rows as restore writes them, read by the record kinds of the format. The work row
// carries every column but the id.
StoryWorksCompanion workRow(const Json &record, const std::optional<QString> &coverUri);
StoryChaptersCompanion chapterRow(const Json &record, const QString &workId, const std::optional<QString> &contentPath);
StoryChapterCardsCompanion chapterCardRow(const Json &record, const QString &workId);
StoryBlocksCompanion blockRow(const Json &record, const QString &workId);
StoryGraphsCompanion graphRow(const Json &record, const QString &workId);
StoryGraphNodesCompanion graphNodeRow(const Json &record);
StoryGraphEdgesCompanion graphEdgeRow(const Json &record);
// The cover row of a restored cover, stored under its new id and files.
StoryWorkCoversCompanion coverRow(const Json &record, const QString &workId, const QString &coverId,
                                  const QString &designPath, const QString &imagePath, const QString &thumbnailPath);

// The body format a chapter record names: markdown when "contentFormat" is missing, empty
// or no storage name (a member of another JSON type is a type error).
ChapterContentFormat chapterFormat(const Json &record);

} // namespace portable_work_payload

// The chapter file id of a chapter record: its "id", a non-empty text that is one path
// segment and makes "chapters/" + id + the format's extension a valid logical path; else
// the format error "portable_backup_payload_invalid". Every file named after a chapter of
// a backup goes through it.
QString portableChapterFileId(const Json &record, ChapterContentFormat format);

} // namespace inkvale
