#pragma once

#include "data/database/story_blocks_table.h"
#include "data/database/story_suggestions_table.h"
#include "features/ai/data/rhythm_hierarchy_reader.h"
#include "features/ai/domain/rhythm_consolidation_planning.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace inkvale {

class DatabaseExecutor;
class StoryRepository;

// Turns the one-chapter beats that adopted chapter analyses leave in the rhythm tree into
// structure, from the arc signals of the chapters' cards and without any AI call: runs of
// scaffold beats whose arc has closed become one beat, and an overfull scaffold stage splits
// at its strongest act-end signal. Every proposal is a suggestion; one that touches only
// machine-made outline nodes is accepted and applied at once, and the apply checks that
// again inside its own transaction, so a node the author took over meanwhile is never
// changed behind their back.
class RhythmConsolidationService {
public:
    static constexpr QLatin1StringView kind{"ai_rhythm_consolidation"};
    static constexpr QLatin1StringView mergeMode{"rhythm_beat_merge"};
    static constexpr QLatin1StringView splitMode{"rhythm_stage_split"};
    static QString scaffoldStageTitle() { return QStringLiteral("已写章节"); }

    explicit RhythmConsolidationService(std::shared_ptr<StoryRepository> repository)
        : _repository(repository), _reader(std::move(repository)) {}

    QCoro::Task<RhythmConsolidationResult> proposeBeatMerges(QString workId);
    QCoro::Task<RhythmConsolidationResult> proposeStageSplit(QString workId);

    // Runs after an auto-applied proposal was created and before it is accepted, with the
    // stored suggestion: the moment in which the author may still edit the outline.
    std::function<QCoro::Task<>(StorySuggestion suggestion)> beforeAutoApply;

    // A beat made by the machine: not "manual", not from an accepted arc proposal, and a
    // scaffold beat or the result of an earlier merge.
    static bool _isAiOwnedBeat(const StoryBlock &block);
    // A stage made by the machine: not "manual", and the scaffold stage or an earlier split.
    static bool _isAiOwnedStage(const StoryBlock &block);
    // Not empty, the stage (when given) machine-made, and every node's block found and
    // machine-made.
    static bool _allBeatsAreAiOwned(const RhythmHierarchy &hierarchy, const QStringList &nodeIds,
                                    const std::optional<StoryBlock> &stageBlock = std::nullopt);
    // The payload text as an object; anything else, unreadable text included, an empty one.
    static Json _decode(const QString &payloadText);
    // The same rules on the blocks an auto-applied proposal names, read inside the apply's
    // transaction; refuses the apply when they no longer hold.
    static QCoro::Task<> _requireMachineMadeNodes(StoryRepository &repository, DatabaseExecutor &executor,
                                                  const StorySuggestion &suggestion);

private:
    static QList<ScaffoldBeat> _collectAutoBeats(const RhythmTreeOutline &outline, const RhythmHierarchy &hierarchy);
    // Accepts and applies a proposal with the ownership re-check; on failure it goes back to
    // "proposed" and the failure's text is returned.
    QCoro::Task<std::optional<QString>> _autoApply(StorySuggestion suggestion);

    std::shared_ptr<StoryRepository> _repository;
    RhythmHierarchyReader _reader;
};

} // namespace inkvale
