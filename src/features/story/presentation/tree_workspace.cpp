/*
 * Runs a workspace that shows one graph as a tree on a zoomable canvas, with its outline in a side
 * panel or a drawer. The workspace holds settings, folds and selection, while its TreeMapKind
 * supplies the outline and the visible graph and answers taps by calling back into it. Changes of
 * data or settings go through refresh, which rebuilds outline, map and panel; a new layout
 * signature also mounts a fresh canvas on a later turn. Kinds that keep their outline state save
 * it per graph, but not before the stored one has been read.
 */
#include "features/story/presentation/tree_workspace.h"

#include "app/navigation/app_route_observer.h"
#include "app/navigation/app_route_page.h"
#include "app/platform/ui_task.h"
#include "app/shell/app_sheet.h"
#include "app/theme_service.h"
#include "features/story/presentation/bond_workspace_texts.h"
#include "features/story/presentation/rhythm_workspace_texts.h"
#include "features/story/presentation/tree_display_settings_sheet.h"
#include "features/story/presentation/tree_drag_reorder.h"
#include "features/story/presentation/tree_layouts.h"
#include "features/story/presentation/tree_outline_drawer.h"
#include "l10n/retranslate.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_rounded_shadow_effect.h"
#include "shared/presentation/shared_text.h"

#include <QEvent>
#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

constexpr QLatin1StringView treeWorkspaceSource{"tree-workspace"};

// The raised, rounded panel behind the zoom buttons.
class TreeCanvasControlsPanel : public QWidget {
public:
    explicit TreeCanvasControlsPanel(QWidget *parent) : QWidget(parent) {
        // The shadow takes the same radius rule as paintEvent, so its corners follow the painted
        // shape. The radius is capped at half the shorter side: a panel of 20 by 60 gets at most
        // 10.
        setGraphicsEffect(new SharedRoundedShadowEffect(8, QPointF(0, 2), QColor(0, 0, 0, 60), [](QSizeF size) {
            return std::min<qreal>(TreeWorkspace::controlsRadius, std::min(size.width(), size.height()) / 2.0);
        }, this));
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        const qreal radius = std::min<qreal>(TreeWorkspace::controlsRadius, std::min(width(), height()) / 2.0);
        path.addRoundedRect(QRectF(rect()), radius, radius);
        // The colour is read at each paint and not kept, so a repaint after a theme change shows
        // the new one.
        painter.fillPath(path, ThemeService::instance()->theme().scheme.surface);
    }
};

// The line between the outline panel and the canvas, in the current theme's outline colour.
class TreePanelDivider : public QWidget {
public:
    explicit TreePanelDivider(QWidget *parent) : QWidget(parent) { setFixedWidth(1); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.fillRect(rect(), ThemeService::instance()->theme().scheme.outlineVariant);
    }
};

} // namespace

void TreeWorkspaceController::showDisplaySettings() {
    // The pointer is set while a workspace is attached and cleared when it is destroyed or given
    // another controller; without one the call does nothing.
    if (_state) _state->openDisplaySettingsForHost();
}

void TreeWorkspaceController::showOutline() {
    if (_state) _state->openOutlinePanel();
}

// Fills in the values shared by the kinds first, then lets each case replace what differs. The
// rhythm text keys serve as defaults, so the bond kind, which sets no zoom keys, shows the rhythm
// zoom texts.
TreeWorkspaceTraits TreeWorkspaceTraits::of(TreeWorkspaceKind kind) {
    TreeWorkspaceTraits traits;
    traits.zoomInKey = QStringLiteral("rhythmTree.view.zoomIn");
    traits.zoomOutKey = QStringLiteral("rhythmTree.view.zoomOut");
    traits.recenterKey = QStringLiteral("rhythmTree.view.recenter");
    traits.summaryToggleKey = QStringLiteral("rhythmTree.view.summaryToggle");
    traits.edgeDash = DashedTreeEdgeRenderer::storyGraphDash;
    traits.controlsBottomInset = TreeWorkspace::controlsBottomInset;
    traits.controlsBottomInsetWithToolbar = TreeWorkspace::controlsBottomInsetWithToolbar;
    switch (kind) {
    case TreeWorkspaceKind::rhythm:
        traits.name = QStringLiteral("rhythm");
        // One key serves both the canvas name and the outline title; the world kind is the one
        // that sets them apart.
        traits.canvasNameKey = traits.outlineTitleKey = QStringLiteral("rhythmTree.view.outline");
        traits.displayTitleKey = QStringLiteral("rhythmTree.view.display");
        traits.singleExpandKey = QStringLiteral("rhythmTree.view.singleExpandStage");
        traits.singleExpandHintKey = QStringLiteral("rhythmTree.view.singleExpandStageHint");
        traits.edgeDash = DashedTreeEdgeRenderer::rhythmDash;
        traits.reloadsChapters = true;
        break;
    case TreeWorkspaceKind::bond:
        traits.name = QStringLiteral("bond");
        traits.canvasNameKey = traits.outlineTitleKey = QStringLiteral("bondWorkspace.outline");
        traits.displayTitleKey = QStringLiteral("bondWorkspace.display");
        traits.singleExpandKey = QStringLiteral("bondWorkspace.singleExpandCharacterEvents");
        traits.singleExpandHintKey = QStringLiteral("bondWorkspace.singleExpandCharacterEventsHint");
        traits.scaleRule = TreeWorkspaceViewport::ScaleRule::largestAxis;
        traits.keepsRootOpen = true;
        break;
    case TreeWorkspaceKind::world:
        traits.name = QStringLiteral("world");
        traits.canvasNameKey = QStringLiteral("creativeWorld");
        traits.outlineTitleKey = QStringLiteral("worldWorkspaceOutlineTitle");
        traits.zoomInKey = QStringLiteral("worldWorkspaceZoomIn");
        traits.zoomOutKey = QStringLiteral("worldWorkspaceZoomOut");
        traits.recenterKey = QStringLiteral("worldWorkspaceResetView");
        traits.displayTitleKey = QStringLiteral("worldWorkspaceDisplaySettings");
        traits.summaryToggleKey = QStringLiteral("worldWorkspaceShowSummary");
        traits.controlsBottomInset = TreeWorkspace::worldControlsBottomInset;
        traits.controlsBottomInsetWithToolbar = TreeWorkspace::worldControlsBottomInsetWithToolbar;
        traits.keepsOutlineState = false;
        traits.fitsWholeTree = true;
        traits.drawerClosesOnBarrierTap = true;
        break;
    }
    // The mounting code appends the canvas generation, so the third generation of a bond canvas is
    // named bond-canvas-3. The world prefix does not follow from its name and is spelled out.
    traits.canvasKeyPrefix = kind == TreeWorkspaceKind::world ? QStringLiteral("world-settings-canvas-")
                                                              : traits.name + QStringLiteral("-canvas-");
    return traits;
}

TreeMapKind::~TreeMapKind() = default;

// The last step of a selection: it sets the selected and the toolbar node in the workspace.
void TreeMapKind::selectNode(const QString &nodeId) { _workspace->_selectOnce(nodeId); }

// A tap takes a round trip: the workspace's _selectNode calls selectNode on the kind, and that
// ends in _selectOnce.
void TreeMapKind::cardTapped(const QString &nodeId) { _workspace->_selectNode(nodeId); }

void TreeMapKind::cardToggled(const QString &nodeId) { _workspace->_toggleCollapse(nodeId); }

QString TreeMapKind::accessibleNodeName(const QString &nodeId) const { return _workspace->_cardTitle(nodeId); }

QString TreeMapKind::text(const QString &key) const {
    // Every kind but rhythm reads the bond texts here.
    return _kind == TreeWorkspaceKind::rhythm ? rhythmWorkspaceText(_workspace, key) : bondWorkspaceText(_workspace, key);
}

QString TreeMapKind::layoutSignature() const { return _workspace->viewSettings().relayoutSignature(); }

// Tells _placeControls whether the zoom buttons must make room for a toolbar.
bool TreeMapKind::showsNodeToolbar() const { return _workspace->toolbarId()->value().has_value(); }

// Members are initialised in the order of their declaration, so _kind and _traits must be declared
// before _model, which takes the pointer they are read from.
TreeWorkspace::TreeWorkspace(std::unique_ptr<TreeMapKind> kind, TreeWorkspaceController *controller,
                             std::shared_ptr<const TreeViewPreferencesStore> store, QString graphId,
                             QList<std::shared_ptr<const void>> content, QWidget *parent)
    : QWidget(parent), _kind(kind->kind()), _traits(kind->traits()), _model(std::move(kind)), _controller(controller), _store(std::move(store)),
      _graphId(std::move(graphId)),
      _content(std::move(content)),
      _selectedId(new TreeSelectionHolder(this)), _toolbarId(new TreeSelectionHolder(this)),
      _sidePanel(new QWidget(this)), _panelDivider(new TreePanelDivider(this)), _canvasArea(new QWidget(this)) {
    // Set before anything else, because the methods of the kind reach the workspace through this
    // pointer and the steps below already call some of them.
    _model->_workspace = this;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _sidePanel->setObjectName(_traits.name + QStringLiteral("-outline-side-panel"));
    _sidePanel->setFixedWidth(sidePanelWidth);
    auto *panelColumn = new QVBoxLayout(_sidePanel);
    panelColumn->setContentsMargins(0, 0, 0, 0);
    _sidePanel->hide();
    row->addWidget(_sidePanel);
    _panelDivider->setObjectName(_traits.name + QStringLiteral("-outline-divider"));
    _panelDivider->hide();
    row->addWidget(_panelDivider);
    _canvasArea->setObjectName(_traits.name + QStringLiteral("-canvas-area"));
    // The canvas, the zoom buttons and the overlays lie in this area without a layout; the filter
    // tells when they must be placed again.
    _canvasArea->installEventFilter(this);
    row->addWidget(_canvasArea, 1);

    connect(_selectedId, &TreeSelectionHolder::changed, this, [this] {
        // The canvas has a selection holder of its own and is replaced on a relayout, so the
        // current one is looked up at each change.
        if (_canvas) _canvas->selection()->setValue(_selectedId->value());
    });
    connect(_toolbarId, &TreeSelectionHolder::changed, this, &TreeWorkspace::_placeControls);
    // The canvas comes before the controls, which then raise themselves above it. Mounting also
    // creates the drag controller and its overlay.
    _mountCanvas();
    _buildCanvasControls();
    connectRetranslate(this, [this] { _retranslate(); });
    // Cards, toggles and edges take the theme's colours when they are built.
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] {
        // Until _initState has run the kind is not attached, and a rebuild would ask it too early.
        if (_initialized) refresh();
    });
    _model->attach();
    _initState();
}

TreeWorkspace::~TreeWorkspace() {
    // The kind goes first: nothing after this point asks it.
    _model.reset();
    QObject::disconnect(_routeSubscription);
    // The controller may already serve another workspace, and that link must stay.
    if (_controller && _controller->_state == this) _controller->_state = nullptr;
    // Ends a drag still under way.
    if (_dragController) _dragController->end();
}

void TreeWorkspace::_initState() {
    if (_initialized) return;
    // Set before the steps below, because _retranslate and _updateSidePanel do their full work
    // only once this flag is true.
    _initialized = true;
    // The kind's texts, now that it is attached.
    _retranslate();
    if (_controller) _controller->_state = this;
    // Puts the default folds in place, so the refresh below has something to draw. Stored settings
    // and folds arrive later, and each of them refreshes again.
    _initializeOutlineState();
    detachTask(this, _loadPreferences(), treeWorkspaceSource);
    refresh();
}

qreal TreeWorkspace::_canvasScale(const QTransform &matrix) const {
    return TreeWorkspaceViewport::scaleOf(matrix, _traits.scaleRule);
}

void TreeWorkspace::_afterFrame(std::function<void()> step) {
    // The step runs on a later turn of the event loop and is dropped if the workspace is gone or
    // shows another graph by then. A fit scheduled for graph a, for example, does not move the
    // view of graph b.
    const QPointer<TreeWorkspace> self(this);
    const QString graphId = _graphId;
    QTimer::singleShot(0, this, [self, graphId, step = std::move(step)] {
        if (!self || self->_graphId != graphId) return;
        step();
    });
}

// Lifecycle and outline state.

UiTask<> TreeWorkspace::_loadPreferences() {
    // The local copy keeps the store alive across the wait, whatever happens to the workspace.
    // Without a store the default settings stay.
    const std::shared_ptr<const TreeViewPreferencesStore> store = _store;
    TreeViewSettings loaded;
    if (store) loaded = co_await store->loadSettings();
    // The workspace may have closed meanwhile; preferences hold for every graph alike.
    _settings = loaded;
    refresh();
}

void TreeWorkspace::_initializeOutlineState() {
    _model->buildOutline();
    _collapsed = _model->defaultCollapsedNodeIds();
    _showOutlinePanel = true;
    // Blocks _persistOutlineState until the restore is through; otherwise the defaults set above
    // could overwrite the stored state before it was read.
    _outlineStateReady = false;
    _outlineStateGraphId = _graphId;
    // World folds live only as long as the workspace.
    if (!_traits.keepsOutlineState) {
        // There is nothing to wait for, so the state counts as ready at once, though
        // _persistOutlineState still skips this kind.
        _outlineStateReady = true;
        return;
    }
    detachTask(this, _restoreOutlineState(_graphId), treeWorkspaceSource);
}

UiTask<> TreeWorkspace::_restoreOutlineState(QString graphId) {
    const std::shared_ptr<const TreeViewPreferencesStore> store = _store;
    std::optional<TreeOutlineState> stored;
    if (store) stored = co_await store->loadOutlineState(graphId);
    // A closed workspace is not touched; another graph has a restore of its own.
    if (_graphId != graphId) co_return;
    // The data may have changed during the wait, and the checks of root and selection below need
    // the current outline.
    _model->buildOutline();
    if (stored) {
        // Stored folds replace the default ones even when they are empty: a user who opened every
        // node finds them open again.
        _collapsed = stored->collapsed;
        if (_traits.keepsRootOpen) {
            // A root stored as folded is opened again, and the stored panel flag is not used for
            // such a kind.
            if (const std::optional<QString> root = _model->outlineRootId()) _collapsed.remove(*root);
        } else {
            _showOutlinePanel = stored->showPanel;
        }
    }
    if (_traits.keepsRootOpen) _showOutlinePanel = true;
    // A selected node that the outline no longer has is dropped, and so is the selection when
    // nothing was stored.
    const bool known = stored && stored->selected && _model->outlineHasNode(*stored->selected);
    _selectedId->setValue(known ? stored->selected : std::nullopt);
    _outlineStateGraphId = graphId;
    // Set last, so that a save can only store the restored values.
    _outlineStateReady = true;
    refresh();
}

void TreeWorkspace::_persistOutlineState() {
    // Saves only a state that belongs to the graph on show. After a change of graph the flag is
    // false until its restore ends, so the folds of one graph are not written under the id of
    // another.
    if (!_outlineStateReady || _outlineStateGraphId != _graphId || !_store || !_traits.keepsOutlineState) return;
    // The task is not bound to the workspace, and the state is handed over complete at the call.
    detachTask(_store->saveOutlineState(_graphId, {_collapsed, _selectedId->value(), _showOutlinePanel}),
               treeWorkspaceSource);
}

void TreeWorkspace::updateInputs(TreeWorkspaceController *controller, const QString &graphId,
                                      const QList<std::shared_ptr<const void>> &content) {
    if (controller != _controller) {
        // Lets go of the old controller only if it still points here, since another workspace may
        // have taken it over.
        if (_controller && _controller->_state == this) _controller->_state = nullptr;
        _controller = controller;
        if (_controller && _initialized) _controller->_state = this;
    }
    if (graphId != _graphId) {
        _graphId = graphId;
        // Runs after the id was replaced, so _afterFrame ties the step to the new graph and does
        // not drop it.
        _afterFrame([this] {
            _selectedId->setValue(std::nullopt);
            _toolbarId->setValue(std::nullopt);
        });
        _collapsed.clear();
        _initializeOutlineState();
        // Forgets the last signature, so the refresh below schedules a new canvas and a fit even
        // if the display settings are the same for both graphs.
        _relayoutSignature.reset();
    }
    // Compares the pointers, not what they point to. A list of the same length with one other
    // object counts as replaced; an object changed in place does not, but the refresh below still
    // reads it.
    bool replaced = content.size() != _content.size();
    for (qsizetype i = 0; !replaced && i < content.size(); ++i) replaced = content[i].get() != _content[i].get();
    _content = content;
    if (replaced && _traits.reloadsChapters) _model->reloadOutlineChapters();
    refresh();
}

void TreeWorkspace::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The page is searched on show because the workspace may have been put under another parent
    // since it was built.
    if (_traits.reloadsChapters) _subscribeToRoute();
    _updateSidePanel();
}

void TreeWorkspace::_subscribeToRoute() {
    AppRoutePage *page = nullptr;
    // Walks up to the nearest page that holds this widget. If it is the one already known, the
    // connection stays as it is, so repeated shows do not add a second one.
    for (QWidget *widget = parentWidget(); widget && !page; widget = widget->parentWidget()) {
        page = qobject_cast<AppRoutePage *>(widget);
    }
    if (page == _routePage) return;
    QObject::disconnect(_routeSubscription);
    _routePage = page;
    if (!page) return;
    // A full page opened right on top of ours closed: chapters may have changed there.
    _routeSubscription = connect(appRouteObserver(), &AppRouteObserver::didPop, this,
                                 [this](QWidget *popped, QWidget *previous) {
                                     auto *closed = qobject_cast<AppRoutePage *>(popped);
                                     // Reloads only if our page is the one uncovered. A closed
                                     // page that is not opaque, and so left ours in view, is
                                     // ignored; a closed widget of another type counts as a full
                                     // page.
                                     if (!previous || previous != _routePage || (closed && !closed->isOpaque())) return;
                                     _model->reloadOutlineChapters();
                                 });
}

// The map, its canvas and the outline panel.

void TreeWorkspace::refresh() {
    // The outline is rebuilt before the map and the panel that present it, and the controls are
    // placed last.
    _model->buildOutline();
    _buildMapPane();
    _updateSidePanel();
    _placeControls();
}

void TreeWorkspace::_refreshFolding() {
    // The outline is read from the data alone: folding changes only what map and panel show.
    _buildMapPane();
    _updateSidePanel();
    _placeControls();
}

// Measures the whole window and not this widget, which may fill only a part of it.
bool TreeWorkspace::_isWideWindow() const { return window()->width() >= wideWindowWidth; }

void TreeWorkspace::_updateSidePanel() {
    const bool shown = _initialized && _showOutlinePanel && _isWideWindow();
    // The panel keeps its rows across rebuilds: its keyboard focus and scroll stay with them.
    _panelDivider->setVisible(shown);
    // First offers the existing panel to the kind for an update in place. If the kind declines,
    // the panel is dropped and a new one built below.
    if (shown && _sidePanelContent && _model->refreshOutlinePanel(_sidePanelContent)) {
        _sidePanel->setVisible(true);
        return;
    }
    if (_sidePanelContent) {
        _sidePanelContent->hide();
        // Deleted later, because a fold clicked in the panel leads here through _foldFromOutline
        // and refresh while the row is still handling the click.
        _sidePanelContent->deleteLater();
        _sidePanelContent = nullptr;
    }
    if (shown) {
        _sidePanelContent = _model->buildOutlinePanel(_sidePanel);
        if (_sidePanelContent) _sidePanel->layout()->addWidget(_sidePanelContent);
    }
    _sidePanel->setVisible(shown);
}

void TreeWorkspace::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Acts only when the panel's visibility no longer fits the window width, so dragging the
    // window edge does not rebuild the panel at every step.
    if (_initialized && _sidePanel->isVisible() != (_showOutlinePanel && _isWideWindow())) _updateSidePanel();
}

bool TreeWorkspace::eventFilter(QObject *watched, QEvent *event) {
    if (watched == _canvasArea && event->type() == QEvent::Resize) {
        // Each child placed by hand follows the new size here. The event is only watched and goes
        // on to the area as usual.
        if (_canvas) _canvas->setGeometry(_canvasArea->rect());
        if (_dragOverlay) _dragOverlay->setGeometry(_canvasArea->rect());
        _placeControls();
        _model->placeLayers();
    }
    return QWidget::eventFilter(watched, event);
}

void TreeWorkspace::_mountCanvas() {
    auto *view = new TreeGraphView(_canvasArea);
    view->setObjectName(_traits.canvasKeyPrefix + QString::number(_canvasGeneration));
    // Hooks, drag controller and selection are set before the view is shown, so it can answer the
    // first event and marks the selected node from the start.
    view->setHooks(_canvasHooks(view));
    view->setDragController(dragController());
    view->selection()->setValue(_selectedId->value());
    view->setGeometry(_canvasArea->rect());
    // The old canvas goes only after the new one is prepared. It is hidden at once but deleted
    // later, since the change may begin in one of its own events.
    if (_canvas) {
        _canvas->hide();
        _canvas->deleteLater();
    }
    _canvas = view;
    view->show();
    // A new child lies on top of its siblings, so the controls and the drag overlay are lifted
    // above the canvas again.
    if (_controls) _controls->raise();
    if (_dragOverlay) _dragOverlay->raise();
}

TreeGraphViewHooks TreeWorkspace::_canvasHooks(TreeGraphView *) {
    TreeGraphViewHooks hooks;
    // The hooks test the kind as well as the workspace: the destructor drops the kind first, while
    // the canvas and the guarded pointer still exist.
    const QPointer<TreeWorkspace> self(this);
    hooks.onClick = [self](const QString &nodeId) {
        if (self && self->_model) self->_model->cardTapped(nodeId);
    };
    hooks.onPress = [self](const QString &nodeId) {
        if (self && self->_model) self->_model->cardPressed(nodeId);
    };
    // The tap arrives from inside the toggle, which the rebuild deletes: it runs right after.
    hooks.onToggle = [self](const QString &nodeId) {
        QMetaObject::invokeMethod(
            self.data(), [self, nodeId] {
                if (self && self->_model) self->_model->cardToggled(nodeId);
            },
            Qt::QueuedConnection);
    };
    hooks.onLongPressStart = [self](const QString &nodeId, QPointF globalPoint) {
        if (!self) return false;
        self->_startNodeDrag(nodeId, globalPoint);
        // Tells the canvas whether the long press became a drag; a node that may not be dragged
        // gives false.
        return self->dragController()->dragging();
    };
    hooks.onLongPressEnd = [self] {
        if (self) self->_endNodeDrag();
    };
    // Falls back to the bare id when the workspace or its kind is gone.
    hooks.accessibleName = [self](const QString &nodeId) { return self && self->_model ? self->_model->accessibleNodeName(nodeId) : nodeId; };
    hooks.expandToolTip = _text(QStringLiteral("rhythmTree.view.expandNode"));
    hooks.collapseToolTip = _text(QStringLiteral("rhythmTree.view.collapseNode"));
    hooks.canvasName = _text(_traits.canvasNameKey);
    return hooks;
}

void TreeWorkspace::_retranslate() {
    if (_controls) {
        for (auto *button : _controls->findChildren<TreeCanvasControlButton *>()) {
            // The object name of each button is its text key, set in _buildCanvasControls.
            // Renaming a button would therefore also change the text looked up here.
            const QString text = _text(button->objectName());
            button->setToolTip(sharedPlainToolTip(text));
            button->setAccessibleName(text);
        }
    }
    // The hooks carry translated texts, so the canvas gets a full new set after a language change.
    if (_canvas) _canvas->setHooks(_canvasHooks(_canvas));
    if (_initialized) refresh();
}

void TreeWorkspace::_buildMapPane() {
    if (!_canvas) return;
    TreeWorkspaceVisibleGraph visible = _model->buildVisibleGraph();
    const TreeOrientation orientation = _settings.effectiveOrientation();
    const TreeEdgeAxis axis = treeEdgeAxisOf(orientation);
    // Collects the ids of cards with a fold button for the edge renderer, which is given them
    // along with the direction.
    QSet<QString> toggles;
    for (auto it = visible.cards.cbegin(); it != visible.cards.cend(); ++it) {
        if (it->hasToggle) toggles.insert(it.key());
    }
    auto renderer = createTreeEdgeRenderer(orientation, _settings.edgeStyle, toggles, _traits.edgeDash);
    // The graph is moved into the canvas, so from here on it must be read through
    // _canvas->graph().
    _canvas->setTree(std::move(visible.graph), visible.cards, createTreeLayout(orientation, renderer), axis);
    // The drag controller reads this axis through its inputs; it has to change together with the
    // layout.
    _dragAxis = axis;
    _hasLastGraph = true;
    // Each rebuild checks the signature, so a change of the display settings is noticed here
    // without a separate call.
    _scheduleRelayout();
}

TreeDragReorderController *TreeWorkspace::dragController() {
    // Built on first use and kept when the canvas is replaced. Its inputs are functions that look
    // up the current canvas, graph and axis at each call, so they do not hold on to a deleted
    // canvas.
    if (_dragController) return _dragController;
    const QPointer<TreeWorkspace> self(this);
    TreeDragReorderController::Inputs inputs;
    inputs.axis = [self] { return self ? self->_dragAxis : TreeEdgeAxis::horizontal; };
    inputs.mayDrag = [self](const QString &nodeId) { return self && self->_model && self->_model->mayDragNode(nodeId); };
    inputs.graph = [self]() -> const TreeGraph * {
        // Null until a map has been built, so a drag does not start from an empty graph.
        return self && self->_hasLastGraph && self->_canvas ? &self->_canvas->graph() : nullptr;
    };
    inputs.onReorder = [self](const QString &nodeId, int targetIndex) {
        if (self && self->_model) self->_model->handleReorder(nodeId, targetIndex);
    };
    inputs.transformation = [self] {
        return self && self->_canvas ? self->_canvas->transformation()->value() : QTransform();
    };
    inputs.canvasBox = _canvasArea;
    _dragController = new TreeDragReorderController(std::move(inputs), this);
    _dragOverlay = new TreeDragOverlay(
        _dragController,
        [self](const QString &nodeId, TreeEdgeAxis axis) {
            return self ? self->_buildDragGhost(nodeId, axis) : QPixmap();
        },
        _text(QStringLiteral("rhythmTree.view.dropHere")), _canvasArea);
    _dragOverlay->setGeometry(_canvasArea->rect());
    _dragOverlay->raise();
    return _dragController;
}

void TreeWorkspace::_startNodeDrag(const QString &nodeId, QPointF globalPoint) {
    // The toolbar disappears before the drag is tried. If begin refuses, it comes back for the
    // pressed node, so a long press on a node that cannot be dragged opens its toolbar.
    _toolbarId->setValue(std::nullopt);
    if (!dragController()->begin(nodeId, globalPoint)) _toolbarId->setValue(nodeId);
    else _draggingNodeId = nodeId;
}

void TreeWorkspace::_endNodeDrag() {
    TreeDragReorderController *controller = dragController();
    // Worked out before end, while dragging() still tells if there was a drag. After dragging node
    // a the toolbar opens on a; without a drag it stays on the node it had.
    const std::optional<QString> remembered =
        controller->dragging() ? std::optional<QString>(_draggingNodeId) : _toolbarId->value();
    _draggingNodeId.clear();
    controller->end();
    if (remembered) _toolbarId->setValue(remembered);
}

QPixmap TreeWorkspace::_buildDragGhost(const QString &nodeId, TreeEdgeAxis axis) {
    // An empty pixmap stands for a node that has left the outline, and likewise for a missing
    // canvas.
    if (!_model || !_model->outlineHasNode(nodeId)) return QPixmap();
    return _canvas ? _canvas->cardPixmap(nodeId) : QPixmap();
}

QString TreeWorkspace::_cardTitle(const QString &nodeId) const {
    const TreeCardItem *card = _canvas ? _canvas->card(nodeId) : nullptr;
    // A node without a card on the canvas, such as one inside a folded branch, is named by its id.
    return card ? card->content().title : nodeId;
}

void TreeWorkspace::_selectNode(const QString &nodeId) { _model->selectNode(nodeId); }

void TreeWorkspace::_selectOnce(const QString &nodeId) {
    // Both must match before the call is skipped: tapping the selected node after its toolbar was
    // closed opens the toolbar again and notifies the kind once more.
    if (_selectedId->value() == nodeId && _toolbarId->value() == nodeId) return;
    _selectedId->setValue(nodeId);
    _toolbarId->setValue(nodeId);
    _model->notifyNodeSelected(nodeId);
    _persistOutlineState();
}

// The viewport.

void TreeWorkspace::_scheduleRelayout() {
    const QString signature = _model->layoutSignature();
    if (_relayoutSignature == signature) return;
    // Stored before the step is scheduled. _relayoutCanvas calls refresh, which comes back here,
    // finds the same signature and stops; otherwise each relayout would schedule the next. Turning
    // the summary on, for example, changes the end of the default signature from false to true and
    // causes one relayout.
    _relayoutSignature = signature;
    _afterFrame([this] { _relayoutCanvas(); });
}

void TreeWorkspace::_relayoutCanvas() {
    // Gives the new canvas an object name different from the last one.
    ++_canvasGeneration;
    _mountCanvas();
    // The mounted canvas is empty until refresh hands it the tree. The fit waits for another turn,
    // when the tree is in place.
    refresh();
    _afterFrame([this] { _fitToViewport(); });
}

void TreeWorkspace::_fitToViewport() {
    if (!_canvas) return;
    // The world kind leaves the fit to the canvas; the others compute a matrix from the bounds of
    // their nodes.
    if (_traits.fitsWholeTree) {
        _canvas->controller()->fit(true);
        return;
    }
    const QSizeF area = _canvasArea->size();
    // Without a graph or a visible area there is nothing to compute from, so the canvas does its
    // own fit.
    if (!_hasLastGraph || area.isEmpty()) {
        _canvas->controller()->fit(true);
        return;
    }
    const std::optional<QTransform> fit =
        TreeWorkspaceViewport::fitMatrix(TreeWorkspaceViewport::nodeBounds(_canvas->graph()), area);
    // The view stays where it is if no matrix could be found.
    if (fit) _canvas->controller()->animateTo(*fit);
}

void TreeWorkspace::_zoomBy(qreal factor) {
    // The canvas fills the area: its zoom tools zoom about the area's centre.
    if (_canvas && !_canvasArea->size().isEmpty()) _canvas->zoomBy(factor);
}

void TreeWorkspace::_buildCanvasControls() {
    auto *panel = new TreeCanvasControlsPanel(_canvasArea);
    panel->setObjectName(_traits.name + QStringLiteral("-canvas-controls"));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(4, 6, 4, 6);
    column->setSpacing(2);
    const QColor iconColor = ThemeService::instance()->theme().scheme.onSurface;
    const QPointer<TreeWorkspace> self(this);
    // The buttons appear in this order from top to bottom. Each key gives the tool tip, the
    // accessible name and the object name that _retranslate reads.
    const struct {
        const char *icon;
        QString key;
        std::function<void()> action;
    } buttons[] = {
        {"add", _traits.zoomInKey, [self] { if (self) self->_zoomBy(zoomInFactor); }},
        {"remove", _traits.zoomOutKey, [self] { if (self) self->_zoomBy(zoomOutFactor); }},
        {"focusFrame", _traits.recenterKey, [self] { if (self) self->_recenter(); }},
    };
    for (const auto &button : buttons) {
        auto *control = new TreeCanvasControlButton(sharedLineIcon(QLatin1String(button.icon), iconColor, 20),
                                                    _text(button.key), button.action, panel);
        control->setObjectName(button.key);
        column->addWidget(control);
    }
    panel->adjustSize();
    _controls = panel;
    _controls->raise();
    _placeControls();
}

void TreeWorkspace::_placeControls() {
    if (!_controls) return;
    const QSize size = _controls->sizeHint();
    const bool toolbar = _model->showsNodeToolbar();
    const int bottom = toolbar ? _traits.controlsBottomInsetWithToolbar : _traits.controlsBottomInset;
    // Anchors the panel to the lower right corner. In an area 600 high, a panel 120 high with a
    // bottom inset of 20 starts at 600 - 20 - 120 = 460.
    _controls->setGeometry(_canvasArea->width() - controlsRightInset - size.width(),
                           _canvasArea->height() - bottom - size.height(), size.width(), size.height());
}

void TreeWorkspace::_toggleCollapse(const QString &nodeId) {
    // The position is taken before the map is rebuilt, since the new layout may move the node;
    // _settleAfterCollapseToggle compares the two.
    std::optional<QPointF> previous;
    if (_hasLastGraph && _canvas) {
        const int index = _canvas->graph().indexOf(nodeId);
        if (index >= 0) previous = _canvas->graph().node(index).position;
    }
    const bool wasCollapsed = _collapsed.contains(nodeId);
    // Opening goes through the kind, which may apply rules of its own, while folding only adds the
    // id here.
    if (wasCollapsed) _model->expandNode(nodeId);
    else _collapsed.insert(nodeId);
    _refreshFolding();
    // Selects the node without touching the toolbar, unlike a tap on the card.
    _selectedId->setValue(nodeId);
    _model->notifyNodeSelected(nodeId);
    _persistOutlineState();
    _settleAfterCollapseToggle(previous, wasCollapsed, nodeId);
}

void TreeWorkspace::_settleAfterCollapseToggle(std::optional<QPointF> previousPosition, bool expanded,
                                                    const QString &nodeId) {
    // Waits a turn so the positions are those of the new map, and looks the node up again because
    // it may be gone by then.
    _afterFrame([this, previousPosition, expanded, nodeId] {
        const QSizeF area = _canvasArea->size();
        if (!_canvas || !_hasLastGraph || area.isEmpty()) return;
        const TreeGraph &graph = _canvas->graph();
        const int index = graph.indexOf(nodeId);
        if (index < 0) return;
        const TreeGraphNode &node = graph.node(index);
        const QRectF box(node.position, node.size);
        std::optional<QRectF> revealed;
        // After opening, the node and its direct children together should come into view. A node
        // at (0, 0) of 100 by 40 with children of that size at (150, 0) and (150, 60) gives a box
        // of 250 by 100. After folding only the node counts.
        if (expanded && !graph.successors(index).isEmpty()) {
            QRectF united = box;
            for (int child : graph.successors(index)) {
                united = united.united(QRectF(graph.node(child).position, graph.node(child).size));
            }
            revealed = united;
        }
        const QTransform current = _canvas->transformation()->value();
        // Turns the area into canvas coordinates. At scale 2 without an offset, an area of 800 by
        // 600 shows 400 by 300 of the canvas.
        const QRectF visible = current.inverted().mapRect(QRectF(QPointF(0, 0), area));
        const QPointF shift = TreeWorkspaceViewport::settleShift(previousPosition, box, revealed, visible);
        // No shift means the node is already well placed, so no animation starts.
        if (shift.x() == 0 && shift.y() == 0) return;
        _canvas->controller()->animateTo(TreeWorkspaceViewport::shiftedMatrix(current, shift, _canvasScale(current)));
    });
}

// The sheet and the outline.

void TreeWorkspace::openDisplaySettingsForHost() { detachTask(this, _openDisplaySettings(), treeWorkspaceSource); }

UiTask<> TreeWorkspace::_openDisplaySettings() {
    AppSheetConfig config;
    config.title = _text(_traits.displayTitleKey);
    config.maxWidth = 640;
    config.showDragHandle = true;
    const double fraction = appSheetContentHeightFraction(this);
    // Equal lower and upper limits give the sheet a fixed height, whatever its content needs.
    config.minHeightFraction = fraction;
    config.maxHeightFraction = fraction;
    config.contentKey = _traits.name + QStringLiteral("-display-settings-sheet");
    config.dismissible = true;
    config.dragEnabled = true;
    config.headerSpacing = 12;
    // The texts are matched by position, so their order must follow the fields of Texts. Empty
    // single expansion texts stand for a kind without that setting.
    TreeDisplaySettingsSheet::Texts texts{
        _text(QStringLiteral("rhythmTree.view.orientation")),
        _text(QStringLiteral("rhythmTree.view.orientation.topBottom")),
        _text(QStringLiteral("rhythmTree.view.orientation.leftRight")),
        _text(QStringLiteral("rhythmTree.view.orientation.rightDown")),
        _text(QStringLiteral("rhythmTree.view.edgeStyle")),
        _text(QStringLiteral("rhythmTree.view.edgeStyle.curve")),
        _text(QStringLiteral("rhythmTree.view.edgeStyle.orthogonal")),
        _text(QStringLiteral("rhythmTree.view.edgeStyle.dashed")),
        _text(_traits.summaryToggleKey),
        _traits.singleExpandKey.isEmpty() ? QString() : _text(_traits.singleExpandKey),
        _traits.singleExpandHintKey.isEmpty() ? QString() : _text(_traits.singleExpandHintKey),
    };
    const QPointer<TreeWorkspace> self(this);
    AppSheet::Builder builder = [self, texts](AppSheetFrame &) -> QWidget * {
        auto *sheet = new TreeDisplaySettingsSheet(
            texts, [self] { return self ? self->_settings : TreeViewSettings{}; },
            [self](const TreeViewSettings &settings) {
                if (self) detachTask(self, self->_updatePreferences(settings), treeWorkspaceSource);
            });
        if (self) self->_displaySheet = sheet;
        return sheet;
    };
    // Named, not a temporary of the awaited call: the closing sheet resumes this frame.
    QCoro::Task<std::optional<QVariant>> shown = AppSheet::show(this, std::move(config), std::move(builder));
    co_await std::move(shown);
}

UiTask<> TreeWorkspace::_updatePreferences(TreeViewSettings settings) {
    // Choosing the value already set causes neither a rebuild nor a write.
    if (settings == _settings) co_return;
    // The new settings are shown before they are stored, so the view does not wait for the save
    // and keeps them even if the write is dropped.
    _settings = settings;
    refresh();
    // Single expansion is not part of the default signature, so switching it alone keeps the
    // canvas and its zoom.
    _scheduleRelayout();
    const std::shared_ptr<const TreeViewPreferencesStore> store = _store;
    if (store) co_await store->saveSettings(settings);
}

void TreeWorkspace::openOutlinePanel() {
    _model->buildOutline();
    if (_isWideWindow()) {
        // In a wide window the call switches the side panel on or off and saves that. In a narrow
        // one it opens the drawer and leaves the flag alone.
        _showOutlinePanel = !_showOutlinePanel;
        refresh();
        _persistOutlineState();
        return;
    }
    detachTask(this, _openOutlineDrawer(), treeWorkspaceSource);
}

UiTask<> TreeWorkspace::_openOutlineDrawer() {
    // Built without a parent, unlike the content of the side panel, and then handed to the drawer.
    QWidget *content = _model->buildOutlinePanel(nullptr);
    const QString label = _text(_traits.outlineTitleKey);
    co_await TreeOutlineDrawer::show(this, content, label, _traits.drawerClosesOnBarrierTap);
}

TreeDisplaySettingsSheet *TreeWorkspace::displaySettingsSheet() const { return _displaySheet; }

// Layers and gestures of the workspaces.

QLabel *TreeWorkspace::_makeCanvasHint(const QString &objectName) {
    auto *hint = new QLabel(_canvasArea);
    hint->setObjectName(objectName);
    hint->setTextFormat(Qt::PlainText);
    hint->setWordWrap(true);
    // The hint lies over the canvas, so clicks and drags must pass through it.
    hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    hint->hide();
    return hint;
}

void TreeWorkspace::_placeHintAndToolbar(QLabel *hint, QWidget *toolbar, int inset, int toolbarBottomInset,
                                              int toolbarHeight) {
    const QRect area = _canvasArea->rect();
    if (hint) {
        const int width = std::max(0, area.width() - 2 * inset);
        // The width is fixed first, because the height of wrapped text depends on it. An area 400
        // wide with an inset of 16 leaves 368.
        hint->setGeometry(inset, inset, width, hint->heightForWidth(width));
        hint->raise();
    }
    if (toolbar) {
        // Measured from the bottom edge: in an area 600 high, a bottom inset of 20 and a height of
        // 48 put the top at 532.
        toolbar->setGeometry(inset, area.height() - toolbarBottomInset - toolbarHeight,
                             std::max(0, area.width() - 2 * inset), toolbarHeight);
        toolbar->raise();
    }
}

void TreeWorkspace::_dropToolbar(QPointer<QWidget> &toolbar) {
    if (!toolbar) return;
    toolbar->hide();
    // The bar survives until control is back in the event loop, so it can be dropped from a click
    // on one of its own buttons. The caller's pointer is cleared at once.
    toolbar->deleteLater();
    toolbar = nullptr;
}

QWidget *TreeWorkspace::_makeNodeToolbar(const QString &objectName) {
    const AppColorScheme &colors = ThemeService::instance()->theme().scheme;
    auto *bar = new QWidget(_canvasArea);
    bar->setObjectName(objectName);
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    // A theme without the raised surface colour falls back to the plain surface.
    palette.setColor(QPalette::Window, colors.surfaceContainerHigh.isValid() ? colors.surfaceContainerHigh : colors.surface);
    bar->setPalette(palette);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 4, 8, 4);
    return bar;
}

QToolButton *TreeWorkspace::_makeToolbarButton(QWidget *bar, const QString &key, const QString &tip,
                                                    const QIcon &icon, std::function<void()> action, bool hides) {
    auto *control = new QToolButton(bar);
    control->setObjectName(key);
    control->setIcon(icon);
    control->setIconSize(QSize(20, 20));
    control->setAutoRaise(true);
    control->setToolTip(sharedPlainToolTip(tip));
    control->setAccessibleName(tip);
    const QPointer<TreeWorkspace> self(this);
    connect(control, &QToolButton::clicked, this, [self, action = std::move(action), hides] {
        if (!self) return;
        // The toolbar node is cleared before the action runs, so an action that needs the node
        // must have its id captured beforehand.
        if (hides) self->_toolbarId->setValue(std::nullopt);
        if (action) action();
    });
    return control;
}

TreeOutlineActions TreeWorkspace::_outlineActions(std::function<void(const QString &)> open) {
    const QPointer<TreeWorkspace> self(this);
    TreeOutlineActions actions;
    // The actions hold a guarded pointer and do nothing once the workspace is gone, because an
    // outline in a drawer is not a child built under the side panel.
    actions.select = [self](const QString &id) {
        if (self) self->_selectNode(id);
    };
    actions.open = [self, open = std::move(open)](const QString &id) {
        if (self && open) open(id);
    };
    actions.toggle = [self](const QString &id, bool expanded) {
        if (self) self->_foldFromOutline(id, expanded);
    };
    return actions;
}

void TreeWorkspace::_foldFromOutline(const QString &nodeId, bool expanded) {
    // Compares the folds before and after, ignoring their order. Folding a node that is already
    // folded changes nothing and so causes no rebuild and no save.
    const TreeIdSet before = _collapsed;
    if (expanded) _model->expandNode(nodeId);
    else _collapsed.insert(nodeId);
    if (_collapsed == before) return;
    refresh();
    _persistOutlineState();
}

void TreeWorkspace::_notePress(const QString &nodeId) {
    // Remembers at the press whether the node was selected, because the selection may change
    // before the tap is reported.
    _pressed = std::make_pair(nodeId, _selectedId->value() == nodeId);
}

bool TreeWorkspace::_tapFindsSelected(const QString &nodeId) {
    // The state noted at the press wins for the same node: if a was unselected when pressed and
    // selected since, the answer is still false. For another node, or without a press, the current
    // selection counts.
    const bool selected = _pressed && _pressed->first == nodeId ? _pressed->second : _selectedId->value() == nodeId;
    // A press answers one tap only; the next one needs its own.
    _pressed.reset();
    return selected;
}

} // namespace inkvale
