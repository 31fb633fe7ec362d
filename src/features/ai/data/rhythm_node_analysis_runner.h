#pragma once

#include "features/ai/data/rhythm_hierarchy_reader.h"
#include "features/ai/data/rhythm_summary_composer.h"
#include "features/ai/domain/rhythm_node_analysis.h"
#include "features/ai/domain/summary_ladder.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace inkvale {

class AiService;
class RhythmNodeAnalysisPreflightService;
class StoryRepository;
class WholeBookAnalysisRepository;

// Summarises one outline node from its children under a node run of its own and, when asked,
// first every missing or out-of-date node below it, children before parents. Cancelling
// takes effect between nodes. Every written summary is recorded so the run can be undone.
class RhythmNodeAnalysisRunner {
public:
    using CancelCheck = std::function<bool()>;
    using ProgressCallback = std::function<void(const RhythmNodeAnalysisProgress &)>;

    RhythmNodeAnalysisRunner(std::shared_ptr<StoryRepository> repository,
                             std::shared_ptr<WholeBookAnalysisRepository> runs, std::shared_ptr<AiService> ai,
                             std::shared_ptr<RhythmHierarchyReader> reader = {},
                             RhythmSummaryComposer::Sleeper sleeper = {});

    // Refused with the preflight's first hard block when the preflight allows no run.
    QCoro::Task<RhythmNodeAnalysisOutcome> run(RhythmNodeAnalysisPreflight preflight, bool allowManualOverwrite,
                                               bool completeDescendants, CancelCheck isCancelled = {},
                                               ProgressCallback onProgress = {});

    // A block reason, or the node's inputs in child order. Stricter than the ladder: a missing
    // chapter or child summary stops the node.
    static std::pair<std::optional<QString>, QList<SummaryChildInput>> _childrenFor(const RhythmHierarchy &hierarchy,
                                                                                     const RhythmTreeOutlineNode &node);
    // Every missing or out-of-date node below the target, children before their parent.
    static void _collectCompletionPlan(const RhythmHierarchy &hierarchy, const RhythmTreeOutlineNode &target,
                                       QList<RhythmTreeOutlineNode> &list);

private:
    struct Run;

    QCoro::Task<> _runNodes(Run &run);
    QCoro::Task<> _runNode(Run &run, RhythmTreeOutlineNode listed, qsizetype index);
    QCoro::Task<> _summarize(Run &run, RhythmTreeOutlineNode node, StoryBlock block,
                             QList<SummaryChildInput> children, qsizetype index);
    QCoro::Task<> _recordSkip(Run &run, QString reason, QString targetId, QString title);

    std::shared_ptr<StoryRepository> _repository;
    std::shared_ptr<WholeBookAnalysisRepository> _runs;
    std::shared_ptr<AiService> _ai;
    std::shared_ptr<RhythmHierarchyReader> _reader;
    RhythmSummaryComposer::Sleeper _sleeper;
};

} // namespace inkvale
