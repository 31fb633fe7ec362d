/*
 * Turns a locally stored work into a book the reader can page through. Loading fetches the work,
 * derives the profile and numbering style from it, then lists its chapters and reads text for the
 * requested one alone. Later requests for other chapters look the work up again for the profile
 * and share the same text lookup, so a chapter reads the same whichever way it is reached.
 */
#include "features/reader/data/story_reader_content_source.h"

#include "features/story/domain/chapter_title_formatter.h"
#include "features/story/data/story_workspace_repository.h"
#include "shared/domain/app_exception.h"

namespace inkvale {

StoryReaderContentSource::StoryReaderContentSource(std::shared_ptr<StoryWorkspaceRepository> works,
                                                   QString languageCode)
    : _works(std::move(works)), _languageCode(std::move(languageCode)) {}

// Static, with its arguments taken by value: they live in the coroutine frame, so the read can go
// on across suspensions without touching the source object.
QCoro::Task<QString> StoryReaderContentSource::_readChapterText(std::shared_ptr<StoryWorkspaceRepository> works,
                                                                QString chapterId, ReaderProfile profile) {
    std::optional<QString> markdown = co_await works->getChapterMarkdownDocument(chapterId);
    // Only an absent document falls back to the snapshot; one that is present but empty is kept as
    // empty text.
    if (!markdown) markdown = co_await works->getLatestChapterSnapshotMarkdown(chapterId);
    co_return co_await readerChapterText(markdown.value_or(QString()), profile);
}

QCoro::Task<ReaderBookSnapshot> StoryReaderContentSource::loadBook(QString chapterId, QString workId) {
    // Members are copied before the first suspension, and nothing after it reads them from this
    // object.
    const std::shared_ptr<StoryWorkspaceRepository> works = _works;
    const QString languageCode = _languageCode;
    const std::optional<PlumetWork> work = co_await works->getWork(workId);
    if (!work) throw StateError(QStringLiteral("Work not found: ") + workId);
    const ReaderProfile profile = readerProfileForKind(work->primaryGenre);
    const ChapterNumberStyle style = chapterNumberStyleFromStorage(work->chapterNumberStyle);

    const QList<PlumetChapter> chapters = co_await works->listChapters(workId);
    ReaderBookSnapshot book;
    int bodyChapters = 0;
    for (const PlumetChapter &chapter : chapters) {
        ReaderChapterSnapshot snapshot;
        snapshot.id = chapter.id;
        snapshot.title = chapter.title;
        snapshot.wordCount = chapter.wordCount;
        const bool isBody = chapter.kind == PlumetChapterKind::chapter;
        // Raised before the title is formatted, so the first body chapter gets 1. A special
        // chapter gets the count of body chapters ahead of it: special, body, special gives 0, 1,
        // 1.
        if (isBody) ++bodyChapters;
        snapshot.displayTitle =
            formatChapterTitle(work->autoChapterNumbering, bodyChapters, chapter.kind, languageCode, style, chapter.title);
        snapshot.isSpecial = !isBody;
        book.chapters << snapshot;
    }
    // An id that matches no chapter is no error: the book comes back with no content loaded, and
    // still names that id as its initial chapter.
    for (ReaderChapterSnapshot &chapter : book.chapters) {
        if (chapter.id != chapterId) continue;
        chapter.content = co_await _readChapterText(works, chapter.id, profile);
        chapter.isContentLoaded = true;
    }

    book.workId = work->id;
    book.title = work->title;
    book.initialChapterId = chapterId;
    book.profile = profile;
    book.accessMode = ReaderAccessMode::authoring;
    book.commentTarget = CommentTarget::localWork(work->title, work->id);
    co_return book;
}

QCoro::Task<QString> StoryReaderContentSource::loadChapterContent(QString chapterId, QString workId) {
    const std::shared_ptr<StoryWorkspaceRepository> works = _works;
    const std::optional<PlumetWork> work = co_await works->getWork(workId);
    const ReaderProfile profile = work ? readerProfileForKind(work->primaryGenre) : ReaderProfile::novel;
    co_return co_await _readChapterText(works, chapterId, profile);
}

} // namespace inkvale
