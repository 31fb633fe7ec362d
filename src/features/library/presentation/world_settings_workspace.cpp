/*
 * Connects the shared tree workspace to a work's world settings: the host's nodes and edges become
 * an outline, the outline becomes the map's visible graph, and user actions go back out through
 * the host's callbacks. buildOutline() fills _outline and the id index, and must have run before
 * the toolbar, the names and the reader can find a node. The toolbar follows the workspace's
 * toolbar id and is dropped and made anew rather than edited. The reader opens in a coroutine,
 * started from a tap on a card or from the outline panel.
 */
#include "features/library/presentation/world_settings_workspace.h"

#include "app/platform/app_tasks.h"
#include "app/theme_service.h"
#include "features/library/presentation/world_map_node_card.h"
#include "features/library/presentation/world_outline_panel.h"
#include "features/library/presentation/world_outline_reader_sheet.h"
#include "shared/presentation/shared_line_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include <functional>

namespace inkvale {

namespace {

constexpr QLatin1StringView worldWorkspaceSource{"world-workspace"};

std::shared_ptr<const WorldSettingsViewPreferencesStore> worldStoreOr(
    std::shared_ptr<const WorldSettingsViewPreferencesStore> store) {
    // One fallback store is shared by all workspaces that are given none; it is made on the first
    // call and kept until the program ends.
    static const auto shared = std::make_shared<const WorldSettingsViewPreferencesStore>();
    return store ? std::move(store) : shared;
}

} // namespace

WorldSettingsKind::WorldSettingsKind(WorldSettingsWorkspaceParams params)
    : TreeMapKind(TreeWorkspaceKind::world), _params(std::move(params)) {
    _nodeSignature = WorldSettingsOutline::nodeSignature(_params.nodes, _params.edges);
    readerOpener = showWorldReaderSheet;
}

WorldSettingsKind::~WorldSettingsKind() = default;

// Does the set-up that needs the workspace: the kind is constructed before its TreeWorkspace, so
// this cannot go in the constructor. From here on, a change of the toolbar id rebuilds the
// toolbar.
void WorldSettingsKind::attach() {
    TreeWorkspace &ws = workspace();
    ws.setObjectName(QStringLiteral("world-settings-workspace"));
    ws.setAutoFillBackground(true);
    QPalette palette = ws.palette();
    const AppColorScheme &colors = ThemeService::instance()->theme().scheme;
    palette.setColor(QPalette::Window, colors.surfaceContainerLowest.isValid() ? colors.surfaceContainerLowest : colors.surface);
    ws.setPalette(palette);
    connect(ws.toolbarId(), &TreeSelectionHolder::changed, this, [this] { _buildNodeToolbar(); });
    _emptyHint = ws._makeCanvasHint(QStringLiteral("world-empty-hint"));
}

// The static_cast of kindModel() is valid because the base was handed a WorldSettingsKind right
// here. _world must stay declared before readerOpener: members are initialised in declaration
// order, and the reference binds through _world.
WorldSettingsWorkspace::WorldSettingsWorkspace(WorldSettingsWorkspaceParams params, QWidget *parent)
    : TreeWorkspace(std::make_unique<WorldSettingsKind>(params), params.controller,
                    worldStoreOr(params.preferencesStore), graphKey, {}, parent),
      _world(static_cast<WorldSettingsKind *>(&kindModel())), readerOpener(_world->readerOpener) {}

WorldSettingsWorkspace::~WorldSettingsWorkspace() = default;

void WorldSettingsKind::setParams(WorldSettingsWorkspaceParams params) {
    // A selection reported to the host comes back as the same inputs: rebuilding thousands of
    // cards for it would be wasted, so only changed nodes or edges rebuild.
    const bool sameData = params.nodes == _params.nodes && params.edges == _params.edges;
    // Both comparisons have to come before the move below, which overwrites the old values and
    // empties params.
    const bool readOnlyChanged = params.readOnly != _params.readOnly;
    // The store given at construction is kept; another one in the new inputs is ignored.
    params.preferencesStore = _params.preferencesStore;
    _params = std::move(params);
    if (sameData) {
        if (_params.controller != workspace().controller()) workspace().updateInputs(_params.controller, graphKey, {});
        if (readOnlyChanged) _buildNodeToolbar();
        return;
    }
    // Renewed before updateInputs() because layoutSignature() includes it; with the old value,
    // changed nodes would still report the old signature.
    _nodeSignature = WorldSettingsOutline::nodeSignature(_params.nodes, _params.edges);
    workspace().updateInputs(_params.controller, graphKey, {});
    // The buttons hold copies of their node, so new data needs new buttons even while the same
    // node stays selected.
    _buildNodeToolbar();
}

QString WorldSettingsKind::text(const QString &key) const { return worldWorkspaceText(key); }

QString WorldSettingsKind::layoutSignature() const {
    // The data is part of the signature, so changed nodes can give a new one even under the same
    // view settings.
    return TreeMapKind::layoutSignature() + QLatin1Char('\n') + _nodeSignature;
}

// Rebuilds the outline and then the index, whose values are raw pointers into _outline. The two
// have to change together: once _outline is assigned, the old pointers dangle. A pointer from
// _node() must therefore not be kept across a rebuild.
void WorldSettingsKind::buildOutline() {
    qsizetype total = 0;
    _outline = WorldSettingsOutline::_buildOutline(_params.nodes, _params.edges, &total);
    _totalEntryCount = total;
    _index.clear();
    const std::function<void(const WorldOutlineNode &)> index = [&](const WorldOutlineNode &node) {
        // The first node of an id wins, as a depth-first search would find it.
        if (!_index.contains(node.id)) _index.insert(node.id, &node);
        for (const WorldOutlineNode &child : node.children) index(child);
    };
    index(_outline);
    if (_emptyHint) {
        _emptyHint->setText(worldWorkspaceText(QStringLiteral("worldWorkspaceEmptyHint")));
        _emptyHint->setVisible(_totalEntryCount == 0);
        placeLayers();
    }
}

const WorldOutlineNode *WorldSettingsKind::_node(const QString &nodeId) const { return _index.value(nodeId); }

QWidget *WorldSettingsKind::outlinePanel() const {
    QWidget *side = workspace().outlineSidePanel();
    // isVisibleTo() asks whether the panel would show once the workspace does, so the answer does
    // not depend on the window being on screen.
    if (!side || !side->isVisibleTo(&workspace())) return nullptr;
    return side->findChild<WorldOutlinePanel *>();
}

// Walks the outline depth first, adding a card for each node it reaches and an edge from its
// parent. A folded node keeps its card and toggle, but its subtree is left out: a category with 3
// childless entries gives 4 cards when open and 1 when folded. The root is passed parent -1 and so
// gets no edge.
TreeWorkspaceVisibleGraph WorldSettingsKind::buildVisibleGraph() {
    TreeWorkspaceVisibleGraph visible;
    if (workspace().canvas()) {
        workspace().canvas()->setEdgePen(QPen(ThemeService::instance()->theme().scheme.outlineVariant, 2.4, Qt::SolidLine,
                                  Qt::RoundCap, Qt::RoundJoin));
    }
    const bool summaries = workspace().viewSettings().showSummary;
    const QFont cardFont = workspace().font();
    const std::function<void(const WorldOutlineNode &, int)> add = [&](const WorldOutlineNode &node, int parent) {
        const int index = visible.graph.addNode(node.id);
        if (parent >= 0) visible.graph.addEdge(parent, index);
        const bool folded = workspace().collapsedIds().contains(node.id);
        // A category shows its entry count and an entry with children its organization count, with
        // the accent. A childless entry has no count line, so its text serves as the accessible
        // description.
        QString countLine;
        bool accent = false;
        if (node.level == WorldNodeLevel::category) {
            countLine = worldEntryBadgeLabel(node.entryCount());
        } else if (node.level == WorldNodeLevel::entry && !node.children.isEmpty()) {
            countLine = worldOrganizationBadgeLabel(node.entryCount());
            accent = true;
        }
        const QString &text = node.content;
        TreeCardContent content;
        content.title = node.title;
        content.summary = text;
        content.hasToggle = !node.children.isEmpty();
        content.collapsed = folded;
        // The summary switch affects just the text given to the card's face; content.summary is
        // filled either way.
        content.face = std::make_shared<WorldMapNodeCard>(node, countLine, accent, summaries ? text : QString(), cardFont);
        content.accessibleDescription = countLine.isEmpty() ? text : countLine;
        visible.cards.insert(node.id, content);
        if (folded) return;
        for (const WorldOutlineNode &child : node.children) add(child, index);
    };
    add(_outline, -1);
    // Until this is set, _canReorderNode() refuses every node.
    _mapBuilt = true;
    return visible;
}

// Joins level, title and, where it applies, a count. A category gets its count even at zero, while
// a childless entry reads as level and title alone. An unknown id is returned as it is.
QString WorldSettingsKind::accessibleNodeName(const QString &nodeId) const {
    const WorldOutlineNode *node = _node(nodeId);
    if (!node) return nodeId;
    QString name = worldLevelLabel(node->level) + QStringLiteral(": ") + node->title;
    if (node->level == WorldNodeLevel::root) name += QStringLiteral(", ") + worldSummaryInline(node->entryCount(), _totalEntryCount);
    else if (node->level == WorldNodeLevel::category || !node->children.isEmpty()) {
        name += QStringLiteral(", ") + worldEntryBadgeLabel(node->entryCount());
    }
    return name;
}

void WorldSettingsKind::placeLayers() {
    workspace()._placeHintAndToolbar(_emptyHint, _toolbar, toolbarInset, toolbarBottomInset, toolbarHeight);
}

// Selection and the reader.

void WorldSettingsKind::_hideNodeToolbar() { workspace().toolbarId()->setValue(std::nullopt); }

void WorldSettingsKind::notifyNodeSelected(const QString &nodeId) {
    const WorldOutlineNode *node = _node(nodeId);
    if (!node || !node->node || !_params.onSelectNode) return;
    // Copied before the call because the host may answer with new inputs, and a rebuilt outline
    // would leave the node pointer dangling. handleReorder() copies for the same reason.
    const StoryGraphNode graphNode = *node->node;
    _params.onSelectNode(graphNode);
}

void WorldSettingsKind::cardPressed(const QString &nodeId) {
    workspace()._notePress(nodeId);
    selectNode(nodeId);
}

// Opens the reader only when _tapFindsSelected() answers true; any other tap just selects. The
// task is detached because a tap handler cannot wait for the reader to close.
void WorldSettingsKind::cardTapped(const QString &nodeId) {
    if (!workspace()._tapFindsSelected(nodeId)) {
        selectNode(nodeId);
        return;
    }
    detachTask(_openNodeReader(nodeId), worldWorkspaceSource);
}

// nodeId is taken by value so that it lives in the coroutine frame, independent of the caller's
// string.
QCoro::Task<> WorldSettingsKind::_openNodeReader(QString nodeId) {
    const WorldOutlineNode *found = _node(nodeId);
    if (!found) co_return;
    const WorldOutlineNode node = *found;
    workspace().selectedId()->setValue(nodeId);
    notifyNodeSelected(nodeId);
    // The host may have rebuilt or closed the workspace in answer to the selection.
    const QPointer<WorldSettingsKind> self(this);
    if (!self || !self->readerOpener) co_return;
    // Built from the inputs held after the selection callback, as a separate tree that later
    // changes to _outline do not touch.
    const WorldOutlineNode root = WorldSettingsOutline::_buildOutline(self->_params.nodes, self->_params.edges);
    const WorldReaderOpener opener = self->readerOpener;
    QWidget *context = &self->workspace();
    co_await opener(context, node, root);
}

// Folding and reordering.

void WorldSettingsKind::expandNode(const QString &nodeId) {
    TreeIdSet collapsed = workspace().collapsedIds();
    collapsed.remove(nodeId);
    workspace()._setCollapsedIds(collapsed);
}

// Growth entries and the unassigned group stay where they are, and a node without a graph node has
// nothing to hand to onReorderEntry. A node with no category passes the last test, since an empty
// optional compares unequal to growth.
bool WorldSettingsKind::_canReorderNode(const QString &nodeId) const {
    if (_params.readOnly || !_mapBuilt || !_params.onReorderEntry) return false;
    const WorldOutlineNode *node = _node(nodeId);
    return node && node->node && !node->isUnassignedGroup && node->category != WorldEntryCategory::growth;
}

void WorldSettingsKind::handleReorder(const QString &nodeId, int targetIndex) {
    const WorldOutlineNode *node = _node(nodeId);
    if (!node || !node->node || _params.readOnly || !_params.onReorderEntry) return;
    const StoryGraphNode graphNode = *node->node;
    _params.onReorderEntry(graphNode, targetIndex);
}

// The toolbar.

bool WorldSettingsKind::showsNodeToolbar() const {
    // The id can outlast its node, for example after an entry is deleted, so it must also be found
    // in the outline.
    const std::optional<QString> id = workspace().toolbarId()->value();
    return !_params.readOnly && id && _node(*id);
}

// Removes the old bar before deciding whether a new one is due, so clearing the toolbar id or
// turning read-only leaves no buttons behind. Past the early return, the id is set and its node
// exists, which the dereferences below rely on.
void WorldSettingsKind::_buildNodeToolbar() {
    TreeWorkspace::_dropToolbar(_toolbar);
    workspace()._placeControls();
    if (!showsNodeToolbar()) return;
    const WorldOutlineNode node = *_node(*workspace().toolbarId()->value());
    const AppColorScheme &colors = ThemeService::instance()->theme().scheme;
    QWidget *bar = workspace()._makeNodeToolbar(QStringLiteral("world-node-toolbar"));
    auto *row = static_cast<QHBoxLayout *>(bar->layout());
    const QPointer<WorldSettingsKind> self(this);
    const auto button = [&](const char *key, const QString &tip, const QString &icon, const QColor &color,
                            std::function<void()> action, bool hides) {
        return workspace()._makeToolbarButton(bar, QString::fromLatin1(key), tip, sharedLineIcon(icon, color, 20), std::move(action),
                                  hides);
    };
    // The node decides what can be added: a category takes an entry of its own kind, a region
    // takes a faction beneath it, and a faction takes a sibling, with its own region as the
    // parent. Any other node leaves category empty and gets no add button.
    if (_params.onAddEntry && !node.isUnassignedGroup) {
        std::optional<WorldEntryCategory> category;
        std::optional<StoryGraphNode> parent;
        const char *key = "world-toolbar-add-faction";
        QString tip;
        if (node.level == WorldNodeLevel::category && node.category) {
            category = node.category;
            key = "world-toolbar-add-entry";
            tip = worldWorkspaceText(QStringLiteral("worldWorkspaceAddCategory"),
                                     {{QStringLiteral("category"), worldCategoryLabel(*node.category)}});
        } else if (node.node && node.category == WorldEntryCategory::region) {
            category = WorldEntryCategory::faction;
            parent = node.node;
            tip = worldWorkspaceText(QStringLiteral("worldWorkspaceAddFaction"));
        } else if (node.node && node.category == WorldEntryCategory::faction) {
            category = WorldEntryCategory::faction;
            parent = WorldSettingsOutline::_regionParentOf(*node.node, _params.nodes, _params.edges);
            tip = worldWorkspaceText(QStringLiteral("worldWorkspaceAddSiblingFaction"));
        }
        if (category) {
            const WorldEntryCategory chosen = *category;
            row->addWidget(button(key, tip, QStringLiteral("add"), colors.onSurface,
                                  [self, chosen, parent] {
                                      // The callback is read from _params at the click, because
                                      // setParams() can replace the callbacks without rebuilding
                                      // this bar.
                                      if (self && self->_params.onAddEntry) self->_params.onAddEntry(chosen, parent);
                                  },
                                  true));
        }
    }
    // Added even without an add button, so edit and delete keep their place at the far end.
    row->addStretch(1);
    if (node.node) {
        const StoryGraphNode target = *node.node;
        if (_params.onEditNode) {
            row->addWidget(button("world-toolbar-edit", worldWorkspaceText(QStringLiteral("worldWorkspaceEditEntry")),
                                  QStringLiteral("pencil"), colors.onSurface,
                                  [self, target] {
                                      if (self && self->_params.onEditNode) self->_params.onEditNode(target);
                                  },
                                  false));
        }
        if (_params.onDeleteNode) {
            row->addWidget(button("world-toolbar-delete", worldWorkspaceText(QStringLiteral("worldWorkspaceDeleteEntry")),
                                  QStringLiteral("delete"), colors.error,
                                  [self, target] {
                                      if (self && self->_params.onDeleteNode) self->_params.onDeleteNode(target);
                                  },
                                  true));
        }
    }
    // Must be set before placeLayers(), which positions the widget _toolbar points to.
    _toolbar = bar;
    placeLayers();
    bar->show();
}

QWidget *WorldSettingsKind::buildOutlinePanel(QWidget *parent) {
    const QPointer<WorldSettingsKind> self(this);
    const TreeOutlineActions actions = workspace()._outlineActions([self](const QString &id) {
        if (self) detachTask(self->_openNodeReader(id), worldWorkspaceSource);
    });
    // The panel shares the workspace's selection holder, whereas the outline, the total and the
    // folded ids are handed over again by refreshOutlinePanel().
    return new WorldOutlinePanel(_outline, _totalEntryCount, workspace().selectedId(), workspace().collapsedIds(), actions, parent);
}

bool WorldSettingsKind::refreshOutlinePanel(QWidget *panel) {
    auto *outline = qobject_cast<WorldOutlinePanel *>(panel);
    return outline && outline->refresh(_outline, _totalEntryCount, workspace().collapsedIds());
}

QCoro::Task<> WorldSettingsKind::updatePreferences(WorldSettingsViewPreferences preferences) {
    const TreeViewSettings settings = preferences.toSettings();
    co_await workspace()._updatePreferences(settings);
}

} // namespace inkvale
