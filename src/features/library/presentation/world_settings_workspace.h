#pragma once

#include "features/library/presentation/world_settings_outline.h"
#include "features/library/presentation/world_settings_view_preferences.h"
#include "features/story/presentation/tree_workspace.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;

namespace inkvale {

// The host's handle on the world workspace: outline and display settings reach the workspace
// attached to it, and do nothing while none is.
class WorldWorkspaceController : public TreeWorkspaceController {
    Q_OBJECT
public:
    using TreeWorkspaceController::TreeWorkspaceController;
};

// What the host hands the workspace on every rebuild. The workspace never writes: every change
// goes back through these callbacks, and a callback left empty has no button.
struct WorldSettingsWorkspaceParams {
    QList<StoryGraphNode> nodes;
    QList<StoryGraphEdge> edges;
    std::function<void(const StoryGraphNode &)> onSelectNode;
    std::function<void(const StoryGraphNode &)> onEditNode;
    std::function<void(const StoryGraphNode &)> onDeleteNode;
    // An organization comes with the region it goes under, when there is one.
    std::function<void(WorldEntryCategory, const std::optional<StoryGraphNode> &parent)> onAddEntry;
    std::function<void(const StoryGraphNode &, int index)> onReorderEntry;
    WorldWorkspaceController *controller = nullptr;
    std::shared_ptr<const WorldSettingsViewPreferencesStore> preferencesStore;
    // A sample, archived or trashed work: no toolbar and no drags; reading and folding stay.
    bool readOnly = false;
};

// Opens the reader of a node over a fresh outline; completes when it closes.
using WorldReaderOpener = std::function<QCoro::Task<>(QWidget *context, WorldOutlineNode node, WorldOutlineNode root)>;

// A work's world settings as one tree shown twice: an outline beside the map (or in a drawer on a
// narrow window) and a zoomable map of cards with a toolbar for the selected node. The kind of
// the workspace below.
class WorldSettingsKind : public TreeMapKind {
    Q_OBJECT
public:
    static constexpr int toolbarHeight = 48;
    static constexpr int toolbarInset = 12;
    static constexpr int toolbarBottomInset = 24;
    static constexpr QLatin1StringView graphKey{"world"};

    explicit WorldSettingsKind(WorldSettingsWorkspaceParams params);
    ~WorldSettingsKind() override;

    // New inputs from the host. The same nodes and edges only take the new callbacks.
    void setParams(WorldSettingsWorkspaceParams params);
    const WorldSettingsWorkspaceParams &params() const { return _params; }

    const WorldOutlineNode &outline() const { return _outline; }
    qsizetype totalEntryCount() const { return _totalEntryCount; }
    const QString &nodeSignature() const { return _nodeSignature; }
    QWidget *nodeToolbar() const { return _toolbar; }
    QLabel *emptyHint() const { return _emptyHint; }
    // The outline panel on a wide window while it is open, else null.
    QWidget *outlinePanel() const;

    // How the reader opens: the reader sheet, unless a test puts another here.
    WorldReaderOpener readerOpener;

    QCoro::Task<> updatePreferences(WorldSettingsViewPreferences preferences);
    QCoro::Task<> _openNodeReader(QString nodeId);
    void _hideNodeToolbar();
    bool _canReorderNode(const QString &nodeId) const;
    const WorldOutlineNode *_node(const QString &nodeId) const;

    void attach() override;
    void buildOutline() override;
    bool outlineHasNode(const QString &nodeId) const override { return _node(nodeId) != nullptr; }
    std::optional<QString> outlineRootId() const override { return _outline.id; }
    TreeWorkspaceVisibleGraph buildVisibleGraph() override;
    void expandNode(const QString &nodeId) override;
    QWidget *buildOutlinePanel(QWidget *parent) override;
    bool refreshOutlinePanel(QWidget *panel) override;
    bool mayDragNode(const QString &nodeId) const override { return _canReorderNode(nodeId); }
    void handleReorder(const QString &nodeId, int targetIndex) override;
    void notifyNodeSelected(const QString &nodeId) override;
    void cardPressed(const QString &nodeId) override;
    void cardTapped(const QString &nodeId) override;
    QString accessibleNodeName(const QString &nodeId) const override;
    bool showsNodeToolbar() const override;
    QString text(const QString &key) const override;
    QString layoutSignature() const override;
    void placeLayers() override;

private:
    void _buildNodeToolbar();

    WorldSettingsWorkspaceParams _params;
    WorldOutlineNode _outline;
    QHash<QString, const WorldOutlineNode *> _index;
    qsizetype _totalEntryCount = 0;
    QString _nodeSignature;
    bool _mapBuilt = false;
    QPointer<QWidget> _toolbar;
    QLabel *_emptyHint = nullptr;
};

// The tree workspace of the world kind, as hosts and tests hold it.
class WorldSettingsWorkspace : public TreeWorkspace {
    Q_OBJECT
public:
    static constexpr int toolbarHeight = WorldSettingsKind::toolbarHeight;
    static constexpr int toolbarInset = WorldSettingsKind::toolbarInset;
    static constexpr int toolbarBottomInset = WorldSettingsKind::toolbarBottomInset;
    static constexpr auto graphKey = WorldSettingsKind::graphKey;

    explicit WorldSettingsWorkspace(WorldSettingsWorkspaceParams params, QWidget *parent = nullptr);
    ~WorldSettingsWorkspace() override;

    WorldSettingsKind &world() const { return *_world; }

    void setParams(WorldSettingsWorkspaceParams params) { _world->setParams(std::move(params)); }
    const WorldSettingsWorkspaceParams &params() const { return _world->params(); }
    const WorldOutlineNode &outline() const { return _world->outline(); }
    qsizetype totalEntryCount() const { return _world->totalEntryCount(); }
    const QString &nodeSignature() const { return _world->nodeSignature(); }
    WorldSettingsViewPreferences preferences() const { return WorldSettingsViewPreferences::of(viewSettings()); }
    TreeSelectionHolder *focusedNodeId() const { return selectedId(); }
    TreeSelectionHolder *toolbarNodeId() const { return toolbarId(); }
    QWidget *nodeToolbar() const { return _world->nodeToolbar(); }
    QLabel *emptyHint() const { return _world->emptyHint(); }
    QWidget *outlinePanel() const { return _world->outlinePanel(); }

    QCoro::Task<> updatePreferences(WorldSettingsViewPreferences preferences) {
        return _world->updatePreferences(std::move(preferences));
    }
    QCoro::Task<> _openNodeReader(QString nodeId) { return _world->_openNodeReader(std::move(nodeId)); }
    void _hideNodeToolbar() { _world->_hideNodeToolbar(); }
    bool _canReorderNode(const QString &nodeId) const { return _world->_canReorderNode(nodeId); }
    const WorldOutlineNode *_node(const QString &nodeId) const { return _world->_node(nodeId); }
    QString _accessibleNodeName(const QString &nodeId) const { return _world->accessibleNodeName(nodeId); }

private:
    WorldSettingsKind *_world;

public:
    // The kind's reader opener, by reference.
    WorldReaderOpener &readerOpener;
};

} // namespace inkvale
