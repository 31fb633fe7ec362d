/*
 * Applies a reviewed relationship suggestion to the work's single bond graph, where a character
 * has a lane node and events hang under it by chapter. It checks the payload and evidence, finds
 * the lane, then settles whether an existing event is the target, and only after that writes. A
 * missing lane is created from the character's profile; the lane's relationship fields are updated
 * next, and the event last, because a new event needs the lane's id. Reads and writes share
 * apply.tx.
 */
#include "features/story/data/story_repository.h"
#include "data/database/app_database.h"

#include "data/database/app_database.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "data/database/story_graphs_table.h"
#include "data/database/story_suggestions_table.h"
#include "features/story/domain/story_graph_bundle.h"
#include "features/story/domain/story_character_profile.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

namespace {

// Node types within the bond graph. Lanes and events sit in the same node list and are told apart
// by these values alone.
constexpr QLatin1StringView bondReviewLaneType{"bond_character"};
constexpr QLatin1StringView bondReviewEventType{"bond_event"};

// A text member as stored (missing or null is empty, another type a type error).
QString bondReviewRaw(const Json &payload, const char *key) { return json::strictString(payload, key); }

// Trimmed form for names, ids and texts that are tested for emptiness, so that a member of only
// spaces counts as not given.
QString bondReviewText(const Json &payload, const char *key) { return TextRules::trim(bondReviewRaw(payload, key)); }

// A stored payload's text member, leniently: anything but a string is empty.
QString bondReviewStored(const Json &payload, const char *key) { return json::readString(payload, key); }

// The messages are UTF-8 literals and are decoded as such.
StateError bondReviewRefusal(const char *text) { return StateError(QString::fromUtf8(text)); }

} // namespace

QCoro::Task<> StoryRepository::_applyRelationshipReviewSuggestion(StorySuggestionApply &apply,
                                                                  StorySuggestion suggestion, Json payload) {
    DatabaseTransaction &tx = apply.tx;
    const auto ambiguous = payload.find("relationshipIdentityAmbiguous");
    // Only a boolean true stops the apply; an absent member, null or another type does not.
    if (ambiguous != payload.end() && ambiguous->is_boolean() && ambiguous->get<bool>()) {
        throw bondReviewRefusal("Relationship identity is ambiguous; choose a verified character lane.");
    }

    const QString name = bondReviewText(payload, "secondaryCharacterName");
    const QString laneId = bondReviewText(payload, "characterGraphNodeId");
    const QString characterBlockId = bondReviewText(payload, "characterBlockId");
    const QString title = bondReviewText(payload, "title");
    const QString summary = bondReviewText(payload, "summary");
    // One of the three ways to name the character is enough, but the title and summary are both
    // required because they become the event's label and description.
    if ((name.isEmpty() && laneId.isEmpty() && characterBlockId.isEmpty()) || title.isEmpty() || summary.isEmpty()) {
        throw bondReviewRefusal("Relationship event needs a named character and evidence.");
    }

    const auto evidenceMember = payload.find("evidence");
    const Json evidence = _coerceObjectMap(evidenceMember == payload.end() ? Json() : *evidenceMember);
    const QString chapterId = suggestion.chapterId.value_or(QString());
    // The evidence must point to the suggestion's own chapter and to the version of it that was
    // analysed. An id or hash missing on the suggestion is compared as empty text.
    if (bondReviewStored(evidence, "sourceId") != chapterId ||
        bondReviewStored(evidence, "sourceVersion") != suggestion.contextHash.value_or(QString())) {
        throw bondReviewRefusal("Relationship evidence does not match this chapter.");
    }

    QList<StoryGraph> bondGraphs;
    for (const StoryGraph &graph : co_await listGraphs(tx, suggestion.workId)) {
        if (graph.kind == QLatin1String("bond")) bondGraphs << graph;
    }
    // With none there is nowhere to put the event, and with two or more the choice would be a
    // guess, so both cases are refused.
    if (bondGraphs.size() != 1) throw bondReviewRefusal("Select a single existing relationship graph first.");
    const StoryGraphBundle snapshot = co_await getGraphBundle(tx, bondGraphs.front().id);
    const QString graphId = snapshot.graph.id;

    QList<StoryGraphNode> lanes;
    for (const StoryGraphNode &node : snapshot.nodes) {
        if (node.nodeType != bondReviewLaneType) continue;
        // The strongest identifier given decides alone: lane id, then character block id, then the
        // trimmed label. A weaker one is not tried when a stronger one fails, so a stale id cannot
        // land on a namesake.
        const bool matches =
            !laneId.isEmpty()             ? node.id == laneId
            : !characterBlockId.isEmpty() ? bondReviewStored(decodeObjectOrEmpty(node.payloadJson), "characterBlockId") ==
                                                characterBlockId
                                          : TextRules::trim(node.label) == name;
        if (matches) lanes << node;
    }
    // A named lane that is gone is an error and does not lead to a new lane. No match by block id
    // or name is allowed through, and the lane is created further down.
    if (!laneId.isEmpty() && lanes.isEmpty()) throw bondReviewRefusal("Relationship lane was removed; regenerate analysis.");
    if (lanes.size() > 1) throw bondReviewRefusal("Select an existing, unambiguous character lane first.");
    // Matters when the lane was found by its id, as the block id was not compared then. Lane n1
    // that stores b1 is refused if the payload says b2.
    if (lanes.size() == 1 && !characterBlockId.isEmpty() &&
        bondReviewStored(decodeObjectOrEmpty(lanes.front().payloadJson), "characterBlockId") != characterBlockId) {
        throw bondReviewRefusal("Relationship lane identity changed; review the character mapping.");
    }

    const QString targetId = bondReviewText(payload, "bondEventNodeId");
    std::optional<StoryGraphNode> target;
    std::optional<StoryBlock> targetBlock;
    if (lanes.size() == 1) {
        const QString currentLane = lanes.front().id;
        // Collects the events of this lane that came from this chapter. An untargeted suggestion
        // is refused if there is one already, which keeps a second application from adding a
        // duplicate.
        QList<StoryGraphNode> chapterEvents;
        for (const StoryGraphNode &node : snapshot.nodes) {
            if (node.nodeType != bondReviewEventType) continue;
            const Json eventPayload = decodeObjectOrEmpty(node.payloadJson);
            if (bondReviewStored(eventPayload, "characterGraphNodeId") == currentLane &&
                bondReviewStored(eventPayload, "sourceChapterId") == chapterId) {
                chapterEvents << node;
            }
        }
        if (targetId.isEmpty()) {
            if (!chapterEvents.isEmpty()) {
                throw bondReviewRefusal("This chapter already has a relationship event. Review or update it.");
            }
        } else {
            // The target is looked up among the collected events only, so an id from another lane
            // or chapter is refused as missing. It must also have a block, since the revision and
            // origin are read from there.
            QList<StoryGraphNode> named;
            for (const StoryGraphNode &node : std::as_const(chapterEvents)) {
                if (node.id == targetId) named << node;
            }
            if (named.size() == 1 && named.front().blockId) targetBlock = co_await getBlock(tx, *named.front().blockId);
            if (named.size() != 1 || !targetBlock) {
                throw bondReviewRefusal("The target event is missing or belongs to another chapter.");
            }
            target = named.front();
            // The revision compared is the block's, not the node's, and it is mandatory: an absent
            // or non-integer value is refused like a wrong one.
            const auto revision = payload.find("expectedTargetRevision");
            if (revision == payload.end() || !revision->is_number_integer() ||
                revision->get<qint64>() != targetBlock->revision) {
                throw bondReviewRefusal("Bond event changed since analysis; regenerate.");
            }
            // Who made the event is kept on its block, where every update leaves it.
            const QString origin = bondReviewStored(decodeObjectOrEmpty(targetBlock->payloadJson), "origin");
            // Anything other than "ai" counts as the author's, including a missing origin, and
            // needs authorReviewed to be set.
            if (origin != QLatin1String("ai") && !apply.authorReviewed) {
                throw bondReviewRefusal("Author-owned relationship event requires review.");
            }
        }
    } else if (!targetId.isEmpty()) {
        throw bondReviewRefusal("The target relationship lane is missing.");
    }

    // Left blank when not suggested; an existing lane fills the gaps below, whereas a new lane
    // needs both type and state up front.
    QString type = bondReviewText(payload, "relationshipType");
    QString state = bondReviewText(payload, "currentState");
    QString relationshipSummary = bondReviewText(payload, "relationshipSummary");

    StoryGraphNode lane;
    if (lanes.size() == 1) {
        lane = lanes.front();
    } else {
        // An unmatched lane id was refused earlier, so here either the block id or the name is
        // set. The block id is preferred, and the name is looked up within the suggestion's work.
        std::optional<StoryCharacterProfile> profile;
        if (!characterBlockId.isEmpty()) {
            profile = co_await getCharacterProfile(tx, characterBlockId);
        } else if (const std::optional<StoryBlock> found = co_await findCharacterByName(tx, name, suggestion.workId)) {
            profile = co_await getCharacterProfile(tx, found->id);
        }
        if (!profile) throw bondReviewRefusal("Select an existing, unambiguous character lane first.");
        // A character found by block id was not limited to a work, so its ownership is checked
        // before it gets a lane in this graph.
        const std::optional<StoryBlock> character = co_await getBlock(tx, profile->characterBlockId);
        if (!character || character->workId != suggestion.workId) {
            throw bondReviewRefusal("Relationship character belongs to another work.");
        }
        // Checked before the lane is added, so that an incomplete relationship does not create
        // one.
        if (type.isEmpty() || state.isEmpty()) {
            throw bondReviewRefusal("Creating a relationship from analysis requires relationshipType and currentState.");
        }
        lane = co_await _addBondCharacterColumn(tx, character->id, graphId, suggestion.workId, QStringLiteral("ai"));
    }

    const Json lanePayload = decodeObjectOrEmpty(lane.payloadJson);
    const QString currentType = TextRules::trim(bondReviewStored(lanePayload, "relationshipType"));
    const QString currentState = TextRules::trim(bondReviewStored(lanePayload, "currentState"));
    const QString currentSummary = TextRules::trim(bondReviewStored(lanePayload, "relationshipSummary"));
    // Blank suggestions keep what the lane has. With "friend" and "tense" stored and only "calm"
    // suggested, the type stays "friend", the state becomes "calm", and the lane counts as
    // changed.
    if (type.isEmpty()) type = currentType;
    if (state.isEmpty()) state = currentState;
    if (relationshipSummary.isEmpty()) relationshipSummary = currentSummary;
    const bool differs = type != currentType || state != currentState || relationshipSummary != currentSummary;
    // An unchanged lane is not rewritten, and neither is one whose type or state would still be
    // blank after the fallback.
    if (differs && !type.isEmpty() && !state.isEmpty()) {
        co_await _updateBondCharacter(tx, state, lane.id, relationshipSummary, type, chapterId);
    }

    const QString eventType = bondReviewRaw(payload, "eventType");
    const QString impact = bondReviewRaw(payload, "impact");
    const QString change = bondReviewRaw(payload, "relationshipChange");
    // Shared by the update and the create so that both write the same fields. It also sets the
    // origin to "ai", on a reviewed author's event too.
    const auto setSuggested = [&](Json &eventPayload) {
        eventPayload["eventType"] = json::string(eventType);
        eventPayload["impact"] = json::string(impact);
        eventPayload["relationshipChange"] = json::string(change);
        eventPayload["origin"] = "ai";
    };
    if (target) {
        const Json stored = decodeObjectOrEmpty(target->payloadJson);
        // Title and summary are compared trimmed, the other three exactly as stored. If nothing
        // differs, the event is left alone, its source hash and evidence included, though the lane
        // may already have been updated above.
        const bool same = TextRules::trim(target->label) == title &&
                          TextRules::trim(bondReviewStored(stored, "description")) == summary &&
                          bondReviewStored(stored, "eventType") == eventType &&
                          bondReviewStored(stored, "impact") == impact &&
                          bondReviewStored(stored, "relationshipChange") == change;
        if (same) co_return;
        // Works on a copy of the stored payload so that keys not set here, such as the lane and
        // chapter ids used to find the event, are kept.
        Json eventPayload = stored;
        setSuggested(eventPayload);
        eventPayload["sourceContentHash"] = json::string(suggestion.contextHash.value_or(QString()));
        eventPayload["sourceSuggestionId"] = json::string(suggestion.id);
        eventPayload["evidence"] = evidence;
        co_await _updateBondEvent(tx, summary, target->id, eventPayload, title);
        co_return;
    }

    const StoryGraphNode event =
        co_await _addBondEventNode(tx, lane.id, graphId, suggestion.workId, QStringLiteral("ai"), title);
    // Starts from the payload the new node was created with, so the keys it already holds are kept
    // when the payload is written back.
    Json eventPayload = decodeObjectOrEmpty(event.payloadJson);
    eventPayload["description"] = json::string(summary);
    setSuggested(eventPayload);
    // Later applications find this chapter's event by this key, so without it the duplicate check
    // above would miss the event.
    eventPayload["sourceChapterId"] = json::string(chapterId);
    eventPayload["sourceContentHash"] = json::string(suggestion.contextHash.value_or(QString()));
    eventPayload["sourceSuggestionId"] = json::string(suggestion.id);
    eventPayload["evidence"] = evidence;
    const auto rhythm = payload.find("rhythmNodeId");
    // Copied as raw JSON and only for a new event; null is skipped so that the key is not stored
    // without a value.
    if (rhythm != payload.end() && !rhythm->is_null()) eventPayload["rhythmNodeId"] = *rhythm;
    co_await _updateBondEvent(tx, summary, event.id, eventPayload, title);
}

} // namespace inkvale
