/*
 * Creates works and their default writing rule, and adds, renames and deletes chapters together
 * with the files that hold their text. The addChapter overloads share _addChapterRow, which picks
 * the position, moves later chapters up, makes the file and inserts the row; the rhythm ranges are
 * then adjusted to the new number. Deletion runs under the chapter's lock, removing the rows in
 * one transaction and the files only afterwards. Changes to chapters also refresh the work's
 * stats.
 */
#include "features/story/data/story_repository.h"

#include "app/diagnostics/app_diagnostics.h"
#include "data/database/app_database.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_chapter_cards_table.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_content_snapshots_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "data/database/story_projections_table.h"
#include "data/database/story_suggestions_table.h"
#include "data/database/story_works_table.h"
#include "features/story/domain/story_block_draft.h"
#include "features/story/data/story_chapter_draft.h"
#include "features/story/data/story_work_draft.h"
#include "features/story/domain/story_content_hash.h"
#include "features/story/domain/work_config_tags.h"
#include "shared/data/json_support.h"
#include "shared/data/path_segment.h"

namespace inkvale {

QCoro::Task<StoryWork> StoryRepository::createWork(StoryWorkDraft draft) {
    const qint64 now = _now();
    // A caller may bring its own id, for example to know it in advance; otherwise a new one is
    // made.
    const QString workId = draft.id.value_or(newId());
    // The id names the work's folder of chapter files: refuse one that could not.
    validatePathSegment(workId, QStringLiteral("work id"));
    const StoryWorksCompanion change = _newWorkRow(draft, workId, now);
    co_await _database->storyWorks().insert(*_database, change);
    // The row is read back, so the caller gets what the database holds, including columns the
    // draft does not set.
    co_return co_await _workOrThrow(*_database, workId);
}

// Only fills in the row and touches no database, so the caller decides on which executor it is
// inserted. Tags are stored as one JSON array in a text column.
StoryWorksCompanion StoryRepository::_newWorkRow(const StoryWorkDraft &draft, const QString &workId, qint64 now) {
    Json tags = Json::array();
    for (const QString &tag : draft.tags) tags.push_back(json::string(tag));
    StoryWorksCompanion change = StoryWorksCompanion::insert(workId, draft.title, now, now);
    change.author = draft.author;
    change.subtitle = draft.subtitle;
    change.summary = draft.summary;
    change.primaryGenre = draft.primaryGenre;
    change.sourceType = draft.sourceType;
    change.tagsJson = json::dump(tags);
    // The two totals start as explicit nulls; of the planned figures only the words per chapter
    // come from the draft.
    change.plannedWordCount = ColumnValue<qint64>::null();
    change.plannedWordsPerChapter = ColumnValue<qint64>(draft.plannedWordsPerChapter);
    change.plannedChapterCount = ColumnValue<qint64>::null();
    return change;
}

std::optional<qint64> StoryRepository::_derivePlannedChapterCount(std::optional<qint64> plannedWordCount,
                                                                  std::optional<qint64> plannedWordsPerChapter) {
    if (!plannedWordCount || !plannedWordsPerChapter || *plannedWordCount < 1 || *plannedWordsPerChapter < 1) {
        return std::nullopt;
    }
    // Rounds up, so that a last, partly filled chapter counts: 100000 words at 3000 each give
    // 102999 / 3000 = 34, while 90000 give 92999 / 3000 = 30. Values below 1 were turned away
    // above, which also rules out a division by zero.
    return (*plannedWordCount + *plannedWordsPerChapter - 1) / *plannedWordsPerChapter;
}

QCoro::Task<StoryBlock> StoryRepository::ensureDefaultWritingNorms(QString workId) {
    // Looked up and created in one transaction: two callers cannot both find none and
    // both create one.
    const StoryTransactionBody<StoryBlock> body = [&](DatabaseTransaction &tx) -> QCoro::Task<StoryBlock> {
        co_return co_await _ensureDefaultWritingNorms(tx, workId);
    };
    co_return co_await _database->transaction(body);
}

// Has to run inside a transaction to keep its promise of a single default, since it looks first
// and creates later. ensureDefaultWritingNorms provides one.
QCoro::Task<StoryBlock> StoryRepository::_ensureDefaultWritingNorms(DatabaseExecutor &executor, QString workId) {
    const QString kind = QStringLiteral("world_rule");
    const QList<StoryBlock> rules = co_await _database->storyBlocks().listByWorkAndKind(executor, workId, kind);
    for (const StoryBlock &rule : rules) {
        const Json payload = _decodeObject(rule.payloadJson);
        const auto type = payload.find("ruleType");
        // Any rule of type "writing" will do, whatever its title and whether or not it is the
        // default. A work with a writing rule of its own therefore gets no second one.
        if (type != payload.end() && *type == "writing") co_return StoryBlock(rule);
    }
    StoryBlockDraft draft;
    draft.workId = workId;
    draft.kind = kind;
    draft.title = QStringLiteral("AI 写作基础规范");
    draft.summary = QStringLiteral(
        "已确认的人物、设定与大纲为准，不新增未确认事实；保持人物语气与关系一致，不擅自改变立场；"
        "使用简体中文，长短句交错，避免堆砌形容词；单章结尾留一个可续写的钩子，不写超出本章目标的情节。");
    draft.payload = Json::object();
    // This value is what the search above looks for. If the two differed, each call would create
    // another block.
    draft.payload["ruleType"] = "writing";
    draft.payload["category"] = "rule";
    draft.payload["scope"] = "global";
    draft.payload["enabled"] = true;
    draft.payload["importance"] = "core";
    draft.payload["isDefault"] = true;
    draft.sourceType = QStringLiteral("system");
    co_return co_await _createBlock(executor, draft);
}

// The settings live among the work's tags: numbering is on when its tag is present, and the style
// follows a prefix. A work without a style tag gets "chapter-arabic".
QCoro::Task<ChapterNumberingSettings> StoryRepository::getChapterNumberingSettings(QString workId) {
    const StoryWork work = co_await _workOrThrow(*_database, workId);
    const QStringList tags = decodeWorkTags(work.tagsJson);
    ChapterNumberingSettings settings;
    settings.autoNumbering = tags.contains(WorkConfigTags::autoChapterNumbering);
    const QString style =
        extractTaggedValue(tags, WorkConfigTags::chapterNumberStylePrefix).value_or(QStringLiteral("chapter-arabic"));
    settings.style = chapterNumberStyleFromStorage(style);
    co_return settings;
}

QCoro::Task<StoryChapter> StoryRepository::addChapter(StoryChapterDraft draft, QString workId) {
    const qint64 now = _now();
    // The id is made outside the transaction because the chapter is read back by it once the
    // transaction is done.
    const QString chapterId = newId();
    bool insertsBefore = false;
    // The place is read and taken in the same transaction: two adds cannot both see the
    // same last position or both find no preface.
    const StoryTransactionBody<qint64> body = [&, now](DatabaseTransaction &tx) -> QCoro::Task<qint64> {
        co_return co_await _addChapterRow(tx, draft, workId, chapterId, now, &insertsBefore);
    };
    const qint64 position = co_await _database->transaction(body);
    // Ranges count chapters from 1, hence position + 1. Prefaces and appendices do not touch them.
    // In this overload the ranges are adjusted after the insert has committed; the executor
    // overload does it within its transaction.
    if (draft.kind == PlumetChapterKind::chapter) co_await _syncRhythmRangesAfterAdd(workId, position + 1, 1, insertsBefore);
    co_return co_await _chapterOrThrow(*_database, chapterId);
}

QCoro::Task<StoryChapter> StoryRepository::addChapter(DatabaseExecutor &executor, StoryChapterDraft draft,
                                                      QString workId) {
    const QString chapterId = newId();
    co_return co_await addChapter(executor, draft, workId, chapterId);
}

// For callers that must know the chapter id beforehand or that add a chapter as part of a larger
// change. The insert, the range change and the final read all use the same transaction.
QCoro::Task<StoryChapter> StoryRepository::addChapter(DatabaseExecutor &executor, StoryChapterDraft draft,
                                                      QString workId, QString chapterId) {
    const qint64 now = _now();
    const StoryTransactionBody<StoryChapter> body = [&, now](DatabaseTransaction &tx) -> QCoro::Task<StoryChapter> {
        bool insertsBefore = false;
        const qint64 position = co_await _addChapterRow(tx, draft, workId, chapterId, now, &insertsBefore);
        if (draft.kind == PlumetChapterKind::chapter) {
            // A chapter placed before existing rows is handled apart from one added at the end,
            // because it also pushes up the numbers of what follows.
            if (insertsBefore) {
                co_await _syncRhythmRangeAfterChapterInsert(tx, position + 1, workId);
            } else {
                co_await _syncRhythmRangeAfterChapterAppend(tx, position + 1, workId);
            }
        }
        co_return co_await _chapterOrThrow(tx, chapterId);
    };
    co_return co_await executor.transaction(body);
}

// Returns the position counted from 0 and reports through insertsBefore whether an ordinary
// chapter went in ahead of existing rows. Needs a transaction around it, since the position is
// read before the row is inserted.
QCoro::Task<qint64> StoryRepository::_addChapterRow(DatabaseExecutor &executor, StoryChapterDraft draft, QString workId,
                                                    QString chapterId, qint64 now, bool *insertsBefore) {
    // A chapter of no work would be an orphan row.
    co_await _writableWorkOrThrow(executor, workId);

    // What the placement needs of the current list, each answered from the chapter indexes
    // without reading the list: adding chapter n must not cost n row reads.
    const QString sql = QStringLiteral(
        "SELECT "
        "(SELECT \"sort_order\" FROM \"story_chapters\" WHERE \"work_id\" = ?1 ORDER BY \"sort_order\" LIMIT 1), "
        "(SELECT \"sort_order\" FROM \"story_chapters\" WHERE \"work_id\" = ?1 ORDER BY \"sort_order\" DESC LIMIT 1), "
        "(SELECT \"sort_order\" FROM \"story_chapters\" WHERE \"work_id\" = ?1 AND \"kind\" = ?3 "
        "ORDER BY \"sort_order\" LIMIT 1), "
        "EXISTS (SELECT 1 FROM \"story_chapters\" WHERE \"work_id\" = ?1 AND \"kind\" = ?2)");
    // The order matters: ?1 is the work, ?2 the preface kind and ?3 the appendix kind, although
    // the appendix is asked for before the preface in the query.
    const SqlArgs args{SqlValue(workId), SqlValue(toStorage(PlumetChapterKind::preface)),
                       SqlValue(toStorage(PlumetChapterKind::appendix))};
    const SqlRows rows = co_await executor.select(sql, args);
    // The outer SELECT has no table, so it gives one row even for a work without chapters. The
    // first column is then null, and first and last are not used further down.
    const bool empty = rows.at(0, 0).isNull();
    const qint64 first = rows.at(0, 0).integer();
    const qint64 last = rows.at(0, 1).integer();
    const SqlValue &firstAppendix = rows.at(0, 2);
    const bool hasPreface = rows.at(0, 3).integer() != 0;

    // A work holds at most one preface and one appendix. Both tests come before the shift and
    // before the file is made, so a refusal leaves nothing behind.
    if (draft.kind == PlumetChapterKind::preface && hasPreface) {
        throw StateError(QStringLiteral("duplicate_preface_chapter"));
    }
    if (draft.kind == PlumetChapterKind::appendix && !firstAppendix.isNull()) {
        throw StateError(QStringLiteral("duplicate_appendix_chapter"));
    }

    qint64 position = 0;
    if (!empty) {
        // With a preface at 0, chapters at 1 to 3 and an appendix at 4, a new chapter takes 4, the
        // appendix's place. Without the appendix it takes 3 + 1 = 4 at the end. A new preface
        // takes the first place, and an appendix goes after the last.
        switch (draft.kind) {
        case PlumetChapterKind::preface:
            position = first;
            break;
        case PlumetChapterKind::appendix:
            position = last + 1;
            break;
        case PlumetChapterKind::chapter:
            position = firstAppendix.isNull() ? last + 1 : firstAppendix.integer();
            break;
        }
    }
    // True when some row already stands at the chosen position or after it. In the example with
    // the appendix, last is 4 and position is 4, so the appendix has to move; without it, last is
    // 3 and nothing does.
    const bool later = !empty && last >= position;
    *insertsBefore = draft.kind == PlumetChapterKind::chapter && later;

    if (draft.kind != PlumetChapterKind::appendix && later) {
        // The shift comes before the insert; afterwards it would catch the new row as well, and
        // until then two rows would share a position.
        co_await _database->storyChapters().shiftSortOrders(executor, workId, position);
    }
    const QString emptyText;
    // The file comes first because the row stores the relative path that the store returns.
    const ChapterDocumentRef ref = co_await _documentStore->ensureChapterFile(chapterId, emptyText, workId);

    StoryChaptersCompanion change = StoryChaptersCompanion::insert(chapterId, workId, draft.title, position, now, now);
    change.parentId = ColumnValue<QString>::null();
    change.kind = toStorage(draft.kind);
    change.status = QStringLiteral("draft");
    change.contentPath = ref.relativePath;
    change.contentFormat = toStorage(ChapterContentFormat::markdown);
    // Hash and word count describe the empty body just created, so row and file agree from the
    // start.
    change.contentHash = storyContentHash(emptyText);
    change.wordCount = qint64(0);
    co_await _database->storyChapters().insert(executor, change);
    co_await _refreshWorkStats(executor, workId, now);
    co_return position;
}

// Changes only the title and the time; the chapter's file goes by its id and needs no renaming. A
// missing chapter or a work that may not be written to stops the rename before the update.
QCoro::Task<StoryChapter> StoryRepository::renameChapter(QString chapterId, QString title) {
    const qint64 now = _now();
    const StoryTransactionBody<> body = [&, now](DatabaseTransaction &tx) -> QCoro::Task<> {
        const StoryChapter chapter = co_await _chapterOrThrow(tx, chapterId);
        co_await _writableWorkOrThrow(tx, chapter.workId);
        StoryChaptersCompanion change;
        change.title = title;
        change.updatedAt = now;
        const SqlValue key(chapterId);
        co_await _database->storyChapters().updateByKey(tx, change, key);
        co_await _refreshWorkStats(tx, chapter.workId, now);
    };
    co_await _database->transaction(body);
    co_return co_await _chapterOrThrow(*_database, chapterId);
}

QCoro::Task<> StoryRepository::deleteChapter(QString chapterId) {
    // Under the chapter's lock: a body save in flight finishes first (its file then goes with
    // the chapter), and one that starts later finds the row gone before it writes anything.
    const std::function<QCoro::Task<>()> action = [this, chapterId]() { return _deleteChapterUnlocked(chapterId); };
    co_await withChapterSourceLock(chapterId, action);
}

// Expects the chapter's lock to be held by the caller, as deleteChapter does. The transaction
// fills chapter and snapshots, which live out here because the file removal needs them after their
// rows are gone.
QCoro::Task<> StoryRepository::_deleteChapterUnlocked(QString chapterId) {
    const qint64 now = _now();
    StoryChapter chapter;
    QList<StoryContentSnapshot> snapshots;
    const StoryTransactionBody<> body = [&, now](DatabaseTransaction &tx) -> QCoro::Task<> {
        chapter = co_await _chapterOrThrow(tx, chapterId);
        co_await _writableWorkOrThrow(tx, chapter.workId);
        const SqlValue key(chapterId);
        const QString blocksSql = QStringLiteral("SELECT \"id\" FROM \"story_blocks\" WHERE \"chapter_id\" = ?");
        const SqlArgs blocksArgs{key};
        const SqlRows blockRows = co_await tx.select(blocksSql, blocksArgs);
        // Graph nodes point at the chapter's blocks, so they are removed one by one before the
        // blocks they name are deleted.
        if (!blockRows.isEmpty()) {
            QStringList blockIds;
            for (qsizetype i = 0; i < blockRows.size(); ++i) blockIds << blockRows.at(i, 0).text();
            const QList<StoryGraphNode> nodes = co_await _database->storyGraphNodes().listByBlocks(tx, blockIds);
            for (const StoryGraphNode &node : nodes) co_await deleteGraphNode(tx, node.id);
        }
        co_await _database->storySuggestions().deleteByChapter(tx, chapterId);
        co_await _database->storyProjections().deleteByChapter(tx, chapterId);
        co_await _database->storyBlocks().deleteByChapter(tx, chapterId);
        // The snapshot rows must be read before they are deleted, because their paths are the only
        // record here of which history files belong to the chapter.
        snapshots = co_await _database->storyContentSnapshots().listByChapter(tx, chapterId);
        co_await _database->storyContentSnapshots().deleteByChapter(tx, chapterId);
        co_await _database->storyChapterCards().deleteByKey(tx, key);
        co_await _database->storyChapters().deleteByKey(tx, key);
        // These two run after the deletions so that they count the work without this chapter.
        co_await _recountChapterMentions(tx, chapter.workId, chapter.id, QString());
        co_await _refreshWorkStats(tx, chapter.workId, now);
    };
    co_await _database->transaction(body);
    // Only now that no row names them: the body and the history snapshots of the chapter.
    co_await _deleteChapterFiles(chapter, snapshots);
}

// Collects every document first and then deletes them one by one. The list starts with the plain
// Markdown body and the recovery copy, which are tried whether or not they exist.
QCoro::Task<> StoryRepository::_deleteChapterFiles(StoryChapter chapter, QList<StoryContentSnapshot> snapshots) {
    // (document id, format) of every file that held this chapter's text.
    QList<std::pair<QString, ChapterContentFormat>> documents{
        {chapter.id, ChapterContentFormat::markdown},
        {ChapterDocumentStore::recoveryDocumentId(chapter.id), ChapterContentFormat::markdown}};
    const ChapterContentFormat format = _resolveChapterContentFormatForMarkdownRead(chapter);
    // The row may name a body stored under another id or format than the standard one. It is added
    // only if it differs, so that the same file is not deleted twice.
    const QString bodyId = ChapterDocumentStore::chapterDocumentIdForRead(chapter.id, chapter.contentPath, format);
    if (bodyId != chapter.id || format != ChapterContentFormat::markdown) documents.append({bodyId, format});
    // Snapshot documents are "<chapterId>.snapshot.<uuid>.md" in the chapter folder; a path
    // of any other shape is not ours to delete.
    const QString snapshotPrefix = chapter.id + QStringLiteral(".snapshot.");
    for (const StoryContentSnapshot &snapshot : snapshots) {
        // Stored paths may use either kind of slash, so they are brought to one form before the
        // last part is taken. For chapter c7 the path w1\c7.snapshot.ab.md gives the name
        // c7.snapshot.ab.md.
        const QString name =
            QString(snapshot.snapshotPath).replace(QLatin1Char('\\'), QLatin1Char('/')).section(QLatin1Char('/'), -1);
        if (name.startsWith(snapshotPrefix) && name.endsWith(QStringLiteral(".md"))) {
            // The store takes an id and a format, not a file name, so the three characters of
            // ".md" are cut off: c7.snapshot.ab.md becomes c7.snapshot.ab.
            documents.append({name.chopped(3), ChapterContentFormat::markdown});
        }
    }
    for (const auto &document : documents) {
        // Declared anew for each document, so one failed deletion neither stops the rest nor is
        // logged again for the next file.
        std::exception_ptr failure;
        try {
            co_await _documentStore->deleteChapterFile(document.first, chapter.workId, document.second);
        } catch (...) {
            failure = std::current_exception();
        }
        // The chapter is gone either way; a file left behind is only logged.
        if (failure) AppDiagnostics::logError(failure, std::nullopt, QStringLiteral("story_repository"));
    }
}

} // namespace inkvale
