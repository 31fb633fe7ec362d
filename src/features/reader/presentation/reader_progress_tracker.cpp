/*
 * Saves where the reader is and how long they have read. Position changes go through
 * schedulePersist and its timer, while leaving a chapter, pausing and closing save at once and
 * drop the waiting timer. Every path takes its values from the session, navigator and reading
 * clock first and hands them to _saveSession, which works on its own copies and does not touch the
 * tracker. The session and navigator are held by reference and must outlive the tracker.
 */
#include "features/reader/presentation/reader_progress_tracker.h"

#include "app/diagnostics/app_diagnostics.h"
#include "app/platform/app_clock.h"
#include "features/reader/data/reader_local_state_repository.h"
#include "features/reader/presentation/reader_book_session.h"
#include "features/reader/presentation/reader_navigator.h"
#include "features/stats/application/stats_providers.h"
#include "features/stats/data/reading_stat_provider.h"
#include "features/stats/domain/reading_session_clock.h"
#include "shared/domain/app_exception.h"

#include <algorithm>

namespace inkvale {

// The reading clock is built from the member _clock, since the parameter has been moved from by
// then. This relies on _clock being declared before _readingSessionClock in the class.
ReaderProgressTracker::ReaderProgressTracker(ReaderBookSession &session, ReaderNavigator &navigator,
                                             std::shared_ptr<AppClock> clock,
                                             std::shared_ptr<ReadingStatProvider> readingStats)
    : _session(session), _navigator(navigator), _clock(std::move(clock)),
      _readingSessionClock(std::make_unique<ReadingSessionClock>(_clock)),
      _readingStatProvider(readingStats ? std::move(readingStats) : readingStatProvider()) {}

// Defined here because the header only forward-declares the types its unique_ptr members own, and
// deleting them needs the full types.
ReaderProgressTracker::~ReaderProgressTracker() = default;

// Each call replaces the previous timer handle, so the wait starts over: changes at 0 and 100 ms
// lead to one save at about 280 ms. The QPointer lets the callback do nothing if the tracker is
// gone.
void ReaderProgressTracker::schedulePersist() {
    QPointer<ReaderProgressTracker> self(this);
    _progressTimer = _clock->schedule(progressDelayMs, [self] {
        if (!self) return;
        self->_progressTimer.reset();
        self->_startPersistProgress();
    });
}

// The pending timer is dropped so the same position is not saved again shortly after. Position and
// time go out as two tasks, so a failure in one does not stop the other.
void ReaderProgressTracker::persistNow() {
    _progressTimer.reset();
    _startPersistProgress();
    _startPersistStats();
}

std::optional<ReaderTextLocator> ReaderProgressTracker::buildChapterPositionLocator(const ReaderChapterSnapshot &chapter,
                                                                                   qint64 offset) {
    const QString text = _session.book() ? _session.resolveChapterContent(chapter).sourceText : chapter.content;
    // An empty text has no character to point at, and the clamp below needs a length of at least
    // 1.
    if (text.isEmpty()) return std::nullopt;
    const qint64 length = text.size();
    // The locator always covers one character. In a text of 120, an offset of 500 gives 119 to
    // 120, and a negative one gives 0 to 1.
    const qint64 start = std::clamp<qint64>(offset, 0, length - 1);
    const qint64 end = std::min(length, start + 1);
    return _buildReaderTextLocator(chapter.id, start, end, text.mid(start, end - start), text, 12);
}

std::optional<ReaderProgressSnapshot> ReaderProgressTracker::buildCurrentSnapshot() {
    if (!_session.hasChapters()) return std::nullopt;
    // The hasChapters check above has to come first, because book() is dereferenced here. The
    // navigator's index is clamped before at() uses it.
    const ReaderChapterSnapshot &chapter = _session.book()->chapters.at(_session.clampedIndex(_navigator.chapterIndex()));
    // A chapter whose text never came must not overwrite the stored position with 0.
    if (!chapter.isContentLoaded || _session.isUnavailable(chapter.id)) return std::nullopt;
    ReaderProgressSnapshot snapshot;
    snapshot.workId = _session.inputs().workId;
    snapshot.chapterId = chapter.id;
    // Despite its name, this field holds an offset into the source text, the same one the locator
    // is built from, but without the clamp.
    snapshot.scrollOffset = double(_navigator.currentSourceOffset());
    snapshot.updatedAt = _clock->nowMs();
    snapshot.locator = buildChapterPositionLocator(chapter, _navigator.currentSourceOffset());
    return snapshot;
}

// Static, with its arguments taken by value, so the coroutine frame keeps the stores and data
// alive through the waits. A null store or an empty value skips that half. The position goes
// first, and if saving it fails the seconds are not attempted.
QCoro::Task<> ReaderProgressTracker::_saveSession(std::shared_ptr<ReaderLocalStateRepository> state,
                                                  std::shared_ptr<ReadingStatProvider> stats,
                                                  std::optional<ReaderProgressSnapshot> progress,
                                                  std::optional<qint64> seconds, QString workId) {
    try {
        if (progress && state) co_await state->saveProgress(*progress);
        if (seconds && stats) co_await stats->recordReadingSeconds(*seconds, workId);
    } catch (...) {
        // The failure is rethrown inside an inner try only to look at its type. Once that inner
        // handler ends, the original is the current exception again, so the bare throw below
        // passes it on unchanged.
        const std::exception_ptr failure = std::current_exception();
        bool closed = false;
        try {
            std::rethrow_exception(failure);
        } catch (const AppException &error) {
            closed = error.code() == QStringLiteral("database_closed");
        } catch (...) {
        }
        // The database closed under a save at quit: nothing more can be kept.
        if (!closed) throw;
        AppDiagnostics::debugConsole(QStringLiteral("[Reader] reading state not saved: database_closed"));
    }
}

void ReaderProgressTracker::_startPersistProgress() {
    detachTask(_saveSession(_session.inputs().stateRepository, nullptr, buildCurrentSnapshot(), std::nullopt,
                            _session.inputs().workId),
               QStringLiteral("Reader"));
}

// The elapsed seconds are consumed while the arguments are built, before the save runs, so a later
// call counts only the time after this one.
void ReaderProgressTracker::_startPersistStats() {
    detachTask(_saveSession(nullptr, _readingStatProvider, std::nullopt, _readingSessionClock->consumeElapsedSeconds(),
                            _session.inputs().workId),
               QStringLiteral("Reader"));
}

// A plain function that returns the task of _saveSession, not a coroutine itself, so nothing in
// the returned task refers to this object.
QCoro::Task<> ReaderProgressTracker::flush() {
    _progressTimer.reset();
    // Taken now, before any wait: the page may be destroyed while the saves run.
    return _saveSession(_session.inputs().stateRepository, _readingStatProvider, buildCurrentSnapshot(),
                        _readingSessionClock->consumeElapsedSeconds(), _session.inputs().workId);
}

void ReaderProgressTracker::handleLifecycle(Qt::ApplicationState state) {
    switch (state) {
    case Qt::ApplicationActive:
        // After the pause flush recorded the time read, the time away does not count.
        _readingSessionClock->restartMark();
        break;
    // When both states arrive in turn, each one flushes, and the second records only the time
    // since the first.
    case Qt::ApplicationInactive:
    case Qt::ApplicationSuspended:
        detachTask(flush(), QStringLiteral("Reader"));
        break;
    case Qt::ApplicationHidden:
        break;
    }
}

UiTask<bool> ReaderProgressTracker::handleExitRequest() {
    // The flag stays set across the wait below, which is when a second request can arrive.
    if (_exitInProgress) co_return false;
    _exitInProgress = true;
    // Copied before the wait, so the call at the end does not have to go back to the session for
    // it.
    const std::function<void()> onClose = _session.inputs().onClose;
    try {
        QCoro::Task<> saving = flush();
        co_await std::move(saving);
    } catch (...) {
        // Cleared on failure too, so a later request can try again; onClose is not called in that
        // case.
        _exitInProgress = false;
        throw;
    }
    _exitInProgress = false;
    if (!onClose) co_return true;
    // Last: closing may delete the page and this with it.
    onClose();
    co_return false;
}

} // namespace inkvale
