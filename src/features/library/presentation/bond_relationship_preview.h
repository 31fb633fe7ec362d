#pragma once

#include "data/database/story_graph_nodes_table.h"
#include "features/story/domain/story_character_profile.h"
#include "shared/data/json_support.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class QVBoxLayout;

namespace inkvale {

// The people overview's relationship preview: up to five character lanes on the left, the
// events of the selected lane on the right; an event opens a read-only sheet of its details.
class BondRelationshipPreview : public QWidget {
    Q_OBJECT
public:
    using ProfileOf = std::function<StoryCharacterProfile(const StoryGraphNode &lane)>;
    static constexpr int boxHeight = 232;
    static constexpr int laneLimit = 5;

    BondRelationshipPreview(QList<StoryGraphNode> lanes, QList<StoryGraphNode> events, ProfileOf profileOf,
                            QString emptyText, QWidget *parent = nullptr);

    // A stored selection that is no longer among the lanes shown falls back to the first.
    void setData(QList<StoryGraphNode> lanes, QList<StoryGraphNode> events);

    const QString &selectedLaneId() const { return _selectedLaneId; }
    void _selectLane(const QString &laneId);

    QList<StoryGraphNode> _visibleLanes() const;
    std::optional<StoryGraphNode> _selectedLane() const;
    // Events whose "characterGraphNodeId" equals the lane's id as text, by sort order.
    QList<StoryGraphNode> _eventsForLane(const StoryGraphNode &lane) const;
    // Relationship type, current state and summary: texts that are not blank, joined by " · ".
    static QString _relationshipPreview(const StoryGraphNode &lane);
    static Json _payloadOf(const StoryGraphNode &node);
    // Opens the event's sheet; ends when it closes.
    QCoro::Task<> _openEventDetailSheet(StoryGraphNode event);

private:
    void _rebuild();
    void _keepSelectionVisible();
    QWidget *_buildLaneRow(const StoryGraphNode &lane, bool selected);
    QWidget *_buildEventRow(const StoryGraphNode &event);

    QList<StoryGraphNode> _lanes;
    QList<StoryGraphNode> _events;
    ProfileOf _profileOf;
    QString _emptyText;
    QString _selectedLaneId;
    QVBoxLayout *_column = nullptr;
    QPointer<QWidget> _content;
};

} // namespace inkvale
