#pragma once

#include "features/story/domain/summary_sync.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace inkvale {

class StoryRepository;
class SummaryAiRelay;

// Summaries across the levels of a rhythm tree written by the model: the story repository
// plans the targets and reads them, the relay asks the model for each one's text.
class RhythmSummarySyncService {
public:
    explicit RhythmSummarySyncService(std::shared_ptr<StoryRepository> repository);

    // The source is read once and held: before and after every AI call it is read again, and
    // once it changed that target and every later one fail. A blank source is refused before
    // any call. The relay must outlive the call.
    QCoro::Task<SummaryBatchResult> synchronize(QString sourceId, QString graphId, SummaryPropagationIntent intent,
                                                SummaryAiRelay &relay, QString workId);

private:
    std::shared_ptr<StoryRepository> _repository;
};

} // namespace inkvale
