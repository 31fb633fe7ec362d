#pragma once

#include "features/ai/data/ai_access.h"
#include "features/ai/domain/rhythm_consolidation_planning.h"
#include "features/ai/domain/summary_ladder.h"

#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

namespace inkvale {

class StoryRepository;

// Where the refresh reports; the sheet shows these as snack bars. The refresher holds it
// weakly: once the sheet lets it go, nothing more is shown.
class AiPanelOutlineMessages {
public:
    virtual ~AiPanelOutlineMessages() = default;
    // Replaces the message on screen.
    virtual void show(const QString &text, std::chrono::milliseconds duration) = 0;
    virtual void hideCurrent() = 0;
};

// The outline services the refresh drives. Without either consolidation step the work's
// real outline consolidation runs; without a follow-up, the real summary ladder above the
// chapter, recorded as a run of its own.
struct AiPanelOutlineServices {
    std::function<QCoro::Task<RhythmConsolidationResult>(QString workId)> proposeBeatMerges;
    std::function<QCoro::Task<RhythmConsolidationResult>(QString workId)> proposeStageSplit;
    std::function<QCoro::Task<SummaryLadderOutcome>(QString chapterId, QString workId,
                                                    std::shared_ptr<BackendAiService> service)>
        runForChangedChapter;
};

// After a chapter's analysis was applied: reshapes the automatic beats above it, then
// rewrites the summaries of the beats, stages and book that cover it. One refresh per
// chapter at a time; refreshes of different chapters may overlap.
class AiPanelOutlineRefresher {
public:
    static constexpr std::chrono::milliseconds summarizingDuration{120'000};
    static QString noOutlineNote() { return QStringLiteral("尚未建立正式大纲"); }

    AiPanelOutlineRefresher(std::shared_ptr<StoryRepository> repository, AiAccess access,
                            AiBillingCallback onBillingSettled, std::weak_ptr<AiPanelOutlineMessages> messages,
                            AiPanelOutlineServices services);

    // Ends when the refresh has; a failure of the summary run is passed on. A second notice
    // for a chapter being refreshed returns at once.
    QCoro::Task<> onChapterAnalysisApplied(QString workId, QString chapterId);

    bool isRefreshing(const QString &chapterId) const;

    // The hint that follows the outcome message: automatic merges, then pending ones.
    static QString consolidationHint(qint64 merged, qint64 pending);
    // The message a summary run's outcome gives.
    static QString outcomeMessage(const SummaryLadderOutcome &outcome, const QString &hint);

private:
    struct State;
    static QCoro::Task<QString> _consolidate(std::shared_ptr<State> state, QString workId);
    static QCoro::Task<> _refresh(std::shared_ptr<State> state, QString workId, QString chapterId);

    std::shared_ptr<State> _state;
};

} // namespace inkvale
