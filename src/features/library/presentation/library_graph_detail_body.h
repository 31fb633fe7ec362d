#pragma once

#include "app/platform/ui_task.h"
#include "app/shell/app_sheet.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_works_table.h"
#include "features/story/domain/story_graph_bundle.h"
#include "features/story/domain/bond_relationship_outline.h"
#include "features/story/domain/rhythm_tree_outline.h"
#include "features/story/domain/world_graph.h"
#include "features/story/domain/summary_sync.h"
#include "features/library/presentation/library_rhythm_node_sheets.h"
#include "features/story/presentation/story_graph_view_registry.h"
#include "shared/data/json_support.h"
#include "shared/presentation/shared_confirm_sheet.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace inkvale {

class AppShareService;
class LibraryBondGraphBody;
class LibraryRhythmGraphBody;
class LibraryWorldGraphBody;
class LibraryGraphKindBody;
class BondRelationshipWorkspace;
class DesignFactionGraphView;
class DesignPowerGraphView;
class BondRelationshipWorkspaceController;
class RhythmTreeWorkspace;
class RhythmTreeWorkspaceController;
class StateError;
class StoryGraphCanvas;
class StoryRepository;
class WorldSettingsWorkspace;
class WorldWorkspaceController;
struct StoryDesignGraphDescriptor;
struct WorldEntryFormParams;
struct WorldEntryFormResult;
struct WorldEntryRegionOption;

struct RhythmTreeToolbarState {
    bool hasSelection = false;
    bool canDelete = false;
    bool canAddSibling = false;
    bool canAddChild = false;
    bool operator==(const RhythmTreeToolbarState &) const = default;
};

// `canAddCharacter` is always true, so equality leaves it out.
struct BondToolbarState {
    bool canEdit = false;
    bool canDelete = false;
    bool canAddCharacter = true;
    bool canAddEvent = false;
    bool operator==(const BondToolbarState &other) const {
        return canEdit == other.canEdit && canDelete == other.canDelete && canAddEvent == other.canAddEvent;
    }
};

struct RhythmTreeMinorBeatSelection {
    QString workId;
    QString nodeId;
    QString blockId;
    QString title;
    QString summary;
    qint64 startChapter = 1;
    qint64 endChapter = 1;
    qint64 chapterCount = 1;
    bool operator==(const RhythmTreeMinorBeatSelection &) const = default;
};

struct RhythmTreeDetailSnapshot {
    StoryGraphBundle bundle;
    QList<StoryBlock> blocks;
    StoryWork work;
};

// What a node inspector answers: the label trimmed and never blank, the summary trimmed.
struct GraphNodeInspectorResult {
    QString label;
    QString summary;
};

struct LibraryGraphDetailBodyParams {
    std::shared_ptr<StoryRepository> repository;
    std::shared_ptr<StoryGraphViewRegistry> registry;
    QString workId;
    QString graphId;
    std::function<void(const QString &)> onTitleChanged;
    std::function<void(const QString &)> onActiveGraphKindChanged;
    std::function<void()> onSelectionChanged;
    std::function<void(const RhythmTreeToolbarState &)> onRhythmToolbarStateChanged;
    std::function<void(const BondToolbarState &)> onBondToolbarStateChanged;
    std::function<void(const std::optional<RhythmTreeMinorBeatSelection> &)> onRhythmMinorPlannerChanged;
    std::function<void(const QString &chapterId)> onOpenChapter;
    // AI entries: empty while AI is off, and then the canvases offer none.
    std::function<QCoro::Task<std::optional<QString>>(RhythmTreeOutlineNode)> runRhythmNodeSummary;
    std::function<QCoro::Task<>(RhythmTreeOutlineNode)> runRhythmGenerateChildren;
    std::function<QCoro::Task<bool>(RhythmTreeOutlineNode beat, RhythmTreeOutlineNode parent)> runRhythmGenerateChapters;
    // Reads the AI switch as it is now; none counts as on.
    std::function<QCoro::Task<bool>()> aiEnabled;
    std::function<void()> onAnalyzeBook;
    // Summaries carried across levels: the runner only while AI is on, the offer always.
    std::function<QCoro::Task<SummaryBatchResult>(QString sourceId, SummaryPropagationIntent intent)> runSummarySync;
    std::function<QCoro::Task<>(QString targetId)> offerAncestorReview;
    // Where exported images go and how shares leave; none hides them.
    std::shared_ptr<AppShareService> shareService;
};

// The canvas of one design graph below the page's app bar: it loads the graph, picks the canvas
// of its kind, keeps the selection and runs every change the page or the canvas asks for.
// A sample, archived or trashed work is read-only: canvases get no writing callbacks and the
// body's own writes refuse, while reading, outlines, zoom and export stay.
class LibraryGraphDetailBody : public QWidget {
    Q_OBJECT
public:
    enum class Shown { loading, notFound, placeholder, rhythm, bond, world, freeCanvas, power, faction };

    explicit LibraryGraphDetailBody(LibraryGraphDetailBodyParams params, QWidget *parent = nullptr);
    ~LibraryGraphDetailBody() override;

    // Another graph or repository reloads; the same ones change nothing.
    void setParams(LibraryGraphDetailBodyParams params);
    const LibraryGraphDetailBodyParams &params() const { return _params; }

    Shown shown() const { return _shown; }
    bool isReadOnly() const { return _readOnly; }
    bool isBondGraph() const;
    bool isRhythmTreeGraph() const;
    QString graphKind() const;
    const std::optional<StoryGraph> &graphMeta() const { return _graphMeta; }
    const std::optional<StoryGraphBundle> &bundle() const { return _bundle; }
    const std::optional<RhythmTreeDetailSnapshot> &rhythmSnapshot() const;
    const std::optional<QString> &selectedNodeId() const { return _selectedNodeId; }
    RhythmTreeToolbarState rhythmToolbarState() const;
    BondToolbarState bondToolbarState() const;
    RhythmTreeWorkspaceController *rhythmController() const;
    // The rhythm tree's part: its outline snapshot, workspace, minor planner and operations.
    LibraryRhythmGraphBody &rhythm() const { return *_rhythm; }
    // The relationship graph's part: its workspace, controller and operations.
    LibraryBondGraphBody &bond() const { return *_bond; }
    BondRelationshipWorkspaceController *bondController() const;
    RhythmTreeWorkspace *rhythmWorkspace() const;
    BondRelationshipWorkspace *bondWorkspace() const;
    // The world, power and faction graphs' part: their views and operations.
    LibraryWorldGraphBody &world() const { return *_world; }
    // Made on first use; the world workspace attaches to it.
    WorldWorkspaceController *worldController();
    // The page's display settings item on a world graph.
    QCoro::Task<> showWorldDisplaySettings();
    StoryGraphCanvas *freeCanvas() const;
    DesignPowerGraphView *powerView() const;
    DesignFactionGraphView *factionView() const;
    // What a capture renders: the one widget around whichever canvas is shown.
    QWidget *canvasBoundary() const { return _canvasBoundary; }

    // Dispatches of the page's menu and toolbar.
    UiTask<> addNode();
    UiTask<> addChildNode();
    UiTask<> editSelectedNode();
    UiTask<> deleteSelectedNode();
    UiTask<> exportPng();
    UiTask<> sharePng();
    void refreshRhythmData();
    void clearRhythmMinorPlanner();
    void openRhythmMinorPlanner(const QString &nodeId);
    std::optional<RhythmTreeMinorBeatSelection> selectedRhythmMinorBeat() const;
    // Completes once the newest reads are applied.
    UiTask<> _refreshGraphFutures();

    // The questions and sheets the body opens; replaceable so tests can answer them.
    std::function<QCoro::Task<bool>(QWidget *, SharedConfirmSheet)> confirm;
    std::function<QCoro::Task<std::optional<QString>>(QWidget *)> askNewNodeTitle;
    std::function<QCoro::Task<std::optional<GraphNodeInspectorResult>>(QWidget *, StoryGraphNode)> nodeInspector;
    // The ticked character block ids, nothing when the picker was dismissed.
    std::function<QCoro::Task<std::optional<QStringList>>(QWidget *, QSet<QString> excluded, bool limitHeight)>
        characterPicker;
    // True once saved.
    std::function<QCoro::Task<bool>(QWidget *, StoryGraphNode lane)> relationshipEditor;
    std::function<QCoro::Task<>(QWidget *, StoryGraphNode event, std::function<void()> onSaved)> eventInspector;
    std::function<QCoro::Task<std::optional<RhythmNodeSheetResult>>(QWidget *, QString title,
                                                                     std::optional<RhythmRangeConfig>)>
        rhythmCreateSheet;
    std::function<QCoro::Task<std::optional<RhythmNodeSheetResult>>(
        QWidget *, StoryBlock block, std::optional<RhythmRangeConfig>, std::optional<qint64> start,
        std::optional<qint64> end)>
        rhythmEditSheet;
    // The direction chosen on the impact sheet, nothing when it was only closed.
    std::function<QCoro::Task<std::optional<SummaryPropagationIntent>>(QWidget *, SummaryImpactPlan,
                                                                       QHash<QString, QString> names, bool canSync)>
        summaryImpactSheet;
    std::function<QCoro::Task<>(QWidget *, SummaryBatchResult, QHash<QString, QString> names)> summaryResultsSheet;
    // The path an export goes to, or nothing when cancelled.
    std::function<QCoro::Task<std::optional<QString>>(QWidget *, QString suggestedName)> savePathPicker;
    // The world entry form: its result, nothing when cancelled.
    std::function<QCoro::Task<std::optional<WorldEntryFormResult>>(QWidget *, WorldEntryFormParams)> worldEntryForm;
    // The region, faction and power stage sheets: true once saved, nothing when dismissed.
    std::function<QCoro::Task<std::optional<bool>>(QWidget *, AppSheetConfig, AppSheet::Builder)> graphSheet;

    // World, power and faction operations. They fail with the repository's errors;
    // _runGuarded shows those instead.
    UiTask<> _runGuarded(UiTask<> operation);
    UiTask<> _addWorldRule(WorldEntryCategory category = WorldEntryCategory::rule,
                           std::optional<StoryGraphNode> parent = std::nullopt);
    UiTask<> _deleteWorldRule(StoryGraphNode node);
    UiTask<> _reorderWorldEntry(StoryGraphNode node, int index);
    UiTask<> _addPowerStage();
    UiTask<> _deletePowerStage(StoryGraphNode node);
    UiTask<> _editFactionRegion(StoryGraphNode region);
    UiTask<> _deleteFactionRegion(StoryGraphNode region);

    // Operations of the canvases, public for the page and for tests.
    UiTask<> _addBondNode();
    QCoro::Task<> _addBondCharacterColumnOnly(bool limitHeight = true);
    UiTask<> _addBondEventForSelection();
    UiTask<> _reorderBondRelationship(QString laneId, int index);
    UiTask<> _editSelectedNode(StoryGraphNode node);
    UiTask<> _persistNodeFrame(StoryGraphNode node, StoryGraphNodeFrame frame);
    QCoro::Task<std::optional<QString>> _changeBeatRange(StoryGraphNode node, qint64 start, qint64 end);
    void _setSelectedNodeId(const std::optional<QString> &id);
    std::optional<StoryGraphNode> _findSelectedNode() const;
    // The views of the kinds and what a new selection does on each (the kinds' bodies call them).
    void _announceSelection();
    // Two times the boundary's logical size, as PNG; nothing when no canvas is shown.
    // The shown graph drawn whole on the theme's paper, at twice its logical size.
    QImage _captureCanvasImage() const;
    std::optional<QByteArray> _captureCanvasPngBytes() const;
    QString _buildGraphPngFileName() const;
    static QString _buildGraphPngFileName(const QString &title, qint64 epochMs);
    static Json _decodePayload(const QString &payloadJson);
    void _showSelectNodeHint();
    void _showStateError(const StateError &error);

    // Beats of the outline and summaries across levels: the rhythm part's, kept here for callers.
    UiTask<> _createRhythmNode(StoryGraphNode node, bool asChild, bool compact = false);
    UiTask<> _editRhythmNode(StoryGraphNode node, bool compact = false);
    UiTask<> _confirmDeleteRhythmNode(StoryGraphNode node);
    UiTask<> _reorderRhythmNode(StoryGraphNode node, int index);
    UiTask<> _showSummaryImpact(QString sourceId);
    UiTask<> _confirmAndSyncSummary(QString sourceId, SummaryPropagationIntent intent);
    UiTask<> showSummarySyncResult(SummaryBatchResult result);
    // Beat labels and chapter numbers with titles for the ids a summary flow shows.
    QCoro::Task<QHash<QString, QString>> _summaryTargetNames();

signals:
    // A read finished and what it brought is on screen.
    void refreshed();

private:
    friend class LibraryBondGraphBody;
    friend class LibraryRhythmGraphBody;
    friend class LibraryWorldGraphBody;

    UiTask<> _loadGraphMeta();
    UiTask<> _readBundle();
    UiTask<> _genericAdd();
    UiTask<> _exportBytes(QByteArray bytes, QString fileName);
    void _installDefaultSheets();
    void _installRhythmSheets();
    void _rebuild();
    void _showContent(Shown shown, QWidget *content);
    QWidget *_wrapInBoundary(QWidget *canvas);
    void _buildFreeCanvas();
    // The body of the graph's kind: the host's registry's, else the library's own.
    const LibraryGraphKindBody *_kindBody() const;
    void _installWorldSheets();
    void _showMessage(const QString &text);

    LibraryGraphDetailBodyParams _params;
    std::unique_ptr<LibraryRhythmGraphBody> _rhythm;
    std::unique_ptr<LibraryBondGraphBody> _bond;
    std::unique_ptr<LibraryWorldGraphBody> _world;
    QVBoxLayout *_layout;
    QPointer<QWidget> _content;
    QPointer<QWidget> _canvasBoundary;
    QPointer<StoryGraphCanvas> _freeCanvas;
    Shown _shown = Shown::loading;

    bool _metaLoaded = false;
    std::optional<StoryGraph> _graphMeta;
    std::optional<StoryWork> _workRow;
    // Nothing is written until the work has been read.
    bool _readOnly = true;
    std::optional<StoryGraphBundle> _bundle;
    bool _bundlePending = false;
    int _metaGeneration = 0;
    int _bundleGeneration = 0;
    std::optional<QString> _selectedNodeId;
};

// Whether the work's graphs are read-only: a sample work, or an archived or trashed one.
bool libraryWorkIsReadOnly(const StoryWork &work);
// The catalogue key of the lock row naming why the work is read only (a sample work, an
// archived one, one in the trash); empty for an editable work.
QString libraryWorkReadOnlyNoticeKey(const StoryWork &work);

} // namespace inkvale
