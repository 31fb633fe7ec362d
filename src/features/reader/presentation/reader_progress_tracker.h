#pragma once

#include "app/platform/ui_task.h"
#include "features/reader/domain/reader_records.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace inkvale {

class AppClock;
class AppTimerHandle;
class ReaderBookSession;
class ReaderLocalStateRepository;
class ReaderNavigator;
class ReadingSessionClock;
class ReadingStatProvider;

// The reading position and the time read: the position is saved a moment after it last
// changed, both at once when a chapter is left, the application pauses or the reader closes.
class ReaderProgressTracker : public QObject {
    Q_OBJECT
public:
    static constexpr int progressDelayMs = 180;

    // Without a recorder the time goes to one over a new statistics store.
    ReaderProgressTracker(ReaderBookSession &session, ReaderNavigator &navigator, std::shared_ptr<AppClock> clock,
                          std::shared_ptr<ReadingStatProvider> readingStats);
    ~ReaderProgressTracker() override;

    const std::shared_ptr<ReadingStatProvider> &readingStats() const { return _readingStatProvider; }

    void schedulePersist();
    // The chapter is left: its position and the time read so far are saved now.
    void persistNow();
    std::optional<ReaderProgressSnapshot> buildCurrentSnapshot();
    std::optional<ReaderTextLocator> buildChapterPositionLocator(const ReaderChapterSnapshot &chapter, qint64 offset);
    // Builds what to save now and consumes the reading time now; the saves need nothing of
    // the page, so they finish after it is gone.
    QCoro::Task<> flush();
    void handleLifecycle(Qt::ApplicationState state);
    // Saves, then closes the route through the inputs' close (false: the caller leaves nothing),
    // or answers true for the caller to leave; a second request while one runs answers false.
    UiTask<bool> handleExitRequest();

private:
    static QCoro::Task<> _saveSession(std::shared_ptr<ReaderLocalStateRepository> state,
                                      std::shared_ptr<ReadingStatProvider> stats,
                                      std::optional<ReaderProgressSnapshot> progress, std::optional<qint64> seconds,
                                      QString workId);
    void _startPersistProgress();
    void _startPersistStats();

    ReaderBookSession &_session;
    ReaderNavigator &_navigator;
    std::shared_ptr<AppClock> _clock;
    std::unique_ptr<AppTimerHandle> _progressTimer;
    std::unique_ptr<ReadingSessionClock> _readingSessionClock;
    std::shared_ptr<ReadingStatProvider> _readingStatProvider;
    bool _exitInProgress = false;
};

} // namespace inkvale
