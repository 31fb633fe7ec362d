#pragma once

#include "features/ai/data/ai_access.h"
#include "features/story/domain/summary_sync.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace inkvale {

class AppDatabase;
class StoryRepository;

struct SummarySyncRunnerParams {
    std::shared_ptr<StoryRepository> repository;
    // Where the gateway's address is kept.
    std::shared_ptr<AppDatabase> database;
    QString graphId;
    QString workId;
    bool aiEnabled = false;
    // Signed out unless given.
    AiAccess access;
    AiBillingCallback onBilling;
    // Sees each client built for a run; tests hold on to it to see it disposed.
    std::function<void(std::shared_ptr<BackendAiService>)> onServiceBuilt;
};

// One synchronisation on a gateway client of its own, disposed when the run ends either way.
// Fails at once while AI is off.
QCoro::Task<SummaryBatchResult> runRhythmSummarySync(SummarySyncRunnerParams params, QString sourceId,
                                                     SummaryPropagationIntent intent);

} // namespace inkvale
