#pragma once

#include "data/database/story_graph_nodes_table.h"
#include "shared/data/json_support.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace inkvale {

struct StoryGraphBundle;

enum class BondOutlineLevel { protagonist, relationship, event };

// One row of the relationship outline: the protagonist, a relationship (a lane) or an event.
// Texts read from payloads are trimmed; titles of lanes and events are the labels as stored.
struct BondOutlineNode {
    QString id;
    BondOutlineLevel level = BondOutlineLevel::event;
    QString title;
    QString subtitle;
    QString summary;
    QString description;
    QString location;
    QString relationshipChange;
    QString rhythmPoint;
    QString chapterLabel;
    QString relationshipType;
    QString currentState;
    std::optional<QString> avatarUri;
    std::optional<quint32> color;
    bool isAiGenerated = false;
    qint64 eventCount = 0;
    std::optional<StoryGraphNode> graphNode;
    QList<BondOutlineNode> children;

    bool operator==(const BondOutlineNode &) const = default;
};

// The three-level tree every relationship screen shows, projected from a graph bundle alone.
// Never fails on graph content: broken payloads read as empty, events whose lane is gone
// hang under the lane of their "has_event" edge or are left out (still counted at the root).
// Lanes, and the events of a lane, go by sort order and then by node id, the order the lane
// move uses.
struct BondRelationshipOutline {
    static inline const QString rootFallbackId = QStringLiteral("bond-protagonist-root");

    BondOutlineNode root;
    // The root and every node in the tree.
    QHash<QString, BondOutlineNode> nodesById;
    QString workSummary;

    static BondRelationshipOutline fromBundle(const StoryGraphBundle &bundle, const QString &fallbackTitle,
                                              const std::optional<QString> &workSummary = std::nullopt);

    static BondOutlineNode _eventNode(const StoryGraphNode &node, const Json &payload);
    // The payload's object through the nesting limit; anything else an empty object.
    static Json _decodePayload(const QString &payloadJson);
    // A value's text, trimmed: null gives empty text, a number its decimal text.
    static QString _string(const Json &value);
    static std::optional<QString> _nullableString(const Json &value);
};

} // namespace inkvale
