/*
 * Checks that a graph, a lane and an optional event belong together before a page works with them.
 * load() reads the bundle and hands it to resolve(), which narrows step by step: graph kind and
 * work, then lane, then event. A failed step leaves the later optionals empty instead of throwing,
 * so callers test laneFound() and event.
 */
#include "features/library/application/library_bond_lane_scope.h"

#include "app/diagnostics/app_diagnostics.h"
#include "features/story/data/story_repository.h"
#include "features/story/domain/bond_graph_format.h"
#include "features/story/graph/story_graph_sheet_support.h"
#include "shared/domain/app_exception.h"

#include <algorithm>
#include <exception>

namespace inkvale {

namespace {

// The pointer leads into bundle.nodes and holds only while that list is unchanged. An empty id
// finds nothing.
const StoryGraphNode *nodeOf(const StoryGraphBundle &bundle, const QString &id) {
    if (id.isEmpty()) return nullptr;
    for (const StoryGraphNode &node : bundle.nodes) {
        if (node.id == id) return &node;
    }
    return nullptr;
}

// The link to a lane is stored in the event's payload, not in the node itself. A payload without
// the id reads as an empty string and so matches no lane with a real id.
bool belongsToLane(const StoryGraphNode &node, const QString &laneId) {
    if (node.nodeType != bond::eventType) return false;
    const Json payload = StoryGraphSheetSupport::decodePayload(node.payloadJson);
    return bond::text(payload, "characterGraphNodeId").value_or(QString()) == laneId;
}

} // namespace

QList<StoryGraphNode> LibraryBondLaneScope::laneEvents() const {
    QList<StoryGraphNode> events;
    if (!lane) return events;
    for (const StoryGraphNode &node : bundle.nodes) {
        if (belongsToLane(node, lane->id)) events << node;
    }
    // A stable sort keeps events with equal sort order in the bundle's order, so the sequence does
    // not vary between calls.
    std::stable_sort(events.begin(), events.end(),
                     [](const StoryGraphNode &a, const StoryGraphNode &b) { return a.sortOrder < b.sortOrder; });
    return events;
}

LibraryBondLaneScope LibraryBondLaneScope::resolve(StoryGraphBundle bundle, const QString &workId,
                                                   const QString &laneId, const std::optional<QString> &eventId) {
    LibraryBondLaneScope scope;
    // The bundle moves in first because the lookups below point into scope.bundle; the nodes found
    // are then copied into the optionals. A rejected scope still carries the bundle, only without
    // a lane.
    scope.bundle = std::move(bundle);
    const StoryGraph &graph = scope.bundle.graph;
    if (graph.kind != bond::graphKind || workId.isEmpty() || graph.workId != workId) return scope;
    const StoryGraphNode *lane = nodeOf(scope.bundle, laneId);
    if (!lane || lane->nodeType != bond::characterType) return scope;
    scope.lane = *lane;
    if (eventId) {
        const StoryGraphNode *event = nodeOf(scope.bundle, *eventId);
        if (event && belongsToLane(*event, laneId)) scope.event = *event;
    }
    return scope;
}

QCoro::Task<LibraryBondLaneScope> LibraryBondLaneScope::load(std::shared_ptr<StoryRepository> repository,
                                                             QString workId, QString graphId, QString laneId,
                                                             std::optional<QString> eventId) {
    StoryGraphBundle bundle;
    try {
        bundle = co_await repository->getGraphBundle(graphId);
    } catch (...) {
        // A graph deleted meanwhile is the usual cause; the page shows it as not found.
        AppDiagnostics::debugConsole(QStringLiteral("[bond] graph ") + graphId +
                                     QStringLiteral(" not read: ") + describeException(std::current_exception()));
        co_return LibraryBondLaneScope{};
    }
    co_return resolve(std::move(bundle), workId, laneId, eventId);
}

} // namespace inkvale
