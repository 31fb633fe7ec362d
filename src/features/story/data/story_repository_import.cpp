#include "features/story/data/story_repository.h"

#include "app/diagnostics/app_diagnostics.h"
#include "data/database/app_database.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_works_table.h"
#include "features/story/domain/word_count_calculator.h"
#include "features/story/data/story_chapter_draft.h"
#include "features/story/data/story_work_draft.h"
#include "features/story/domain/story_content_hash.h"
#include "shared/data/path_segment.h"

namespace inkvale {

StoryChaptersCompanion StoryRepository::_importedChapterRow(const QString &documentId, const QString &workId,
                                                            const StoryChapterImport &chapter, qint64 sortOrder,
                                                            const QString &relativePath, qint64 now) {
    StoryChaptersCompanion row = StoryChaptersCompanion::insert(documentId, workId, chapter.title, sortOrder, now, now);
    row.parentId = ColumnValue<QString>::null();
    row.kind = toStorage(PlumetChapterKind::chapter);
    row.status = QStringLiteral("draft");
    row.contentPath = relativePath;
    row.contentFormat = toStorage(ChapterContentFormat::markdown);
    row.contentHash = storyContentHash(chapter.markdown);
    row.wordCount = countMixedLanguageWords(chapter.markdown);
    // A new row starts at revision 1 with no edit time, as adding leaves it; a body counts
    // as one save on top, an empty one as none (saving it would change nothing).
    if (chapter.markdown.isEmpty()) {
        row.revision = qint64(1);
        row.lastEditedAt = ColumnValue<qint64>::null();
    } else {
        row.revision = qint64(2);
        row.lastEditedAt = now;
    }
    return row;
}

QCoro::Task<QList<ChapterDocumentRef>> StoryRepository::_createImportBodies(QList<ChapterDocumentWrite> writes,
                                                                            QString workId,
                                                                            StoryImportBodyProgress onBodyWritten) {
    QList<ChapterDocumentRef> refs;
    refs.reserve(writes.size());
    std::exception_ptr failure;
    try {
        if (onBodyWritten) {
            // One at a time, so each can be told.
            for (const ChapterDocumentWrite &write : writes) {
                const QList<ChapterDocumentWrite> one{write};
                refs << (co_await _documentStore->createChapterContents(one, workId)).constFirst();
                onBodyWritten(refs.size(), writes.size());
            }
        } else {
            refs = co_await _documentStore->createChapterContents(writes, workId);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // A store may have written part of a batch before failing; the ids are new, so every
        // file of them is this import's.
        co_await _removeImportBodies(writes, workId);
        std::rethrow_exception(failure);
    }
    co_return refs;
}

QCoro::Task<> StoryRepository::_removeImportBodies(QList<ChapterDocumentWrite> writes, QString workId) {
    for (const ChapterDocumentWrite &write : writes) {
        const QString documentId = write.documentId;
        try {
            co_await _documentStore->deleteChapterFile(documentId, workId, ChapterContentFormat::markdown);
        } catch (...) {
            AppDiagnostics::logError(std::current_exception(), std::nullopt, QStringLiteral("story_repository"));
        }
    }
}

QCoro::Task<> StoryRepository::_clearImportMark(QString workId) {
    // A mark left beside a committed work is dropped at the next start; only logged here.
    try {
        co_await _documentStore->clearImportPending(workId);
    } catch (...) {
        AppDiagnostics::logError(std::current_exception(), std::nullopt, QStringLiteral("story_repository"));
    }
}

QCoro::Task<StoryWork> StoryRepository::importWork(StoryWorkDraft draft, QList<StoryChapterImport> chapters,
                                                   StoryWorkImportOptions options) {
    const qint64 now = _now();
    const QString workId = draft.id.value_or(newId());
    validatePathSegment(workId, QStringLiteral("work id"));
    const SqlValue workKey(workId);
    // Checked before any file is written, so a failure never touches another work's folder.
    if (co_await _database->storyWorks().findByKey(*_database, workKey)) {
        throw StateError(QStringLiteral("duplicate_work_id"));
    }

    QList<ChapterDocumentWrite> writes;
    writes.reserve(chapters.size());
    for (StoryChapterImport &chapter : chapters) writes.append(ChapterDocumentWrite{newId(), chapter.markdown});
    // A process that ends before the commit (the author quits halfway through a long book)
    // leaves a marked folder that no row names; the next start removes it.
    co_await _documentStore->markImportPending(workId);
    // The rows that name the files commit only after every file is on the device.
    QList<ChapterDocumentRef> refs;
    std::exception_ptr writeFailure;
    try {
        refs = co_await _createImportBodies(writes, workId, options.onBodyWritten);
    } catch (...) {
        writeFailure = std::current_exception();
    }
    if (writeFailure) {
        co_await _clearImportMark(workId);
        std::rethrow_exception(writeFailure);
    }

    const StoryWorksCompanion work = _newWorkRow(draft, workId, now);
    QList<StoryChaptersCompanion> rows;
    rows.reserve(chapters.size());
    for (qsizetype i = 0; i < chapters.size(); ++i) {
        rows.append(_importedChapterRow(writes.at(i).documentId, workId, chapters.at(i), i, refs.at(i).relativePath, now));
    }

    const bool withNorms = options.withDefaultWritingNorms;
    const StoryTransactionBody<> body = [&, now, withNorms](DatabaseTransaction &tx) -> QCoro::Task<> {
        co_await _database->storyWorks().insert(tx, work);
        co_await _database->storyChapters().insertAll(tx, rows);
        co_await _refreshWorkStats(tx, workId, now);
        if (withNorms) co_await _ensureDefaultWritingNorms(tx, workId);
    };
    std::exception_ptr failure;
    try {
        co_await _database->transaction(body);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_await _removeImportBodies(writes, workId);
        co_await _clearImportMark(workId);
        std::rethrow_exception(failure);
    }
    co_await _clearImportMark(workId);
    co_await _syncRhythmRangesAfterAdd(workId, 1, chapters.size(), false);
    co_return co_await _workOrThrow(*_database, workId);
}

QCoro::Task<QList<StoryChapter>> StoryRepository::importChapters(QString workId, QList<StoryChapterImport> chapters,
                                                                 StoryImportBodyProgress onBodyWritten) {
    if (chapters.isEmpty()) co_return {};
    const qint64 now = _now();
    // A chapter of no work would be an orphan row, and its files would sit in no folder.
    co_await _writableWorkOrThrow(*_database, workId);

    QList<ChapterDocumentWrite> writes;
    writes.reserve(chapters.size());
    for (StoryChapterImport &chapter : chapters) writes.append(ChapterDocumentWrite{newId(), chapter.markdown});
    const QList<ChapterDocumentRef> refs = co_await _createImportBodies(writes, workId, onBodyWritten);

    qint64 first = 0;
    bool insertsBefore = false;
    const StoryTransactionBody<> body = [&, now](DatabaseTransaction &tx) -> QCoro::Task<> {
        co_await _writableWorkOrThrow(tx, workId);
        // Body chapters go before the first appendix, else after the last chapter.
        const QString sql = QStringLiteral(
            "SELECT "
            "(SELECT \"sort_order\" FROM \"story_chapters\" WHERE \"work_id\" = ?1 ORDER BY \"sort_order\" DESC LIMIT 1), "
            "(SELECT \"sort_order\" FROM \"story_chapters\" WHERE \"work_id\" = ?1 AND \"kind\" = ?2 "
            "ORDER BY \"sort_order\" LIMIT 1)");
        const SqlArgs args{SqlValue(workId), SqlValue(toStorage(PlumetChapterKind::appendix))};
        const SqlRows placement = co_await tx.select(sql, args);
        const bool empty = placement.at(0, 0).isNull();
        const SqlValue &firstAppendix = placement.at(0, 1);
        first = empty ? 0 : (firstAppendix.isNull() ? placement.at(0, 0).integer() + 1 : firstAppendix.integer());
        insertsBefore = !firstAppendix.isNull();
        if (insertsBefore) {
            const QString shift = QStringLiteral(
                "UPDATE \"story_chapters\" SET \"sort_order\" = \"sort_order\" + ? WHERE \"work_id\" = ? AND "
                "\"sort_order\" >= ?");
            const SqlArgs shiftArgs{SqlValue(qint64(chapters.size())), SqlValue(workId), SqlValue(first)};
            const TableUpdates updates{TableUpdate::updated(QStringLiteral("story_chapters"))};
            co_await tx.execute(shift, shiftArgs, updates);
        }
        QList<StoryChaptersCompanion> rows;
        rows.reserve(chapters.size());
        for (qsizetype i = 0; i < chapters.size(); ++i) {
            rows.append(_importedChapterRow(writes.at(i).documentId, workId, chapters.at(i), first + i,
                                            refs.at(i).relativePath, now));
        }
        co_await _database->storyChapters().insertAll(tx, rows);
        co_await _refreshWorkStats(tx, workId, now);
    };
    std::exception_ptr failure;
    try {
        co_await _database->transaction(body);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_await _removeImportBodies(writes, workId);
        std::rethrow_exception(failure);
    }

    // The rhythm tree hears of the chapters as of that many single adds.
    co_await _syncRhythmRangesAfterAdd(workId, first + 1, chapters.size(), insertsBefore);
    QList<StoryChapter> added;
    added.reserve(chapters.size());
    for (const ChapterDocumentWrite &write : writes) added << co_await _chapterOrThrow(*_database, write.documentId);
    co_return added;
}

} // namespace inkvale
