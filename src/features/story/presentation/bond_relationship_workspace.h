#pragma once

#include "app/platform/ui_task.h"
#include "features/story/domain/story_graph_bundle.h"
#include "features/story/domain/bond_relationship_outline.h"
#include "features/story/domain/story_character_profile.h"
#include "features/story/presentation/bond_map_node_card.h"
#include "features/story/presentation/tree_display_settings_sheet.h"
#include "features/story/presentation/tree_workspace.h"

#include <QHash>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;

namespace inkvale {

class StoryCharacterAvatar;

// What the host hands the relationship map on every rebuild. The map never writes: every change
// goes back through these actions and the host rebuilds it with a fresh bundle.
struct BondRelationshipWorkspaceParams {
    StoryGraphBundle bundle;
    QString workTitle;
    std::optional<QString> workSummary;
    BondRelationshipWorkspaceController *controller = nullptr;
    std::function<void(const BondOutlineNode &)> onNodeSelected;
    std::function<void()> onAddRelationship;
    std::function<void(const BondOutlineNode &)> onAddEvent;
    std::function<void(const BondOutlineNode &)> onEditNode;
    std::function<void(const BondOutlineNode &)> onDeleteNode;
    std::function<void(const BondOutlineNode &, int targetIndex)> onReorderRelationship;
    std::function<QCoro::Task<std::optional<StoryCharacterProfile>>(QString characterBlockId)> loadCharacterProfile;
    std::shared_ptr<const BondRelationshipViewPreferencesStore> preferencesStore;
    // A sample, archived or trashed work: nothing is added, edited, deleted or moved.
    bool readOnly = false;
};

// Opens the reader of a node; the call completes when it closes.
using BondNodeReaderOpener = std::function<QCoro::Task<>(QWidget *context, std::optional<StoryCharacterProfile> profile,
                                                         BondOutlineNode node, BondRelationshipOutline outline)>;

// The relationship map of a work: the protagonist, a node per character lane and the lane's
// events as a foldable tree, a toolbar for the selected node, the outline beside it, and lanes
// reordered by dragging. The kind of the workspace below.
class BondRelationshipKind : public TreeMapKind {
    Q_OBJECT
public:
    static constexpr int toolbarHeight = 48;
    static constexpr int layerInset = 12;

    explicit BondRelationshipKind(BondRelationshipWorkspaceParams params);
    ~BondRelationshipKind() override;

    // The host rebuilt the map with new inputs.
    void setParams(BondRelationshipWorkspaceParams params);
    const BondRelationshipWorkspaceParams &params() const { return _params; }

    const BondRelationshipOutline &outline() const { return _outline; }
    // The toolbar of the toolbar node, or null while none is shown.
    QWidget *nodeToolbar() const { return _toolbar; }
    // The hint shown while the work has no lanes, or null.
    QLabel *emptyHint() const { return _emptyHint; }
    // Pictures of avatars that loaded, by address.
    const BondAvatarPictures &avatarPictures() const { return *_avatarPictures; }
    // True once every avatar the map asked for has loaded or failed.
    bool avatarsSettled() const;

    // How the reader is opened: the node reader sheet, unless a host or a test puts another here.
    BondNodeReaderOpener readerOpener;

    UiTask<> _openNodeReader(QString nodeId);
    UiTask<std::optional<StoryCharacterProfile>> _resolveCharacterProfile(BondOutlineNode node);
    // The profile a lane's payload describes when the library has none for it.
    static StoryCharacterProfile _profileFromPayload(const BondOutlineNode &node, const QString &workId);
    static Json _decodeBondPayload(const QString &payloadJson);
    static QStringList _readBondStringList(const Json &value);

    bool _canReorderNode(const QString &nodeId) const;
    // A node of the current outline, or null.
    const BondOutlineNode *_node(const QString &nodeId) const;

    void attach() override;
    void buildOutline() override;
    bool outlineHasNode(const QString &nodeId) const override { return _outline.nodesById.contains(nodeId); }
    std::optional<QString> outlineRootId() const override { return _outline.root.id; }
    TreeWorkspaceVisibleGraph buildVisibleGraph() override;
    void expandNode(const QString &nodeId) override;
    QWidget *buildOutlinePanel(QWidget *parent) override;
    bool refreshOutlinePanel(QWidget *panel) override;
    bool mayDragNode(const QString &nodeId) const override { return _canReorderNode(nodeId); }
    void handleReorder(const QString &nodeId, int targetIndex) override;
    void notifyNodeSelected(const QString &nodeId) override;
    void cardPressed(const QString &nodeId) override;
    void cardTapped(const QString &nodeId) override;
    bool showsNodeToolbar() const override;
    void placeLayers() override;

private:
    QString _textWith(const QString &key, const QHash<QString, QString> &args) const;
    void _buildNodeToolbar();
    void _updateEmptyHint();
    void _loadAvatar(const QString &uri, const QString &title);
    BondMapNodeCard::Lines _cardLines(const BondOutlineNode &node) const;

    BondRelationshipWorkspaceParams _params;
    BondRelationshipOutline _outline;
    QPointer<QWidget> _toolbar;
    QLabel *_emptyHint = nullptr;
    std::shared_ptr<BondAvatarPictures> _avatarPictures = std::make_shared<BondAvatarPictures>();
    // The faces of the last build, kept while their node reads the same.
    QHash<QString, std::shared_ptr<const TreeMapCard>> _faces;
    QHash<QString, QPointer<StoryCharacterAvatar>> _avatarLoaders;
};

// The tree workspace of the relationship kind, as hosts and tests hold it.
class BondRelationshipWorkspace : public TreeWorkspace {
    Q_OBJECT
public:
    static constexpr int toolbarHeight = BondRelationshipKind::toolbarHeight;
    static constexpr int layerInset = BondRelationshipKind::layerInset;

    explicit BondRelationshipWorkspace(BondRelationshipWorkspaceParams params, QWidget *parent = nullptr);
    ~BondRelationshipWorkspace() override;

    BondRelationshipKind &bond() const { return *_bond; }

    void setParams(BondRelationshipWorkspaceParams params) { _bond->setParams(std::move(params)); }
    const BondRelationshipWorkspaceParams &params() const { return _bond->params(); }
    const BondRelationshipOutline &outline() const { return _bond->outline(); }
    QWidget *nodeToolbar() const { return _bond->nodeToolbar(); }
    QLabel *emptyHint() const { return _bond->emptyHint(); }
    const BondAvatarPictures &avatarPictures() const { return _bond->avatarPictures(); }
    bool avatarsSettled() const { return _bond->avatarsSettled(); }

    UiTask<> _openNodeReader(QString nodeId) { return _bond->_openNodeReader(std::move(nodeId)); }
    UiTask<std::optional<StoryCharacterProfile>> _resolveCharacterProfile(BondOutlineNode node) {
        return _bond->_resolveCharacterProfile(std::move(node));
    }
    static StoryCharacterProfile _profileFromPayload(const BondOutlineNode &node, const QString &workId) {
        return BondRelationshipKind::_profileFromPayload(node, workId);
    }
    static Json _decodeBondPayload(const QString &payloadJson) {
        return BondRelationshipKind::_decodeBondPayload(payloadJson);
    }
    static QStringList _readBondStringList(const Json &value) { return BondRelationshipKind::_readBondStringList(value); }
    void _expandNode(const QString &nodeId) { _bond->expandNode(nodeId); }
    bool _canReorderNode(const QString &nodeId) const { return _bond->_canReorderNode(nodeId); }
    const BondOutlineNode *_node(const QString &nodeId) const { return _bond->_node(nodeId); }

private:
    BondRelationshipKind *_bond;

public:
    // The kind's reader opener, by reference.
    BondNodeReaderOpener &readerOpener;
};

} // namespace inkvale
