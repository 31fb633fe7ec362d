#pragma once

#include "features/ai/data/rhythm_hierarchy_reader.h"
#include "features/ai/domain/rhythm_node_analysis.h"
#include "features/ai/domain/summary_ladder.h"
#include "features/story/domain/story_enumerations.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace inkvale {

class StoryRepository;
class WholeBookAnalysisRepository;

// Before one outline node is summarised from its children: what stands in the way, what
// would be summarised first, and what it may cost. Also decides, for any node, whether its
// derived summary still matches its current inputs.
class RhythmNodeAnalysisPreflightService {
public:
    struct ResolvedNode {
        RhythmNodeDetailStatus status = RhythmNodeDetailStatus::blocked;
        QString summaryOrigin;
        QString storedFingerprint;
        bool isManual = false;
        bool isDerivedStale = false;
    };

    RhythmNodeAnalysisPreflightService(std::shared_ptr<StoryRepository> repository,
                                       std::shared_ptr<WholeBookAnalysisRepository> runs,
                                       std::shared_ptr<RhythmHierarchyReader> reader = {});

    // Never fails on a missing tree or node: the preflight then carries one hard block.
    QCoro::Task<RhythmNodeAnalysisPreflight> build(QString nodeId, QString workId, bool allowManualOverwrite = false);

    static RhythmNodeAnalysisNodeState resolveNodeState(const RhythmHierarchy &hierarchy,
                                                        const RhythmTreeOutlineNode &node);

    static ResolvedNode _resolveNode(const RhythmHierarchy &hierarchy, const RhythmTreeOutlineNode &node);
    // The summary inputs of the node as the node runner builds them; nothing for a node
    // without a ladder level, a beat without chapters or a child without block.
    static std::optional<QString> _computeNodeFingerprint(const RhythmHierarchy &hierarchy,
                                                          const RhythmTreeOutlineNode &node);
    static std::optional<SummaryLadderLevel> _ladderLevelOf(const RhythmTreeOutlineNode &node);
    static QList<StoryChapter> _chaptersInRange(const RhythmHierarchy &hierarchy, const RhythmTreeOutlineNode &node);
    // One chapter as a beat's input: its content hash and revision as fingerprint, and the
    // turn and threads of its card while the card matches the chapter's text.
    static SummaryChildInput _chapterInput(const RhythmHierarchy &hierarchy, const StoryChapter &chapter);
    // A child node as its parent's input; nothing when it has no block.
    static std::optional<SummaryChildInput> _nodeInput(const RhythmHierarchy &hierarchy,
                                                       const RhythmTreeOutlineNode &child);
    static RhythmNodeAnalysisChildStatus _childStatus(const RhythmHierarchy &hierarchy,
                                                      const RhythmTreeOutlineNode &node);
    // A chapter in a beat's range: missing without summary, else by its analysis state.
    static RhythmNodeAnalysisChildStatus _chapterChildStatus(const QString &summary, ChapterAnalysisState state);
    static bool _collectCompletionPlan(const RhythmHierarchy &hierarchy, const RhythmTreeOutlineNode &node,
                                       QList<RhythmTreeOutlineNode> &plan, QSet<QString> &visited,
                                       QStringList &errors);
    static qint64 _sourceChildCount(const RhythmTreeOutlineNode &node);
    // The calls one node of that many children costs, fan-in included.
    static qint64 callsForChildren(qint64 children);

private:
    QCoro::Task<QList<RhythmNodeAnalysisChild>> _buildChildren(const RhythmHierarchy &hierarchy,
                                                               const RhythmTreeOutlineNode &node,
                                                               RhythmNodeAnalysisLevel level, QStringList &warnings);
    QCoro::Task<std::optional<AiNumber>> _estimateCost(QString workId, qint64 calls);
    static RhythmNodeAnalysisPreflight _blockedPreflight(const QString &hardBlock, const QString &nodeId,
                                                         const QString &workId, const QString &graphId,
                                                         const QString &blockId, RhythmNodeAnalysisLevel level,
                                                         const QString &title);

    std::shared_ptr<StoryRepository> _repository;
    std::shared_ptr<WholeBookAnalysisRepository> _runs;
    std::shared_ptr<RhythmHierarchyReader> _reader;
};

// Book node `book`, stage node `stage`, any other `beat`.
RhythmNodeAnalysisLevel rhythmNodeAnalysisLevelOf(const RhythmTreeOutlineNode &node);

} // namespace inkvale
