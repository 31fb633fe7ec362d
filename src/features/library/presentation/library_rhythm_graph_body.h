#pragma once

#include "app/platform/ui_task.h"
#include "data/database/story_graph_nodes_table.h"
#include "features/library/presentation/library_graph_detail_body.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace inkvale {

class RhythmTreeMutationService;
class RhythmTreeWorkspace;
class RhythmTreeWorkspaceController;
struct RhythmTreeWorkspaceParams;

// The rhythm tree's part of the design-graph body: its controller and workspace, the outline
// snapshot it reads, the beat open in the minor planner, the toolbar state it last announced,
// its beats created, edited, moved and deleted, and the summaries carried across levels.
class LibraryRhythmGraphBody : public QObject {
    Q_OBJECT
public:
    explicit LibraryRhythmGraphBody(LibraryGraphDetailBody &body);
    ~LibraryRhythmGraphBody() override;

    RhythmTreeWorkspaceController *controller() const { return _controller; }
    RhythmTreeWorkspace *workspace() const { return _workspace; }
    const std::optional<RhythmTreeDetailSnapshot> &snapshot() const { return _snapshot; }
    RhythmTreeToolbarState toolbarState() const;

    // The outline read with its blocks and work; a newer read or a reset drops an older one.
    UiTask<> readSnapshot();
    void resetSnapshot();
    bool snapshotStarted() const { return _snapshotStarted; }

    void build();
    void selectionChanged();
    void openMinorPlanner(const QString &nodeId);
    void clearMinorPlanner();
    std::optional<RhythmTreeMinorBeatSelection> selectedMinorBeat() const;

    UiTask<> addChildOfSelection();
    UiTask<> deleteSelected();
    UiTask<> createNode(StoryGraphNode node, bool asChild, bool compact = false);
    QString createTargetKind(bool asChild) const;
    UiTask<> editNode(StoryGraphNode node, bool compact = false);
    UiTask<> confirmDeleteNode(StoryGraphNode node);
    UiTask<> reorderNode(StoryGraphNode node, int index);
    UiTask<bool> runMutation(std::function<QCoro::Task<std::optional<StoryGraphNode>>()> mutation);
    std::optional<RhythmRangeConfig> buildCreateRangeConfig(bool asChild, const QString &nodeId) const;
    std::optional<RhythmRangeConfig> buildRangeConfig(const StoryBlock &block) const;
    UiTask<bool> saveNode(StoryGraphNode node, QString title, QString summary, QString content);
    QCoro::Task<std::optional<QString>> changeBeatRange(StoryGraphNode node, qint64 start, qint64 end);

    UiTask<> showSummaryImpact(QString sourceId);
    UiTask<> confirmAndSyncSummary(QString sourceId, SummaryPropagationIntent intent);
    UiTask<> showSummarySyncResult(SummaryBatchResult result);
    QCoro::Task<QHash<QString, QString>> summaryTargetNames();

private:
    QCoro::Task<RhythmTreeDetailSnapshot> _loadSnapshot();
    static QCoro::Task<bool> _saveNodeThrough(QPointer<LibraryRhythmGraphBody> self, StoryGraphNode node,
                                              QString title, QString summary, QString content);
    static QCoro::Task<std::optional<QString>> _changeBeatRangeThrough(QPointer<LibraryRhythmGraphBody> self,
                                                                       StoryGraphNode node, qint64 start, qint64 end);
    // The node reader and the AI runs it offers.
    void _bindNodeReader(RhythmTreeWorkspaceParams &params);
    UiTask<> _openNodeReader(RhythmTreeOutlineNode node);
    void _notifyToolbarStateChanged();
    void _notifyMinorPlannerChanged();
    std::shared_ptr<RhythmTreeMutationService> _mutations();

    LibraryGraphDetailBody &_body;
    RhythmTreeWorkspaceController *_controller;
    QPointer<RhythmTreeWorkspace> _workspace;
    std::optional<RhythmTreeDetailSnapshot> _snapshot;
    bool _snapshotStarted = false;
    int _snapshotGeneration = 0;
    std::optional<QString> _minorPlannerNodeId;
    RhythmTreeToolbarState _lastToolbarState;
    std::shared_ptr<RhythmTreeMutationService> _mutationService;
};

} // namespace inkvale
