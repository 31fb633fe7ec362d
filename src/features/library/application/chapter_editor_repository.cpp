/*
 * Forwards the chapter editor's storage work to three collaborators reached from one workspace
 * object: the database tables, the chapter document store and the workspace itself. Single works
 * and chapters are queried straight from their tables, while a chapter body needs its row first
 * and then its file. Recovery drafts bypass the chapter row and exist only as documents under a
 * separate id. Whether a history snapshot is due is answered synchronously, apart from the call
 * that stores one, so callers ask first and then save.
 */
#include "features/library/application/chapter_editor_repository.h"

#include "data/database/app_database.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_graphs_table.h"
#include "data/database/story_works_table.h"
#include "features/library/domain/chapter_history_snapshot_policy.h"
#include "features/story/domain/story_graph_bundle.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_workspace_repository.h"

namespace inkvale {

// The workspace must not be null, because the second initializer dereferences it. That initializer
// reads the member, not the moved-from parameter, and works only because `_workspace` is declared
// before `_storyRepository` in the class.
ChapterEditorRepository::ChapterEditorRepository(std::shared_ptr<StoryWorkspaceRepository> workspace)
    : _workspace(std::move(workspace)), _storyRepository(_workspace->sharedStoryRepository()) {}

QString ChapterEditorRepository::recoveryDocumentId(const QString &chapterId) {
    return ChapterDocumentStore::recoveryDocumentId(chapterId);
}

// Ids are taken by value so the coroutine frame owns them across suspension; a reference could
// dangle once the caller's string is gone. The local shared pointer likewise keeps the database
// alive until the query finishes.
QCoro::Task<std::optional<StoryWork>> ChapterEditorRepository::getWork(QString workId) {
    std::shared_ptr<AppDatabase> database = _storyRepository->sharedDatabase();
    const SqlArgs args{SqlValue(workId)};
    // The id is bound through the placeholder instead of being joined into the SQL, so quotes in
    // it cannot change the query.
    const QString where = QStringLiteral("\"id\" = ?");
    co_return co_await database->storyWorks().selectSingleOrNull(*database, where, args);
}

QCoro::Task<std::optional<StoryChapter>> ChapterEditorRepository::getChapter(QString chapterId) {
    std::shared_ptr<AppDatabase> database = _storyRepository->sharedDatabase();
    const SqlArgs args{SqlValue(chapterId)};
    const QString where = QStringLiteral("\"id\" = ?");
    co_return co_await database->storyChapters().selectSingleOrNull(*database, where, args);
}

QCoro::Task<QList<StoryChapter>> ChapterEditorRepository::listChapters(QString workId) {
    co_return co_await _storyRepository->listChapters(workId);
}

QCoro::Task<ChapterBodyRead> ChapterEditorRepository::readChapterBody(QString chapterId) {
    std::shared_ptr<StoryRepository> repository = _storyRepository;
    // The row comes first because the format, content path and work id used below are all taken
    // from it. A missing chapter ends the read here with an exception.
    const StoryChapter chapter = co_await repository->getChapterOrThrow(chapterId);
    const ChapterContentFormat format = StoryRepository::_resolveChapterContentFormatForMarkdownRead(chapter);
    const QString documentId = ChapterDocumentStore::chapterDocumentIdForRead(chapter.id, chapter.contentPath, format);
    std::shared_ptr<ChapterDocumentStore> store = repository->sharedDocumentStore();
    const std::optional<QString> text = co_await store->readChapterContent(documentId, chapter.workId, format);
    // A missing file gives `exists` false with empty text, while a blank file gives true with the
    // same empty text, so callers must test `exists` and not the string.
    co_return ChapterBodyRead{text.has_value(), text.value_or(QString()), format};
}

QCoro::Task<> ChapterEditorRepository::saveChapterMarkdownDocument(QString chapterId, QString markdown,
                                                                   QString plainText, std::optional<qint64> wordCount,
                                                                   std::optional<QString> workId) {
    std::shared_ptr<StoryWorkspaceRepository> library = _workspace;
    co_await library->saveChapterMarkdownDocument(chapterId, markdown, plainText, wordCount, workId);
}

QCoro::Task<StoryChapter> ChapterEditorRepository::renameChapter(QString chapterId, QString title) {
    co_return co_await _storyRepository->renameChapter(chapterId, title);
}

// Stores without consulting `shouldPersistSnapshot`; the caller has to decide beforehand.
QCoro::Task<> ChapterEditorRepository::saveChapterSnapshot(QString chapterId, QString markdown, QString reason,
                                                           bool required) {
    std::shared_ptr<StoryWorkspaceRepository> library = _workspace;
    co_await library->saveChapterSnapshot(chapterId, markdown, reason, required);
}

QCoro::Task<std::optional<ChapterSnapshotVersion>> ChapterEditorRepository::getLatestChapterSnapshotVersion(
    QString chapterId) {
    std::shared_ptr<StoryWorkspaceRepository> library = _workspace;
    co_return co_await library->getLatestChapterSnapshotVersion(chapterId);
}

QCoro::Task<std::optional<QString>> ChapterEditorRepository::getLatestChapterSnapshotMarkdown(QString chapterId) {
    std::shared_ptr<StoryWorkspaceRepository> library = _workspace;
    co_return co_await library->getLatestChapterSnapshotMarkdown(chapterId);
}

bool ChapterEditorRepository::shouldPersistSnapshot(const QString &contentHash, qint64 wordCount, bool force,
                                                    qint64 lastSnapshotAt, const QString &lastSnapshotHash,
                                                    qint64 lastSnapshotWordCount, qint64 now) const {
    // Filled by field name because several arguments share a type and could be swapped unnoticed.
    // Both times are in milliseconds, and the caller supplies `now`, so no clock is read here.
    ChapterHistorySnapshotPolicy::Inputs inputs;
    inputs.currentHash = contentHash;
    inputs.currentWordCount = wordCount;
    inputs.force = force;
    inputs.lastSnapshotAtMs = lastSnapshotAt;
    inputs.lastHash = lastSnapshotHash;
    inputs.lastWordCount = lastSnapshotWordCount;
    inputs.nowMs = now;
    return ChapterHistorySnapshotPolicy::standard.shouldPersist(inputs);
}

QCoro::Task<std::optional<QString>> ChapterEditorRepository::persistChapterAsset(QString chapterId,
                                                                                 QString sourcePath, QString workId) {
    std::shared_ptr<ChapterDocumentStore> store = _storyRepository->sharedDocumentStore();
    co_return co_await store->persistChapterAsset(chapterId, sourcePath, workId);
}

// Writing, reading and deleting a draft must agree on id, work id and Markdown format, or a later
// call would look for a different file. Chapter "c1" of work "w1" goes to
// works/w1/chapters/c1.recovery.md, apart from the chapter's own body.
QCoro::Task<QString> ChapterEditorRepository::writeRecoveryDraft(QString chapterId, QString workId,
                                                                 QString markdown) {
    std::shared_ptr<ChapterDocumentStore> store = _storyRepository->sharedDocumentStore();
    const QString documentId = recoveryDocumentId(chapterId);
    const ChapterDocumentRef ref =
        co_await store->writeChapterContent(documentId, markdown, workId, ChapterContentFormat::markdown);
    co_return ref.absolutePath;
}

QCoro::Task<std::optional<QString>> ChapterEditorRepository::readRecoveryDraft(QString chapterId, QString workId) {
    std::shared_ptr<ChapterDocumentStore> store = _storyRepository->sharedDocumentStore();
    co_return co_await store->readChapterContent(recoveryDocumentId(chapterId), workId, ChapterContentFormat::markdown);
}

// No other method of this class calls this, so a caller that has saved the text successfully
// decides when its draft goes.
QCoro::Task<> ChapterEditorRepository::deleteRecoveryDraft(QString chapterId, QString workId) {
    std::shared_ptr<ChapterDocumentStore> store = _storyRepository->sharedDocumentStore();
    co_await store->deleteChapterFile(recoveryDocumentId(chapterId), workId, ChapterContentFormat::markdown);
}

QCoro::Task<QList<StoryGraph>> ChapterEditorRepository::listGraphs(QString workId) {
    co_return co_await _storyRepository->listGraphs(workId);
}

QCoro::Task<StoryGraphBundle> ChapterEditorRepository::getGraphBundle(QString graphId) {
    co_return co_await _storyRepository->getGraphBundle(graphId);
}

} // namespace inkvale
