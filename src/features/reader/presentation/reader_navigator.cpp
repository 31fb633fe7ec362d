/*
 * Holds the reading position and turns each move into state that the page passes on to the content
 * view. Page turns and jumps do not change the page index here: they set a command, raise its
 * serial and emit commandIssued, and the view reports the page it reached through pageChanged. The
 * next and previous chapter moves both end in goToChapter, which signals before it touches the old
 * position and again when the new one is complete. Offsets count in the chapter's source text.
 */
#include "features/reader/presentation/reader_navigator.h"

#include "app/platform/app_clock.h"
#include "features/reader/presentation/reader_book_session.h"

#include <algorithm>
#include <cmath>

namespace inkvale {

ReaderNavigator::ReaderNavigator(ReaderBookSession &session, std::shared_ptr<AppClock> clock)
    : _session(session), _clock(std::move(clock)) {}

qint64 ReaderNavigator::currentSourceOffset() const {
    if (_visibleSourceOffset) return *_visibleSourceOffset;
    return _initialSourceOffset.value_or(0);
}

// The third of five pages gives 2 / 4 = 0.5. The early return also avoids dividing by zero when
// there is one page.
double ReaderNavigator::currentChapterProgress() const {
    if (_pageCount <= 1) return 0;
    return std::clamp(double(_pageIndex) / double(_pageCount - 1), 0.0, 1.0);
}

// The hit belongs to one chapter index. With no index stored the comparison is unequal too, so
// nothing is returned.
std::optional<ReaderTextLocator> ReaderNavigator::searchHighlightLocator() const {
    if (_searchHighlightChapterIndex != _chapterIndex) return std::nullopt;
    return _searchHighlightLocator;
}

// Starts from a single page until the view reports its real count. No signal is sent, so the
// caller has to rebuild the view itself.
void ReaderNavigator::open(int chapterIndex, std::optional<qint64> sourceOffset) {
    _chapterIndex = chapterIndex;
    _pageIndex = 0;
    _pageCount = 1;
    _initialSourceOffset = sourceOffset;
    _visibleSourceOffset.reset();
}

void ReaderNavigator::goToChapter(int index, std::optional<qint64> sourceOffset,
                                  std::optional<ReaderTextLocator> searchHighlightLocator, bool preserveSearchHighlight) {
    if (!_session.hasChapters()) return;
    // Sent while the index and offsets still describe the chapter being left, so a listener can
    // save that position.
    emit leavingChapter();
    const int target = _session.clampedIndex(index);
    _session.warmAround(target);
    const ReaderChapterSnapshot &chapter = _session.book()->chapters.at(target);
    std::optional<ReaderTextLocator> repaired;
    if (searchHighlightLocator) {
        repaired = repairReaderTextLocator(*searchHighlightLocator, chapter.isContentLoaded
                                                                        ? _session.resolveChapterContent(chapter).sourceText
                                                                        : QString());
    }
    _chapterIndex = target;
    _pageIndex = 0;
    _pageCount = 1;
    // A repaired locator wins over the offset passed in.
    _initialSourceOffset = repaired ? std::optional<qint64>(repaired->startOffset) : sourceOffset;
    _visibleSourceOffset.reset();
    // Goes up even when the target is the chapter already shown, so a repeated jump can be told
    // from no jump.
    ++_chapterNavigationSerial;
    if (preserveSearchHighlight) {
        _searchHighlightLocator = repaired;
        _searchHighlightChapterIndex = target;
    } else {
        _searchHighlightLocator.reset();
        _searchHighlightChapterIndex.reset();
    }
    // Comes last because listeners rebuild the view from the fields set above.
    emit chapterEntered();
}

void ReaderNavigator::goToNextChapter() {
    if (_session.book() && _chapterIndex < _session.book()->chapters.size() - 1) goToChapter(_chapterIndex + 1);
}

void ReaderNavigator::goToPreviousChapterFromBoundary() {
    if (!_session.book() || _chapterIndex <= 0) return;
    const ReaderChapterSnapshot &previous = _session.book()->chapters.at(_chapterIndex - 1);
    if (!previous.isContentLoaded) {
        // Its length is known once its text arrives: it opens at its end then.
        _openAtEndChapterId = previous.id;
        // The id is stored before this call, since entering the chapter makes the page ask for its
        // text.
        goToChapter(_chapterIndex - 1);
        return;
    }
    const qint64 length = previous.content.size();
    // A text of 500 characters opens at 499, its last one, and an empty text at 0.
    goToChapter(_chapterIndex - 1, length > 0 ? length - 1 : 0);
}

// The wish to open at the end is used once. If the reader has moved to another chapter meanwhile,
// it is dropped without changing the offset.
void ReaderNavigator::chapterTextArrived(const QString &chapterId) {
    if (_openAtEndChapterId != chapterId || !_session.book()) return;
    _openAtEndChapterId.clear();
    const ReaderChapterSnapshot &current = _session.book()->chapters.at(_chapterIndex);
    if (current.id == chapterId) _initialSourceOffset = current.content.isEmpty() ? 0 : current.content.size() - 1;
}

void ReaderNavigator::pageChanged(int pageIndex, int pageCount, qint64 anchor) {
    _pageIndex = pageIndex;
    _pageCount = pageCount;
    _visibleSourceOffset = anchor;
    emit positionChanged();
}

// Two turns in the same direction leave the command equal, so the serial is what tells them apart.
void ReaderNavigator::turnForward() {
    _tapPageCommand = ReaderTapPageCommand::next;
    ++_tapPageSerial;
    emit commandIssued();
}

void ReaderNavigator::turnBack() {
    _tapPageCommand = ReaderTapPageCommand::previous;
    ++_tapPageSerial;
    emit commandIssued();
}

void ReaderNavigator::jumpToCurrentChapterProgress(double fraction) {
    int target = 0;
    if (_pageCount > 1) {
        // With six pages, 0.5 gives 2.5, which rounds to page index 3. With one page the target
        // stays 0.
        target = int(std::lround(std::clamp(fraction, 0.0, 1.0) * (_pageCount - 1)));
        target = std::clamp(target, 0, _pageCount - 1);
    }
    _pageJumpTarget = target;
    ++_pageJumpSerial;
    emit commandIssued();
}

// Uses the monotonic clock, so a change of the system time cannot stretch or cut the pause. A call
// at 1000 ms holds taps until 1450 ms.
void ReaderNavigator::suppressTaps() { _tapsSuppressedUntilMs = _clock->monotonicMs() + tapSuppressionMs; }

bool ReaderNavigator::tapsSuppressed() const {
    return _tapsSuppressedUntilMs && _clock->monotonicMs() < *_tapsSuppressedUntilMs;
}

} // namespace inkvale
