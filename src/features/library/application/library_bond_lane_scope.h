#pragma once

#include "features/story/domain/story_graph_bundle.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace inkvale {

class StoryRepository;

// What a relationship page may act on. The repository's writes go by node id alone, so a
// page reached with a stale or mistyped address checks first that the graph is a relationship
// graph of the work, the lane one of its lanes and the event one of that lane's events.
struct LibraryBondLaneScope {
    StoryGraphBundle bundle;
    std::optional<StoryGraphNode> lane;
    // Only when an event was asked for and belongs to the lane.
    std::optional<StoryGraphNode> event;

    bool laneFound() const { return lane.has_value(); }
    // The lane's events by sort order; none without the lane.
    QList<StoryGraphNode> laneEvents() const;

    static LibraryBondLaneScope resolve(StoryGraphBundle bundle, const QString &workId, const QString &laneId,
                                        const std::optional<QString> &eventId = std::nullopt);
    // Reads the graph and resolves it; a failed read finds nothing (and is logged).
    static QCoro::Task<LibraryBondLaneScope> load(std::shared_ptr<StoryRepository> repository, QString workId,
                                                  QString graphId, QString laneId,
                                                  std::optional<QString> eventId = std::nullopt);
};

} // namespace inkvale
