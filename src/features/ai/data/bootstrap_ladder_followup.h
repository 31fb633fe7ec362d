#pragma once

#include "features/ai/data/rhythm_summary_composer.h"
#include "features/ai/domain/summary_ladder.h"
#include "features/ai/domain/whole_book_analysis_records.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace inkvale {

class AiService;
class StoryRepository;
class WholeBookAnalysisRepository;

// After the author adopted one chapter's analysis: climbs the summary ladder above that
// chapter under a node run of its own, so the run can be rolled back like any other.
class BootstrapLadderFollowup {
public:
    BootstrapLadderFollowup(std::shared_ptr<StoryRepository> repository,
                            std::shared_ptr<WholeBookAnalysisRepository> runs, std::shared_ptr<AiService> ai,
                            RhythmSummaryComposer::Sleeper sleeper = {});

    // Fails with a state error, recording nothing, for a chapter of another work. Nodes that
    // fail or are blocked leave the run "failed" with a retry text and still return the
    // outcome; an error that ends the ladder leaves it "failed" and is passed on.
    QCoro::Task<SummaryLadderOutcome> runForChangedChapter(QString chapterId, QString workId);

    static WholeBookAnalysisMetrics _ladderMetrics(const SummaryLadderOutcome &outcome);

private:
    std::shared_ptr<StoryRepository> _repository;
    std::shared_ptr<WholeBookAnalysisRepository> _runs;
    std::shared_ptr<AiService> _ai;
    RhythmSummaryComposer::Sleeper _sleeper;
};

} // namespace inkvale
