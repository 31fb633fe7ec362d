/*
 * Routes the design-graph page's commands to the code that handles the graph kind on show. The
 * kind classes keep no fields: their methods work on the LibraryGraphDetailBody passed in, so one
 * const instance can serve several pages. The base class supplies defaults, and a kind overrides
 * just what differs. The functions at the end attach these objects to view contributions and look
 * them up again by kind string.
 */
#include "features/library/presentation/library_graph_kind_body.h"

#include "features/library/presentation/library_bond_graph_body.h"
#include "features/library/presentation/library_graph_detail_body.h"
#include "features/library/presentation/library_rhythm_graph_body.h"
#include "features/library/presentation/library_world_graph_body.h"

namespace inkvale {

// Calls the virtual addNode, so a kind that overrides only that one gets the same behaviour for
// both commands.
UiTask<> LibraryGraphKindBody::addChildNode(LibraryGraphDetailBody &body) const { return addNode(body); }

// Used by the bond, world, power and faction kinds; only the rhythm kind brings its own editing.
UiTask<> LibraryGraphKindBody::editNode(LibraryGraphDetailBody &body, StoryGraphNode node) const {
    return body._editSelectedNode(std::move(node));
}

// Returns a task that finishes without doing anything, so a caller can await it for any kind. The
// world, power and faction kinds inherit this.
UiTask<> LibraryGraphKindBody::deleteSelected(LibraryGraphDetailBody &) const { co_return; }

void LibraryGraphKindBody::selectionChanged(LibraryGraphDetailBody &body) const { body._announceSelection(); }

namespace {

// Here the two add commands take different routes: addNode goes through the body's own
// addChildNode, while addChildNode calls the rhythm helper directly. Keep them distinct when
// changing either.
class RhythmGraphKindBody : public LibraryGraphKindBody {
public:
    bool needsOutlineSnapshot() const override { return true; }
    void build(LibraryGraphDetailBody &body) const override { body.rhythm().build(); }
    UiTask<> addNode(LibraryGraphDetailBody &body) const override { return body.addChildNode(); }
    UiTask<> addChildNode(LibraryGraphDetailBody &body) const override { return body.rhythm().addChildOfSelection(); }
    UiTask<> editNode(LibraryGraphDetailBody &body, StoryGraphNode node) const override {
        return body.rhythm().editNode(std::move(node));
    }
    UiTask<> deleteSelected(LibraryGraphDetailBody &body) const override { return body.rhythm().deleteSelected(); }
    void selectionChanged(LibraryGraphDetailBody &body) const override { body.rhythm().selectionChanged(); }
};

// With no addChildNode of its own, adding a child here ends in bond().addNode() through the base
// class.
class BondGraphKindBody : public LibraryGraphKindBody {
public:
    void build(LibraryGraphDetailBody &body) const override { body.bond().build(); }
    UiTask<> addNode(LibraryGraphDetailBody &body) const override { return body.bond().addNode(); }
    UiTask<> deleteSelected(LibraryGraphDetailBody &body) const override { return body.bond().deleteSelected(); }
    void selectionChanged(LibraryGraphDetailBody &body) const override { body.bond().selectionChanged(); }
};

// The world, power and faction kinds share the helper behind body.world() and differ in the canvas
// they build and the add task they hand to _runGuarded.
class WorldGraphKindBody : public LibraryGraphKindBody {
public:
    void build(LibraryGraphDetailBody &body) const override { body.world()._buildWorldCanvas(); }
    UiTask<> addNode(LibraryGraphDetailBody &body) const override { return body._runGuarded(body.world()._addWorldRule()); }
};

class PowerGraphKindBody : public LibraryGraphKindBody {
public:
    void build(LibraryGraphDetailBody &body) const override { body.world()._buildPowerCanvas(); }
    UiTask<> addNode(LibraryGraphDetailBody &body) const override { return body._runGuarded(body.world()._addPowerStage()); }
};

class FactionGraphKindBody : public LibraryGraphKindBody {
public:
    void build(LibraryGraphDetailBody &body) const override { body.world()._buildFactionCanvas(); }
    UiTask<> addNode(LibraryGraphDetailBody &body) const override { return body._runGuarded(body.world()._addFactionNode()); }
};

// The view is shared and const, so the body is set on a copy, and other holders of the original
// see no change.
std::shared_ptr<const StoryGraphViewContribution> withBody(std::shared_ptr<const StoryGraphViewContribution> view,
                                                           std::shared_ptr<const StoryGraphBodyContribution> body) {
    auto made = std::make_shared<StoryGraphViewContribution>(*view);
    made->body = std::move(body);
    return made;
}

} // namespace

// Gives null for a null registry, a kind without a view, a view without a body, and a body that
// isn't a LibraryGraphKindBody. The pointer is not owning: it stays valid only while the registry
// or another holder keeps the view alive.
const LibraryGraphKindBody *libraryGraphKindBody(const StoryGraphViewRegistry *registry, const QString &kind) {
    const std::shared_ptr<const StoryGraphViewContribution> view = registry ? registry->contributionFor(kind) : nullptr;
    return view ? dynamic_cast<const LibraryGraphKindBody *>(view->body.get()) : nullptr;
}

QList<std::shared_ptr<const StoryGraphViewContribution>> libraryGraphViewContributions() {
    QList<std::shared_ptr<const StoryGraphViewContribution>> views;
    for (const auto &view : builtInStoryGraphViewContributions()) {
        std::shared_ptr<const StoryGraphBodyContribution> body;
        // The strings must match the kind exactly. "power" yields a copy carrying a
        // PowerGraphKindBody, while a kind outside these four leaves body null and passes through
        // as the original pointer, in its original place.
        if (view->kind == QLatin1String("rhythm_tree")) body = std::make_shared<RhythmGraphKindBody>();
        else if (view->kind == QLatin1String("world")) body = std::make_shared<WorldGraphKindBody>();
        else if (view->kind == QLatin1String("power")) body = std::make_shared<PowerGraphKindBody>();
        else if (view->kind == QLatin1String("faction")) body = std::make_shared<FactionGraphKindBody>();
        views << (body ? withBody(view, body) : view);
    }
    return views;
}

std::shared_ptr<const StoryGraphViewRegistry> libraryGraphViewRegistry() {
    // Built on the first call and kept for the rest of the program, so later callers share the
    // same registry and bodies.
    static const auto registry = [] {
        // The relationship graph has a body of its own and no view on the generic canvas, so the
        // hosts' registries leave it out.
        auto bond = std::make_shared<StoryGraphViewContribution>();
        bond->kind = QStringLiteral("bond");
        bond->body = std::make_shared<BondGraphKindBody>();
        return std::make_shared<const StoryGraphViewRegistry>(libraryGraphViewContributions() << bond);
    }();
    return registry;
}

} // namespace inkvale
