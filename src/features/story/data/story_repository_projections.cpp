/*
 * Assembles a JSON picture of a chapter and its surroundings, stores it as a projection, and works
 * out how far the analysis of chapters has come. A built projection goes through saveProjection,
 * which inserts the row and then trims older ones of the same chapter and kind in one transaction.
 * Analysis states are not stored by this code: they are derived on request from the word count,
 * the content hash and the saved analyses, and a live run overrides the result.
 */
#include "features/story/data/story_repository.h"
#include "features/story/data/analysis_live_holds.h"

#include "data/database/app_database.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "data/database/story_projections_table.h"
#include "data/database/story_suggestions_table.h"
#include "data/database/story_works_table.h"
#include "features/story/data/story_projection_draft.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

namespace {

// Deletes all but the newest rows of one chapter and kind. Rows with equal times are ranked by
// rowid, the later insert first: with keep 2 and times 10, 20, 20, 30, the row at 30 and the later
// of the two at 20 stay. In SQLite a keep of 0 removes every match and a negative one removes
// none, as a negative LIMIT means no limit.
QCoro::Task<qint64> storyProjectionsPrune(DatabaseExecutor *executor, QString chapterId, QString kind,
                                          qint64 keep) {
    const QString sql = QStringLiteral(
        "DELETE FROM \"story_projections\" WHERE \"chapter_id\" = ?1 AND \"kind\" = ?2 AND \"id\" NOT IN "
        "(SELECT \"id\" FROM \"story_projections\" WHERE \"chapter_id\" = ?1 AND \"kind\" = ?2 "
        "ORDER BY \"generated_at\" DESC, \"rowid\" DESC LIMIT ?3)");
    // The numbered placeholders let the chapter and kind be bound once though the statement uses
    // each twice. The order of this list must follow ?1, ?2, ?3.
    const SqlArgs args{SqlValue(chapterId), SqlValue(kind), SqlValue(keep)};
    const TableUpdates updates{TableUpdate::deleted(QStringLiteral("story_projections"))};
    co_return co_await executor->execute(sql, args, updates);
}

Json storyProjectionsText(const QString &text) { return json::string(text); }

} // namespace

// Reads the parts one after another without a shared transaction, so an edit may fall between two
// of them. A missing chapter or work ends the build before anything is stored.
QCoro::Task<StoryProjection> StoryRepository::buildChapterProjection(QString chapterId) {
    const StoryChapter chapter = co_await _chapterOrThrow(*_database, chapterId);
    const StoryWork work = co_await _workOrThrow(*_database, chapter.workId);
    const std::optional<QString> markdown = co_await readChapterMarkdown(chapterId);
    const QString chapterColumn = QStringLiteral("\"chapter_id\" = ?");
    const SqlArgs chapterArgs{SqlValue(chapterId)};
    const QList<StoryBlock> blocks = co_await _database->storyBlocks().selectWhere(*_database, chapterColumn, chapterArgs);
    const QList<StoryGraphNode> nodes = co_await _listGraphNodesForChapter(chapterId);

    Json workMap = Json::object();
    workMap["id"] = storyProjectionsText(work.id);
    workMap["title"] = storyProjectionsText(work.title);
    workMap["summary"] = storyProjectionsText(work.summary);
    workMap["genre"] = storyProjectionsText(work.primaryGenre);
    Json chapterMap = Json::object();
    chapterMap["id"] = storyProjectionsText(chapter.id);
    chapterMap["title"] = storyProjectionsText(chapter.title);
    chapterMap["summary"] = storyProjectionsText(chapter.summary);
    chapterMap["wordCount"] = chapter.wordCount;
    chapterMap["revision"] = chapter.revision;
    Json content = Json::object();
    // Null says there was no text to read, which differs from a chapter whose text is empty.
    content["markdown"] = markdown ? storyProjectionsText(*markdown) : Json(nullptr);
    Json blockList = Json::array();
    // Blocks contribute their headline fields and leave their payload out, while the graph nodes
    // further down bring their decoded payload along.
    for (const StoryBlock &block : blocks) {
        Json item = Json::object();
        item["id"] = storyProjectionsText(block.id);
        item["kind"] = storyProjectionsText(block.kind);
        item["title"] = storyProjectionsText(block.title);
        item["summary"] = storyProjectionsText(block.summary);
        blockList.push_back(std::move(item));
    }
    Json nodeList = Json::array();
    for (const StoryGraphNode &node : nodes) {
        Json item = Json::object();
        item["id"] = storyProjectionsText(node.id);
        item["graphId"] = storyProjectionsText(node.graphId);
        item["nodeType"] = storyProjectionsText(node.nodeType);
        item["label"] = storyProjectionsText(node.label);
        item["payload"] = _decodeObject(node.payloadJson);
        nodeList.push_back(std::move(item));
    }

    StoryProjectionDraft draft;
    draft.workId = work.id;
    draft.chapterId = chapter.id;
    draft.kind = QStringLiteral("chapter_context");
    // The label comes from the row read first, whatever the later reads saw.
    draft.inputHash = chapter.contentHash.value_or(QString()) + QLatin1Char(':') + QString::number(chapter.revision);
    draft.payload = Json::object();
    draft.payload["work"] = std::move(workMap);
    draft.payload["chapter"] = std::move(chapterMap);
    draft.payload["content"] = std::move(content);
    draft.payload["blocks"] = std::move(blockList);
    draft.payload["graphNodes"] = std::move(nodeList);
    co_return co_await saveProjection(draft);
}

// Insert, prune and read back form one transaction. The new row competes with the older ones in
// the prune, so projectionsKeptPerChapter must be at least 1; otherwise the read at the end would
// find nothing and throw.
QCoro::Task<StoryProjection> StoryRepository::saveProjection(StoryProjectionDraft draft) {
    const QString id = newId();
    const qint64 now = _now();
    AppDatabase *database = _database.get();
    const StoryTransactionBody<StoryProjection> body = [&, database](DatabaseTransaction &tx) -> QCoro::Task<StoryProjection> {
        StoryProjectionsCompanion change = StoryProjectionsCompanion::insert(id, draft.workId, draft.kind, draft.inputHash, now);
        change.chapterId = draft.chapterId;
        change.payloadJson = json::dump(draft.payload);
        change.expiresAt = ColumnValue<qint64>::null();
        co_await database->storyProjections().insert(tx, change);
        // A draft without a chapter is stored but not pruned. The prune matches by chapter id, and
        // in SQL an equality test against null selects no rows.
        if (draft.chapterId) {
            co_await storyProjectionsPrune(&tx, *draft.chapterId, draft.kind, projectionsKeptPerChapter);
        }
        const SqlValue key(id);
        co_return co_await database->storyProjections().getByKeyOrThrow(tx, key);
    };
    co_return co_await _database->transaction(body);
}

// Returns one entry per chapter found. An id with no row is absent from the result instead of
// getting a default state, so callers have to allow for a missing key.
QCoro::Task<QHash<QString, ChapterAnalysisStatusSnapshot>>
StoryRepository::getChapterAnalysisStatuses(QStringList chapterIds) {
    QHash<QString, ChapterAnalysisStatusSnapshot> result;
    if (chapterIds.isEmpty()) co_return result;
    const QString idColumn = QStringLiteral("id");
    const QList<StoryChapter> chapters = co_await _database->storyChapters().selectWhereIn(*_database, idColumn, chapterIds);
    const QList<StorySuggestion> analyses = co_await _database->storySuggestions().listChapterAnalyses(*_database, chapterIds);
    // Grouping first lets one query serve all the chapters. A chapter without analyses later gets
    // an empty list from the lookup, which the derivation reads as unanalyzed.
    QHash<QString, QList<StorySuggestion>> byChapter;
    for (const StorySuggestion &analysis : analyses) {
        if (!analysis.chapterId || analysis.chapterId->isEmpty()) continue;
        byChapter[*analysis.chapterId].append(analysis);
    }
    for (const StoryChapter &chapter : chapters) {
        ChapterAnalysisStatusSnapshot status = _deriveChapterAnalysisStatus(chapter, byChapter.value(chapter.id));
        // A chapter a runner of this process is analysing right now.
        if (analysis_live_holds::isAnalyzing(_liveAnalysisRuns, chapter.id)) status.state = ChapterAnalysisState::analyzing;
        result.insert(chapter.id, status);
    }
    co_return result;
}

// The tests run in a fixed order. At 99 words the answer is insufficient even if a matching
// analysis exists; from 100 words on the hashes decide. With chapter hash h2, analyses for h1 and
// h2 give analyzed, one for h1 alone gives stale, and none gives unanalyzed.
ChapterAnalysisStatusSnapshot StoryRepository::_deriveChapterAnalysisStatus(const StoryChapter &chapter,
                                                                            const QList<StorySuggestion> &analyses) {
    constexpr qint64 minimumWords = 100;
    ChapterAnalysisStatusSnapshot status;
    status.chapterId = chapter.id;
    status.wordCount = chapter.wordCount;
    if (chapter.wordCount < minimumWords) {
        status.state = ChapterAnalysisState::insufficient;
        return status;
    }
    const QString hash = TextRules::trim(chapter.contentHash.value_or(QString()));
    // Without this guard a chapter lacking a hash would match an analysis lacking one, and count
    // as analyzed although nothing ties the two together.
    if (!hash.isEmpty()) {
        for (const StorySuggestion &analysis : analyses) {
            // The first match in the order given supplies the suggestion id, so the query's order
            // decides between several analyses of the same text.
            if (TextRules::trim(analysis.contextHash.value_or(QString())) == hash) {
                status.state = ChapterAnalysisState::analyzed;
                status.matchedSuggestionId = analysis.id;
                return status;
            }
        }
    }
    // Analyses that exist but match nothing make the chapter stale, and so do analyses of a
    // chapter that has no hash to compare.
    status.state = analyses.isEmpty() ? ChapterAnalysisState::unanalyzed : ChapterAnalysisState::stale;
    return status;
}

} // namespace inkvale
