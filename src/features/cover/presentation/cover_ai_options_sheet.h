#pragma once

#include "app/platform/ui_task.h"
#include "features/ai/data/ai_exceptions.h"
#include "features/ai/domain/cover_image_candidate.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace inkvale {

class AppClock;
class AppTimerHandle;
class SharedPanelSwitch;

namespace detail {
// Whichever of a save and its deadline ends first.
class CoverAiApplyRace : public QObject {
    Q_OBJECT
public:
    bool done = false;
    bool succeeded = false;
    bool byDeadline = false;

signals:
    void decided();
};
} // namespace detail

struct CoverAiGenerateRequest {
    int count = 1;
    bool drawAuthor = false;
    bool excludePeople = false;
    QString notes;
    // The same options as a run whose pictures never came back: ask again under that run's
    // keys, so the gateway answers those operations instead of charging new ones.
    bool repeatLastRun = false;
};

struct CoverAiGeneration {
    QList<CoverImageCandidate> candidates;
    // Variants that outlived their time-out; the gateway may still finish (and charge) them.
    QStringList pendingOperationIds;
};

// Every variant of a generation timed out. `operationIds` holds them all, in variant order.
class CoverAiGenerationTimeout : public AiImageTimeoutException {
public:
    explicit CoverAiGenerationTimeout(QStringList operationIds)
        : AiImageTimeoutException(operationIds.value(0)), _operationIds(std::move(operationIds)) {}
    const QStringList &operationIds() const { return _operationIds; }

private:
    QStringList _operationIds;
};

// What the sheet is given to do its work; it touches neither the network nor storage itself,
// except to load a preview from an https address.
struct CoverAiOperations {
    std::function<QCoro::Task<CoverAiGeneration>(CoverAiGenerateRequest)> generate;
    std::function<QCoro::Task<>(CoverImageCandidate)> apply;
    // Empty while the operation has no result yet. May be absent.
    std::function<QCoro::Task<QList<CoverImageCandidate>>(QString operationId)> recover;
    // False when the author cancelled (nothing is said then). May be absent: storing then fails.
    std::function<QCoro::Task<bool>(CoverImageCandidate)> gallery;
};

struct CoverAiTimings {
    int tickMs = 1000;
    int recoverIntervalMs = 8000;
    int maxRecoverPolls = 15;
    // An apply that has not finished by then is reported as failed, so the sheet can close; a
    // save already under way still completes.
    int applyDeadlineMs = 120000;
};

// Asks the AI image service for up to three cover proposals for one work, shows the wait,
// fetches timed-out pictures again for two minutes, and applies a picked one or stores it in the
// gallery. Closing is refused while it generates, recovers or applies.
class CoverAiOptionsSheet : public QWidget {
    Q_OBJECT
public:
    CoverAiOptionsSheet(CoverAiOperations operations, std::shared_ptr<AppClock> clock, CoverAiTimings timings = {},
                        QWidget *parent = nullptr);
    ~CoverAiOptionsSheet() override;

    // Called once with true after a successful apply.
    std::function<void(bool)> onFinished;

    // Whether a host may close the sheet now; when not, tells the author why.
    bool mayClose();
    // As tall as the content, within the sheet's height cap.
    QSize sizeHint() const override;

    bool isGenerating() const { return _generating; }
    bool isRecovering() const { return !_pendingIds.isEmpty(); }
    bool isApplying() const { return _applyingId.has_value(); }
    const QList<CoverImageCandidate> &candidates() const { return _candidates; }
    const std::optional<QString> &statusText() const { return _status; }
    int elapsedSeconds() const { return _elapsed; }
    int recoverAttempts() const { return _recoverAttempts; }

private:
    void _buildControls();
    void _refresh();
    void _rebuildCandidates();
    QWidget *_buildCandidateCard(int index);
    UiTask<> _generate();
    void _startElapsedTicker();
    void _stopElapsedTicker();
    void _scheduleTick();
    void _startRecoverPolling(QStringList operationIds);
    void _scheduleRecoverTick();
    UiTask<> _tryRecover();
    void _stopRecoverPolling();
    void _invalidateCandidates();
    UiTask<> _apply(CoverImageCandidate candidate);
    UiTask<> _saveOriginal(CoverImageCandidate candidate);
    UiTask<> _loadPreview(QPointer<QLabel> box, CoverImageCandidate candidate);
    void _showCandidates(QList<CoverImageCandidate> candidates);

    CoverAiOperations _operations;
    std::shared_ptr<AppClock> _clock;
    CoverAiTimings _timings;
    // Alive while the sheet is; async work checks it after every wait.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);

    int _count = 1;
    bool _drawAuthor = false;
    bool _excludePeople = false;
    bool _generating = false;
    std::optional<QString> _status;
    // The status is the recovering notice, which the first recovered picture clears.
    bool _statusIsRecovering = false;
    QList<CoverImageCandidate> _candidates;
    int _elapsed = 0;
    std::unique_ptr<AppTimerHandle> _ticker;
    std::optional<QString> _applyingId;
    std::optional<QString> _applyError;
    // Operation ids still asked for after a time-out; not empty means recovering.
    QStringList _pendingIds;
    std::unique_ptr<AppTimerHandle> _recoverTimer;
    int _recoverAttempts = 0;
    bool _recoverInFlight = false;
    // Raised by every generate and invalidation: answers of an older run are dropped.
    int _generation = 0;
    // The last run's pictures never came back and the options have not changed since.
    bool _lastRunUnanswered = false;
    std::optional<QString> _storingId;
    std::optional<std::pair<QString, bool>> _lastStore;
    int _applyRun = 0;
    // A save that outlived its deadline still runs.
    bool _lateSave = false;

    QButtonGroup *_countGroup = nullptr;
    QWidget *_countRow = nullptr;
    SharedPanelSwitch *_authorSwitch = nullptr;
    SharedPanelSwitch *_peopleSwitch = nullptr;
    QPlainTextEdit *_notes = nullptr;
    QPushButton *_generateButton = nullptr;
    QLabel *_waitingHint = nullptr;
    QLabel *_statusLabel = nullptr;
    QWidget *_body = nullptr;
    QWidget *_candidateArea = nullptr;
    QVBoxLayout *_candidateLayout = nullptr;
};

// Whether the content a host is about to close lets it: true unless it is, or holds, a cover
// AI sheet that is busy (which then tells the author).
bool coverCloseGuard(QWidget *content);

} // namespace inkvale
