/*
 * Applies accepted suggestions about story blocks and graph nodes to the database: creating a
 * block, updating one with its checks, or changing a few fields directly. Each apply routine reads
 * the loosely typed JSON payload, confirms through _requireSuggestionWork that what it touches
 * belongs to the suggestion's work, and does its checks before its first write. The two character
 * routines only guard the payload's shape and then hand over to the general create or update.
 * Statements run on the caller's apply.tx, so reads see earlier writes of the same apply. Block
 * fields that graph nodes repeat are copied across after the block itself is written.
 */
#include "features/story/data/story_repository.h"
#include "features/story/domain/story_refusal.h"

#include "data/database/app_database.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "data/database/story_graphs_table.h"
#include "data/database/story_suggestions_table.h"
#include "features/story/domain/story_block_draft.h"
#include "features/story/domain/story_graph_bundle.h"
#include "features/story/domain/foreshadowing.h"
#include "features/story/domain/story_character_profile.h"
#include "features/story/domain/world_entry_validation.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <algorithm>

namespace inkvale {

namespace {

// These are stored and wire values, so changing one breaks the match with existing rows.
// "world_rule" serves both as a block kind and as a graph node type, and "character" both as a
// block kind and as a suggestion target type.
constexpr QLatin1StringView storyApplyForeshadowing{"foreshadowing"};
constexpr QLatin1StringView storyApplyWorldRuleKind{"world_rule"};
constexpr QLatin1StringView storyApplyCharacter{"character"};
// Written as the source type of blocks created here, and required again before a curation update
// may change a block.
constexpr QLatin1StringView storyApplyAccepted{"accepted_suggestion"};

// A text member: none when absent or null, a type error when it holds anything else.
std::optional<QString> storyApplyOptionalText(const Json &payload, const char *key) {
    const auto found = payload.find(key);
    // Null has to be caught here because strictString turns it into an empty text. Callers need
    // the difference: none means the field was not supplied, while an empty text is a value to
    // write.
    if (found == payload.end() || found->is_null()) return std::nullopt;
    return json::strictString(payload, key);
}

// Returns a copy, and a null value for a missing key, so that callers can pass the result straight
// to the coercing helpers without testing for the key.
Json storyApplyMember(const Json &payload, const char *key) {
    const auto found = payload.find(key);
    return found == payload.end() ? Json() : *found;
}

// Only a JSON integer counts: 3.0 is no revision.
std::optional<qint64> storyApplyRevision(const Json &payload) {
    // A missing or non-integer revision gives none instead of an error. An ordinary update then
    // skips its revision check, while a curation update refuses.
    const auto found = payload.find("expectedTargetRevision");
    if (found == payload.end() || !found->is_number_integer()) return std::nullopt;
    return found->get<qint64>();
}

// Non-string values are rendered as JSON text: 7 becomes "7", true becomes "true" and an object
// its compact dump. Null becomes empty text, so list callers can drop it as blank.
QString storyApplyText(const Json &value) {
    if (value.is_string()) return json::toQString(value.get<std::string>());
    if (value.is_null()) return QString();
    return json::toQString(value.dump());
}

// Starting from an explicit array keeps an empty list as [] in the payload; a default Json would
// be null.
Json storyApplyTextList(const QStringList &texts) {
    Json list = Json::array();
    for (const QString &text : texts) list.push_back(json::string(text));
    return list;
}

// Treats a blank id like a missing one, so callers can fall back to another id or refuse without
// looking up an empty key. The id is returned untrimmed.
std::optional<QString> storyApplyNonBlankId(const std::optional<QString> &id) {
    if (!id || TextRules::isBlank(*id)) return std::nullopt;
    return id;
}

// Whether one fact of the chapter's fresh snapshot backs this evidence item.
bool storyApplyFactMatches(const std::optional<ChapterFactSnapshot> &snapshot, const QString &sourceHash,
                           const QString &localKey, const QString &statement, const QString &blockKind,
                           const QString &entityId) {
    // An empty stored hash never counts as a match, even against an empty evidence hash. Only the
    // evidence side is trimmed, so the snapshot's hash has to be stored without surrounding
    // spaces.
    if (!snapshot || snapshot->sourceHash.isEmpty() || snapshot->sourceHash != TextRules::trim(sourceHash)) {
        return false;
    }
    // All five conditions must hold on the same fact; a key from one fact and a statement from
    // another do not add up to support. Facts with a certainty other than observed are passed
    // over, and the texts are compared exactly.
    return std::any_of(snapshot->facts.begin(), snapshot->facts.end(), [&](const ChapterFact &fact) {
        return fact.localKey == localKey && fact.statement == statement && toWire(fact.kind) == blockKind &&
               fact.certainty == ChapterFactCertainty::observed && fact.entityId == entityId;
    });
}

} // namespace

// ---- Shared routines

QStringList StoryRepository::_coerceStringList(const Json &value) {
    // Accepts either one string or an array; anything else, null included, gives an empty list. A
    // single string is trimmed, but array items keep their spaces and are dropped only when blank:
    // [" smith ", null, 7] gives " smith " and "7".
    QStringList result;
    if (value.is_string()) {
        const QString text = TextRules::trim(json::toQString(value.get<std::string>()));
        if (!text.isEmpty()) result << text;
    } else if (value.is_array()) {
        for (const Json &item : value) {
            const QString text = storyApplyText(item);
            if (!TextRules::isBlank(text)) result << text;
        }
    }
    return result;
}

Json StoryRepository::_sanitizeCharacterSuggestionPayload(const Json &patch, const QString &kind,
                                                         const std::optional<Json> &existing) {
    // Other kinds pass through untouched, so callers can send any block's patch here. For
    // characters, gender is reduced to a known value and job and home are folded into tags, which
    // leaves the returned patch without those two keys.
    if (kind != storyApplyCharacter) return patch;
    Json copy = _coerceObjectMap(patch);
    if (copy.contains("gender")) {
        const Json &gender = copy["gender"];
        // An unknown or non-string gender is removed instead of stored, so on an update the later
        // key-by-key merge leaves the block's present gender alone. A known one is rewritten to
        // the text genderText gives.
        const std::optional<StoryCharacterGender> known =
            gender.is_string() ? storyCharacterGenderFromValue(json::toQString(gender.get<std::string>()))
                               : std::nullopt;
        if (known) {
            copy["gender"] = json::string(genderText(*known));
        } else {
            copy.erase("gender");
        }
    }
    QStringList incoming = _coerceStringList(storyApplyMember(copy, "job"));
    incoming << _coerceStringList(storyApplyMember(copy, "home"));
    copy.erase("job");
    copy.erase("home");
    // With no tags, job or home supplied, the patch must not gain a tags key. The update merge
    // overwrites key by key, so an added empty list would erase the stored tags.
    if (!copy.contains("tags") && incoming.isEmpty()) return copy;
    incoming << _coerceStringList(storyApplyMember(copy, "tags"));
    // On a create there is nothing to merge with. A patch with job "smith", home "Northport" and
    // tags ["brave"] passes on smith, Northport, brave, in that order.
    if (!existing) {
        copy["tags"] = storyApplyTextList(normalizeStoryCharacterTags(incoming));
        return copy;
    }
    // On an update the stored job, home and tags are gathered in the same order and merged with
    // the incoming ones, so a suggestion adds to the character's tags and does not simply replace
    // them.
    QStringList current = _coerceStringList(storyApplyMember(*existing, "job"));
    current << _coerceStringList(storyApplyMember(*existing, "home"));
    current << _coerceStringList(storyApplyMember(*existing, "tags"));
    copy["tags"] = storyApplyTextList(mergeStoryCharacterTags(current, incoming));
    return copy;
}

// Both the suggestion's target type and the payload's block kind must say character. Checking one
// alone would let a character suggestion carry a payload that the general routines treat as
// another kind.
void StoryRepository::_ensureCharacterSuggestionShape(const StorySuggestion &suggestion, const Json &payload) {
    if (suggestion.targetType != storyApplyCharacter) {
        throw StoryRefusal(StoryRefusal::characterSuggestionTarget);
    }
    if (TextRules::trim(json::strictString(payload, "blockKind")) != storyApplyCharacter) {
        throw StoryRefusal(StoryRefusal::characterSuggestionTarget);
    }
}

QCoro::Task<> StoryRepository::_syncGraphNodesForBlock(DatabaseExecutor &executor, QString blockId,
                                                       std::optional<QString> summary, std::optional<QString> title) {
    // Call this after the block record is written: for world rules it reads the block back and
    // copies that payload to the nodes. Strings are taken by value because the coroutine can
    // suspend while they are still needed.
    const QList<StoryGraphNode> nodes = co_await _database->storyGraphNodes().listByBlock(executor, blockId);
    if (nodes.isEmpty()) co_return;
    const bool hasWorldRule = std::any_of(nodes.begin(), nodes.end(), [](const StoryGraphNode &node) {
        return node.nodeType == storyApplyWorldRuleKind;
    });
    std::optional<StoryBlock> block;
    // The block is loaded only when a world_rule node needs its payload; other node types get at
    // most a new summary and label.
    if (hasWorldRule) block = co_await getBlock(executor, blockId);
    const Json blockPayload = block ? decodeObjectOrEmpty(block->payloadJson) : Json::object();
    std::optional<QString> label;
    // A blank title gives no label, so a node is not handed an empty caption even if the block's
    // title was cleared.
    if (title && !TextRules::isBlank(*title)) label = title;
    for (const StoryGraphNode &node : nodes) {
        Json payload = decodeObjectOrEmpty(node.payloadJson);
        if (node.nodeType == storyApplyWorldRuleKind && block) {
            // The block's keys are laid over the node's own, so keys that exist only on the node
            // survive. Content is set afterwards so that the block's summary wins over any
            // "content" key in its payload; without a new summary the stored one is used.
            for (auto it = blockPayload.begin(); it != blockPayload.end(); ++it) payload[it.key()] = it.value();
            payload["content"] = json::string(summary.value_or(block->summary));
        }
        if (summary) payload["summary"] = json::string(*summary);
        co_await updateGraphNode(executor, node.id, label, payload, std::nullopt);
    }
}

// ---- Creates

QCoro::Task<> StoryRepository::_applyBlockCreateSuggestion(StorySuggestionApply &apply, StorySuggestion suggestion,
                                                           Json payload) {
    // These strict reads come before any query, so a member of the wrong type fails at once. A
    // missing kind reads as empty and is refused below.
    const QString kind = json::strictString(payload, "blockKind");
    const QString title = json::strictString(payload, "title");
    const QString summary = json::strictString(payload, "summary");
    const Json patch = _coerceObjectMap(storyApplyMember(payload, "payload"));
    const Json evidence = _coerceObjectMap(storyApplyMember(payload, "evidence"));
    if (kind.isEmpty()) throw StoryRefusal(StoryRefusal::suggestionWithoutEntryKind);
    const std::optional<QString> chapterId = storyApplyNonBlankId(suggestion.chapterId);
    // The chapter is optional, but when one is named it must exist and belong to the suggestion's
    // work, or the new block would refer to another work's chapter.
    if (chapterId) {
        const StoryChapter chapter = co_await _chapterOrThrow(apply.tx, *chapterId);
        _requireSuggestionWork(suggestion, chapter.workId);
    }

    // A foreshadowing entry is identified by its summary within the work. Both sides are trimmed,
    // so " the locked box " is refused when "the locked box" exists, but a difference in letter
    // case counts as a new entry.
    if (kind == storyApplyForeshadowing) {
        const QString content = TextRules::trim(summary);
        if (content.isEmpty()) throw StoryRefusal(StoryRefusal::foreshadowingBlank);
        const QList<StoryBlock> existing =
            co_await _database->storyBlocks().listByWorkAndKind(apply.tx, suggestion.workId, kind);
        for (const StoryBlock &block : existing) {
            if (TextRules::trim(block.summary) == content) {
                throw StoryRefusal(StoryRefusal::foreshadowingExists);
            }
        }
    } else if (kind == storyApplyWorldRuleKind) {
        // A world entry is identified by its trimmed title instead. The name and text are
        // validated first, so an invalid entry is refused for that reason before names are
        // compared.
        const QString name = TextRules::trim(title);
        if (const auto refusal = worldEntryRefusal(name, TextRules::trim(summary))) throw StoryRefusal::worldEntry(*refusal);
        const QList<StoryBlock> existing =
            co_await _database->storyBlocks().listByWorkAndKind(apply.tx, suggestion.workId, kind);
        for (const StoryBlock &block : existing) {
            if (TextRules::trim(block.title) == name) throw StoryRefusal(StoryRefusal::worldEntryNameTaken);
        }
    }

    StoryBlockDraft draft;
    draft.workId = suggestion.workId;
    draft.chapterId = suggestion.chapterId;
    draft.kind = kind;
    draft.title = title;
    draft.summary = summary;
    // Foreshadowing has its own merge, which also takes the evidence and the chapter id; an empty
    // object stands for the current payload as the block does not exist yet. Other kinds go
    // through the character clean-up, which alters only characters.
    draft.payload = kind == storyApplyForeshadowing
                        ? mergeForeshadowingSuggestionPayload(evidence, Json::object(),
                                                              suggestion.chapterId.value_or(QString()), patch)
                        : _sanitizeCharacterSuggestionPayload(patch, kind);
    draft.sourceType = storyApplyAccepted;
    // Records where the block came from. Suggestion s1 in chapter c2 gives "suggestion:s1" and
    // "chapter:c2"; without a chapter only the first is kept.
    draft.sourceRefs = {QStringLiteral("suggestion:") + suggestion.id};
    if (chapterId) draft.sourceRefs << QStringLiteral("chapter:") + *chapterId;
    const StoryBlock block = co_await _createBlock(apply.tx, draft);
    // Only world rules also get a graph node. The block has to be created first because the node
    // stores its id, title and payload.
    if (kind != storyApplyWorldRuleKind) co_return;

    // The work's first world graph (by creation), or a new one.
    std::optional<StoryGraph> world;
    const QList<StoryGraph> graphs = co_await listGraphs(apply.tx, suggestion.workId);
    for (const StoryGraph &graph : graphs) {
        if (graph.kind == QStringLiteral("world")) {
            world = graph;
            break;
        }
    }
    if (!world) {
        StoryGraphDraft graph;
        graph.workId = suggestion.workId;
        graph.kind = QStringLiteral("world");
        graph.title = QStringLiteral("世界观");
        world = co_await _createGraph(apply.tx, graph);
    }
    const QList<StoryGraphNode> nodes = co_await _database->storyGraphNodes().listByGraph(apply.tx, world->id);
    // Places the node after the existing ones: orders 0, 1 and 4 give 5, and an empty graph gives
    // 0. Taking the maximum instead of the node count avoids a clash when there are gaps.
    qint64 sortOrder = 0;
    for (const StoryGraphNode &node : nodes) sortOrder = std::max(sortOrder, node.sortOrder + 1);
    // The node starts from the payload the created block holds, with the summary under both
    // content and summary. These are the keys that _syncGraphNodesForBlock refreshes on later
    // updates.
    Json nodePayload = decodeObjectOrEmpty(block.payloadJson);
    nodePayload["content"] = json::string(block.summary);
    nodePayload["summary"] = json::string(block.summary);
    StoryGraphNodeDraft node;
    node.graphId = world->id;
    node.blockId = block.id;
    node.nodeType = storyApplyWorldRuleKind;
    node.label = block.title;
    node.payload = nodePayload;
    node.sortOrder = sortOrder;
    co_await _createGraphNode(apply.tx, node);
}

QCoro::Task<> StoryRepository::_applyCharacterBlockCreateSuggestion(StorySuggestionApply &apply,
                                                                    StorySuggestion suggestion, Json payload) {
    // The shape check must come first, since the general routine accepts other kinds as well.
    _ensureCharacterSuggestionShape(suggestion, payload);
    co_await _applyBlockCreateSuggestion(apply, suggestion, payload);
}

// ---- Updates: every one keeps the block's source type, so an author's block never becomes
// an AI-owned one that adoption and curation may change unreviewed.

QCoro::Task<> StoryRepository::_applyBlockUpdateSuggestion(StorySuggestionApply &apply, StorySuggestion suggestion,
                                                           Json payload) {
    // Title and summary stay optional here: none is passed on as none, so that an update can touch
    // one field without supplying the other.
    const QString blockKind = TextRules::trim(json::strictString(payload, "blockKind"));
    const std::optional<QString> summary = storyApplyOptionalText(payload, "summary");
    const std::optional<QString> title = storyApplyOptionalText(payload, "title");
    const std::optional<qint64> expectedRevision = storyApplyRevision(payload);

    const std::optional<QString> blockId = storyApplyNonBlankId(suggestion.targetId);
    if (!blockId) throw StoryRefusal(StoryRefusal::suggestionWithoutTargetEntry);
    const std::optional<StoryBlock> found = co_await getBlock(apply.tx, *blockId);
    if (!found) {
        throw StoryRefusal(StoryRefusal::suggestionTargetEntryMissing);
    }
    const StoryBlock block = *found;
    _requireSuggestionWork(suggestion, block.workId);
    // An ordinary update may leave the kind out, but a kind that is given must still be the
    // block's own, because the payload was composed for it.
    if (!blockKind.isEmpty() && blockKind != block.kind) {
        throw StoryRefusal(StoryRefusal::suggestionTargetKindChanged);
    }
    // Guards against overwriting newer edits: a suggestion made at revision 4 is refused once the
    // block is at 5.
    if (expectedRevision && *expectedRevision != block.revision) {
        throw StoryRefusal(StoryRefusal::suggestionTargetChanged);
    }
    // The key's presence alone selects the curation path, so a null value is then refused as
    // damaged instead of passing as an ordinary update. A suggestion whose prompt marks it as
    // book_graph_update must carry the key, or it would skip the stricter checks.
    const bool hasEvidence = payload.contains("bookCurationEvidence");
    const Json prompt = decodeObjectOrEmpty(suggestion.promptJson);
    const auto subType = prompt.find("subType");
    if (!hasEvidence && subType != prompt.end() && *subType == "book_graph_update") {
        throw StoryRefusal(StoryRefusal::curationWithoutEvidence);
    }
    if (hasEvidence) {
        const Json &evidenceList = payload["bookCurationEvidence"];
        // Unlike an ordinary update, curation must state the revision it was based on; leaving it
        // out is refused too.
        if (!expectedRevision || *expectedRevision != block.revision) {
            throw StoryRefusal(StoryRefusal::curationTargetStale);
        }
        if (block.kind != storyApplyCharacter && block.kind != storyApplyWorldRuleKind) {
            throw StoryRefusal(StoryRefusal::curationKindUnsupported);
        }
        // A blank kind, tolerated above, is refused here.
        if (blockKind != block.kind) throw StoryRefusal(StoryRefusal::suggestionTargetKindChanged);
        if (!evidenceList.is_array()) throw StoryRefusal(StoryRefusal::curationEvidenceDamaged);
        // Curation may rewrite only blocks whose source type is accepted_suggestion. A block of
        // another source is refused even when its revision matches.
        if (block.workId != suggestion.workId || block.sourceType != storyApplyAccepted) {
            throw StoryRefusal(StoryRefusal::curationTargetEditedByAuthor);
        }
        if (evidenceList.empty()) throw StoryRefusal(StoryRefusal::curationWithoutEvidence);
        for (const Json &item : evidenceList) {
            if (!item.is_object()) throw StoryRefusal(StoryRefusal::curationEvidenceDamaged);
            // The key test must come before the lookup, because indexing a const JSON object with
            // a missing key is undefined behaviour.
            const auto isText = [&item](const char *key) { return item.contains(key) && item[key].is_string(); };
            // Each item must name this very block as its entity and carry a non-empty source hash.
            // One bad item refuses the whole suggestion, so partly supported changes are not
            // applied.
            if (!isText("chapterId") || !isText("sourceHash") || !isText("factLocalKey") || !isText("statement") ||
                !isText("entityId") || storyApplyText(item["entityId"]) != block.id ||
                storyApplyText(item["sourceHash"]).isEmpty()) {
                throw StoryRefusal(StoryRefusal::curationEvidenceDamaged);
            }
            const QString chapterId = storyApplyText(item["chapterId"]);
            const QString sourceHash = storyApplyText(item["sourceHash"]);
            const StoryChapter chapter = co_await _chapterOrThrow(apply.tx, chapterId);
            // The hash ties the evidence to the chapter text it was drawn from. If the chapter has
            // been edited since, its content hash differs and the suggestion is refused.
            if (chapter.workId != suggestion.workId || chapter.contentHash != sourceHash) {
                throw StoryRefusal(StoryRefusal::curationChapterChanged);
            }
            // A matching hash shows only that the text is unchanged. The fact itself must still be
            // in the fresh snapshot, with the same key, statement, kind and entity.
            const std::optional<ChapterFactSnapshot> snapshot = co_await getFreshChapterFactSnapshot(apply.tx, chapterId);
            if (!storyApplyFactMatches(snapshot, sourceHash, storyApplyText(item["factLocalKey"]),
                                       storyApplyText(item["statement"]), block.kind, block.id)) {
                throw StoryRefusal(StoryRefusal::curationChapterChanged);
            }
        }
    }

    const Json patch = _coerceObjectMap(storyApplyMember(payload, "payload"));
    const Json current = decodeObjectOrEmpty(block.payloadJson);
    Json next;
    if (block.kind == storyApplyForeshadowing) {
        const Json evidence = _coerceObjectMap(storyApplyMember(payload, "evidence"));
        next = mergeForeshadowingSuggestionPayload(evidence, current, suggestion.chapterId.value_or(QString()), patch);
    } else {
        // The patch is laid over the stored payload one top-level key at a time: {"a":1,"b":2}
        // with {"b":3} gives {"a":1,"b":3}. Nested objects are replaced whole. Passing the current
        // payload lets character tags merge with the stored ones.
        next = current;
        const Json sanitized = _sanitizeCharacterSuggestionPayload(patch, block.kind, current);
        for (auto it = sanitized.begin(); it != sanitized.end(); ++it) next[it.key()] = it.value();
    }
    // The block is written before the nodes are synced, since the sync reads the block back for
    // world rules and would otherwise copy the old payload.
    co_await _updateBlockRecord(apply.tx, block.id, next, std::nullopt, summary, title);
    co_await _syncGraphNodesForBlock(apply.tx, block.id, summary, title);
}

QCoro::Task<> StoryRepository::_applyCharacterBlockUpdateSuggestion(StorySuggestionApply &apply,
                                                                    StorySuggestion suggestion, Json payload) {
    _ensureCharacterSuggestionShape(suggestion, payload);
    co_await _applyBlockUpdateSuggestion(apply, suggestion, payload);
}

QCoro::Task<> StoryRepository::_applyBlockSuggestion(StorySuggestionApply &apply, StorySuggestion suggestion,
                                                     Json payload) {
    const std::optional<QString> title = storyApplyOptionalText(payload, "title");
    const std::optional<QString> summary = storyApplyOptionalText(payload, "summary");
    std::optional<QString> blockId = storyApplyNonBlankId(suggestion.targetId);
    // The suggestion's own target wins; the payload's blockId is used only when that is missing or
    // blank.
    if (!blockId) blockId = storyApplyNonBlankId(storyApplyOptionalText(payload, "blockId"));
    if (!blockId) throw StoryRefusal(StoryRefusal::suggestionWithoutTargetEntry);
    const SqlValue key(*blockId);
    const StoryBlock block = co_await _database->storyBlocks().getByKeyOrThrow(apply.tx, key);
    _requireSuggestionWork(suggestion, block.workId);
    // Written directly: the payload, the graph nodes and the world-rule limits stay as they are.
    StoryBlocksCompanion change;
    // Only supplied fields are set on the companion. The revision still goes up by one even if
    // neither was given, so suggestions pinned to the old revision are refused by the checked
    // update.
    if (title) change.title = *title;
    if (summary) change.summary = *summary;
    change.revision = block.revision + 1;
    change.updatedAt = _now();
    co_await _database->storyBlocks().updateByKey(apply.tx, change, key);
}

QCoro::Task<> StoryRepository::_applyGraphSuggestion(StorySuggestionApply &apply, StorySuggestion suggestion,
                                                     Json payload) {
    const std::optional<QString> label = storyApplyOptionalText(payload, "label");
    std::optional<QString> nodeId = storyApplyNonBlankId(suggestion.targetId);
    if (!nodeId) nodeId = storyApplyNonBlankId(storyApplyOptionalText(payload, "nodeId"));
    if (!nodeId) throw StoryRefusal(StoryRefusal::suggestionWithoutGraphNode);
    const SqlValue key(*nodeId);
    const StoryGraphNode node = co_await _database->storyGraphNodes().getByKeyOrThrow(apply.tx, key);
    // The ownership check goes through the node's graph, whose work id is compared with the
    // suggestion's before anything is written.
    const SqlValue graphKey(node.graphId);
    const StoryGraph graph = co_await _database->storyGraphs().getByKeyOrThrow(apply.tx, graphKey);
    _requireSuggestionWork(suggestion, graph.workId);
    // Starts from the stored payload so that the node's other keys are kept. The summary is copied
    // as raw JSON, so a null or non-string value is stored as it came; an absent key leaves the
    // old one.
    Json nodePayload = decodeObjectOrEmpty(node.payloadJson);
    if (payload.contains("summary")) nodePayload["summary"] = payload["summary"];
    co_await updateGraphNode(apply.tx, node.id, label, nodePayload, std::nullopt);
}

} // namespace inkvale
