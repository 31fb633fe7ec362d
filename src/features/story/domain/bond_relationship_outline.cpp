/*
 * Projects a flat graph bundle into a protagonist, relationship and event tree plus an index by
 * id. Payloads are decoded first, then nodes are sorted into lanes, events and one protagonist,
 * events are assigned to lanes, and the tree is built from the lanes up. The index is filled last
 * because it stores copies of finished nodes. Path lookups walk the tree itself and do not use the
 * index.
 */
#include "features/story/domain/bond_relationship_outline.h"

#include "features/story/domain/story_graph_bundle.h"
#include "features/story/domain/bond_graph_format.h"
#include "shared/domain/text_rules.h"

#include <algorithm>
#include <vector>

namespace inkvale {

namespace {

using Key = BondRelationshipOutline::PayloadKey;

const BondPayloadValue &outlineMember(const BondRelationshipOutline::Payload &payload, Key key) {
    return payload.values[key];
}

QString outlineText(const BondRelationshipOutline::Payload &payload, Key key) {
    return BondRelationshipOutline::_string(outlineMember(payload, key));
}

// An integer member as a 32-bit ARGB colour (a negative one read as its unsigned form).
std::optional<quint32> outlineColor(const BondRelationshipOutline::Payload &payload) {
    // Keeps the low 32 bits, so 4294901760 and -65536 both give 0xFFFF0000. A fraction, an
    // exponent form such as `1e3`, or a value beyond 64 bits does not convert and gives no colour.
    const BondPayloadValue &value = outlineMember(payload, BondRelationshipOutline::colorKey);
    if (value.type != BondPayloadValue::Type::number) return std::nullopt;
    bool integer = false;
    const qint64 number = value.raw.toLongLong(&integer);
    if (!integer) return std::nullopt;
    return quint32(number);
}

// The id breaks ties because std::sort is not stable; without it, nodes with equal sort order
// could come out in varying order.
bool outlineBefore(const StoryGraphNode *a, const StoryGraphNode *b) {
    return a->sortOrder != b->sortOrder ? a->sortOrder < b->sortOrder : a->id < b->id;
}

} // namespace

// A literal reads as its word, so `true` gives "true".
QString BondRelationshipOutline::_string(const BondPayloadValue &value) {
    if (value.type == BondPayloadValue::Type::nested) return {};
    return TextRules::trim(value.raw);
}

// Whitespace-only text counts as no value, since the test comes after trimming.
std::optional<QString> BondRelationshipOutline::_nullableString(const BondPayloadValue &value) {
    QString text = _string(value);
    if (text.isEmpty()) return std::nullopt;
    return text;
}

BondRelationshipOutline::Payload BondRelationshipOutline::_decodePayload(const QString &payloadJson) {
    return scanBondPayload(payloadJson, payloadKeys);
}

BondOutlineNode BondRelationshipOutline::_eventNode(const StoryGraphNode &node, const Payload &payload) {
    BondOutlineNode event;
    event.id = node.id;
    event.level = BondOutlineLevel::event;
    event.title = node.label;
    event.description = outlineText(payload, BondRelationshipOutline::descriptionKey);
    event.location = outlineText(payload, BondRelationshipOutline::locationKey);
    event.relationshipChange = outlineText(payload, BondRelationshipOutline::relationshipChangeKey);
    event.rhythmPoint = outlineText(payload, BondRelationshipOutline::rhythmPointKey);
    event.chapterLabel = outlineText(payload, BondRelationshipOutline::rhythmChapterLabelKey);
    // The range steps in when the label is missing, blank or nested, since all of these read as
    // empty text.
    if (event.chapterLabel.isEmpty()) event.chapterLabel = outlineText(payload, BondRelationshipOutline::chapterRangeKey);
    // Either mark is enough. The origin comparison is case-sensitive, so "AI" alone does not
    // count.
    event.isAiGenerated = outlineText(payload, BondRelationshipOutline::originKey) == QLatin1String("ai") ||
                          !outlineText(payload, BondRelationshipOutline::sourceSuggestionIdKey).isEmpty();
    event.graphNode = node;
    return event;
}

BondRelationshipOutline BondRelationshipOutline::fromBundle(const StoryGraphBundle &bundle,
                                                            const QString &fallbackTitle,
                                                            const std::optional<QString> &workSummary) {
    // Each payload decoded once, beside its node.
    const qsizetype count = bundle.nodes.size();
    std::vector<Payload> decoded(static_cast<std::size_t>(count));
    for (qsizetype k = 0; k < count; ++k) decoded[size_t(k)] = _decodePayload(bundle.nodes.at(k).payloadJson);
    // Finds the payload by the node's position in the bundle, so it accepts only pointers into
    // `bundle.nodes`, not pointers to copies.
    const auto payloadOf = [&](const StoryGraphNode *node) -> const Payload & {
        return decoded[size_t(node - bundle.nodes.constData())];
    };

    QList<const StoryGraphNode *> lanes;
    QList<const StoryGraphNode *> events;
    const StoryGraphNode *protagonist = nullptr;
    for (const StoryGraphNode &node : bundle.nodes) {
        if (node.nodeType == bond::characterType) {
            lanes << &node;
        } else if (node.nodeType == bond::eventType) {
            // With several protagonists the lowest sort order wins; on a tie the one earlier in
            // the bundle stays, as ids are not compared here.
            events << &node;
        } else if (node.nodeType == bond::protagonistType && (!protagonist || node.sortOrder < protagonist->sortOrder)) {
            protagonist = &node;
        }
    }
    std::sort(lanes.begin(), lanes.end(), outlineBefore);
    std::sort(events.begin(), events.end(), outlineBefore);

    QHash<QString, QList<const StoryGraphNode *>> eventsOfLane;
    // Lanes without events get an entry too. The keys thus double as the set of existing lanes,
    // and the lookup made for each lane further down can be dereferenced without a check.
    for (const StoryGraphNode *lane : std::as_const(lanes)) eventsOfLane.insert(lane->id, {});
    // The first "has_event" edge from a lane into an event whose lane id is lost; the edges
    // are read only when there is such an event.
    std::optional<QHash<QString, QString>> laneByEdge;
    // Events are visited in sorted order and appended, which leaves each lane's list sorted
    // without another pass.
    for (const StoryGraphNode *event : std::as_const(events)) {
        QString lane = outlineText(payloadOf(event), BondRelationshipOutline::characterGraphNodeIdKey);
        if (!eventsOfLane.contains(lane)) {
            if (!laneByEdge) {
                laneByEdge.emplace();
                for (const StoryGraphEdge &edge : bundle.edges) {
                    // Edges are taken in bundle order. One whose source is not a lane is passed
                    // over without claiming the event, so a later edge from a real lane can still
                    // place it.
                    if (edge.edgeType != bond::hasEventEdge || laneByEdge->contains(edge.toNodeId)) continue;
                    if (eventsOfLane.contains(edge.fromNodeId)) laneByEdge->insert(edge.toNodeId, edge.fromNodeId);
                }
            }
            // Gives an empty id when no edge fits, and the check below then leaves the event out
            // of the tree.
            lane = laneByEdge->value(event->id);
        }
        if (!lane.isEmpty()) eventsOfLane[lane].append(event);
    }

    BondRelationshipOutline outline;
    outline.workSummary = workSummary.value_or(QString());
    QList<BondOutlineNode> relationships;
    relationships.reserve(lanes.size());
    for (const StoryGraphNode *lane : std::as_const(lanes)) {
        const Payload &payload = payloadOf(lane);
        BondOutlineNode relationship;
        relationship.id = lane->id;
        relationship.level = BondOutlineLevel::relationship;
        relationship.title = lane->label;
        relationship.relationshipType = outlineText(payload, BondRelationshipOutline::relationshipTypeKey);
        relationship.currentState = outlineText(payload, BondRelationshipOutline::currentStateKey);
        QStringList subtitle;
        // Empty parts are dropped first, so a lane with just one of the two shows no stray
        // separator.
        for (const QString &part : {relationship.relationshipType, relationship.currentState}) {
            if (!part.isEmpty()) subtitle << part;
        }
        relationship.subtitle = subtitle.join(QStringLiteral(" · "));
        relationship.summary = outlineText(payload, BondRelationshipOutline::relationshipSummaryKey);
        relationship.avatarUri = _nullableString(outlineMember(payload, BondRelationshipOutline::avatarUriKey));
        relationship.color = outlineColor(payload);
        relationship.graphNode = *lane;
        const QList<const StoryGraphNode *> &laneEvents = *eventsOfLane.constFind(lane->id);
        relationship.eventCount = laneEvents.size();
        relationship.children.reserve(laneEvents.size());
        for (const StoryGraphNode *event : laneEvents) {
            relationship.children.append(_eventNode(*event, payloadOf(event)));
        }
        relationships.append(std::move(relationship));
    }

    BondOutlineNode &root = outline.root;
    root.level = BondOutlineLevel::protagonist;
    root.subtitle = bundle.graph.title;
    // Counts unplaced events as well: with three events of which one has no lane, the root says 3
    // while the lanes add up to 2.
    root.eventCount = events.size();
    if (protagonist) {
        const Payload &payload = payloadOf(protagonist);
        root.id = protagonist->id;
        root.title = TextRules::trim(protagonist->label);
        // The description replaces a summary that is absent or null, but not one that is present
        // and empty: `"summary":""` leaves the root's summary empty.
        const BondPayloadValue &summary = outlineMember(payload, BondRelationshipOutline::summaryKey);
        root.summary = _string(summary.isAbsentOrNull() ? outlineMember(payload, BondRelationshipOutline::descriptionKey) : summary);
        root.avatarUri = _nullableString(outlineMember(payload, BondRelationshipOutline::avatarUriKey));
        root.color = outlineColor(payload);
        root.graphNode = *protagonist;
    } else {
        // A graph without a protagonist node still gets a root with a fixed id, named from the
        // graph's own payload.
        root.id = rootFallbackId;
        root.title = outlineText(_decodePayload(bundle.graph.payloadJson), BondRelationshipOutline::protagonistNameKey);
    }
    // Covers both branches: a blank protagonist label and a missing protagonist name.
    if (root.title.isEmpty()) root.title = fallbackTitle;
    root.children = relationships;

    outline.nodesById.reserve(bundle.nodes.size() + 1);
    // Must come after the children are set, because the hash holds a copy and later changes to the
    // root would not reach it. Should two nodes share an id, the later insert replaces the
    // earlier, whereas pathTo() returns the first match.
    outline.nodesById.insert(root.id, root);
    for (const BondOutlineNode &relationship : std::as_const(relationships)) {
        outline.nodesById.insert(relationship.id, relationship);
        for (const BondOutlineNode &event : relationship.children) outline.nodesById.insert(event.id, event);
    }
    return outline;
}

namespace {

// Appends the node before searching below it and removes it again if the id is not there, so on
// success `path` holds just the ancestors and the match. For an event that is three entries: root,
// lane, event.
bool bondWalkTo(const BondOutlineNode &node, const QString &nodeId, QList<BondOutlineNode> &path) {
    path.append(node);
    if (node.id == nodeId) return true;
    for (const BondOutlineNode &child : node.children) {
        if (bondWalkTo(child, nodeId, path)) return true;
    }
    path.removeLast();
    return false;
}

} // namespace

QList<BondOutlineNode> BondRelationshipOutline::pathTo(const QString &nodeId) const {
    QList<BondOutlineNode> path;
    if (!bondWalkTo(root, nodeId, path)) path.clear();
    return path;
}

} // namespace inkvale
