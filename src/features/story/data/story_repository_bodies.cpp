/*
 * Saves and reads the text of a chapter, which lives in two places: the body in a document file,
 * and its hash, word count and path in the chapter row. A save runs under the chapter's lock,
 * writes the file first, then updates the row, mentions and work totals in one transaction, and
 * afterwards removes a file that the row no longer names. Reads work out the file's format from
 * the row before asking the document store. The verified read compares hash and revision around
 * the file read and refuses the text if they disagree.
 */
#include "features/story/data/story_repository.h"

#include "app/diagnostics/app_diagnostics.h"
#include "data/database/app_database.h"
#include "data/database/story_chapters_table.h"
#include "features/story/domain/word_count_calculator.h"
#include "features/story/data/story_chapter_body_change.h"
#include "features/story/data/story_chapter_draft.h"
#include "features/story/domain/story_content_hash.h"
#include "features/story/domain/story_refusal.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

namespace {
// A body that misses its hash and a row that changed during the read both end in this one message.
const QString &storyBodiesSourceChangedMessage() {
    static const QString text = QStringLiteral("Chapter source changed while preparing analysis.");
    return text;
}
} // namespace

QCoro::Task<> StoryRepository::saveChapterMarkdown(QString chapterId, QString markdown,
                                                   std::optional<QString> plainTextForWordCount) {
    // The lambda is a plain function that copies its captures into the by-value parameters of the
    // coroutine, so the running save owns its strings and does not reach back into the lambda.
    const std::function<QCoro::Task<>()> action = [this, chapterId, markdown, plainTextForWordCount]() {
        return _saveChapterMarkdownUnlocked(chapterId, markdown, plainTextForWordCount);
    };
    co_await withChapterSourceLock(chapterId, action);
}

QCoro::Task<> StoryRepository::_saveChapterMarkdownUnlocked(QString chapterId, QString markdown,
                                                            std::optional<QString> plainTextForWordCount) {
    const StoryChapter chapter = co_await _chapterOrThrow(*_database, chapterId);
    const QString hash = storyContentHash(markdown);
    // The count may come from a separate plain text while the hash covers the markdown, so
    // unchanged markdown can arrive with a new count. That is why the test below compares both.
    const qint64 count = countMixedLanguageWords(plainTextForWordCount ? *plainTextForWordCount : markdown);

    if (chapter.contentPath && chapter.contentHash == hash && chapter.wordCount == count) {
        // The hash has 32 bits and the file may have been removed behind our back: skip only
        // when the body file the row names is really there.
        const ChapterContentFormat format = _resolveChapterContentFormatForMarkdownRead(chapter);
        const QString documentId =
            ChapterDocumentStore::chapterDocumentIdForRead(chapter.id, chapter.contentPath, format);
        const bool present = co_await _documentStore->chapterExists(documentId, format, chapter.workId);
        if (present) co_return;
    }

    const qint64 now = _now();
    // File first: a failing write leaves the row and the counters as they were.
    const ChapterDocumentRef ref = co_await _documentStore->writeChapterContent(chapter.id, markdown, chapter.workId,
                                                                                ChapterContentFormat::markdown);
    bool rowGone = false;
    const StoryTransactionBody<> body = [&, now](DatabaseTransaction &tx) -> QCoro::Task<> {
        // Saves of one chapter are serialised by its lock, so the revision read above is current.
        const StoryChaptersCompanion change = chapterBodyChange(chapter, ref, hash, count, now);
        const SqlValue key(chapter.id);
        const qint64 changed = co_await _database->storyChapters().updateByKey(tx, change, key);
        // No row matched the key. The flag carries this out of the transaction, so the file
        // removal and the refusal come after it has ended.
        if (changed == 0) {
            rowGone = true;
            co_return;
        }
        co_await _recountChapterMentions(tx, chapter.workId, chapter.id, markdown);
        co_await _refreshWorkStats(tx, chapter.workId, now);
    };
    co_await _database->transaction(body);
    if (!rowGone) {
        // A body restored from a backup lives under a name of its own ("<id>.restore.<n>"):
        // once the row names the chapter's own file, nothing names the restored one.
        const ChapterContentFormat previousFormat = _resolveChapterContentFormatForMarkdownRead(chapter);
        const QString previous = ChapterDocumentStore::chapterDocumentIdForRead(chapter.id, chapter.contentPath, previousFormat);
        // The old file goes only after the transaction: removed earlier, a rollback would leave
        // the row naming a file that is gone.
        if (chapter.contentPath && previous != ref.documentId) {
            std::exception_ptr removalFailure;
            try {
                co_await _documentStore->deleteChapterFile(previous, chapter.workId, previousFormat);
            } catch (...) {
                removalFailure = std::current_exception();
            }
            // A failed removal is only logged, because the new body and its row are already in
            // place.
            if (removalFailure) AppDiagnostics::logError(removalFailure, std::nullopt, QStringLiteral("story_repository"));
        }
        co_return;
    }
    // Deleted after it was read (by a writer that skipped the lock): no row names the file, so
    // it goes, and the caller learns the text was not saved.
    std::exception_ptr cleanupFailure;
    try {
        co_await _documentStore->deleteChapterFile(ref.documentId, chapter.workId, ChapterContentFormat::markdown);
    } catch (...) {
        cleanupFailure = std::current_exception();
    }
    // Logged and not rethrown, so the caller gets the refusal below and not the cleanup error.
    if (cleanupFailure) AppDiagnostics::logError(cleanupFailure, std::nullopt, QStringLiteral("story_repository"));
    throw StoryRefusal(StoryRefusal::chapterDeletedWhileSaving);
}

ChapterContentFormat StoryRepository::_resolveChapterContentFormatForMarkdownRead(const StoryChapter &chapter) {
    // A stored format that parses wins. Otherwise the file name decides, in lower case, so
    // "Ch1.TXT" reads as raw text; another ending, or no path at all, counts as markdown.
    if (const auto format = tryParseChapterContentFormat(chapter.contentFormat)) return *format;
    const QString path = chapter.contentPath.value_or(QString()).toLower();
    if (path.endsWith(QStringLiteral(".txt"))) return ChapterContentFormat::rawText;
    if (path.endsWith(QStringLiteral(".json"))) return ChapterContentFormat::paragraphJson;
    return ChapterContentFormat::markdown;
}

QCoro::Task<std::optional<QString>> StoryRepository::readChapterMarkdown(QString chapterId) {
    co_return co_await readChapterMarkdown(*_database, chapterId);
}

QCoro::Task<std::optional<QString>> StoryRepository::readChapterMarkdown(DatabaseExecutor &executor,
                                                                         QString chapterId) {
    const StoryChapter chapter = co_await _chapterOrThrow(executor, chapterId);
    const ChapterContentFormat format = _resolveChapterContentFormatForMarkdownRead(chapter);
    // Paragraph JSON is not handed out as markdown: the caller gets no value, which is distinct
    // from an empty text.
    if (format == ChapterContentFormat::paragraphJson) co_return std::nullopt;
    const QString documentId = ChapterDocumentStore::chapterDocumentIdForRead(chapter.id, chapter.contentPath, format);
    co_return co_await _documentStore->readChapterContent(documentId, chapter.workId, format);
}

QCoro::Task<StoryChapterSourceSnapshot> StoryRepository::readVerifiedChapterSource(QString chapterId) {
    co_return co_await readVerifiedChapterSource(*_database, chapterId);
}

QCoro::Task<StoryChapterSourceSnapshot> StoryRepository::readVerifiedChapterSource(DatabaseExecutor &executor,
                                                                                   QString chapterId) {
    const StoryChapter first = co_await _chapterOrThrow(executor, chapterId);
    const std::optional<QString> body = co_await readChapterMarkdown(executor, chapterId);
    // No body is treated as empty text, so it passes only when the stored hash is that of empty
    // text.
    const QString markdown = body.value_or(QString());
    const QString expected = TextRules::trim(first.contentHash.value_or(QString()));
    if (expected.isEmpty() || storyContentHash(markdown) != expected) {
        throw StateError(storyBodiesSourceChangedMessage());
    }
    // The row is read again because a save may land while the file is being read. It shows as
    // another hash, or as another revision where the hash came out the same.
    StoryChapter second = co_await _chapterOrThrow(executor, chapterId);
    if (second.contentHash.value_or(QString()) != expected || second.revision != first.revision) {
        throw StateError(storyBodiesSourceChangedMessage());
    }
    co_return StoryChapterSourceSnapshot{std::move(second), markdown};
}

} // namespace inkvale
