#include "features/story/domain/bond_relationship_outline.h"

#include "features/story/data/story_graph_bundle.h"
#include "features/story/domain/bond_graph_format.h"
#include "shared/domain/text_rules.h"

#include <algorithm>
#include <vector>

namespace inkvale {

namespace {

const Json &outlineMember(const Json &object, const char *key) {
    static const Json none;
    const auto found = object.find(key);
    return found == object.end() ? none : *found;
}

QString outlineText(const Json &payload, const char *key) {
    return BondRelationshipOutline::_string(outlineMember(payload, key));
}

bool outlineBefore(const StoryGraphNode *a, const StoryGraphNode *b) {
    return a->sortOrder != b->sortOrder ? a->sortOrder < b->sortOrder : a->id < b->id;
}

} // namespace

QString BondRelationshipOutline::_string(const Json &value) {
    if (value.is_null()) return {};
    if (value.is_string()) return TextRules::trim(json::toQString(value.get<std::string>()));
    return TextRules::trim(json::dump(value));
}

std::optional<QString> BondRelationshipOutline::_nullableString(const Json &value) {
    QString text = _string(value);
    if (text.isEmpty()) return std::nullopt;
    return text;
}

Json BondRelationshipOutline::_decodePayload(const QString &payloadJson) {
    return bond::decodePayloadOrEmpty(payloadJson);
}

BondOutlineNode BondRelationshipOutline::_eventNode(const StoryGraphNode &node, const Json &payload) {
    BondOutlineNode event;
    event.id = node.id;
    event.level = BondOutlineLevel::event;
    event.title = node.label;
    event.description = outlineText(payload, "description");
    event.location = outlineText(payload, "location");
    event.relationshipChange = outlineText(payload, "relationshipChange");
    event.rhythmPoint = outlineText(payload, "rhythmPoint");
    event.chapterLabel = outlineText(payload, "rhythmChapterLabel");
    if (event.chapterLabel.isEmpty()) event.chapterLabel = outlineText(payload, "chapterRange");
    event.isAiGenerated = outlineText(payload, "origin") == QLatin1String("ai") ||
                          !outlineText(payload, "sourceSuggestionId").isEmpty();
    event.graphNode = node;
    return event;
}

BondRelationshipOutline BondRelationshipOutline::fromBundle(const StoryGraphBundle &bundle,
                                                            const QString &fallbackTitle,
                                                            const std::optional<QString> &workSummary) {
    // Each payload decoded once, held in place (a hash of JSON values would copy each one).
    std::vector<Json> decoded;
    decoded.reserve(bundle.nodes.size());
    QHash<QString, const Json *> payloads;
    payloads.reserve(bundle.nodes.size());
    for (const StoryGraphNode &node : bundle.nodes) decoded.push_back(_decodePayload(node.payloadJson));
    for (qsizetype k = 0; k < bundle.nodes.size(); ++k) payloads.insert(bundle.nodes.at(k).id, &decoded[size_t(k)]);

    QList<const StoryGraphNode *> lanes;
    QList<const StoryGraphNode *> events;
    const StoryGraphNode *protagonist = nullptr;
    for (const StoryGraphNode &node : bundle.nodes) {
        if (node.nodeType == bond::characterType) {
            lanes << &node;
        } else if (node.nodeType == bond::eventType) {
            events << &node;
        } else if (node.nodeType == bond::protagonistType && (!protagonist || node.sortOrder < protagonist->sortOrder)) {
            protagonist = &node;
        }
    }
    std::sort(lanes.begin(), lanes.end(), outlineBefore);
    std::sort(events.begin(), events.end(), outlineBefore);

    QHash<QString, QList<const StoryGraphNode *>> eventsOfLane;
    for (const StoryGraphNode *lane : std::as_const(lanes)) eventsOfLane.insert(lane->id, {});
    // The first "has_event" edge from a lane into each event, for events whose lane id is lost.
    QHash<QString, QString> laneByEdge;
    for (const StoryGraphEdge &edge : bundle.edges) {
        if (edge.edgeType != bond::hasEventEdge || laneByEdge.contains(edge.toNodeId)) continue;
        if (eventsOfLane.contains(edge.fromNodeId)) laneByEdge.insert(edge.toNodeId, edge.fromNodeId);
    }
    for (const StoryGraphNode *event : std::as_const(events)) {
        QString lane = outlineText(**payloads.constFind(event->id), "characterGraphNodeId");
        if (!eventsOfLane.contains(lane)) lane = laneByEdge.value(event->id);
        if (!lane.isEmpty()) eventsOfLane[lane].append(event);
    }

    BondRelationshipOutline outline;
    outline.workSummary = workSummary.value_or(QString());
    QList<BondOutlineNode> relationships;
    relationships.reserve(lanes.size());
    for (const StoryGraphNode *lane : std::as_const(lanes)) {
        const Json &payload = **payloads.constFind(lane->id);
        BondOutlineNode relationship;
        relationship.id = lane->id;
        relationship.level = BondOutlineLevel::relationship;
        relationship.title = lane->label;
        relationship.relationshipType = outlineText(payload, "relationshipType");
        relationship.currentState = outlineText(payload, "currentState");
        QStringList subtitle;
        for (const QString &part : {relationship.relationshipType, relationship.currentState}) {
            if (!part.isEmpty()) subtitle << part;
        }
        relationship.subtitle = subtitle.join(QStringLiteral(" · "));
        relationship.summary = outlineText(payload, "relationshipSummary");
        relationship.avatarUri = _nullableString(outlineMember(payload, "avatarUri"));
        relationship.color = bond::color(payload, "color");
        relationship.graphNode = *lane;
        const QList<const StoryGraphNode *> &laneEvents = *eventsOfLane.constFind(lane->id);
        relationship.eventCount = laneEvents.size();
        relationship.children.reserve(laneEvents.size());
        for (const StoryGraphNode *event : laneEvents) {
            relationship.children.append(_eventNode(*event, **payloads.constFind(event->id)));
        }
        relationships.append(std::move(relationship));
    }

    BondOutlineNode &root = outline.root;
    root.level = BondOutlineLevel::protagonist;
    root.subtitle = bundle.graph.title;
    root.eventCount = events.size();
    if (protagonist) {
        const Json &payload = **payloads.constFind(protagonist->id);
        root.id = protagonist->id;
        root.title = TextRules::trim(protagonist->label);
        const Json &summary = outlineMember(payload, "summary");
        root.summary = _string(summary.is_null() ? outlineMember(payload, "description") : summary);
        root.avatarUri = _nullableString(outlineMember(payload, "avatarUri"));
        root.color = bond::color(payload, "color");
        root.graphNode = *protagonist;
    } else {
        root.id = rootFallbackId;
        root.title = outlineText(bond::decodePayloadOrEmpty(bundle.graph.payloadJson), "protagonistName");
    }
    if (root.title.isEmpty()) root.title = fallbackTitle;
    root.children = relationships;

    outline.nodesById.reserve(bundle.nodes.size() + 1);
    outline.nodesById.insert(root.id, root);
    for (const BondOutlineNode &relationship : std::as_const(relationships)) {
        outline.nodesById.insert(relationship.id, relationship);
        for (const BondOutlineNode &event : relationship.children) outline.nodesById.insert(event.id, event);
    }
    return outline;
}

} // namespace inkvale
