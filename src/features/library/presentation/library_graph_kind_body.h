#pragma once

#include "app/platform/ui_task.h"
#include "data/database/story_graph_nodes_table.h"
#include "features/story/presentation/story_graph_view_registry.h"

#include <qcoro/qcorotask.h>

#include <memory>

namespace inkvale {

class LibraryGraphDetailBody;

// What one graph kind brings to the design-graph page: its view, and what the page's add, edit
// and delete commands and a new selection do there. A kind without a body is shown on the
// generic canvas, where adding asks for a title and editing opens the node inspector.
class LibraryGraphKindBody : public StoryGraphBodyContribution {
public:
    // The rhythm tree reads its blocks and the work before its view can be built.
    virtual bool needsOutlineSnapshot() const { return false; }
    // Builds the kind's view on the body, or brings the one shown up to date.
    virtual void build(LibraryGraphDetailBody &body) const = 0;
    virtual UiTask<> addNode(LibraryGraphDetailBody &body) const = 0;
    virtual UiTask<> addChildNode(LibraryGraphDetailBody &body) const;
    virtual UiTask<> editNode(LibraryGraphDetailBody &body, StoryGraphNode node) const;
    virtual UiTask<> deleteSelected(LibraryGraphDetailBody &body) const;
    // The body's selected node changed.
    virtual void selectionChanged(LibraryGraphDetailBody &body) const;
};

// The body of a kind that the registry holds, or none.
const LibraryGraphKindBody *libraryGraphKindBody(const StoryGraphViewRegistry *registry, const QString &kind);

// The library's graph views for the hosts' registries: the built-in contributions with the
// bodies of the outline, world, power and faction kinds.
QList<std::shared_ptr<const StoryGraphViewContribution>> libraryGraphViewContributions();
// Those views and the relationship graph's body in a registry of the library's own, which the
// page asks for a kind its host's registry has no body for.
std::shared_ptr<const StoryGraphViewRegistry> libraryGraphViewRegistry();

} // namespace inkvale
