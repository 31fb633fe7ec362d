#pragma once

#include "data/database/story_graph_nodes_table.h"
#include "features/story/domain/bond_payload_scan.h"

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
    static constexpr QLatin1StringView rootFallbackId{"bond-protagonist-root"};

    BondOutlineNode root;
    // The root and every node in the tree.
    QHash<QString, BondOutlineNode> nodesById;
    QString workSummary;

    static BondRelationshipOutline fromBundle(const StoryGraphBundle &bundle, const QString &fallbackTitle,
                                              const std::optional<QString> &workSummary = std::nullopt);

    // The nodes from the root down to the node with that id, both included; empty when no node
    // has it. The first match depth first wins.
    QList<BondOutlineNode> pathTo(const QString &nodeId) const;

    // The members of a payload the outline reads, in the order of `payloadKeys`.
    static constexpr std::array<const char *, 16> payloadKeys = {
        "characterGraphNodeId", "description",      "location",       "relationshipChange",
        "rhythmPoint",          "rhythmChapterLabel", "chapterRange", "origin",
        "sourceSuggestionId",   "relationshipType", "currentState",   "relationshipSummary",
        "summary",              "avatarUri",        "color",          "protagonistName"};
    // Indices into `payloadKeys`.
    enum PayloadKey : std::size_t {
        characterGraphNodeIdKey, descriptionKey, locationKey, relationshipChangeKey, rhythmPointKey,
        rhythmChapterLabelKey, chapterRangeKey, originKey, sourceSuggestionIdKey, relationshipTypeKey,
        currentStateKey, relationshipSummaryKey, summaryKey, avatarUriKey, colorKey, protagonistNameKey
    };
    using Payload = BondPayloadScan<payloadKeys.size()>;
    static_assert(protagonistNameKey + 1 == payloadKeys.size());

    static BondOutlineNode _eventNode(const StoryGraphNode &node, const Payload &payload);
    // A payload text that is not a JSON object, does not parse or nests too deep reads as
    // having no members.
    static Payload _decodePayload(const QString &payloadJson);
    // A member's text, trimmed: absent or null gives empty text, a number its digits as
    // written; an object or a list gives empty text.
    static QString _string(const BondPayloadValue &value);
    static std::optional<QString> _nullableString(const BondPayloadValue &value);
};

} // namespace inkvale
