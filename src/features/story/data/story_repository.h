#pragma once

#include "data/database/story_chapters_table.h"
#include "data/database/story_works_table.h"
#include "features/library/data/chapter_document_store.h"
#include "features/story/data/chapter_source_lock.h"
#include "features/story/data/story_drafts.h"

#include <QHash>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace inkvale {

class AppDatabase;
class DatabaseExecutor;
class StoryRepository;

// Keeps a work's rhythm tree in step when a body chapter is added. The rhythm tree brings
// the implementation; without one the story repository leaves the tree alone.
class RhythmRangeSync {
public:
    virtual ~RhythmRangeSync() = default;
    // A body chapter was appended with this storage number.
    virtual QCoro::Task<> syncRhythmRangeAfterChapterAppend(StoryRepository &repository, qint64 chapterNumber,
                                                            QString workId) = 0;
    // A body chapter went in before existing chapters with this storage number.
    virtual QCoro::Task<> syncRhythmRangeAfterChapterInsert(StoryRepository &repository, qint64 chapterNumber,
                                                            QString workId) = 0;
};

// A single-row read found nothing.
class StoryRowNotFoundException : public StateError {
public:
    StoryRowNotFoundException() : StateError(QStringLiteral("No element")) {}
};

// The one repository over the story tables: works, chapters and their bodies, blocks and
// graphs. Every read or change of a work's story data goes through it, directly or through
// the works-library repository. Method groups live in several source files
// (story_repository_*.cpp); they share the database, the chapter document store, the
// per-chapter source locks and `_refreshWorkStats`.
//
// Everything runs on the UI thread and awaits the database's background connection. The
// repository holds no cached rows and must outlive the tasks it starts.
class StoryRepository {
public:
    StoryRepository(std::shared_ptr<AppDatabase> database, std::shared_ptr<ChapterDocumentStore> documentStore);

    AppDatabase &database() const { return *_database; }
    const std::shared_ptr<AppDatabase> &sharedDatabase() const { return _database; }
    ChapterDocumentStore &documentStore() const { return *_documentStore; }
    const std::shared_ptr<ChapterDocumentStore> &sharedDocumentStore() const { return _documentStore; }

    // Installed by the rhythm tree; until then adding a body chapter syncs nothing.
    void setRhythmRangeSync(std::shared_ptr<RhythmRangeSync> sync) { _rhythmRangeSync = std::move(sync); }

    // ---- Lookups and work statistics
    // Fail with StoryRowNotFoundException when there is no such row.
    QCoro::Task<StoryWork> getWorkOrThrow(QString workId);
    QCoro::Task<StoryChapter> getChapterOrThrow(QString chapterId);
    // By sort order ascending.
    QCoro::Task<QList<StoryChapter>> listChapters(QString workId);
    // Recomputes the work's chapter_count and word_count from its chapters (every kind) and
    // sets updated_at. Runs on the executor of the changing transaction.
    QCoro::Task<> _refreshWorkStats(DatabaseExecutor &executor, QString workId, qint64 updatedAt);

    // ---- Works and chapters
    QCoro::Task<StoryWork> createWork(StoryWorkDraft draft);
    // Planned words divided by words per chapter, rounded up; none when either is missing or
    // below 1.
    static std::optional<qint64> _derivePlannedChapterCount(std::optional<qint64> plannedWordCount,
                                                            std::optional<qint64> plannedWordsPerChapter);
    QCoro::Task<ChapterNumberingSettings> getChapterNumberingSettings(QString workId);
    // A preface goes before every chapter, an appendix after every chapter, a body chapter
    // before the appendix or at the end. A second preface or appendix fails with
    // "duplicate_preface_chapter" / "duplicate_appendix_chapter". The row, its empty body
    // file and the work's counters are written together; the rhythm tree is synced after.
    QCoro::Task<StoryChapter> addChapter(StoryChapterDraft draft, QString workId);
    // The title is stored as given (no trimming); revision and body stay.
    QCoro::Task<StoryChapter> renameChapter(QString chapterId, QString title);

    // ---- Chapter bodies and the source lock
    // Runs `action` (a callable returning QCoro::Task<T>) alone for that chapter, after every
    // earlier holder of the chapter's lock, and returns its result or rethrows its failure.
    // Not re-entrant: code holding a chapter's lock calls `_saveChapterMarkdownUnlocked`.
    template <typename Fn>
    std::invoke_result_t<Fn &> withChapterSourceLock(QString chapterId, Fn action);
    // Writes the body file and then, in one transaction, the row and the work's counters,
    // unless the body is unchanged (same hash, same word count, the file is there).
    QCoro::Task<> saveChapterMarkdown(QString chapterId, QString markdown,
                                      std::optional<QString> plainTextForWordCount = std::nullopt);
    QCoro::Task<> _saveChapterMarkdownUnlocked(QString chapterId, QString markdown,
                                               std::optional<QString> plainTextForWordCount);
    // The body, or none when the file is missing or the body is paragraph JSON.
    QCoro::Task<std::optional<QString>> readChapterMarkdown(QString chapterId);
    static ChapterContentFormat _resolveChapterContentFormatForMarkdownRead(const StoryChapter &chapter);
    // The row and a body that matches its content hash; fails with "Chapter source changed
    // while preparing analysis." otherwise.
    QCoro::Task<StoryChapterSourceSnapshot> readVerifiedChapterSource(QString chapterId);

    // ---- Rhythm-tree helpers
    // Sets title and summary; summary_source and summary_updated_at change only when the
    // summary does. The work's counters are refreshed in the same transaction.
    QCoro::Task<StoryChapter> updateChapterOutline(QString chapterId, QString summary, QString title,
                                                   QString summarySource = QStringLiteral("manual"));
    // Forward to the installed RhythmRangeSync; nothing without one.
    QCoro::Task<> syncRhythmRangeAfterChapterAppend(qint64 chapterNumber, QString workId);
    QCoro::Task<> syncRhythmRangeAfterChapterInsert(qint64 chapterNumber, QString workId);

    // ---- Shared helpers
    // Milliseconds since the epoch, taken once per operation.
    static qint64 _now();
    // A random version-4 UUID, 36 characters.
    static QString _newId();
    // The lock of one chapter, made on first use and kept for the life of the repository.
    std::shared_ptr<ChapterSourceMutex> _chapterSourceMutex(const QString &chapterId);

private:
    QCoro::Task<StoryWork> _workOrThrow(DatabaseExecutor &executor, QString workId);
    QCoro::Task<StoryChapter> _chapterOrThrow(DatabaseExecutor &executor, QString chapterId);
    // Places, files and inserts a new chapter; returns its sort order.
    QCoro::Task<qint64> _addChapterRow(DatabaseExecutor &executor, StoryChapterDraft draft, QString workId,
                                       QString chapterId, qint64 now, bool *insertsBefore);

    std::shared_ptr<AppDatabase> _database;
    std::shared_ptr<ChapterDocumentStore> _documentStore;
    std::shared_ptr<RhythmRangeSync> _rhythmRangeSync;
    QHash<QString, std::shared_ptr<ChapterSourceMutex>> _chapterSourceLocks;
};

template <typename Fn>
std::invoke_result_t<Fn &> StoryRepository::withChapterSourceLock(QString chapterId, Fn action) {
    using Result = typename detail::DatabaseTaskValue<std::invoke_result_t<Fn &>>::type;
    std::shared_ptr<ChapterSourceMutex> mutex = _chapterSourceMutex(chapterId);
    // Released when this frame ends, whether the action returned or failed.
    ChapterSourceLockHold hold = co_await mutex->lock();
    if constexpr (std::is_void_v<Result>) {
        co_await action();
    } else {
        Result result = co_await action();
        co_return result;
    }
}

} // namespace inkvale
