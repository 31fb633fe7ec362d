#pragma once

#include "app/platform/app_preferences.h"
#include "features/story/presentation/tree_workspace.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace inkvale::test {

// A made-up tree: a root, its stages and their beats.
struct SyntheticTreeNode {
    QString id;
    QString title;
    QString summary;
    int level = 0;
    QList<SyntheticTreeNode> children;
};

// A root with the given number of beats under each stage ("<prefix>s1", "<prefix>s1b1", ...).
std::shared_ptr<const SyntheticTreeNode> syntheticTree(const QList<int> &beatsPerStage, const QString &prefix = {},
                                                       bool chinese = false);

// The kind of a synthetic tree: the workspace's questions answered from the tree, single
// expansion among stages, and a plain list as its outline panel.
class SyntheticTreeKind : public TreeMapKind {
public:
    SyntheticTreeKind(TreeWorkspaceKind kind, std::shared_ptr<const SyntheticTreeNode> tree)
        : TreeMapKind(kind), _tree(std::move(tree)) {}

    void setTree(std::shared_ptr<const SyntheticTreeNode> tree) { _tree = std::move(tree); }

    std::function<bool(const QString &)> mayDrag;
    QStringList selectedByHost;
    int chapterReloads = 0;

    void buildOutline() override;
    bool outlineHasNode(const QString &nodeId) const override { return _nodes.contains(nodeId); }
    std::optional<QString> outlineRootId() const override;
    TreeWorkspaceVisibleGraph buildVisibleGraph() override;
    void expandNode(const QString &nodeId) override;
    QWidget *buildOutlinePanel(QWidget *parent) override;
    TreeIdSet defaultCollapsedNodeIds() const override;
    bool mayDragNode(const QString &nodeId) const override { return mayDrag ? mayDrag(nodeId) : true; }
    void notifyNodeSelected(const QString &nodeId) override { selectedByHost.append(nodeId); }
    void reloadOutlineChapters() override { ++chapterReloads; }

private:
    std::shared_ptr<const SyntheticTreeNode> _tree;
    QHash<QString, const SyntheticTreeNode *> _nodes;
};

// A workspace over a synthetic tree.
class SyntheticTreeWorkspace : public TreeWorkspace {
public:
    SyntheticTreeWorkspace(TreeWorkspaceKind kind, TreeWorkspaceController *controller,
                           std::shared_ptr<const TreeViewPreferencesStore> store, QString graphId,
                           std::shared_ptr<const SyntheticTreeNode> tree, QWidget *parent = nullptr);

    // The host rebuilds with another tree or graph.
    void setTree(TreeWorkspaceController *controller, const QString &graphId,
                 std::shared_ptr<const SyntheticTreeNode> tree);

private:
    SyntheticTreeKind *_synthetic;

public:
    std::function<bool(const QString &)> &mayDrag;
    QStringList &selectedByHost;
    int &chapterReloads;
};

// Counts the writes that reach a preferences store.
class CountingPreferences : public AppPreferences {
public:
    explicit CountingPreferences(std::shared_ptr<AppPreferences> inner) : _inner(std::move(inner)) {}

    std::optional<QVariant> value(const QString &key) const override { return _inner->value(key); }
    void setValue(const QString &key, const QVariant &value) override {
        ++writes;
        _inner->setValue(key, value);
    }
    void remove(const QString &key) override {
        ++writes;
        _inner->remove(key);
    }
    QStringList keys() const override { return _inner->keys(); }
    void sync() override { _inner->sync(); }

    int writes = 0;

private:
    std::shared_ptr<AppPreferences> _inner;
};

} // namespace inkvale::test
