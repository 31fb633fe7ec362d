// The sections of a chapter-analysis run that tie the chapter to the story's structure: the
// rhythm beat it belongs to, relationship events on the bond graph, foreshadowings planted
// and resolved, pacing, outline beats and the notes that ask the author for a review.
#include "features/ai/prompt/ai_suggestion_mapper.h"

#include "data/database/story_blocks_table.h"
#include "features/ai/prompt/chapter_analysis_reads.h"
#include "features/story/domain/story_graph_bundle.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_suggestion_draft.h"
#include "features/story/domain/foreshadowing.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

constexpr QLatin1StringView structureAnalyzeKind{"ai_analyzeChapter"};

// The value of a key as JSON, the empty text when absent.
Json structureValueOrEmptyText(const Json &object, const char *key) {
    // Only an absent key becomes the empty text. A key that holds null comes back as null, and the
    // two do not compare as equal.
    const auto it = object.find(key);
    return it == object.end() ? Json("") : *it;
}

// Takes a pointer to member so that one helper serves the five anchor fields of a bond event.
// Without an anchor the field is JSON null, which keeps "no beat" apart from a beat whose text is
// empty.
Json structureAnchorField(const std::optional<AiSuggestionMapper::RhythmBeatAnchor> &anchor,
                 QString AiSuggestionMapper::RhythmBeatAnchor::*field) {
    return anchor ? json::string((*anchor).*field) : Json(nullptr);
}

} // namespace

// Finds the rhythm beat that the chapter sits on and condenses it into ids, a title, a chapter
// range and a summary. No beat, a beat without a block and a block that cannot be found all give
// nullopt. Only the first "rhythm_minor" node is considered; later ones are not tried when it has
// no block.
QCoro::Task<std::optional<AiSuggestionMapper::RhythmBeatAnchor>>
AiSuggestionMapper::_resolveRhythmBeatAnchor(QString chapterId) {
    const QList<StoryGraphNode> nodes = co_await _repository->listGraphNodesForChapter(chapterId);
    const StoryGraphNode *beat = nullptr;
    for (const StoryGraphNode &node : nodes) {
        if (node.nodeType == QStringLiteral("rhythm_minor")) {
            beat = &node;
            break;
        }
    }
    if (!beat || !beat->blockId) co_return std::nullopt;
    const StoryGraphNode node = *beat;
    const std::optional<StoryBlock> block = co_await _repository->getBlock(*node.blockId);
    if (!block) co_return std::nullopt;

    Json payload = Json::object();
    // An empty payload counts as an object without chapter numbers, and the anchor is still built.
    // A payload that parses to something else than an object ends the call with a StateError.
    if (!block->payloadJson.isEmpty()) {
        payload = json::parse(block->payloadJson);
        if (!payload.is_object()) throw StateError(QStringLiteral("Rhythm beat payload is not an object."));
    }
    // Tells an absent number from a real one, so a missing bound does not appear as chapter 0.
    // Fractions are cut towards zero: 3.9 becomes 3.
    const auto chapterNumber = [&](const char *key) -> std::optional<qint64> {
        const Json *value = analysisMember(payload, key);
        if (!value) return std::nullopt;
        return qint64(std::trunc(json::strictNumber(payload, key, 0)));
    };
    const std::optional<qint64> start = chapterNumber("startChapter");
    const std::optional<qint64> end = chapterNumber("endChapter");
    QString range;
    // Both bounds are needed. Start 3 and end 3 give "第3章", start 3 and end 5 give "第3-5章", and a
    // start alone leaves the range empty.
    if (start && end) {
        range = *start == *end ? QStringLiteral("第%1章").arg(*start) : QStringLiteral("第%1-%2章").arg(*start).arg(*end);
    }
    co_return RhythmBeatAnchor{node.id, node.graphId, node.label, range, block->summary};
}

// For each candidate this looks up the second character's block, then that character's lane on the
// bond graph, then the lane's event for this chapter. Each step may come up empty, and the
// proposal is then made with fewer ids. A candidate is dropped when required data is missing or
// when the graph already says the same.
QCoro::Task<> AiSuggestionMapper::_bondEventSection(Run &run) {
    DatabaseExecutor &executor = *run.executor;
    std::optional<StoryGraphBundle> bondGraph;
    const QList<StoryGraph> graphs = co_await _repository->listGraphs(executor, run.workId);
    QList<StoryGraph> bondGraphs;
    for (const StoryGraph &graph : graphs) {
        if (graph.kind == QStringLiteral("bond")) bondGraphs << graph;
    }
    // The graph is used only when the work has exactly one of this kind. With none or several,
    // bondGraph stays empty, no lane or event is found, and candidates are still proposed by name.
    if (bondGraphs.size() == 1) bondGraph = co_await _repository->getGraphBundle(executor, bondGraphs.first().id);

    const Json candidates = analysisSectionList(run.analysis, "bondEventCandidates");
    for (const Json &element : candidates) {
        if (!element.is_object()) continue;
        const auto should = element.find("shouldCreate");
        // Only a JSON true counts. A missing key, the text "true" and the number 1 are all read as
        // a refusal.
        const bool shouldCreate = should != element.end() && should->is_boolean() && should->get<bool>();
        const QString importance = TextRules::trim(analysisText(element, "importance"));
        const QString primary = TextRules::trim(analysisText(element, "primaryCharacterName"));
        const QString secondary = TextRules::trim(analysisText(element, "secondaryCharacterName"));
        const QString summary = TextRules::trim(analysisText(element, "summary"));
        const std::optional<Json> evidence = _evidence(run, element);
        if (!shouldCreate || primary.isEmpty() || secondary.isEmpty() || summary.isEmpty() || !evidence) continue;

        // Has to come before _charactersTitled, which reads the loaded characters without a check.
        co_await _loadCharacters(run);
        const QList<StoryBlock> secondaryBlocks = _charactersTitled(run, secondary);
        // An id is taken only from a unique title. No match and several matches both leave it
        // empty, and the difference between them is picked up again when ambiguity is decided.
        const std::optional<QString> secondaryBlockId =
            secondaryBlocks.size() == 1 ? std::optional<QString>(secondaryBlocks.first().id) : std::nullopt;

        // Two independent ways to recognize a lane: linked holds nodes whose payload names the
        // character's block, labelled holds nodes whose label is the character's name. One node
        // can be in both lists.
        QList<StoryGraphNode> linked;
        QList<StoryGraphNode> labelled;
        if (bondGraph) {
            for (const StoryGraphNode &node : bondGraph->nodes) {
                if (node.nodeType != QStringLiteral("bond_character")) continue;
                if (secondaryBlockId) {
                    // A payload that does not parse only rules out the link; the same node can
                    // still be found by its label below.
                    const std::optional<Json> payload = json::tryParse(node.payloadJson);
                    if (payload && payload->is_object()) {
                        const auto blockId = payload->find("characterBlockId");
                        if (blockId != payload->end() && *blockId == json::string(*secondaryBlockId)) linked << node;
                    }
                }
                if (TextRules::trim(node.label) == secondary) labelled << node;
            }
        }
        // A lane with the right name that is not linked to the known block may stand for somebody
        // else. Say block b1 is titled "Mei", node n1 links to b1, and node n2 is merely labelled
        // "Mei": n2 makes the identity ambiguous, although n1 alone would have been a clear hit.
        bool ambiguous = false;
        if (secondaryBlockId) {
            for (const StoryGraphNode &node : labelled) {
                const bool isLinked = std::any_of(linked.cbegin(), linked.cend(),
                                                  [&](const StoryGraphNode &other) { return other.id == node.id; });
                if (!isLinked) ambiguous = true;
            }
        }
        // Links outrank labels once the block is known; labels decide only when there is no block
        // id to go by.
        const QList<StoryGraphNode> &lanes = secondaryBlockId ? linked : labelled;
        // Two character blocks with the same title are ambiguous even when the graph shows a
        // single lane, because the lane could belong to either of them. The lane is then left out
        // of the proposal.
        if (lanes.size() >= 2 || secondaryBlocks.size() >= 2) ambiguous = true;
        const std::optional<StoryGraphNode> characterNode =
            lanes.size() == 1 && !ambiguous ? std::optional<StoryGraphNode>(lanes.first()) : std::nullopt;

        std::optional<StoryGraphNode> eventNode;
        std::optional<StoryBlock> eventBlock;
        if (characterNode) {
            QList<StoryGraphNode> events;
            // bondGraph can be dereferenced here because characterNode is copied from one of its
            // nodes, so the graph exists whenever this branch runs.
            for (const StoryGraphNode &node : bondGraph->nodes) {
                if (node.nodeType != QStringLiteral("bond_event")) continue;
                const Json payload = _decodePayloadObject(node.payloadJson);
                // An event has to belong to both this lane and this chapter. A missing key reads
                // as null, which does not equal a string, so events without these ids do not
                // match.
                if (payload.value("characterGraphNodeId", Json()) == json::string(characterNode->id) &&
                    payload.value("sourceChapterId", Json()) == json::string(run.chapterId)) {
                    events << node;
                }
            }
            // With two or more events for the chapter there is no telling which one is meant, so
            // none is chosen and the proposal names no event.
            if (events.size() == 1) eventNode = events.first();
            if (eventNode && eventNode->blockId) eventBlock = co_await _repository->getBlock(executor, *eventNode->blockId);
        }
        // Empty objects stand in for a missing lane or event, so that the comparisons below can
        // read them without further checks.
        const Json nodePayload = characterNode ? _decodePayloadObject(characterNode->payloadJson) : Json::object();
        const Json eventPayload = eventNode ? _decodePayloadObject(eventNode->payloadJson) : Json::object();

        // Nothing new: the chapter's event on this lane already says it, and the lane's state
        // already holds whatever state the candidate names.
        bool unchanged = eventNode && TextRules::trim(eventNode->label) == TextRules::trim(analysisText(element, "title")) &&
                         eventPayload.value("description", Json()) == json::string(summary);
        // The values are compared as JSON, with an absent key equal to an empty text. An event
        // stored with impact "" and a candidate without "impact" therefore count as the same.
        for (const char *key : {"eventType", "impact", "relationshipChange"}) {
            if (unchanged && structureValueOrEmptyText(eventPayload, key) != structureValueOrEmptyText(element, key)) unchanged = false;
        }
        if (unchanged) {
            // A matching event is not enough to drop the candidate, since it may still bring a new
            // state for the lane. A blank field names no state and is ignored, but "rivals"
            // against a stored "allies" keeps the candidate alive.
            bool stateKnown = true;
            for (const char *key : {"relationshipType", "currentState", "relationshipSummary"}) {
                const QString given = TextRules::trim(analysisText(element, key));
                if (!given.isEmpty() && given != TextRules::trim(json::readString(nodePayload, key))) stateKnown = false;
            }
            if (stateKnown) continue;
        }

        StorySuggestionDraft draft = _draft(run, QStringLiteral("relationship_extract"), QStringLiteral("relationship"),
                                            run.workId, QStringLiteral("bond_event_candidate"));
        draft.prompt["candidateStrategy"] = "major_relationship_evidence_optional_rhythm";
        // Both the node and its block are needed: the node supplies the id and the block the
        // revision, and the payload sets the two together or not at all.
        const bool withEvent = eventNode && eventBlock;
        // Tells whether the event hangs on a rhythm beat or on the chapter alone. It follows
        // run.anchor, as the rhythm fields below do, so the type and the null fields agree.
        const QString triggerType = run.anchor ? QStringLiteral("rhythm_minor") : QStringLiteral("chapter_event");

        // Built first as a complete object, because the payload takes it twice: field by field at
        // its top level and whole under "bondEventCandidate".
        Json candidate = Json::object();
        candidate["primaryCharacterName"] = json::string(primary);
        candidate["secondaryCharacterName"] = json::string(secondary);
        for (const char *key : {"relationshipType", "currentState", "relationshipSummary", "relationshipChange",
                                "eventType"}) {
            candidate[key] = analysisRaw(element, key, "");
        }
        candidate["importance"] = json::string(importance);
        candidate["title"] = analysisRaw(element, "title", "");
        candidate["summary"] = json::string(summary);
        candidate["impact"] = analysisRaw(element, "impact", "");
        candidate["evidence"] = *evidence;
        candidate["rhythmNodeId"] = structureAnchorField(run.anchor, &RhythmBeatAnchor::rhythmNodeId);
        candidate["rhythmGraphId"] = structureAnchorField(run.anchor, &RhythmBeatAnchor::rhythmGraphId);
        candidate["rhythmNodeTitle"] = structureAnchorField(run.anchor, &RhythmBeatAnchor::rhythmNodeTitle);
        candidate["rhythmChapterRange"] = structureAnchorField(run.anchor, &RhythmBeatAnchor::rhythmChapterRange);
        candidate["rhythmSummary"] = structureAnchorField(run.anchor, &RhythmBeatAnchor::rhythmSummary);
        candidate["triggerType"] = json::string(triggerType);
        candidate["rhythmReason"] = analysisRaw(element, "rhythmReason", "");

        Json &payload = draft.payload;
        payload["mode"] = "relationship_review";
        payload["primaryCharacterName"] = json::string(primary);
        if (characterNode) payload["characterGraphNodeId"] = json::string(characterNode->id);
        if (withEvent) {
            payload["bondEventNodeId"] = json::string(eventNode->id);
            payload["expectedTargetRevision"] = eventBlock->revision;
        }
        payload["secondaryCharacterName"] = json::string(secondary);
        payload["relationshipIdentityAmbiguous"] = ambiguous;
        // The block id is held back while the identity is in doubt, so that the proposal does not
        // tie itself to one of several possible characters. The name and the ambiguity flag are
        // still there.
        if (secondaryBlockId && !ambiguous) payload["characterBlockId"] = json::string(*secondaryBlockId);
        // Copies from the finished candidate instead of reading the element again, which keeps
        // both forms of the data equal. A key added to this list must have been set on the
        // candidate above.
        for (const char *key : {"relationshipType", "currentState", "relationshipSummary", "relationshipChange",
                                "eventType", "importance", "title", "summary", "impact", "evidence", "rhythmNodeId",
                                "rhythmGraphId", "rhythmNodeTitle", "rhythmChapterRange", "rhythmSummary",
                                "triggerType", "rhythmReason"}) {
            payload[key] = candidate[key];
        }
        // Restates the relationship as a single directed edge from the primary to the secondary
        // character. The event type names the relation, with "bond_event" as the fallback.
        Json edge = Json::object();
        edge["fromCharacterName"] = json::string(primary);
        edge["toCharacterName"] = json::string(secondary);
        edge["relation"] = analysisRaw(element, "eventType", "bond_event");
        payload["candidateEdges"] = Json::array({edge});
        payload["bondEventCandidate"] = candidate;
        co_await _create(run, draft);
    }
}

// Proposes hints that the story has planted, unless a stored foreshadowing has the same text. The
// description is stored as analysisText returned it and trimmed only for the comparison.
QCoro::Task<> AiSuggestionMapper::_foreshadowingSection(Run &run) {
    const Json foreshadowings = analysisSectionList(run.analysis, "foreshadowings");
    for (const Json &element : foreshadowings) {
        if (!element.is_object()) continue;
        const QString description = analysisText(element, "description");
        const std::optional<Json> evidence = _evidence(run, element);
        if (TextRules::isBlank(description) || !evidence) continue;

        const QString wanted = TextRules::trim(description);
        // Read again for each element that passes the checks. The test is for equal trimmed texts,
        // so " A sealed letter " finds "A sealed letter", while the same hint in other words is
        // proposed as new.
        const QList<StoryBlock> blocks = co_await _repository->listForeshadowingBlocks(*run.executor, run.workId);
        const bool known = std::any_of(blocks.cbegin(), blocks.cend(), [&](const StoryBlock &block) {
            return TextRules::trim(block.summary) == wanted;
        });
        if (known) continue;

        StorySuggestionDraft draft =
            _draft(run, structureAnalyzeKind, QStringLiteral("block"), std::nullopt, QStringLiteral("foreshadowing"));
        Json &payload = draft.payload;
        payload["mode"] = "block_create";
        payload["blockKind"] = "foreshadowing";
        // The title is the start of the description, cut at 30 UTF-16 units; the summary keeps the
        // full text, so nothing is lost by the cut.
        payload["title"] = json::string(TextRules::cutUtf16(description, 30));
        payload["summary"] = json::string(description);
        payload["evidence"] = *evidence;
        Json inner = Json::object();
        inner["relatedCharacter"] = analysisRaw(element, "relatedCharacter", "");
        inner["payoffHint"] = analysisRaw(element, "payoffHint", "");
        // The status a foreshadowing starts with; _resolvedForeshadowingSection proposes the
        // change to "resolved".
        inner["status"] = "planted";
        payload["payload"] = inner;
        co_await _create(run, draft);
    }
}

// Matches each payoff found in the chapter to a stored foreshadowing and proposes an update of
// that block. A payoff without a counterpart is dropped, as there would be nothing to update.
QCoro::Task<> AiSuggestionMapper::_resolvedForeshadowingSection(Run &run) {
    const Json resolved = analysisSectionList(run.analysis, "resolvedForeshadowings");
    for (const Json &element : resolved) {
        if (!element.is_object()) continue;
        const QString description = TextRules::trim(analysisText(element, "originalDescription"));
        const std::optional<Json> evidence = _evidence(run, element);
        if (description.isEmpty() || !evidence) continue;

        const QList<StoryBlock> blocks = co_await _repository->listForeshadowingBlocks(*run.executor, run.workId);
        if (blocks.isEmpty()) continue;
        QList<ForeshadowingEntry> entries;
        for (const StoryBlock &block : blocks) {
            entries << ForeshadowingEntry::fromBlock(_decodePayloadObject(block.payloadJson), block.id, run.workId,
                                                     block.title, block.summary);
        }
        // The choice among the entries is left to pickForeshadowingForResolution, which gets the
        // description and the current chapter and may choose none.
        const std::optional<ForeshadowingEntry> chosen =
            pickForeshadowingForResolution(entries, description, run.chapterId);
        if (!chosen) continue;
        // The chosen entry is traced back to its block by id, because the draft needs the block's
        // revision and summary. The iterator points into blocks, which therefore has to stay
        // unchanged until the draft is filled.
        const auto block = std::find_if(blocks.cbegin(), blocks.cend(),
                                        [&](const StoryBlock &candidate) { return candidate.id == chosen->id; });
        if (block == blocks.cend()) continue;

        StorySuggestionDraft draft = _draft(run, structureAnalyzeKind, QStringLiteral("block"), block->id,
                                            QStringLiteral("foreshadowing_resolved"));
        Json &payload = draft.payload;
        payload["mode"] = "block_update";
        payload["blockKind"] = "foreshadowing";
        payload["expectedTargetRevision"] = block->revision;
        // Repeats the stored summary, so the proposal changes the status and adds the resolution
        // while the description stays as it was.
        payload["summary"] = json::string(block->summary);
        payload["evidence"] = *evidence;
        Json inner = Json::object();
        inner["status"] = "resolved";
        inner["resolvedChapterId"] = json::string(run.chapterId);
        inner["resolvedForeshadowingId"] = json::string(block->id);
        inner["resolution"] = analysisRaw(element, "resolution", "");
        payload["payload"] = inner;
        co_await _create(run, draft);
    }
}

// The assessment is one object and not a list, so a run yields at most one proposal here, aimed at
// the chapter itself. Without the key or without evidence there is none.
QCoro::Task<> AiSuggestionMapper::_rhythmAssessmentSection(Run &run) {
    const Json *assessment = analysisMember(run.analysis, "rhythmAssessment");
    if (!assessment) co_return;
    if (!assessment->is_object()) json::strictObject(run.analysis, "rhythmAssessment");
    const std::optional<Json> evidence = _evidence(run, *assessment);
    if (!evidence) co_return;

    StorySuggestionDraft draft =
        _draft(run, structureAnalyzeKind, QStringLiteral("chapter"), run.chapterId, QStringLiteral("rhythm"));
    Json &payload = draft.payload;
    payload["mode"] = "rhythm_assessment";
    payload["currentPhase"] = analysisRaw(*assessment, "currentPhase", "");
    payload["pacingFeedback"] = analysisRaw(*assessment, "pacingFeedback", "");
    payload["evidence"] = *evidence;
    co_await _create(run, draft);
}

// Proposes new outline beats. The drafts have no target, and titles are not compared with existing
// beats. A value that is missing or is not an array ends the section quietly.
QCoro::Task<> AiSuggestionMapper::_outlineCreateSection(Run &run) {
    const Json *creates = analysisMember(run.analysis, "outlineCreates");
    if (!creates || !creates->is_array()) co_return;
    for (const Json &element : *creates) {
        if (!element.is_object()) continue;
        const QString title = TextRules::trim(analysisText(element, "title"));
        const QString summary = TextRules::trim(analysisText(element, "summary"));
        const std::optional<Json> evidence = _evidence(run, element);
        if (title.isEmpty() || summary.isEmpty() || !evidence) continue;

        StorySuggestionDraft draft =
            _draft(run, structureAnalyzeKind, QStringLiteral("graph"), std::nullopt, QStringLiteral("outline_create"));
        Json &payload = draft.payload;
        payload["mode"] = "outline_beat_create";
        payload["title"] = json::string(title);
        payload["summary"] = json::string(summary);
        payload["evidence"] = *evidence;
        co_await _create(run, draft);
    }
}

// Rewrites the summary of beats that the chapter already belongs to. The nodes are read once for
// all updates, while each matched block is fetched on its own to get its current text and
// revision.
QCoro::Task<> AiSuggestionMapper::_outlineUpdateSection(Run &run) {
    const Json *updates = analysisMember(run.analysis, "outlineUpdates");
    if (!updates || !updates->is_array()) co_return;
    const QList<StoryGraphNode> nodes = co_await _repository->listGraphNodesForChapter(*run.executor, run.chapterId);
    for (const Json &element : *updates) {
        if (!element.is_object()) continue;
        const QString nodeId = TextRules::trim(analysisText(element, "nodeId"));
        const QString summary = TextRules::trim(analysisText(element, "summary"));
        const std::optional<Json> evidence = _evidence(run, element);
        if (nodeId.isEmpty() || summary.isEmpty() || !evidence) continue;

        QList<StoryGraphNode> matches;
        for (const StoryGraphNode &node : nodes) {
            // The id comes from the analysis and is accepted only if it names one of this
            // chapter's own beats; an id from another chapter or an invented one finds nothing.
            // The test for blockId is also what makes the dereference below valid.
            if (node.id == nodeId && node.nodeType == QStringLiteral("rhythm_minor") && node.blockId) matches << node;
        }
        if (matches.size() != 1) continue;
        const std::optional<StoryBlock> block = co_await _repository->getBlock(*run.executor, *matches.first().blockId);
        // An update that would leave the summary as it is, apart from blanks at the ends, is not
        // worth a proposal.
        if (!block || TextRules::trim(block->summary) == summary) continue;

        StorySuggestionDraft draft =
            _draft(run, structureAnalyzeKind, QStringLiteral("block"), block->id, QStringLiteral("outline_update"));
        Json &payload = draft.payload;
        payload["mode"] = "block_update";
        payload["blockKind"] = "rhythm_minor";
        payload["expectedTargetRevision"] = block->revision;
        payload["summary"] = json::string(summary);
        payload["evidence"] = *evidence;
        co_await _create(run, draft);
    }
}

// Handles three sections that differ only in their key and in the candidate type they are filed
// under. A further section of the same shape needs just another pair in the table.
QCoro::Task<> AiSuggestionMapper::_reviewNoteSections(Run &run) {
    const std::pair<const char *, const char *> sections[] = {
        {"stateChanges", "state_change"}, {"continuityChecks", "continuity_risk"}, {"graphProposals", "graph_candidate"}};
    for (const auto &[key, candidateType] : sections) {
        const Json elements = analysisSectionList(run.analysis, key);
        for (const Json &element : elements) {
            if (!element.is_object()) continue;
            QString text;
            // The first key that exists decides, even when its text is blank: an element with
            // summary "" and a filled "statement" is skipped. The title is read only when both
            // other keys are absent.
            if (element.contains("summary")) {
                text = analysisText(element, "summary");
            } else if (element.contains("statement")) {
                text = analysisText(element, "statement");
            } else {
                text = analysisText(element, "title");
            }
            text = TextRules::trim(text);
            const std::optional<Json> evidence = _evidence(run, element);
            if (text.isEmpty() || !evidence) continue;

            StorySuggestionDraft draft = _draft(run, structureAnalyzeKind, QStringLiteral("review_note"), std::nullopt,
                                                QString::fromUtf8(candidateType));
            Json &payload = draft.payload;
            payload["mode"] = "chapter_analysis_review_note";
            payload["candidateType"] = candidateType;
            payload["summary"] = json::string(text);
            payload["evidence"] = *evidence;
            // Carries the whole element along, passed through cutAnalysisStrings, so that the note
            // keeps fields which the summary does not show.
            payload["candidate"] = cutAnalysisStrings(element);
            // The chapter id and the source hash tie the note to the chapter and the state of its
            // text that the run was made for.
            payload["sourceChapterId"] = json::string(run.chapterId);
            payload["sourceContentHash"] = json::string(run.sourceHash);
            payload["reviewRequired"] = true;
            co_await _create(run, draft);
        }
    }
}

} // namespace inkvale
