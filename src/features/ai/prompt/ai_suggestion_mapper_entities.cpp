// The sections of a chapter-analysis run that propose the story's elements: characters,
// events, world entries, factions, power stages and conflicts with the established world.
#include "features/ai/prompt/ai_suggestion_mapper.h"

#include "data/database/app_database.h"
#include "data/database/story_blocks_table.h"
#include "features/ai/prompt/chapter_analysis_reads.h"
#include "features/story/domain/story_graph_bundle.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_suggestion_draft.h"
#include "features/story/domain/story_text_length.h"
#include "features/story/domain/world_entry_validation.h"
#include "features/story/domain/world_graph.h"
#include "shared/domain/text_rules.h"

#include <initializer_list>

namespace inkvale {

namespace {

constexpr QLatin1StringView entityAnalyzeKind{"ai_analyzeChapter"};
QString entityFullWidthColon() { return QStringLiteral("："); }

// The comparison is exact and case-sensitive, so a caller has to bring the value into the form of
// the options first; _worldElementSection lower-cases the type for this. The options are decoded
// as UTF-8 because some of them are Chinese words.
bool entityTypeIsOneOf(const QString &value, std::initializer_list<const char *> options) {
    for (const char *option : options) {
        if (value == QString::fromUtf8(option)) return true;
    }
    return false;
}

} // namespace

// Folds free text into three tiers: "lead", "secondary_lead" and "supporting". A value of " major
// " is trimmed and becomes "lead", while an empty or unknown value ends as "supporting", so the
// caller gets a usable tier whatever the analysis wrote.
QString AiSuggestionMapper::_normalizeCharacterRoleTier(const QString &value) {
    const QString tier = TextRules::trim(value);
    if (tier == QStringLiteral("lead") || tier == QStringLiteral("major")) return QStringLiteral("lead");
    if (tier == QStringLiteral("secondary_lead")) return tier;
    return QStringLiteral("supporting");
}

// Gives a list of no label or one, so that callers can append the result without a check of their
// own. A null pointer, a value that is not a string and a blank string all give the empty list.
QStringList AiSuggestionMapper::_singleLabel(const Json *value) {
    if (!value || !value->is_string()) return {};
    const QString text = TextRules::trim(json::toQString(value->get_ref<const std::string &>()));
    if (text.isEmpty()) return {};
    return {cutAnalysisString(text)};
}

// Order matters to the reader of the tags: job first, then home, then the listed tags. Duplicates
// stay, so a job "smith" beside a tag "smith" yields two entries. Job and home count only as
// strings, while the list's items go through analysisTextForm whatever their type.
QStringList AiSuggestionMapper::_characterTagCandidates(const Json &element) {
    QStringList tags = _singleLabel(analysisMember(element, "job"));
    tags << _singleLabel(analysisMember(element, "home"));
    const Json *list = analysisMember(element, "tags");
    if (list && list->is_array()) {
        for (const Json &tag : *list) tags << cutAnalysisString(analysisTextForm(tag));
    }
    return tags;
}

// Pairs each character block of the work with its trimmed aliases. The run holds it by shared
// pointer, and a null pointer there means that the characters have not been read yet.
struct AiSuggestionMapper::RunCharacters {
    QList<std::pair<StoryBlock, QStringList>> entries;
};

// Fills run.characters once; later calls in the same run return at the first line and see the same
// snapshot. Both _characterSection and _bondEventSection call it only after a candidate has passed
// its checks, so a run without such candidates costs no query. The run is taken by reference and
// must outlive the task.
QCoro::Task<> AiSuggestionMapper::_loadCharacters(Run &run) {
    if (run.characters) co_return;
    const QList<StoryBlock> blocks = co_await _repository->listCharacterBlocks(*run.executor, run.workId);
    auto characters = std::make_shared<RunCharacters>();
    characters->entries.reserve(blocks.size());
    for (const StoryBlock &block : blocks) {
        QStringList aliases;
        const Json payload = _decodePayloadObject(block.payloadJson);
        const auto list = payload.find("aliases");
        // A payload without an alias array still gets an entry, with no aliases, because the block
        // can be matched by its title. Items of the array that are not strings are passed over.
        if (list != payload.end() && list->is_array()) {
            for (const Json &alias : *list) {
                if (alias.is_string()) aliases << TextRules::trim(json::toQString(alias.get_ref<const std::string &>()));
            }
        }
        characters->entries.append({block, aliases});
    }
    // Set last, after the list is complete. If the query above throws, the pointer stays null and
    // a later call reads the blocks again instead of working on half a list.
    run.characters = characters;
}

// Needs _loadCharacters to have finished, since run.characters is dereferenced without a check.
// Titles are trimmed here but the name is not, so the caller passes it trimmed. Aliases play no
// part, and two blocks with the same title both come back, which callers use to detect an unclear
// identity.
QList<StoryBlock> AiSuggestionMapper::_charactersTitled(const Run &run, const QString &name) {
    QList<StoryBlock> blocks;
    for (const auto &[block, aliases] : run.characters->entries) {
        if (TextRules::trim(block.title) == name) blocks << block;
    }
    return blocks;
}

// Turns each usable character into an update of the one block that bears its name, or into a new
// block when there is no single match. Doubt about the identity does not drop the proposal; it
// travels along as a flag.
QCoro::Task<> AiSuggestionMapper::_characterSection(Run &run) {
    const Json characters = analysisSectionList(run.analysis, "characters");
    for (const Json &element : characters) {
        if (!element.is_object()) continue;
        const QString name = TextRules::trim(analysisText(element, "name"));
        const std::optional<Json> evidence = _evidence(run, element);
        if (name.isEmpty() || !evidence) continue;

        // Loaded inside the loop, after the checks on name and evidence, so that nothing is read
        // when no element qualifies. From the second qualifying element on, the call returns at
        // once.
        co_await _loadCharacters(run);
        QList<StoryBlock> matches;
        bool aliasOfAnother = false;
        // Titles are tested before aliases, and a block counts for one of the two only. A block
        // titled "Lin" that also lists "Lin" as an alias is therefore a plain match and not a
        // rival to itself.
        for (const auto &[block, aliases] : run.characters->entries) {
            if (TextRules::trim(block.title) == name) {
                matches << block;
            } else if (aliases.contains(name)) {
                aliasOfAnother = true;
            }
        }
        // Target and doubt are separate answers. One block titled "Lin" and another with the alias
        // "Lin" give a target and the flag; two blocks titled "Lin" give the flag but no target;
        // an alias alone gives a create proposal with the flag set.
        const bool identityAmbiguous = aliasOfAnother || matches.size() >= 2;
        const std::optional<StoryBlock> target =
            matches.size() == 1 ? std::optional<StoryBlock>(matches.first()) : std::nullopt;

        // The key is chosen once and used twice below, so that the raw tier and the normalized one
        // come from the same field. The older-style choice "roleType" is read only when
        // analysisMember finds no "roleTier".
        const bool tierGiven = analysisMember(element, "roleTier") != nullptr;
        const char *tierKey = tierGiven ? "roleTier" : "roleType";

        StorySuggestionDraft draft =
            _draft(run, QStringLiteral("character_extract"), QStringLiteral("character"),
                   target ? std::optional<QString>(target->id) : std::nullopt, QStringLiteral("character"),
                   target.has_value());
        Json &payload = draft.payload;
        payload["mode"] = target ? "character_block_update" : "character_block_create";
        payload["blockKind"] = "character";
        // Keeps the analysis' own wording next to the normalized tier in the inner payload: for
        // "major" this field holds "major" while the inner roleTier holds "lead".
        payload["analysisRoleTier"] = json::string(TextRules::trim(analysisTextForm(element, tierKey)));
        payload["analysisImportance"] = json::string(TextRules::trim(analysisTextForm(element, "importance")));
        payload["identityAmbiguous"] = identityAmbiguous;
        payload["title"] = json::string(name);
        // Records the revision the block had when the run loaded its characters, which is the
        // state this proposal was built on. A create proposal has no such state and leaves the key
        // out.
        if (target) payload["expectedTargetRevision"] = target->revision;
        // The choice depends on whether the key exists, not on its content: an element with an
        // empty "summary" does not fall back to "personalitySummary".
        payload["summary"] = element.contains("summary") ? analysisRaw(element, "summary", "")
                                                         : analysisRaw(element, "personalitySummary", "");
        payload["evidence"] = *evidence;
        Json inner = Json::object();
        inner["roleTier"] = json::string(_normalizeCharacterRoleTier(analysisText(element, tierKey)));
        inner["aliases"] = analysisRaw(element, "aliases", Json::array());
        inner["gender"] = analysisRaw(element, "gender", "");
        inner["story"] = analysisRaw(element, "story", "");
        Json tags = Json::array();
        for (const QString &tag : _characterTagCandidates(element)) tags.push_back(json::string(tag));
        inner["tags"] = tags;
        payload["payload"] = inner;
        co_await _create(run, draft);
    }
}

// Proposes new event blocks without a look at the events already stored, so a repeated event is
// proposed again. Title, summary and evidence are all required. The trimmed texts serve only as
// the test for blankness; the payload is filled through analysisRaw from the element itself.
QCoro::Task<> AiSuggestionMapper::_eventSection(Run &run) {
    const Json events = analysisSectionList(run.analysis, "events");
    for (const Json &element : events) {
        if (!element.is_object()) continue;
        const QString summary = TextRules::trim(analysisText(element, "summary"));
        const QString title = TextRules::trim(analysisText(element, "title"));
        const std::optional<Json> evidence = _evidence(run, element);
        if (title.isEmpty() || summary.isEmpty() || !evidence) continue;

        StorySuggestionDraft draft =
            _draft(run, entityAnalyzeKind, QStringLiteral("block"), std::nullopt, QStringLiteral("event"));
        Json &payload = draft.payload;
        payload["mode"] = "block_create";
        payload["blockKind"] = "event";
        payload["title"] = analysisRaw(element, "title", "");
        payload["summary"] = analysisRaw(element, "summary", "");
        payload["evidence"] = *evidence;
        Json inner = Json::object();
        inner["participantNames"] = analysisRaw(element, "participantNames", Json::array());
        inner["consequence"] = analysisRaw(element, "consequence", "");
        payload["payload"] = inner;
        co_await _create(run, draft);
    }
}

// Splits world elements two ways: places and groups become notes for review, and the rest become
// world entries of the category rule, item or technique, as a new block or as an update of one
// with the same title.
QCoro::Task<> AiSuggestionMapper::_worldElementSection(Run &run) {
    const Json elements = analysisSectionList(run.analysis, "worldElements");
    for (const Json &element : elements) {
        if (!element.is_object()) continue;
        const QString name = TextRules::trim(analysisText(element, "name"));
        const std::optional<Json> evidence = _evidence(run, element);
        const QString summary = TextRules::trim(analysisText(element, "summary"));
        if (!evidence || name.isEmpty() || summary.isEmpty()) continue;

        // Title and content are shortened before validation because the shortened texts are the
        // ones that go into the payload. The outer trim removes a blank that the cut may leave at
        // the end, which would otherwise disturb the title comparison further down.
        const QString title = TextRules::trim(StoryTextLength::forPrompt(name, 20));
        const QString content = TextRules::trim(StoryTextLength::forPrompt(summary));
        // A result that tests true means that the entry was refused, and the element is skipped
        // without a proposal.
        if (validateWorldEntry(title, content)) continue;
        const QString type = analysisText(element, "type").toLower();

        // Expects the lower-cased type, so "Location" and "location" take the same path. The
        // branch ends with continue; without it the same element would also be proposed as a world
        // entry below.
        if (entityTypeIsOneOf(type, {"location", "place", "region", "country", "organization", "faction", "地点", "地域", "势力",
                           "组织"})) {
            StorySuggestionDraft draft = _draft(run, entityAnalyzeKind, QStringLiteral("review_note"), std::nullopt,
                                                QStringLiteral("world_place_or_faction"));
            Json &payload = draft.payload;
            payload["mode"] = "chapter_analysis_review_note";
            payload["candidateType"] = "world_place_or_faction";
            payload["title"] = json::string(title);
            // Title and content are joined into one line: the title "青云" and the content "山中宗门"
            // give "青云：山中宗门".
            payload["summary"] = json::string(title + entityFullWidthColon() + content);
            payload["evidence"] = *evidence;
            payload["reviewRequired"] = true;
            co_await _create(run, draft);
            continue;
        }

        // Rule is the fallback for a type that is missing or matches no list. The type itself is
        // not lost: "artifact" gives the category item here, while worldCategory in the payload
        // still says "artifact".
        WorldEntryCategory category = WorldEntryCategory::rule;
        if (entityTypeIsOneOf(type, {"item", "object", "artifact", "物品"})) {
            category = WorldEntryCategory::item;
        } else if (entityTypeIsOneOf(type, {"technique", "skill", "功法", "技能"})) {
            category = WorldEntryCategory::technique;
        }
        // Matched by the exact title: the apply step compares trimmed titles and refuses
        // what slips through here.
        const QString ruleKind = QStringLiteral("world_rule");
        // Read through the run's executor, as the other queries of this section are, and read anew
        // for each element that gets this far.
        const QList<StoryBlock> rules =
            co_await _repository->database().storyBlocks().listByWorkAndKind(*run.executor, run.workId, ruleKind);
        std::optional<StoryBlock> existing;
        for (const StoryBlock &block : rules) {
            // The first block with the title wins and ends the search. Its id becomes the target
            // and its revision goes into the payload; without a hit the draft has no target and
            // the mode is "block_create".
            if (block.title == title) {
                existing = block;
                break;
            }
        }

        StorySuggestionDraft draft = _draft(run, entityAnalyzeKind, QStringLiteral("block"),
                                            existing ? std::optional<QString>(existing->id) : std::nullopt,
                                            QStringLiteral("worldElement"), existing.has_value());
        Json &payload = draft.payload;
        payload["mode"] = existing ? "block_update" : "block_create";
        payload["blockKind"] = "world_rule";
        if (existing) payload["expectedTargetRevision"] = existing->revision;
        payload["title"] = json::string(title);
        payload["summary"] = json::string(content);
        payload["analysisImportance"] = json::string(TextRules::trim(analysisTextForm(element, "importance")));
        payload["worldCategory"] = json::string(type);
        payload["evidence"] = *evidence;
        Json inner = Json::object();
        inner["category"] = json::string(category.name());
        // The same shortened text fills the content, the inner summary and the outer summary, so a
        // change to one of these lines has to be made to the others as well.
        inner["content"] = json::string(content);
        inner["summary"] = json::string(content);
        inner["enabled"] = true;
        inner["tags"] = analysisRaw(element, "tags", Json::array());
        inner["sourceType"] = "ai";
        payload["payload"] = inner;
        co_await _create(run, draft);
    }
}

// Collects the names that the world graphs already hold for one category, trimmed so that callers
// can look up trimmed names directly. Category and work id are taken by value: the coroutine keeps
// its own copies while it is suspended, whatever happens to the caller's strings.
QCoro::Task<QSet<QString>> AiSuggestionMapper::_existingWorldEntryLabels(DatabaseExecutor &executor,
                                                                        QString category, QString workId) {
    QSet<QString> labels;
    const QList<StoryGraph> graphs = co_await _repository->listGraphs(executor, workId);
    for (const StoryGraph &graph : graphs) {
        if (graph.kind != QStringLiteral("world")) continue;
        // Costs one bundle read for each world graph. That is why the faction and power stage
        // sections first leave on an empty list and then call this once, ahead of their loops.
        const StoryGraphBundle bundle = co_await _repository->getGraphBundle(executor, graph.id);
        for (const StoryGraphNode &node : bundle.nodes) {
            if (node.nodeType != QStringLiteral("world_rule")) continue;
            const Json payload = _decodePayloadObject(node.payloadJson);
            // An entry without a category counts as a rule. A payload of {} is thus found under
            // "rule" and does not show up when the caller asks for "faction" or "growth".
            const QString nodeCategory =
                payload.contains("category") ? analysisTextForm(payload, "category") : QStringLiteral("rule");
            if (nodeCategory == category) labels.insert(TextRules::trim(node.label));
        }
    }
    co_return labels;
}

// Proposes factions whose names are not yet in the world graphs. A known name is skipped rather
// than updated, so the drafts carry no target and no revision.
QCoro::Task<> AiSuggestionMapper::_factionSection(Run &run) {
    const Json factions = analysisSectionList(run.analysis, "factions");
    if (factions.empty()) co_return;
    // Read once: two new factions of one analysis with the same name both become proposals.
    const QString category = QStringLiteral("faction");
    const QSet<QString> labels = co_await _existingWorldEntryLabels(*run.executor, category, run.workId);
    for (const Json &element : factions) {
        if (!element.is_object()) continue;
        const QString name = TextRules::trim(analysisText(element, "name"));
        const QString summary = TextRules::trim(analysisText(element, "summary"));
        const QString regionName = TextRules::trim(analysisText(element, "regionName"));
        const std::optional<Json> evidence = _evidence(run, element);
        // The lookup is by exact trimmed name: with "Iron Guild" on record, " Iron Guild " is
        // skipped and "The Iron Guild" is proposed.
        if (name.isEmpty() || summary.isEmpty() || !evidence || labels.contains(name)) continue;

        StorySuggestionDraft draft =
            _draft(run, entityAnalyzeKind, QStringLiteral("faction"), std::nullopt, QStringLiteral("faction"));
        Json &payload = draft.payload;
        payload["mode"] = "faction_create";
        payload["blockKind"] = "world_rule";
        payload["category"] = "faction";
        payload["analysisImportance"] = json::string(TextRules::trim(analysisTextForm(element, "importance")));
        payload["title"] = json::string(name);
        payload["summary"] = json::string(summary);
        payload["regionName"] = json::string(regionName);
        // The fallbacks differ in type on purpose of the field: alignment falls back to a text and
        // influence to the number 50.
        payload["alignment"] = analysisRaw(element, "alignment", "unknown");
        payload["influence"] = analysisRaw(element, "influence", 50);
        payload["evidence"] = *evidence;
        co_await _create(run, draft);
    }
}

// Follows the same path as the factions, with entries of the category "growth". The labels are
// read once before the loop, so two stages of one analysis with the same new name are both
// proposed.
QCoro::Task<> AiSuggestionMapper::_powerStageSection(Run &run) {
    const Json stages = analysisSectionList(run.analysis, "powerStages");
    if (stages.empty()) co_return;
    const QString category = QStringLiteral("growth");
    const QSet<QString> labels = co_await _existingWorldEntryLabels(*run.executor, category, run.workId);
    for (const Json &element : stages) {
        if (!element.is_object()) continue;
        const QString name = TextRules::trim(analysisText(element, "name"));
        const QString summary = TextRules::trim(analysisText(element, "summary"));
        const std::optional<Json> evidence = _evidence(run, element);
        if (name.isEmpty() || summary.isEmpty() || !evidence || labels.contains(name)) continue;

        StorySuggestionDraft draft =
            _draft(run, entityAnalyzeKind, QStringLiteral("power"), std::nullopt, QStringLiteral("powerStage"));
        Json &payload = draft.payload;
        payload["mode"] = "power_stage_create";
        payload["blockKind"] = "world_rule";
        payload["category"] = "growth";
        payload["analysisImportance"] = json::string(TextRules::trim(analysisTextForm(element, "importance")));
        payload["title"] = json::string(name);
        payload["summary"] = json::string(summary);
        // The neighbouring stages are passed on by name as the analysis gave them. They are not
        // looked up here, so a name may refer to a stage that is itself only proposed in this run.
        payload["belowName"] = analysisRaw(element, "belowName", "");
        payload["aboveName"] = analysisRaw(element, "aboveName", "");
        payload["powerValue"] = analysisRaw(element, "powerValue", 0);
        payload["evidence"] = *evidence;
        co_await _create(run, draft);
    }
}

// Reports contradictions as notes without a target: the draft names the conflict and its reason
// but points to no stored entry.
QCoro::Task<> AiSuggestionMapper::_worldConflictSection(Run &run) {
    const Json conflicts = analysisSectionList(run.analysis, "worldConflicts");
    for (const Json &element : conflicts) {
        if (!element.is_object()) continue;
        const QString name = TextRules::trim(analysisText(element, "name"));
        // Summary stands in for the reason only when the key "reason" is absent. An element with a
        // blank reason is dropped by the check below even if its summary has text.
        const QString reason = TextRules::trim(element.contains("reason") ? analysisText(element, "reason")
                                                                          : analysisText(element, "summary"));
        const std::optional<Json> evidence = _evidence(run, element);
        if (name.isEmpty() || reason.isEmpty() || !evidence) continue;

        StorySuggestionDraft draft = _draft(run, entityAnalyzeKind, QStringLiteral("analysis"), std::nullopt,
                                            QStringLiteral("worldConflict"));
        Json &payload = draft.payload;
        payload["mode"] = "chapter_analysis_review_note";
        payload["candidateType"] = "world_conflict";
        payload["summary"] = json::string(name + entityFullWidthColon() + reason);
        payload["evidence"] = *evidence;
        co_await _create(run, draft);
    }
}

} // namespace inkvale
