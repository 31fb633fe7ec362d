#pragma once

#include "data/database/story_works_table.h"
#include "features/story/data/story_repository.h"
#include "features/story/presentation/bond_relationship_workspace.h"

#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace inkvale::test {

// Answers the relationship map as the design-graph page of a work does, over a real
// repository: it owns the bond graph, writes every change the map hands back and rebuilds the
// map with the stored graph afterwards.
class BondGraphPageHost : public QWidget {
    Q_OBJECT
public:
    BondGraphPageHost(std::shared_ptr<StoryRepository> repository, StoryWork work, QString graphId,
                      std::shared_ptr<const BondRelationshipViewPreferencesStore> store, bool readOnly = false,
                      QWidget *parent = nullptr);

    BondRelationshipWorkspace *workspace() const { return _workspace; }
    BondRelationshipWorkspaceController *controller() { return &_controller; }
    const std::optional<QString> &selectedNodeId() const { return _selectedNodeId; }
    // Operations of the page that have finished, in order ("addRelationship", "delete", …).
    const QStringList &finished() const { return _finished; }

    // Reloads the graph and rebuilds the map with it.
    void refresh();

    // Asked before a node is deleted; the page's dialog answers yes unless a test says otherwise.
    std::function<bool(const BondOutlineNode &)> confirmDelete = [](const BondOutlineNode &) { return true; };

private:
    BondRelationshipWorkspaceParams _params(StoryGraphBundle bundle);
    QSet<QString> _characterBlockIdsInGraph() const;
    QCoro::Task<> _addRelationship();
    QCoro::Task<> _addEvent(BondOutlineNode node);
    QCoro::Task<> _editNode(BondOutlineNode node);
    QCoro::Task<> _editRelationship(StoryGraphNode lane, bool deleteWhenCancelled);
    QCoro::Task<> _deleteNode(BondOutlineNode node);
    QCoro::Task<> _reorderRelationship(BondOutlineNode node, int targetIndex);
    QCoro::Task<> _refreshAfter();
    void _finish(const QString &name);

    std::shared_ptr<StoryRepository> _repository;
    StoryWork _work;
    QString _graphId;
    std::shared_ptr<const BondRelationshipViewPreferencesStore> _store;
    bool _readOnly;
    BondRelationshipWorkspaceController _controller;
    StoryGraphBundle _bundle;
    QPointer<BondRelationshipWorkspace> _workspace;
    std::optional<QString> _selectedNodeId;
    QStringList _finished;
};

} // namespace inkvale::test
