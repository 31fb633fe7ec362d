#pragma once

#include "app/platform/ui_task.h"
#include "features/story/presentation/tree_graph_view.h"
#include "features/story/presentation/tree_outline_rows.h"
#include "features/story/presentation/tree_view_preferences_store.h"
#include "features/story/presentation/tree_workspace_viewport.h"

#include <QHash>
#include <QMetaObject>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QToolButton;

namespace inkvale {

class TreeDisplaySettingsSheet;
class TreeDragOverlay;
class TreeDragReorderController;
class TreeMapKind;
class TreeWorkspace;

// The kinds of tree workspace; they differ in the few places the workspace decides by kind.
enum class TreeWorkspaceKind { rhythm, bond, world };

// The host's handle on a workspace: it reaches the workspace attached to it, and does nothing
// while none is.
class TreeWorkspaceController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    TreeWorkspace *state() const { return _state; }
    void showDisplaySettings();
    void showOutline();

private:
    friend class TreeWorkspace;
    QPointer<TreeWorkspace> _state;
};

class RhythmTreeWorkspaceController : public TreeWorkspaceController {
    Q_OBJECT
public:
    using TreeWorkspaceController::TreeWorkspaceController;
};

class BondRelationshipWorkspaceController : public TreeWorkspaceController {
    Q_OBJECT
public:
    using TreeWorkspaceController::TreeWorkspaceController;
};

// What the map shows for the current folds and settings: the graph and a card per node.
struct TreeWorkspaceVisibleGraph {
    TreeGraph graph;
    QHash<QString, TreeCardContent> cards;
};

// What the workspace shows and keeps differently for each kind: the names of its widgets, the
// texts of its own controls, sheet and drawer, how it keeps the outline state, how its edges
// are dashed and where its zoom controls sit.
struct TreeWorkspaceTraits {
    QString name;
    QString canvasKeyPrefix;
    QString canvasNameKey;
    QString outlineTitleKey;
    QString zoomInKey;
    QString zoomOutKey;
    QString recenterKey;
    QString displayTitleKey;
    QString summaryToggleKey;
    // Empty where the kind has no single expansion.
    QString singleExpandKey;
    QString singleExpandHintKey;
    qreal edgeDash = 0;
    TreeWorkspaceViewport::ScaleRule scaleRule = TreeWorkspaceViewport::ScaleRule::firstColumn;
    int controlsBottomInset = 0;
    int controlsBottomInsetWithToolbar = 0;
    // Folds, selection and panel are stored per graph; else they live as long as the workspace.
    bool keepsOutlineState = true;
    // A restore never folds the root and always shows the panel.
    bool keepsRootOpen = false;
    // Chapters are read again when the content changes or a page on top closes.
    bool reloadsChapters = false;
    // The home view fits the whole tree by the canvas's own fit.
    bool fitsWholeTree = false;
    bool drawerClosesOnBarrierTap = false;

    static TreeWorkspaceTraits of(TreeWorkspaceKind kind);
};

// What sets one kind of tree map apart: its outline and the map built from it, its outline
// panel, its gestures, its layers (hint, toolbar) and its texts. The one workspace owns it and
// asks it; it reaches the workspace back through workspace().
class TreeMapKind : public QObject {
    Q_OBJECT
public:
    explicit TreeMapKind(TreeWorkspaceKind kind) : _kind(kind), _traits(TreeWorkspaceTraits::of(kind)) {}
    ~TreeMapKind() override;

    TreeWorkspaceKind kind() const { return _kind; }
    const TreeWorkspaceTraits &traits() const { return _traits; }
    TreeWorkspace &workspace() const { return *_workspace; }

    // The workspace was built around the kind: its layers and connections go in here.
    virtual void attach() {}
    // The outline, built afresh from the kind's inputs on every refresh (a fold keeps it).
    virtual void buildOutline() = 0;
    virtual bool outlineHasNode(const QString &nodeId) const = 0;
    // The root of the outline, if it has one.
    virtual std::optional<QString> outlineRootId() const = 0;
    // The map for the current folds, selection and settings.
    virtual TreeWorkspaceVisibleGraph buildVisibleGraph() = 0;
    // Unfolds a node, folding others where single expansion asks for it.
    virtual void expandNode(const QString &nodeId) = 0;
    // The outline list shown beside the map or in the drawer.
    virtual QWidget *buildOutlinePanel(QWidget *parent) = 0;
    // Brings a side panel built earlier up to date; false asks for a new one.
    virtual bool refreshOutlinePanel(QWidget *) { return false; }
    // What a first open of a graph folds: the rhythm map folds every stage with children.
    virtual TreeIdSet defaultCollapsedNodeIds() const { return {}; }
    virtual bool mayDragNode(const QString &) const { return true; }
    virtual void handleReorder(const QString &, int) {}
    // The host is told about a selected node.
    virtual void notifyNodeSelected(const QString &) {}
    // Selects a node on the canvas; by default once (see TreeWorkspace::_selectOnce).
    virtual void selectNode(const QString &nodeId);
    // The pointer went down on a card, and a tap on a card completed: by default only the tap
    // selects.
    virtual void cardPressed(const QString &) {}
    virtual void cardTapped(const QString &nodeId);
    // A card's toggle was pressed (or Space on the focused card): by default it folds the node.
    virtual void cardToggled(const QString &nodeId);
    // What a screen reader hears for a card: by default its title.
    virtual QString accessibleNodeName(const QString &nodeId) const;
    // Chapters are read again after a page on top of the workspace closed.
    virtual void reloadOutlineChapters() {}
    // A text of the kind's table, by key.
    virtual QString text(const QString &key) const;
    // What a new canvas is laid out for: when it changes, the canvas is laid out again and fitted.
    virtual QString layoutSignature() const;
    // Whether a node toolbar takes the bottom of the canvas, lifting the zoom controls above it.
    virtual bool showsNodeToolbar() const;
    // The kind's own layers over the canvas (hint, toolbar), placed again after every resize.
    virtual void placeLayers() {}

private:
    friend class TreeWorkspace;
    TreeWorkspaceKind _kind;
    TreeWorkspaceTraits _traits;
    TreeWorkspace *_workspace = nullptr;
};

// A tree workspace: the map canvas with its zoom controls, the outline beside it on a wide
// window or in a drawer on a narrow one, the view preferences and their settings sheet, and per
// graph the folded nodes, the selection and the panel, restored from and kept in the
// preferences store. What its kind shows and does comes from its kind object, which the
// workspace owns.
class TreeWorkspace : public QWidget {
    Q_OBJECT
public:
    static constexpr int wideWindowWidth = 720;
    static constexpr int sidePanelWidth = 300;
    static constexpr int controlsRightInset = 12;
    static constexpr int controlsBottomInset = 16;
    static constexpr int controlsBottomInsetWithToolbar = 72;
    static constexpr int worldControlsBottomInset = 28;
    static constexpr int worldControlsBottomInsetWithToolbar = 84;
    static constexpr int controlsRadius = 24;
    static constexpr qreal zoomInFactor = 1.25;
    static constexpr qreal zoomOutFactor = 0.8;

    // `content`: the objects the kind builds from, compared by identity on every update.
    TreeWorkspace(std::unique_ptr<TreeMapKind> kind, TreeWorkspaceController *controller,
                  std::shared_ptr<const TreeViewPreferencesStore> store, QString graphId,
                  QList<std::shared_ptr<const void>> content = {}, QWidget *parent = nullptr);
    ~TreeWorkspace() override;

    TreeWorkspaceKind kind() const { return _kind; }
    TreeMapKind &kindModel() const { return *_model; }
    const QString &graphId() const { return _graphId; }
    TreeWorkspaceController *controller() const { return _controller; }

    // The host rebuilt the workspace: another controller, another graph, or other content
    // objects (compared by identity) than before.
    void updateInputs(TreeWorkspaceController *controller, const QString &graphId,
                      const QList<std::shared_ptr<const void>> &content = {});
    // Builds the outline, the map and the panel again from the current state.
    void refresh();

    // Opened by the host through the controller.
    void openDisplaySettingsForHost();
    void openOutlinePanel();

    const TreeViewSettings &viewSettings() const { return _settings; }
    const TreeIdSet &collapsedIds() const { return _collapsed; }
    TreeSelectionHolder *selectedId() const { return _selectedId; }
    TreeSelectionHolder *toolbarId() const { return _toolbarId; }
    bool outlinePanelShown() const { return _showOutlinePanel; }
    bool outlineStateReady() const { return _outlineStateReady; }
    const std::optional<QString> &outlineStateGraphId() const { return _outlineStateGraphId; }
    int canvasGeneration() const { return _canvasGeneration; }
    const std::optional<QString> &relayoutSignature() const { return _relayoutSignature; }
    TreeEdgeAxis dragAxis() const { return _dragAxis; }
    // The graph view of the current generation and the area it fills (the viewport).
    TreeGraphView *canvas() const { return _canvas; }
    QWidget *canvasArea() const { return _canvasArea; }
    QWidget *canvasControls() const { return _controls; }
    // The side panel; hidden on a narrow window or while the outline is put away.
    QWidget *outlineSidePanel() const { return _sidePanel; }
    // The 1-pixel line after the side panel, shown with it.
    QWidget *outlinePanelDivider() const { return _panelDivider; }
    // The sheet while it is open.
    TreeDisplaySettingsSheet *displaySettingsSheet() const;
    TreeDragReorderController *dragController();

    // The workspace's operations, run by its own controls and its kind's.
    UiTask<> _openDisplaySettings();
    UiTask<> _updatePreferences(TreeViewSettings settings);
    void _scheduleRelayout();
    void _relayoutCanvas();
    void _fitToViewport();
    void _zoomBy(qreal factor);
    void _recenter() { _fitToViewport(); }
    void _toggleCollapse(const QString &nodeId);
    void _settleAfterCollapseToggle(std::optional<QPointF> previousPosition, bool expanded, const QString &nodeId);
    void _persistOutlineState();
    void _startNodeDrag(const QString &nodeId, QPointF globalPoint);
    void _endNodeDrag();
    QPixmap _buildDragGhost(const QString &nodeId, TreeEdgeAxis axis);
    UiTask<> _openOutlineDrawer();
    // Selects a node on the canvas the way the kind does.
    void _selectNode(const QString &nodeId);
    // The selection and its toolbar, the host told, state kept. Nothing happens when the node
    // holds both already.
    void _selectOnce(const QString &nodeId);
    // The title of a node's card on the canvas, or the id while it has none.
    QString _cardTitle(const QString &nodeId) const;
    // A text of the kind's table, by key.
    QString _text(const QString &key) const { return _model->text(key); }

    // The map and the panel again after a fold or unfold; the outline stays as built.
    void _refreshFolding();
    // For the expand operation, which may fold other nodes as it unfolds one.
    void _setCollapsedIds(TreeIdSet ids) { _collapsed = std::move(ids); }
    void _placeControls();

    // Pieces the kinds build their layers and gestures from.
    // A plain-text hint over the canvas, hidden and letting the pointer through.
    QLabel *_makeCanvasHint(const QString &objectName);
    // The hint across the top of the canvas area and the toolbar across its bottom.
    void _placeHintAndToolbar(QLabel *hint, QWidget *toolbar, int inset, int toolbarBottomInset, int toolbarHeight);
    // Hides and deletes a toolbar built before.
    static void _dropToolbar(QPointer<QWidget> &toolbar);
    // An empty node toolbar over the canvas in the raised surface colour, laid out as a row.
    QWidget *_makeNodeToolbar(const QString &objectName);
    // A button of that toolbar; a click while the workspace lives hides the toolbar first when
    // `hides` (the selection stays), then runs the action.
    QToolButton *_makeToolbarButton(QWidget *bar, const QString &key, const QString &tip, const QIcon &icon,
                                    std::function<void()> action, bool hides);
    // The rows of an outline panel select through _selectNode, fold through the kind's own
    // expand (the state kept) and read through `open`.
    TreeOutlineActions _outlineActions(std::function<void(const QString &nodeId)> open);
    void _foldFromOutline(const QString &nodeId, bool expanded);
    // A pointer down on a card notes whether its node was selected at that moment; the tap that
    // follows asks. Enter on the keyboard's card has no press: the selection as it is answers.
    void _notePress(const QString &nodeId);
    bool _tapFindsSelected(const QString &nodeId);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Attaches to the controller, folds the graph by default and starts reading its stored
    // state and the view preferences; runs once the kind is attached.
    void _initState();
    UiTask<> _loadPreferences();
    UiTask<> _restoreOutlineState(QString graphId);
    void _initializeOutlineState();
    void _buildMapPane();
    void _mountCanvas();
    TreeGraphViewHooks _canvasHooks(TreeGraphView *view);
    qreal _canvasScale(const QTransform &matrix) const;
    // Texts of the controls and the canvas in the current language.
    void _retranslate();
    void _buildCanvasControls();
    void _updateSidePanel();
    void _subscribeToRoute();
    // Runs the step after the current frame while this workspace lives and still shows the
    // graph it showed when the step was asked for.
    void _afterFrame(std::function<void()> step);
    bool _isWideWindow() const;

    TreeWorkspaceKind _kind;
    TreeWorkspaceTraits _traits;
    std::unique_ptr<TreeMapKind> _model;
    QPointer<TreeWorkspaceController> _controller;
    std::shared_ptr<const TreeViewPreferencesStore> _store;
    QString _graphId;
    QList<std::shared_ptr<const void>> _content;

    TreeViewSettings _settings;
    TreeIdSet _collapsed;
    TreeSelectionHolder *_selectedId;
    TreeSelectionHolder *_toolbarId;
    bool _showOutlinePanel = true;
    bool _outlineStateReady = false;
    std::optional<QString> _outlineStateGraphId;
    TreeEdgeAxis _dragAxis = TreeEdgeAxis::horizontal;
    TreeDragReorderController *_dragController = nullptr;
    TreeDragOverlay *_dragOverlay = nullptr;
    QString _draggingNodeId;

    int _canvasGeneration = 0;
    std::optional<QString> _relayoutSignature;
    bool _hasLastGraph = false;

    QWidget *_sidePanel;
    QWidget *_panelDivider;
    QWidget *_sidePanelContent = nullptr;
    QWidget *_canvasArea;
    QPointer<TreeGraphView> _canvas;
    QWidget *_controls = nullptr;
    QPointer<TreeDisplaySettingsSheet> _displaySheet;

    // The node under the last pointer down and whether it was selected at that moment.
    std::optional<std::pair<QString, bool>> _pressed;

    QPointer<QWidget> _routePage;
    QMetaObject::Connection _routeSubscription;
    bool _initialized = false;
};

} // namespace inkvale
