#pragma once

#include "features/ai/data/book_graph_curation_planner.h"
#include "features/ai/data/rhythm_hierarchy_reader.h"
#include "features/ai/data/rhythm_summary_composer.h"
#include "features/ai/domain/book_fact_candidate.h"
#include "features/ai/domain/summary_ladder.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace inkvale {

class AiService;
class StoryRepository;
class WholeBookAnalysisRepository;

// Brings the outline's summaries above changed chapters up to date, bottom up: every beat,
// then every stage, then the book whose range holds a changed chapter number. A node whose
// stored fingerprint matches its current inputs costs no call, an author's summary is never
// overwritten, and each summary is written with the run item that can undo it exactly.
// The caller owns the run row; the ladder only adds items to it. One run at a time.
class WholeBookSummaryLadderRunner {
public:
    using ProgressCallback = std::function<void(const SummaryLadderProgress &)>;
    static constexpr int maxConsecutiveFailures = 3;
    static constexpr qsizetype maxEntityChanges = 6;
    static constexpr qsizetype entityStatementChars = 70;

    WholeBookSummaryLadderRunner(std::shared_ptr<StoryRepository> repository,
                                 std::shared_ptr<WholeBookAnalysisRepository> runs, std::shared_ptr<AiService> ai,
                                 std::shared_ptr<RhythmHierarchyReader> reader = {},
                                 RhythmSummaryComposer::Sleeper sleeper = {});

    // `changedChapterNumbers` are storage numbers (sort order + 1); an empty set visits
    // nothing. Missing credits or sign-in end the run with that error; any other failure of a
    // node's summary is confined to that node.
    QCoro::Task<SummaryLadderOutcome> run(QSet<qint64> changedChapterNumbers, QString runId, QString workId,
                                          ProgressCallback onProgress = {});

    static bool shouldVisitSummaryRange(const QSet<qint64> &changedChapterNumbers, qint64 start, qint64 end);
    // Beats, stages or the book, by start chapter, then order.
    static QList<RhythmTreeOutlineNode> _nodesAtLevel(const RhythmTreeOutline &outline, SummaryLadderLevel level);
    // `fresh` only for a non-blank, non-manual summary stored with this fingerprint.
    static SummaryNodeState _classify(const StoryBlock &block, const QString &fingerprint);

private:
    struct Run;

    QCoro::Task<> _runLevel(Run &run, SummaryLadderLevel level);
    QCoro::Task<bool> _processNode(Run &run, SummaryLadderLevel level, RhythmTreeOutlineNode node, qsizetype index,
                                   qsizetype total);
    QCoro::Task<> _summarizeNode(Run &run, SummaryLadderLevel level, RhythmTreeOutlineNode node, StoryBlock block,
                                 QList<SummaryChildInput> children, qint64 target, QString fingerprint,
                                 qsizetype index, qsizetype total);
    QCoro::Task<> _writeBookGraph(Run &run, StoryBlock block, QList<BookGraphPlanEntry> plan,
                                  qint64 candidateCount);
    QCoro::Task<> _restoreBookGraph(Run &run, RhythmTreeOutlineNode node);
    QCoro::Task<QList<SummaryChildInput>> _childrenOf(Run &run, SummaryLadderLevel level,
                                                      const RhythmTreeOutlineNode &node);
    QCoro::Task<QList<BookFactCandidate>> _nodeFactCandidates(Run &run, SummaryLadderLevel level,
                                                              const RhythmTreeOutlineNode &node);
    QCoro::Task<std::optional<ChapterFactSnapshot>> _freshSnapshot(Run &run, const StoryChapter &chapter);
    QCoro::Task<> _recordSkip(QString reason, QString runId, QString blockId, QString title);

    std::shared_ptr<StoryRepository> _repository;
    std::shared_ptr<WholeBookAnalysisRepository> _runs;
    std::shared_ptr<AiService> _ai;
    std::shared_ptr<RhythmHierarchyReader> _reader;
    RhythmSummaryComposer::Sleeper _sleeper;
    std::unique_ptr<RhythmSummaryComposer> _composer;
    int _consecutiveFailures = 0;
};

} // namespace inkvale
