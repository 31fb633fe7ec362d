/*
 * Looks up works and chapters by key, refuses changes to shelved works and recomputes a work's
 * stored totals from its chapters. The public reads that take no executor run on the database
 * itself and share their lookup with the variants that take one, so a caller can run the same
 * lookup on its own executor. A chapter change is meant to be followed by the totals refresh,
 * which counts the rows as they then stand.
 */
#include "features/story/data/story_repository.h"

#include "data/database/app_database.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_works_table.h"
#include "data/database/story_work_source_types.h"
#include "shared/domain/app_exception.h"

#include <QLocale>
#include <QUuid>

namespace inkvale {

StoryRepository::StoryRepository(std::shared_ptr<AppDatabase> database,
                                 std::shared_ptr<ChapterDocumentStore> documentStore, std::shared_ptr<AppClock> clock)
    : _database(std::move(database)), _documentStore(std::move(documentStore)),
      _clock(clock ? std::move(clock) : AppClock::system()) {
    // Evaluated at each call, not once here. The name carries the territory as well as the
    // language, such as "en_US".
    platformLanguageCode = [] { return QLocale::system().name(); };
}

QString StoryRepository::newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// Repeated calls for one chapter id return the same mutex; a new one per call would exclude
// nobody.
std::shared_ptr<ChapterSourceMutex> StoryRepository::chapterSourceMutex(const QString &chapterId) {
    auto found = _chapterSourceLocks.constFind(chapterId);
    if (found != _chapterSourceLocks.constEnd()) return *found;
    auto mutex = std::make_shared<ChapterSourceMutex>();
    _chapterSourceLocks.insert(chapterId, mutex);
    return mutex;
}

QCoro::Task<StoryWork> StoryRepository::_workOrThrow(DatabaseExecutor &executor, QString workId) {
    const SqlValue key(workId);
    co_return co_await _database->storyWorks().getByKeyOrThrow(executor, key);
}

// A missing work throws in the lookup, before its status is examined.
QCoro::Task<StoryWork> StoryRepository::_writableWorkOrThrow(DatabaseExecutor &executor, QString workId) {
    StoryWork work = co_await _workOrThrow(executor, workId);
    if (work.status == StoryWorkStatuses::archived || work.status == StoryWorkStatuses::trash) {
        throw AppException(QStringLiteral("work_read_only"),
                           QStringLiteral("The work is archived or in the trash: restore it before changing its chapters."));
    }
    co_return work;
}

QCoro::Task<StoryChapter> StoryRepository::_chapterOrThrow(DatabaseExecutor &executor, QString chapterId) {
    const SqlValue key(chapterId);
    co_return co_await _database->storyChapters().getByKeyOrThrow(executor, key);
}

QCoro::Task<StoryWork> StoryRepository::getWorkOrThrow(QString workId) {
    co_return co_await _workOrThrow(*_database, workId);
}

QCoro::Task<StoryChapter> StoryRepository::getChapterOrThrow(QString chapterId) {
    co_return co_await _chapterOrThrow(*_database, chapterId);
}

QCoro::Task<QList<StoryChapter>> StoryRepository::listChapters(QString workId) {
    co_return co_await listChapters(*_database, workId);
}

QCoro::Task<QList<StoryChapter>> StoryRepository::listChapters(DatabaseExecutor &executor, QString workId) {
    co_return co_await _database->storyChapters().listByWork(executor, workId);
}

// Chapters of 1200 and 800 words store 2 and 2000. A work without chapters still gets one row from
// the aggregate, where COALESCE turns the null sum into 0, so old totals are cleared.
QCoro::Task<> StoryRepository::_refreshWorkStats(DatabaseExecutor &executor, QString workId, qint64 updatedAt) {
    // One statement and one pass over the work's entries in the chapter index (it carries the
    // word counts), so adding chapter n reads no chapter row.
    const QString sql = QStringLiteral(
        "UPDATE \"story_works\" SET \"chapter_count\" = \"stats\".\"chapters\", "
        "\"word_count\" = \"stats\".\"words\", \"updated_at\" = ?2 "
        "FROM (SELECT COUNT(*) AS \"chapters\", COALESCE(SUM(\"word_count\"), 0) AS \"words\" "
        "FROM \"story_chapters\" WHERE \"work_id\" = ?1) AS \"stats\" WHERE \"story_works\".\"id\" = ?1");
    const SqlArgs args{SqlValue(workId), SqlValue(updatedAt)};
    // Names the table the raw SQL writes; keep both in step.
    const TableUpdates updates{TableUpdate::updated(QStringLiteral("story_works"))};
    co_await executor.execute(sql, args, updates);
}

} // namespace inkvale
