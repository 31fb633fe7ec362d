/*
 * Builds small trees of acts and beats and answers a tree workspace's questions from them. The
 * workspace constructor hands the tree to a kind object, which indexes the nodes, turns them into
 * a graph with cards and fills a plain outline panel. Fold state lives in the workspace, not in
 * the kind: the graph and the panel read it from there, and expanding a node writes a new set
 * back.
 */
#include "tree_workspace_test_support.h"

#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace inkvale::test {

// Beat ids extend the stage id, so the prefix appears once. Counts {3, 2} with prefix "x-" give
// x-root, x-s1 with x-s1b1 to x-s1b3, and x-s2 with two beats. A count of 0 gives a stage without
// children, and an empty list gives the root alone.
std::shared_ptr<const SyntheticTreeNode> syntheticTree(const QList<int> &beatsPerStage, const QString &prefix,
                                                       bool chinese) {
    auto root = std::make_shared<SyntheticTreeNode>();
    root->id = prefix + QStringLiteral("root");
    root->title = chinese ? QStringLiteral("长夜行舟") : QStringLiteral("The Long Night Voyage");
    root->summary = chinese ? QStringLiteral("一部三幕的长篇") : QStringLiteral("A novel in acts");
    for (int s = 0; s < beatsPerStage.size(); ++s) {
        SyntheticTreeNode stage;
        stage.id = prefix + QStringLiteral("s%1").arg(s + 1);
        stage.title = chinese ? QStringLiteral("第%1幕").arg(s + 1) : QStringLiteral("Act %1").arg(s + 1);
        stage.summary = chinese ? QStringLiteral("风暴前夜") : QStringLiteral("Before the storm");
        stage.level = 1;
        for (int b = 0; b < beatsPerStage[s]; ++b) {
            SyntheticTreeNode beat;
            beat.id = stage.id + QStringLiteral("b%1").arg(b + 1);
            beat.title = chinese ? QStringLiteral("节拍 %1.%2").arg(s + 1).arg(b + 1)
                                 : QStringLiteral("Beat %1.%2").arg(s + 1).arg(b + 1);
            beat.level = 2;
            stage.children.append(beat);
        }
        // Children are held by value, so a stage is appended only after its beats are in. Beats
        // added to the local afterwards would not reach the root's copy.
        root->children.append(stage);
    }
    return root;
}

// The base class takes ownership of the kind, and the cast gets it back with its concrete type,
// which holds because this constructor has just made it. The public references are bound through
// _synthetic, so that member must stay declared ahead of them. They alias the kind's own fields:
// setting mayDrag here changes what mayDragNode answers.
SyntheticTreeWorkspace::SyntheticTreeWorkspace(TreeWorkspaceKind kind, TreeWorkspaceController *controller,
                                               std::shared_ptr<const TreeViewPreferencesStore> store, QString graphId,
                                               std::shared_ptr<const SyntheticTreeNode> tree, QWidget *parent)
    : TreeWorkspace(std::make_unique<SyntheticTreeKind>(kind, tree), controller, std::move(store), std::move(graphId),
                    {tree}, parent),
      _synthetic(static_cast<SyntheticTreeKind *>(&kindModel())), mayDrag(_synthetic->mayDrag),
      selectedByHost(_synthetic->selectedByHost), chapterReloads(_synthetic->chapterReloads) {}

void SyntheticTreeWorkspace::setTree(TreeWorkspaceController *controller, const QString &graphId,
                                     std::shared_ptr<const SyntheticTreeNode> tree) {
    // The kind gets the tree first, so whatever updateInputs asks of it is answered from the new
    // tree.
    _synthetic->setTree(tree);
    updateInputs(controller, graphId, {tree});
}

// Fills the id index used by outlineHasNode and expandNode. It stores addresses inside the tree,
// so it has to be rebuilt after a change of tree and before the next lookup by pointer. A null
// tree leaves it empty, and with a duplicate id the node visited last wins.
void SyntheticTreeKind::buildOutline() {
    _nodes.clear();
    if (!_tree) return;
    const std::function<void(const SyntheticTreeNode &)> walk = [&](const SyntheticTreeNode &node) {
        _nodes.insert(node.id, &node);
        for (const SyntheticTreeNode &child : node.children) walk(child);
    };
    walk(*_tree);
}

std::optional<QString> SyntheticTreeKind::outlineRootId() const {
    return _tree ? std::optional<QString>(_tree->id) : std::nullopt;
}

// Only the rhythm kind starts folded, and only at stages that have beats: counts {3, 0, 4} give s1
// and s3. For another kind, or without a tree, the set is empty.
TreeIdSet SyntheticTreeKind::defaultCollapsedNodeIds() const {
    TreeIdSet ids;
    if (kind() != TreeWorkspaceKind::rhythm || !_tree) return ids;
    const std::function<void(const SyntheticTreeNode &)> walk = [&](const SyntheticTreeNode &node) {
        if (node.level == 1 && !node.children.isEmpty()) ids.insert(node.id);
        for (const SyntheticTreeNode &child : node.children) walk(child);
    };
    walk(*_tree);
    return ids;
}

// Walks from the root, parents first, so a parent's index exists before its children's edges need
// it. With counts {3, 2} and s1 folded, the result has five nodes (root, s1, s2 and the two beats
// of s2) and four edges.
TreeWorkspaceVisibleGraph SyntheticTreeKind::buildVisibleGraph() {
    TreeWorkspaceVisibleGraph visible;
    if (!_tree) return visible;
    const bool summaries = workspace().viewSettings().showSummary;
    const std::function<void(const SyntheticTreeNode &, int)> add = [&](const SyntheticTreeNode &node, int parent) {
        const int index = visible.graph.addNode(node.id);
        if (parent >= 0) visible.graph.addEdge(parent, index);
        const bool folded = workspace().collapsedIds().contains(node.id);
        visible.cards.insert(node.id, {node.title, summaries ? node.summary : QString(), !node.children.isEmpty(), folded});
        // The return comes after the card is stored, so a folded node stays visible and only its
        // descendants are left out.
        if (folded) return;
        for (const SyntheticTreeNode &child : node.children) add(child, index);
    };
    add(*_tree, -1);
    return visible;
}

// In single expansion, opening a stage folds its siblings: with s1 open among three stages,
// expanding s2 leaves s1 and s3 folded. The root, a beat or an unknown id folds nothing else. The
// change is made on a copy and handed over as one complete set.
void SyntheticTreeKind::expandNode(const QString &nodeId) {
    TreeIdSet collapsed = workspace().collapsedIds();
    collapsed.remove(nodeId);
    const SyntheticTreeNode *node = _nodes.value(nodeId);
    if (workspace().viewSettings().singleExpand && node && node->level == 1 && _tree) {
        for (const SyntheticTreeNode &stage : _tree->children) {
            if (stage.id != nodeId) collapsed.insert(stage.id);
        }
    }
    workspace()._setCollapsedIds(collapsed);
}

QWidget *SyntheticTreeKind::buildOutlinePanel(QWidget *parent) {
    auto *panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("synthetic-outline-panel"));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 12, 12, 6);
    auto *title = new QLabel(text(kind() == TreeWorkspaceKind::rhythm ? QStringLiteral("rhythmTree.view.outline")
                                                                        : QStringLiteral("bondWorkspace.outline")),
                             panel);
    title->setTextFormat(Qt::PlainText);
    column->addWidget(title);
    auto *rows = new QTreeWidget(panel);
    rows->setHeaderHidden(true);
    rows->setAccessibleName(title->text());
    const std::function<void(const SyntheticTreeNode &, QTreeWidgetItem *)> add = [&](const SyntheticTreeNode &node,
                                                                                       QTreeWidgetItem *parentItem) {
        auto *item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(rows);
        item->setText(0, node.title);
        for (const SyntheticTreeNode &child : node.children) add(child, item);
        // Nodes folded in the workspace start closed in the panel too. The state is read once,
        // while the panel is being built.
        item->setExpanded(!workspace().collapsedIds().contains(node.id));
    };
    if (_tree) add(*_tree, nullptr);
    column->addWidget(rows, 1);
    return panel;
}

} // namespace inkvale::test
