/*
 * Builds the preview book of one published revision: it fetches the revision bundle, then the work
 * the revision names, maps each unit to a loaded chapter and lets `readerLoadedBook` prepare the
 * texts. The work is looked up by the id in the bundle; the `workId` argument is only passed on
 * into the book.
 */
#include "features/reader/data/published_revision_reader_content_source.h"

#include "data/database/story_published_revisions_table.h"
#include "data/database/story_works_table.h"
#include "features/reader/domain/reader_copy.h"
#include "features/story/data/story_repository.h"

namespace inkvale {

PublishedRevisionReaderContentSource::PublishedRevisionReaderContentSource(std::shared_ptr<StoryRepository> story,
                                                                           QString revisionId)
    : _story(std::move(story)), _revisionId(std::move(revisionId)) {}

QCoro::Task<ReaderBookSnapshot> PublishedRevisionReaderContentSource::loadBook(QString chapterId, QString workId) {
    // A local owner keeps the repository alive across the suspensions below.
    const std::shared_ptr<StoryRepository> story = _story;
    const StoryPublishedRevisionBundle bundle = co_await story->getPublishedRevisionBundle(_revisionId);
    const StoryWork work = co_await story->getWorkOrThrow(bundle.revision.workId);
    const ReaderProfile profile =
        readerProfileForKind(work.primaryGenre.isEmpty() ? QStringLiteral("long-novel") : work.primaryGenre);

    QList<ReaderChapterSnapshot> chapters;
    for (const StoryPublishedUnit &unit : bundle.units) {
        ReaderChapterSnapshot chapter;
        // A unit without a chapter id, or with an empty one, goes by its own id, and a requested
        // chapter has to match that same choice.
        chapter.id = unit.chapterId && !unit.chapterId->isEmpty() ? *unit.chapterId : unit.id;
        chapter.title = unit.title;
        chapter.wordCount = unit.wordCount;
        chapter.content = unit.contentMarkdown;
        chapter.isContentLoaded = true;
        chapters << chapter;
    }

    ReaderBookSnapshot book =
        co_await readerLoadedBook(std::move(chapters), profile, chapterId, workId, ReaderAccessMode::publishedPreview);
    // Set afterwards because `readerLoadedBook` builds a fresh book and fills in none of these
    // three.
    book.title = bundle.revision.title;
    book.badgeLabel = ReaderCopy::publishedPreview();
    book.subtitle = ReaderCopy::revisionLabel(int(bundle.revision.revisionNumber));
    co_return book;
}

} // namespace inkvale
