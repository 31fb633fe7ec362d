/*
 * Decides for each suggestion of an analysed chapter whether it is written into the story unasked,
 * dropped, or left for the author. adopt collects the chapter's state once and passes the
 * suggestions one after another to _adoptOne, which puts each through a series of gates: scope,
 * category switches, admission, chapter quota, and conflicts with the author's own work. What
 * passes is applied by applyRecorded; what is held back gets a "skip" item with its reason under
 * the run. Counters and quota use are shared through one Adoption, so the order of the suggestions
 * matters.
 */
#include "features/ai/data/book_analysis_auto_adopter.h"

#include "data/database/app_database.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "data/database/story_graphs_table.h"
#include "data/database/story_suggestions_table.h"
#include "features/ai/data/ai_error_feedback.h"
#include "features/ai/data/book_analysis_adoption_support.h"
#include "features/ai/data/whole_book_analysis_repository.h"
#include "features/story/domain/ai_story_suggestion_modes.h"
#include "features/ai/domain/book_fact_admission.h"
#include "features/ai/domain/whole_book_analysis_records.h"
#include "features/story/domain/story_graph_bundle.h"
#include "features/story/data/story_repository.h"
#include "features/story/domain/chapter_fact_diff.h"

#include <QHash>

namespace inkvale {

namespace {

using namespace adoption;

// Block modes count only together with a kind: foreshadowing and world_rule may be created or
// updated, while an event may only be created. ("block_update", "event") is therefore out of
// scope.
bool adopterInScope(const QString &mode, const QString &blockKind) {
    static const QStringList modes = {QStringLiteral("chapter_meta"),          QStringLiteral("character_block_create"),
                                      QStringLiteral("character_block_update"), QStringLiteral("relationship_review"),
                                      QStringLiteral("faction_create"),         QStringLiteral("power_stage_create")};
    if (modes.contains(mode)) return true;
    const bool block = mode == QLatin1String("block_create") || mode == QLatin1String("block_update");
    if (block && (blockKind == QLatin1String("foreshadowing") || blockKind == QLatin1String("world_rule"))) return true;
    return mode == QLatin1String("block_create") && blockKind == QLatin1String("event");
}

// The modes that must pass _admitEntity. Foreshadowing, events, relationships and chapter
// summaries do not; _adoptOne has separate checks for some of them.
bool adopterIsEntityMode(const QString &mode, const QString &blockKind) {
    if (mode == QLatin1String("character_block_create") || mode == QLatin1String("character_block_update") ||
        mode == QLatin1String("faction_create") || mode == QLatin1String("power_stage_create")) {
        return true;
    }
    return (mode == QLatin1String("block_create") || mode == QLatin1String("block_update")) &&
           blockKind == QLatin1String("world_rule");
}

// The name under which a kind is counted and capped. _adoptOne compares the same strings when it
// raises the counters, so a key renamed here must change there too. Creating and updating
// characters share one key. An empty result means no category, and such a suggestion is not
// counted.
QString adopterQuotaKey(const QString &mode, const QString &blockKind) {
    if (mode == QLatin1String("character_block_create") || mode == QLatin1String("character_block_update")) {
        return QStringLiteral("character");
    }
    if (mode == QLatin1String("relationship_review")) return QStringLiteral("relationship");
    if (mode == QLatin1String("faction_create")) return QStringLiteral("faction");
    if (mode == QLatin1String("power_stage_create")) return QStringLiteral("powerStage");
    if (blockKind == QLatin1String("foreshadowing")) return QStringLiteral("foreshadowing");
    if (blockKind == QLatin1String("event")) return QStringLiteral("event");
    if (blockKind == QLatin1String("world_rule")) return QStringLiteral("world");
    return {};
}

// Trimmed and lower-cased so that " Hero" and "hero" compare as equal. Entries that are not text,
// or are blank, are dropped.
QStringList adopterLowerTexts(const Json &list) {
    QStringList out;
    if (!list.is_array()) return out;
    for (const Json &item : list) {
        if (!item.is_string()) continue;
        const QString value = TextRules::trim(json::toQString(item.get<std::string>())).toLower();
        if (!value.isEmpty()) out << value;
    }
    return out;
}

// Whether applying the payload would leave the block as it is.
bool adopterSuggestionUnchanged(const Json &payload, const StoryBlock &block) {
    if (trimmed(payload, "summary") != TextRules::trim(block.summary)) return false;
    const auto patch = payload.find("payload");
    // Without a patch the summary was all there was to change, and it is the same.
    if (patch == payload.end() || !patch->is_object()) return true;
    const Json stored = object(block.payloadJson);
    for (const char *key : {"roleTier", "gender", "story"}) {
        const QString wanted = trimmed(*patch, key);
        // An empty wanted value asks for no change and is passed over.
        if (!wanted.isEmpty() && wanted != trimmed(stored, key)) return false;
    }
    for (const char *key : {"tags", "aliases"}) {
        const auto list = patch->find(key);
        if (list == patch->end() || !list->is_array()) continue;
        const auto storedList = stored.find(key);
        const QStringList have = storedList == stored.end() ? QStringList() : adopterLowerTexts(*storedList);
        for (const QString &value : adopterLowerTexts(*list)) {
            // Only additions count as a change. With stored tags "hero" and "north", a patch of
            // "Hero" changes nothing, while "hero" and "exile" does because "exile" is new. Stored
            // entries the patch leaves out do not matter.
            if (!have.contains(value)) return false;
        }
    }
    return true;
}

// Name and quote must both match exactly. Without a kind, a fact of any kind will do, and without
// a snapshot the answer is false.
bool adopterHasFact(const std::optional<ChapterFactSnapshot> &snapshot, std::optional<ChapterFactKind> kind,
                    const QString &name, const QString &quote) {
    if (!snapshot) return false;
    for (const ChapterFact &fact : snapshot->facts) {
        if (kind && fact.kind != *kind) continue;
        if (fact.canonicalName == name && fact.quote == quote) return true;
    }
    return false;
}

} // namespace

// One call of adopt: the chapter, the caps and what has been counted so far.
struct BookAnalysisAutoAdopter::Adoption {
    StoryChapter chapter;
    QString runId;
    ChapterAnalysisQuota quota;
    // Keyed by adopterQuotaKey and raised only after a suggestion has really changed the story, so
    // skipped and failed ones use up no quota.
    QHash<QString, qint64> counts;
    std::optional<ChapterFactSnapshot> fresh;
    // Set only when the chapter has both an earlier and a fresh snapshot and their source hashes
    // differ. While it is empty, _admitEntity does not take its "unchanged_fact" path.
    std::optional<ChapterFactDiff> diff;
    // The work's world switches: a category that is off is written by no run.
    bool factionsOn = true;
    bool powerStagesOn = true;
    AutoAdoptOutcome outcome;
};

BookAnalysisAutoAdopter::BookAnalysisAutoAdopter(std::shared_ptr<StoryRepository> repository,
                                                 std::shared_ptr<WholeBookAnalysisRepository> runs)
    : _repository(std::move(repository)), _runs(std::move(runs)) {}

// Looks at the payload's mode and block kind only. A new foreshadowing is an orphan fact, while an
// update of one is adoptable like the rest.
AiSuggestionReviewKind BookAnalysisAutoAdopter::classifySuggestionForReview(const StorySuggestion &suggestion) {
    const Json payload = object(suggestion.payloadJson);
    const QString mode = text(payload, "mode");
    if (AiStorySuggestionModes::isReadOnlyAnalysis(mode)) return AiSuggestionReviewKind::readOnlyNote;
    if (mode == QLatin1String("block_create") && text(payload, "blockKind") == QLatin1String("foreshadowing")) {
        return AiSuggestionReviewKind::orphanFact;
    }
    return AiSuggestionReviewKind::adoptable;
}

QCoro::Task<AutoAdoptOutcome> BookAnalysisAutoAdopter::adopt(StoryChapter chapter, QString runId,
                                                            QStringList suggestionIds) {
    Adoption state;
    state.chapter = chapter;
    state.runId = runId;
    // The caps follow from the chapter's word count and stay the same for the whole call.
    state.quota = WholeBookAnalysisOptions{}.quotaForWordCount(chapter.wordCount);
    const QString factionKey = QStringLiteral("factionEnabled");
    const QString growthKey = QStringLiteral("growthEnabled");
    state.factionsOn = co_await _repository->isWorldCategoryEnabled(factionKey, chapter.workId);
    state.powerStagesOn = co_await _repository->isWorldCategoryEnabled(growthKey, chapter.workId);
    const std::optional<ChapterFactSnapshot> previous = co_await _repository->getPreviousChapterFactSnapshot(chapter.id);
    state.fresh = co_await _repository->getFreshChapterFactSnapshot(chapter.id);
    // Equal hashes mean both snapshots come from the same text; the three fact counters then stay
    // as they began.
    if (previous && state.fresh && previous->sourceHash != state.fresh->sourceHash) {
        state.diff = diffChapterFacts(*previous, *state.fresh);
        state.outcome.chapterFactsAdded = state.diff->added.size();
        state.outcome.chapterFactsChanged = state.diff->changed.size();
        state.outcome.chapterFactsRemoved = state.diff->removed.size();
    }
    // Strictly one at a time: each call changes the shared counts, and a later suggestion is
    // judged by the story as the earlier ones left it. With a cap of 2 and three new entries of
    // one kind, the first two that are applied win and the third is skipped.
    for (const QString &id : suggestionIds) co_await _adoptOne(state, id);
    co_return state.outcome;
}

// Only writes the run's item. The counters are left to the caller, because different reasons raise
// different ones.
QCoro::Task<> BookAnalysisAutoAdopter::_skip(Adoption &state, const StorySuggestion &suggestion, QString reason) {
    Json after = Json::object();
    after["reason"] = json::string(reason);
    co_await _runs->addItem(state.runId, QStringLiteral("skip"), state.chapter.id, QStringLiteral("skip"), after,
                            Json::object(), Json::object(), suggestion.id);
}

// Hands the suggestion to the author. The result is false in every case, so _admitEntity can
// return it directly as "not admitted". One conflict raises both skipped and needsReview, so the
// two must not be added up as separate suggestions.
QCoro::Task<bool> BookAnalysisAutoAdopter::_conflict(Adoption &state, const StorySuggestion &suggestion) {
    ++state.outcome.skipped;
    ++state.outcome.needsReview;
    co_await _skip(state, suggestion, QStringLiteral("review_conflict"));
    co_return false;
}

QCoro::Task<> BookAnalysisAutoAdopter::_adoptOne(Adoption &state, QString suggestionId) {
    // The result is kept outside the try block because co_await is not allowed inside a catch
    // handler; the decision is made after it. The same pattern is used around applyRecorded below.
    std::optional<StorySuggestion> read;
    try {
        read = co_await _repository->getSuggestionOrThrow(suggestionId);
    } catch (const std::exception &) {
        // A suggestion gone meanwhile is nothing to decide.
    }
    if (!read) co_return;
    const StorySuggestion suggestion = *read;
    const Json payload = object(suggestion.payloadJson);
    const QString mode = text(payload, "mode");
    const QString blockKind = text(payload, "blockKind");
    AutoAdoptOutcome &outcome = state.outcome;

    if (!adopterInScope(mode, blockKind)) {
        ++outcome.skipped;
        co_await _skip(state, suggestion, QStringLiteral("out_of_scope"));
        co_return;
    }
    // As the run's preview says: what a category that is off would hold waits for review.
    if ((mode == QLatin1String("faction_create") && !state.factionsOn) ||
        (mode == QLatin1String("power_stage_create") && !state.powerStagesOn)) {
        ++outcome.skipped;
        ++outcome.needsReview;
        co_await _skip(state, suggestion, QStringLiteral("category_off"));
        co_return;
    }
    const bool entity = adopterIsEntityMode(mode, blockKind);
    if (entity) {
        const bool admitted = co_await _admitEntity(state, suggestion, payload);
        // _admitEntity has already counted the suggestion and written its item; doing so again
        // here would record it twice.
        if (!admitted) co_return;
    } else if (mode == QLatin1String("block_update") && !TextRules::isBlank(suggestion.targetId.value_or(QString()))) {
        // An author's foreshadowing is theirs to resolve.
        const std::optional<StoryBlock> target = co_await _repository->getBlock(*suggestion.targetId);
        // Among the modes in scope, only foreshadowing updates get here, as world_rule updates
        // take the entity path. Any source type but "accepted_suggestion" counts as the author's
        // own. A target that is not found does not stop the suggestion here.
        if (target && target->sourceType != QLatin1String("accepted_suggestion")) {
            ++outcome.skipped;
            ++outcome.needsReview;
            co_await _skip(state, suggestion, QStringLiteral("review_conflict"));
            co_return;
        }
    }

    const QString key = adopterQuotaKey(mode, blockKind);
    // No value means the category has no cap.
    const std::optional<qint64> cap = state.quota.capFor(key);
    const bool hasTarget = !TextRules::isBlank(suggestion.targetId.value_or(QString()));
    // An entity suggestion with a target passes even at the cap, since it is aimed at an existing
    // entry. It still adds to the count afterwards: with a cap of 2 and a count of 2, an update
    // goes through, the count becomes 3, and a new entry is still refused. Relationships and
    // foreshadowings are not entities here, so the cap holds for them with or without a target.
    if (cap && state.counts.value(key) >= *cap && !(entity && hasTarget)) {
        ++outcome.quotaSkipped;
        co_await _skip(state, suggestion, QStringLiteral("chapter_quota"));
        co_return;
    }
    if (mode == QLatin1String("relationship_review")) {
        const bool conflicts = co_await _relationshipConflicts(suggestion, payload);
        if (conflicts) {
            // One conflicting relationship raises all three counters.
            ++outcome.identityConflicts;
            ++outcome.skipped;
            ++outcome.needsReview;
            co_await _skip(state, suggestion, QStringLiteral("review_conflict"));
            co_return;
        }
    }
    if (mode == QLatin1String("chapter_meta")) {
        // The row as it is now: the runner's copy was read before the AI call.
        const StoryChapter current = co_await _repository->getChapterOrThrow(state.chapter.id);
        // A summary marked manual but blank protects nothing, so the suggestion goes on. A skip
        // here does not raise needsReview.
        if (TextRules::trim(current.summarySource) == QLatin1String("manual") && !TextRules::isBlank(current.summary)) {
            ++outcome.skipped;
            co_await _skip(state, suggestion, QStringLiteral("manual_summary_preserved"));
            co_return;
        }
    }

    std::optional<RecordedSuggestionApply> applied;
    std::exception_ptr failure;
    bool preserved = false;
    try {
        applied = co_await applyRecorded(suggestion.id, state.runId, state.chapter.id, true);
    } catch (const ManualSummaryPreserved &) {
        // The author may still write a summary between the check above and the apply; this refusal
        // from inside the apply catches that and ends in the same skip reason.
        preserved = true;
    } catch (...) {
        // Any other failure is kept as data, so one bad suggestion is recorded and the remaining
        // ones still get their turn.
        failure = std::current_exception();
    }
    if (preserved) {
        ++outcome.skipped;
        co_await _skip(state, suggestion, QStringLiteral("manual_summary_preserved"));
        co_return;
    }
    if (failure) {
        const QString description = describeAnalysisError(failure);
        const QString title = trimmed(payload, "title");
        Json after = Json::object();
        after["error"] = json::string(description);
        after["reason"] = "apply_failed";
        after["title"] = json::string(title);
        // What the story held just before: the failed apply left nothing behind.
        Json before = Json::object();
        // The body refers to tx, suggestion and payload by reference, and the closure is a named
        // variable, so that all of it outlives the awaited transaction.
        const StoryTransactionBody<Json> capture = [&](DatabaseTransaction &tx) -> QCoro::Task<Json> {
            co_return co_await _captureBefore(tx, suggestion, payload);
        };
        try {
            before = co_await _repository->database().transaction(capture);
        } catch (const std::exception &) {
            // A snapshot that cannot be taken leaves the item without one.
        }
        co_await _runs->addItem(state.runId, QStringLiteral("skip"), state.chapter.id, QStringLiteral("skip"), after,
                                before, Json::object(), suggestion.id, suggestion.targetId);
        // A failure is stored as a "skip" item with the reason "apply_failed", yet it counts as
        // failed and not as skipped.
        ++outcome.failed;
        outcome.failures << AutoAdoptFailure{mode, title, description};
        co_return;
    }
    // An apply that altered nothing raises no counter and uses no quota.
    if (!applied->changed()) co_return;

    const QString itemKind = applied->itemKind;
    const bool created = isTrue(applied->after, "created");
    if (itemKind == QLatin1String("character")) {
        // Characters are recognised by the item kind recorded with the apply, the other categories
        // by their quota key. `created` picks which of the two counters goes up.
        ++(created ? outcome.charactersCreated : outcome.charactersUpdated);
    } else if (key == QLatin1String("world")) {
        ++(created ? outcome.worldFactsCreated : outcome.worldFactsUpdated);
    } else if (key == QLatin1String("event")) {
        // Only "block_create" is in scope for events, so there is no counter for updated ones.
        ++outcome.eventsCreated;
    } else if (key == QLatin1String("relationship")) {
        ++outcome.relationshipsChanged;
    } else if (key == QLatin1String("faction")) {
        ++outcome.factionsWritten;
    } else if (key == QLatin1String("powerStage")) {
        ++outcome.powerStagesWritten;
    } else if (key == QLatin1String("foreshadowing")) {
        ++outcome.foreshadowingsWritten;
    }
    if (!key.isEmpty()) state.counts[key] += 1;
}

// Answers whether an entity suggestion may be applied. When it says false, the suggestion has
// already been counted and its item written. The cheap refusals come first, then the admission
// decision, then what that decision means for this chapter.
QCoro::Task<bool> BookAnalysisAutoAdopter::_admitEntity(Adoption &state, const StorySuggestion &suggestion,
                                                        const Json &payload) {
    AutoAdoptOutcome &outcome = state.outcome;
    const QString mode = text(payload, "mode");
    const QString blockKind = text(payload, "blockKind");
    const QString title = trimmed(payload, "title");
    if (isTrue(payload, "identityAmbiguous")) {
        ++outcome.identityConflicts;
        co_return co_await _conflict(state, suggestion);
    }
    // A new entry named by a scrap of punctuation ("了，") the model cut from the text is the
    // author's to judge.
    const bool creates = mode == QLatin1String("character_block_create") || mode == QLatin1String("faction_create") ||
                         mode == QLatin1String("power_stage_create") || mode == QLatin1String("block_create");
    if (creates && isPunctuationFragmentName(title)) co_return co_await _conflict(state, suggestion);
    const Json evidence = evidenceOf(payload);
    // The evidence must name this chapter and the very version of its text that adopt was given.
    // If the evidence says version "a1" and the chapter's hash is "b2", it was drawn from another
    // text and does not count as verified.
    const bool verified = text(evidence, "sourceId") == state.chapter.id &&
                          text(evidence, "sourceVersion") == state.chapter.contentHash.value_or(QString());
    const QString targetId = TextRules::trim(suggestion.targetId.value_or(QString()));
    std::optional<StoryBlock> target;
    if (!targetId.isEmpty()) target = co_await _repository->getBlock(targetId);
    const bool update = mode == QLatin1String("character_block_update") || mode == QLatin1String("block_update");
    // An update whose block no longer exists has nothing to change, so the author decides.
    // Creating modes with a missing target go on.
    if (!targetId.isEmpty() && !target && update) co_return co_await _conflict(state, suggestion);
    if (mode == QLatin1String("character_block_create") && !title.isEmpty()) {
        // A new character whose name is already taken in the work would be a second entry for what
        // may be the same person.
        const std::optional<StoryBlock> existing = co_await _repository->findCharacterByName(title, suggestion.workId);
        if (existing) co_return co_await _conflict(state, suggestion);
    }

    BookFactAdmissionKind decision = BookFactAdmissionKind::reviewConflict;
    // Factions and power stages are not put to decideBookFactAdmission; verified evidence alone
    // decides between a new entry and review.
    if (mode == QLatin1String("faction_create") || mode == QLatin1String("power_stage_create")) {
        decision = verified ? BookFactAdmissionKind::promoteNew : BookFactAdmissionKind::reviewConflict;
    } else {
        BookFactAdmissionRequest request;
        request.kind = blockKind;
        request.hasExistingTarget = target.has_value();
        request.evidenceVerified = verified;
        request.importance = trimmed(payload, "analysisImportance");
        request.mode = mode;
        // A block is treated as the author's unless it came from an accepted suggestion. Without a
        // target this is false.
        request.authorOwnedTarget = target && target->sourceType != QLatin1String("accepted_suggestion");
        request.statement = trimmed(payload, "summary");
        request.analysisRoleTier = trimmed(payload, "analysisRoleTier");
        request.worldCategory = trimmed(payload, "worldCategory");
        decision = decideBookFactAdmission(request).kind;
    }

    const QString excerpt = trimmed(evidence, "excerptSummary");
    if (decision == BookFactAdmissionKind::existingUpdate) {
        std::optional<ChapterFactKind> factKind;
        if (mode == QLatin1String("character_block_update")) factKind = ChapterFactKind::character;
        if (blockKind == QLatin1String("world_rule")) factKind = ChapterFactKind::worldRule;
        // All of this must hold before an update is dropped as old news: the fresh snapshot has
        // the fact with the same name and quote, the diff shows the entity unchanged, and the
        // suggestion would add nothing to the block. Missing any one, the update is applied.
        if (state.diff && state.fresh && target && factKind && adopterHasFact(state.fresh, factKind, title, excerpt) &&
            state.diff->isEntityUnchanged(title, *factKind) && adopterSuggestionUnchanged(payload, *target)) {
            // A block that is not yet tied to this chapter still gets the update, even though its
            // content would stay the same.
            const bool linked = co_await _isLinkedToChapter(*target, state.chapter.id);
            if (linked) {
                // The suggestion is rejected as well as skipped, so it is not left open for the
                // author. Neither needsReview nor the quota count goes up.
                co_await _repository->rejectSuggestion(suggestion.id);
                ++outcome.unchangedGraphSkipped;
                ++outcome.skipped;
                co_await _skip(state, suggestion, QStringLiteral("unchanged_fact"));
                co_return false;
            }
        }
        co_return true;
    }
    if (decision == BookFactAdmissionKind::chapterOnly) {
        // Read again here and not taken from state.fresh, which was read before the first
        // suggestion was handled.
        const std::optional<ChapterFactSnapshot> fresh = co_await _repository->getFreshChapterFactSnapshot(state.chapter.id);
        // The suggestion may be rejected only because the chapter's snapshot already holds the
        // fact, under any kind. Otherwise rejecting it would lose the fact, so it goes to the
        // author instead.
        if (adopterHasFact(fresh, std::nullopt, title, excerpt)) {
            co_await _repository->rejectSuggestion(suggestion.id);
            ++outcome.skipped;
            co_await _skip(state, suggestion, QStringLiteral("chapter_only"));
            co_return false;
        }
        co_return co_await _conflict(state, suggestion);
    }
    if (decision == BookFactAdmissionKind::reviewConflict) co_return co_await _conflict(state, suggestion);
    co_return true;
}

// A block is linked in one of two ways. For chapter "c7" the entry "chapter:c7" is enough by
// itself, while "suggestion:s3" counts if suggestion s3 belongs to c7. References that do not
// parse as a JSON array link nothing.
QCoro::Task<bool> BookAnalysisAutoAdopter::_isLinkedToChapter(const StoryBlock &block, const QString &chapterId) {
    const std::optional<Json> refs = json::tryParse(block.sourceRefJson);
    if (!refs || !refs->is_array()) co_return false;
    const QString chapterRef = QStringLiteral("chapter:") + chapterId;
    const QString prefix = QStringLiteral("suggestion:");
    for (const Json &ref : *refs) {
        if (!ref.is_string()) continue;
        const QString value = json::toQString(ref.get<std::string>());
        if (value == chapterRef) co_return true;
        // A bare "suggestion:" with no id after it is passed over without a lookup.
        if (!value.startsWith(prefix) || value.size() == prefix.size()) continue;
        std::optional<StorySuggestion> source;
        try {
            source = co_await _repository->getSuggestionOrThrow(value.mid(prefix.size()));
        } catch (const std::exception &) {
            // An unreadable suggestion links nothing.
        }
        if (source && source->chapterId == chapterId) co_return true;
    }
    co_return false;
}

// True when applying the relationship could overwrite something the author wrote or when its place
// in the bond graph is unclear. Lanes are checked first, then the event node. It only reads;
// _adoptOne does the counting and the recording.
QCoro::Task<bool> BookAnalysisAutoAdopter::_relationshipConflicts(const StorySuggestion &suggestion,
                                                                  const Json &payload) {
    if (isTrue(payload, "relationshipIdentityAmbiguous")) co_return true;
    QList<StoryGraph> bonds;
    const QList<StoryGraph> graphs = co_await _repository->listGraphs(suggestion.workId);
    for (const StoryGraph &graph : graphs) {
        if (graph.kind == QLatin1String("bond")) bonds << graph;
    }
    std::optional<StoryGraphBundle> bundle;
    // With no bond graph, or with several, there is no single one to compare with. The lane check
    // is then left out, and a suggestion that names an event node is a conflict.
    if (bonds.size() == 1) bundle = co_await _repository->getGraphBundle(bonds.front().id);
    if (bundle) {
        const QString laneId = trimmed(payload, "characterGraphNodeId");
        const QString blockId = trimmed(payload, "characterBlockId");
        const QString name = trimmed(payload, "secondaryCharacterName");
        QList<StoryGraphNode> lanes;
        for (const StoryGraphNode &node : bundle->nodes) {
            if (node.nodeType != laneType) continue;
            // The most exact key given decides alone: the lane's id, else the character's block
            // id, else the name. A lane id that matches no node does not fall back to the name.
            const bool match = !laneId.isEmpty()    ? node.id == laneId
                               : !blockId.isEmpty() ? text(object(node.payloadJson), "characterBlockId") == blockId
                                                    : TextRules::trim(node.label) == name;
            if (match) lanes << node;
        }
        // No match, or more than one, is not taken as a conflict at this point.
        if (lanes.size() == 1) {
            const Json lanePayload = object(lanes.front().payloadJson);
            // Lanes whose origin is "ai" may be rewritten freely; any other origin, or none, is
            // treated as the author's.
            if (text(lanePayload, "origin") != QLatin1String("ai")) {
                for (const char *key : {"relationshipType", "currentState", "relationshipSummary"}) {
                    const QString wanted = trimmed(payload, key);
                    // Only a different, non-empty value conflicts. If the lane's currentState is
                    // "rivals", a suggestion with "allies" conflicts, while one with the same text
                    // or none does not.
                    if (!wanted.isEmpty() && wanted != trimmed(lanePayload, key)) co_return true;
                }
            }
        }
    }
    const QString eventId = trimmed(payload, "bondEventNodeId");
    if (eventId.isEmpty()) co_return false;
    if (!bundle) co_return true;
    QList<StoryGraphNode> events;
    for (const StoryGraphNode &node : bundle->nodes) {
        if (node.id == eventId && node.nodeType == eventType) events << node;
    }
    // The named event may be touched only if exactly one bond_event node has that id and its
    // origin is "ai". A missing node, another node type or another origin sends the suggestion to
    // the author.
    co_return !(events.size() == 1 && text(object(events.front().payloadJson), "origin") == QLatin1String("ai"));
}

} // namespace inkvale
