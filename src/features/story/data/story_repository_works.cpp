#include "features/story/data/story_repository.h"

#include "data/database/app_database.h"
#include "features/story/domain/story_content_hash.h"
#include "features/story/domain/work_config_tags.h"
#include "shared/data/json_support.h"
#include "shared/data/path_segment.h"

namespace inkvale {

QCoro::Task<StoryWork> StoryRepository::createWork(StoryWorkDraft draft) {
    const qint64 now = _now();
    const QString workId = draft.id.value_or(_newId());
    // The id names the work's folder of chapter files: refuse one that could not.
    validatePathSegment(workId, QStringLiteral("work id"));
    Json tags = Json::array();
    for (const QString &tag : draft.tags) tags.push_back(json::string(tag));

    StoryWorksCompanion change = StoryWorksCompanion::insert(workId, draft.title, now, now);
    change.author = draft.author;
    change.subtitle = draft.subtitle;
    change.summary = draft.summary;
    change.primaryGenre = draft.primaryGenre;
    change.sourceType = draft.sourceType;
    change.tagsJson = json::dump(tags);
    change.plannedWordCount = ColumnValue<qint64>::null();
    change.plannedWordsPerChapter = ColumnValue<qint64>::null();
    change.plannedChapterCount = ColumnValue<qint64>::null();
    co_await _database->storyWorks().insert(*_database, change);
    co_return co_await _workOrThrow(*_database, workId);
}

std::optional<qint64> StoryRepository::_derivePlannedChapterCount(std::optional<qint64> plannedWordCount,
                                                                  std::optional<qint64> plannedWordsPerChapter) {
    if (!plannedWordCount || !plannedWordsPerChapter || *plannedWordCount < 1 || *plannedWordsPerChapter < 1) {
        return std::nullopt;
    }
    return (*plannedWordCount + *plannedWordsPerChapter - 1) / *plannedWordsPerChapter;
}

QCoro::Task<ChapterNumberingSettings> StoryRepository::getChapterNumberingSettings(QString workId) {
    const StoryWork work = co_await _workOrThrow(*_database, workId);
    const QStringList tags = decodeWorkTags(work.tagsJson);
    ChapterNumberingSettings settings;
    settings.autoNumbering = tags.contains(WorkConfigTags::autoChapterNumbering);
    const QString style = extractTaggedValue(tags, WorkConfigTags::chapterNumberStylePrefix)
                              .value_or(QStringLiteral("chapter-arabic"));
    settings.style = chapterNumberStyleFromStorage(style);
    co_return settings;
}

QCoro::Task<StoryChapter> StoryRepository::addChapter(StoryChapterDraft draft, QString workId) {
    const qint64 now = _now();
    const QString chapterId = _newId();
    bool insertsBefore = false;
    // The place is read and taken in the same transaction: two adds cannot both see the
    // same last position or both find no preface.
    auto body = [&, now](DatabaseTransaction &tx) -> QCoro::Task<qint64> {
        co_return co_await _addChapterRow(tx, draft, workId, chapterId, now, &insertsBefore);
    };
    const qint64 position = co_await _database->transaction(body);

    if (draft.kind == PlumetChapterKind::chapter) {
        const qint64 chapterNumber = position + 1;
        if (insertsBefore) {
            co_await syncRhythmRangeAfterChapterInsert(chapterNumber, workId);
        } else {
            co_await syncRhythmRangeAfterChapterAppend(chapterNumber, workId);
        }
    }
    co_return co_await _chapterOrThrow(*_database, chapterId);
}

QCoro::Task<qint64> StoryRepository::_addChapterRow(DatabaseExecutor &executor, StoryChapterDraft draft,
                                                    QString workId, QString chapterId, qint64 now,
                                                    bool *insertsBefore) {
    // A chapter of no work would be an orphan row.
    co_await _workOrThrow(executor, workId);

    // What the placement needs of the current list, each answered from the chapter indexes
    // without reading the list: adding chapter n must not cost n row reads.
    const QString sql = QStringLiteral(
        "SELECT "
        "(SELECT \"sort_order\" FROM \"story_chapters\" WHERE \"work_id\" = ?1 ORDER BY \"sort_order\" LIMIT 1), "
        "(SELECT \"sort_order\" FROM \"story_chapters\" WHERE \"work_id\" = ?1 ORDER BY \"sort_order\" DESC LIMIT 1), "
        "(SELECT \"sort_order\" FROM \"story_chapters\" WHERE \"work_id\" = ?1 AND \"kind\" = ?3 "
        "ORDER BY \"sort_order\" LIMIT 1), "
        "EXISTS (SELECT 1 FROM \"story_chapters\" WHERE \"work_id\" = ?1 AND \"kind\" = ?2)");
    const SqlArgs args{SqlValue(workId), SqlValue(toStorage(PlumetChapterKind::preface)),
                       SqlValue(toStorage(PlumetChapterKind::appendix))};
    const SqlRows rows = co_await executor.select(sql, args);
    const bool empty = rows.at(0, 0).isNull();
    const qint64 first = rows.at(0, 0).integer();
    const qint64 last = rows.at(0, 1).integer();
    const SqlValue &firstAppendix = rows.at(0, 2);
    const bool hasPreface = rows.at(0, 3).integer() != 0;

    if (draft.kind == PlumetChapterKind::preface && hasPreface) {
        throw StateError(QStringLiteral("duplicate_preface_chapter"));
    }
    if (draft.kind == PlumetChapterKind::appendix && !firstAppendix.isNull()) {
        throw StateError(QStringLiteral("duplicate_appendix_chapter"));
    }

    qint64 position = 0;
    if (!empty) {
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
    const bool later = !empty && last >= position;
    *insertsBefore = draft.kind == PlumetChapterKind::chapter && later;

    if (draft.kind != PlumetChapterKind::appendix && later) {
        co_await _database->storyChapters().shiftSortOrders(executor, workId, position);
    }
    const QString emptyText;
    const ChapterDocumentRef ref = co_await _documentStore->ensureChapterFile(chapterId, emptyText, workId);

    StoryChaptersCompanion change = StoryChaptersCompanion::insert(chapterId, workId, draft.title, position, now, now);
    change.parentId = ColumnValue<QString>::null();
    change.kind = toStorage(draft.kind);
    change.status = QStringLiteral("draft");
    change.contentPath = ref.relativePath;
    change.contentFormat = toStorage(ChapterContentFormat::markdown);
    change.contentHash = storyContentHash(emptyText);
    change.wordCount = qint64(0);
    co_await _database->storyChapters().insert(executor, change);
    co_await _refreshWorkStats(executor, workId, now);
    co_return position;
}

QCoro::Task<StoryChapter> StoryRepository::renameChapter(QString chapterId, QString title) {
    const qint64 now = _now();
    auto body = [&, now](DatabaseTransaction &tx) -> QCoro::Task<> {
        const StoryChapter chapter = co_await _chapterOrThrow(tx, chapterId);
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

} // namespace inkvale
