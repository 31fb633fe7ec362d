/*
 * Loads a book with its saved reader state and serves chapter text to the page. startLoad runs
 * _loadBook, which picks the opening chapter, fills the opening data and emits bookLoaded on
 * success and failure alike, unless a newer load has begun; the load generation is how it notices
 * that. Chapters that came without text are read later: singly for display by
 * requestChapterContent, which puts the text into the book, or together for the search by
 * loadSearchTexts, which keeps it in a separate table.
 */
#include "features/reader/presentation/reader_book_session.h"

#include "app/diagnostics/app_diagnostics.h"
#include "app/platform/app_clock.h"
#include "features/reader/data/reader_local_state_repository.h"
#include "features/reader/data/story_reader_content_source.h"
#include "features/reader/domain/reader_book_search.h"
#include "features/reader/domain/reader_copy.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <QElapsedTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cmath>

namespace inkvale {

ReaderBookSession::ReaderBookSession(ReaderPageInputs inputs, std::shared_ptr<AppClock> clock)
    : _inputs(std::move(inputs)), _clock(std::move(clock)) {}

ReaderBookSession::~ReaderBookSession() = default;

bool ReaderBookSession::setInputs(ReaderPageInputs inputs) {
    // Compared before the move overwrites the old inputs. The result only tells the caller that a
    // load is due; none is started here, and a change of requestedChapterWins alone does not
    // count.
    const bool reload = inputs.workId != _inputs.workId || inputs.chapterId != _inputs.chapterId ||
                        inputs.restoreProgress != _inputs.restoreProgress ||
                        inputs.contentSource != _inputs.contentSource;
    _inputs = std::move(inputs);
    return reload;
}

void ReaderBookSession::startLoad() {
    _loaded = false;
    // Raised before the task starts, so a load still waiting finds its number out of date and
    // leaves the members alone.
    ++_loadGeneration;
    emit loadStarted();
    detachTask(this, _loadBook(_loadGeneration), QStringLiteral("Reader"));
}

UiTask<> ReaderBookSession::_loadBook(quint64 generation) {
    // Inputs are copied before the first wait: new ones may come during any of them.
    const std::shared_ptr<ReaderContentSource> source = _inputs.contentSource;
    const std::shared_ptr<ReaderLocalStateRepository> state = _inputs.stateRepository;
    const QString workId = _inputs.workId;
    const QString chapterId = _inputs.chapterId;
    try {
        QElapsedTimer stopwatch;
        stopwatch.start();
        ReaderBookSnapshot book = co_await source->loadBook(chapterId, workId);
        const auto preloaded = std::count_if(book.chapters.cbegin(), book.chapters.cend(),
                                             [](const ReaderChapterSnapshot &c) { return c.isContentLoaded; });
        AppDiagnostics::debugConsole(QStringLiteral("[Reader] book snapshot ready in %1ms (chapters=%2, preloaded=%3)")
                                         .arg(stopwatch.elapsed())
                                         .arg(book.chapters.size())
                                         .arg(preloaded));
        ReaderBookOpening opening;
        opening.style = co_await state->loadStyle();
        opening.bookmarks = co_await state->loadBookmarks(workId);
        if (book.accessMode != ReaderAccessMode::publishedPreview) opening.annotations = co_await state->loadAnnotations(workId);
        const std::optional<ReaderProgressSnapshot> progress = co_await state->loadProgress(workId);
        // Up to here only locals were filled. Past this check there are no more waits, so the
        // members change together and no half-loaded book shows.
        if (_loadGeneration != generation) co_return;

        opening.chapterIndex = _resolveInitialChapterIndex(book, progress);
        const QString chosen = book.chapters.isEmpty() ? QString() : book.chapters.at(opening.chapterIndex).id;
        // The stored offset belongs to one chapter: opening chapter 1 by route with progress in
        // chapter 3 leaves the offset at its initial value. A locator's start is preferred;
        // without one a scroll offset of 120.6 becomes 121.
        if (progress && progress->chapterId == chosen) {
            opening.sourceOffset = progress->locator ? progress->locator->startOffset : std::llround(progress->scrollOffset);
        }
        // The cache is keyed by chapter id alone, so results from the previous book must go first;
        // _book must be in place before warmAround, which reads its chapters.
        _resolvedChapterCache.clear();
        _book = std::move(book);
        warmAround(opening.chapterIndex);
        _loadError.reset();
        _opening = std::move(opening);
        _loaded = true;
        emit bookLoaded();
    } catch (const StateError &error) {
        AppDiagnostics::debugConsole(QStringLiteral("ReaderPage: failed to load saved reader state: ") + error.message());
        if (_loadGeneration != generation) co_return;
        _book = ReaderBookSnapshot::empty(workId);
        // A store package that fails its checks is refused by its code, no text for a reader.
        _loadError = error.code().startsWith(QLatin1String("publication_package_")) ? ReaderCopy::packageUnverified()
                                                                                   : error.message();
        _opening.reset();
        _loaded = true;
        emit bookLoaded();
    } catch (...) {
        // Other failures leave neither book nor error text, which is how a bookLoaded slot can
        // tell them from a StateError, where an empty book and a text are set.
        const std::exception_ptr failure = std::current_exception();
        if (_loadGeneration != generation) co_return;
        AppDiagnostics::debugConsole(QStringLiteral("[ReaderPaginationDebug] book load failed: ") + describeException(failure));
        _book.reset();
        _loadError.reset();
        _opening.reset();
        _loaded = true;
        emit bookLoaded();
    }
}

int ReaderBookSession::_resolveInitialChapterIndex(const ReaderBookSnapshot &book,
                                                   const std::optional<ReaderProgressSnapshot> &progress) const {
    const qsizetype count = book.chapters.size();
    // Returning early also keeps the clamp at the end from getting an upper bound of -1.
    if (count == 0) return 0;
    // A chapter the route names explicitly wins over the stored one (online route only).
    if (_inputs.requestedChapterWins && !_inputs.chapterId.isEmpty()) {
        for (qsizetype i = 0; i < count; ++i) {
            if (book.chapters.at(i).id == _inputs.chapterId) return int(i);
        }
    }
    if (_inputs.restoreProgress && progress) {
        for (qsizetype i = 0; i < count; ++i) {
            if (book.chapters.at(i).id == progress->chapterId) return int(i);
        }
    }
    // Reached too when a wanted id is not in the book. With 5 chapters an initial index of 7
    // becomes 4.
    return int(std::clamp<qsizetype>(book.initialChapterIndex(), 0, count - 1));
}

int ReaderBookSession::clampedIndex(int index) const {
    if (!hasChapters()) return 0;
    return std::clamp(index, 0, int(_book->chapters.size()) - 1);
}

int ReaderBookSession::chapterIndexOf(const QString &chapterId) const {
    if (!_book) return -1;
    for (int i = 0; i < _book->chapters.size(); ++i) {
        if (_book->chapters.at(i).id == chapterId) return i;
    }
    return -1;
}

ReaderResolvedChapterContent ReaderBookSession::resolveChapterContent(const ReaderChapterSnapshot &chapter) {
    // Found by id without comparing text, so whoever replaces a chapter's content must remove its
    // entry, as _loadChapterContent does.
    const auto found = _resolvedChapterCache.constFind(chapter.id);
    if (found != _resolvedChapterCache.constEnd()) return *found;
    const ReaderResolvedChapterContent resolved =
        resolveReaderChapterContent(chapter, _book ? _book->profile : ReaderProfile::novel);
    _resolvedChapterCache.insert(chapter.id, resolved);
    return resolved;
}

void ReaderBookSession::warmAround(int index) {
    if (!hasChapters()) return;
    const int count = int(_book->chapters.size());
    // Of 10 chapters, index 0 warms 0 and 1, index 9 warms 8 and 9. Those without text are passed
    // over, as a result made without it would be cached.
    for (int i = std::max(index - 1, 0); i <= std::min(index + 1, count - 1); ++i) {
        const ReaderChapterSnapshot &chapter = _book->chapters.at(i);
        if (chapter.isContentLoaded) resolveChapterContent(chapter);
    }
}

QString ReaderBookSession::displayChapterTitle(const ReaderChapterSnapshot &chapter) {
    // A display title of only spaces counts as missing; the plain title is returned untrimmed.
    const QString display = TextRules::trim(chapter.displayTitle.value_or(QString()));
    return display.isEmpty() ? chapter.title : display;
}

void ReaderBookSession::requestChapterContent(const QString &chapterId) {
    // Reading single chapters needs this source type; with another one, or while the chapter is
    // already being read, the call does nothing.
    if (!std::dynamic_pointer_cast<StoryReaderContentSource>(_inputs.contentSource) ||
        _loadingChapterIds.contains(chapterId)) {
        return;
    }
    // Marked now, not when the timer fires, so repeated requests before then start one read.
    _loadingChapterIds.insert(chapterId);
    QPointer<ReaderBookSession> self(this);
    // After the frame.
    _lazyLoadTimers.insert(chapterId, std::shared_ptr<AppTimerHandle>(_clock->schedule(0, [self, chapterId] {
        if (!self) return;
        detachTask(self, self->_loadChapterContent(chapterId), QStringLiteral("Reader"));
        self->_lazyLoadTimers.remove(chapterId);
    })));
}

// The id is taken by value, since a reference could dangle once the coroutine waits.
UiTask<> ReaderBookSession::_loadChapterContent(QString chapterId) {
    if (!_book) {
        _loadingChapterIds.remove(chapterId);
        co_return;
    }
    const auto source = std::dynamic_pointer_cast<StoryReaderContentSource>(_inputs.contentSource);
    const QString workId = _book->workId;
    std::optional<QString> text;
    try {
        text = co_await source->loadChapterContent(chapterId, workId);
    } catch (...) {
        AppDiagnostics::debugConsole(QStringLiteral("[Reader] chapter content load failed: ") +
                                     describeException(std::current_exception()));
    }
    // Cleared on success and failure alike, so the chapter can be asked for again.
    _loadingChapterIds.remove(chapterId);
    // The book may have been dropped by a failed load during the wait.
    if (!_book) co_return;
    // Only a missing value means failure; an empty text counts as loaded.
    if (!text) {
        // Shown as unavailable, and no position of it is saved over the stored one.
        _unavailableChapterIds.insert(chapterId);
        emit chapterContentChanged(chapterId, false);
        co_return;
    }
    _book = _book->withChapterContent(chapterId, *text);
    // An entry resolved before the text arrived would otherwise go on being served.
    _resolvedChapterCache.remove(chapterId);
    emit chapterContentChanged(chapterId, true);
}

QString ReaderBookSession::navigationSourceText(const ReaderChapterSnapshot &chapter) {
    if (chapter.isContentLoaded) return resolveChapterContent(chapter).sourceText;
    // Empty when the search has not read the chapter; searchSourceText tells that apart from a
    // text that is really empty.
    return _searchSourceTexts.value(chapter.id);
}

std::optional<QString> ReaderBookSession::searchSourceText(const QString &chapterId) const {
    const auto found = _searchSourceTexts.constFind(chapterId);
    if (found == _searchSourceTexts.constEnd()) return std::nullopt;
    return *found;
}

QList<ReaderSearchChapter> ReaderBookSession::searchChapters() {
    QList<ReaderSearchChapter> chapters;
    if (!_book) return chapters;
    chapters.reserve(_book->chapters.size());
    for (const ReaderChapterSnapshot &chapter : _book->chapters) {
        // A chapter not read yet has no text to search until its text arrives.
        chapters << ReaderSearchChapter{chapter.id, navigationSourceText(chapter)};
    }
    return chapters;
}

void ReaderBookSession::loadSearchTexts() {
    if (_searchTextsLoading || _searchTextsReady) return;
    detachTask(this, _loadSearchTexts(_loadGeneration), QStringLiteral("Reader"));
}

UiTask<> ReaderBookSession::_loadSearchTexts(quint64 generation) {
    if (!_book) co_return;
    const auto source = std::dynamic_pointer_cast<StoryReaderContentSource>(_inputs.contentSource);
    if (!source) co_return;
    const QString workId = _book->workId;
    const ReaderProfile profile = _book->profile;
    // Copies, because a reload during the waits below can replace _book.
    QList<ReaderChapterSnapshot> missing;
    for (const ReaderChapterSnapshot &chapter : _book->chapters) {
        if (!chapter.isContentLoaded && !_searchSourceTexts.contains(chapter.id)) missing << chapter;
    }
    _searchTextsLoading = true;
    QList<ReaderChapterSnapshot> read;
    for (qsizetype i = 0; i < missing.size(); ++i) {
        ReaderChapterSnapshot chapter = missing.at(i);
        try {
            chapter.content = co_await source->loadChapterContent(chapter.id, workId);
            chapter.isContentLoaded = true;
            read << chapter;
        } catch (...) {
            // One unreadable chapter is left out and the rest go on.
            AppDiagnostics::debugConsole(QStringLiteral("[Reader] chapter text for the search not read: ") +
                                         describeException(std::current_exception()));
        }
        if (_loadGeneration != generation) co_return;
    }
    // Normalised off the UI thread.
    QFuture<QHash<QString, QString>> resolving = QtConcurrent::run([read, profile] {
        // Works on captured copies of the list and profile and touches no member, so it needs no
        // lock.
        QHash<QString, QString> resolved;
        for (const ReaderChapterSnapshot &chapter : read) {
            resolved.insert(chapter.id, resolveReaderChapterContent(chapter, profile).sourceText);
        }
        return resolved;
    });
    const QHash<QString, QString> texts = co_await resolving;
    if (_loadGeneration != generation) co_return;
    // Kept apart from the book: these chapters still count as not loaded there and are read again
    // for display.
    for (auto it = texts.begin(); it != texts.end(); ++it) _searchSourceTexts.insert(it.key(), it.value());
    _searchTextsLoading = false;
    _searchTextsReady = true;
    emit searchTextsChanged();
}

} // namespace inkvale
