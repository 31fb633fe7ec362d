#include "features/story/data/story_repository.h"

#include "app/diagnostics/app_diagnostics.h"
#include "data/database/app_database.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_works_table.h"
#include "features/library/domain/word_count_calculator.h"
#include "features/story/data/story_chapter_draft.h"
#include "features/story/data/story_work_draft.h"
#include "features/story/domain/story_content_hash.h"
#include "shared/data/path_segment.h"

namespace inkvale {

QCoro::Task<StoryWork> StoryRepository::importWork(StoryWorkDraft draft, QList<StoryChapterImport> chapters) {
    const qint64 now = _now();
    const QString workId = draft.id.value_or(_newId());
    validatePathSegment(workId, QStringLiteral("work id"));
    const SqlValue workKey(workId);
    // Checked before any file is written, so a failure never touches another work's folder.
    if (co_await _database->storyWorks().findByKey(*_database, workKey)) {
        throw StateError(QStringLiteral("duplicate_work_id"));
    }

    QList<ChapterDocumentWrite> writes;
    writes.reserve(chapters.size());
    for (StoryChapterImport &chapter : chapters) writes.append(ChapterDocumentWrite{_newId(), chapter.markdown});
    // The rows that name the files commit only after every file is on the device.
    const QList<ChapterDocumentRef> refs = co_await _documentStore->createChapterContents(writes, workId);

    const StoryWorksCompanion work = _newWorkRow(draft, workId, now);
    QList<StoryChaptersCompanion> rows;
    rows.reserve(chapters.size());
    for (qsizetype i = 0; i < chapters.size(); ++i) {
        const QString &markdown = chapters.at(i).markdown;
        StoryChaptersCompanion row =
            StoryChaptersCompanion::insert(writes.at(i).documentId, workId, chapters.at(i).title, i, now, now);
        row.parentId = ColumnValue<QString>::null();
        row.kind = toStorage(PlumetChapterKind::chapter);
        row.status = QStringLiteral("draft");
        row.contentPath = refs.at(i).relativePath;
        row.contentFormat = toStorage(ChapterContentFormat::markdown);
        row.contentHash = storyContentHash(markdown);
        row.wordCount = countMixedLanguageWords(markdown);
        // A new row starts at revision 1 with no edit time, as adding leaves it; a body counts
        // as one save on top, an empty one as none (saving it would change nothing).
        if (markdown.isEmpty()) {
            row.revision = qint64(1);
            row.lastEditedAt = ColumnValue<qint64>::null();
        } else {
            row.revision = qint64(2);
            row.lastEditedAt = now;
        }
        rows.append(std::move(row));
    }

    const StoryTransactionBody<> body = [&, now](DatabaseTransaction &tx) -> QCoro::Task<> {
        co_await _database->storyWorks().insert(tx, work);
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
        for (const ChapterDocumentWrite &write : writes) {
            const QString documentId = write.documentId;
            try {
                co_await _documentStore->deleteChapterFile(documentId, workId, ChapterContentFormat::markdown);
            } catch (...) {
                AppDiagnostics::logError(std::current_exception(), std::nullopt, QStringLiteral("story_repository"));
            }
        }
        std::rethrow_exception(failure);
    }
    // Appends only ever extend the rhythm tree's last range, so one call for the last chapter
    // leaves it as one call per chapter would.
    if (!chapters.isEmpty()) co_await syncRhythmRangeAfterChapterAppend(chapters.size(), workId);
    co_return co_await _workOrThrow(*_database, workId);
}

} // namespace inkvale
