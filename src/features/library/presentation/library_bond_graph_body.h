#pragma once

#include "app/platform/ui_task.h"
#include "data/database/story_graph_nodes_table.h"
#include "features/library/presentation/library_graph_detail_body.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

namespace inkvale {

class BondRelationshipWorkspace;
class BondRelationshipWorkspaceController;

// The relationship graph's part of the design-graph body: its workspace and controller, the
// toolbar state it last announced, and its lanes and events added, edited, reordered and deleted.
class LibraryBondGraphBody : public QObject {
    Q_OBJECT
public:
    explicit LibraryBondGraphBody(LibraryGraphDetailBody &body);
    ~LibraryBondGraphBody() override;

    BondRelationshipWorkspaceController *controller() const { return _controller; }
    BondRelationshipWorkspace *workspace() const { return _workspace; }
    BondToolbarState toolbarState() const;

    void build();
    void selectionChanged();
    // The characters that already have a lane (the protagonist's among them).
    QSet<QString> selectedCharacterBlockIds() const;
    // A lane for a picked character, then its relationship editor; a lane whose editor is
    // cancelled or never opens is taken back.
    QCoro::Task<> addCharacterColumnOnly(bool limitHeight = true);
    UiTask<> addNode();
    UiTask<> addEventForSelection();
    UiTask<> deleteSelected();
    UiTask<> reorderRelationship(QString laneId, int index);
    QCoro::Task<> openRelationshipEdit(StoryGraphNode lane, bool deleteWhenCancelled = false);
    UiTask<> openEventInspector(StoryGraphNode event);

private:
    UiTask<> _addEventToLane(QString laneId);

    LibraryGraphDetailBody &_body;
    BondRelationshipWorkspaceController *_controller;
    QPointer<BondRelationshipWorkspace> _workspace;
    BondToolbarState _lastToolbarState;
};

} // namespace inkvale
