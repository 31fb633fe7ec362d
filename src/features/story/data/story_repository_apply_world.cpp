/*
 * Turns accepted AI suggestions for factions and power stages into world-rule nodes of a work's
 * world graph. Both apply methods go through a common start that reads the name and summary,
 * matches the evidence against the suggestion's chapter and hash, and loads the graph with its
 * nodes. They then end early if an entry of that category already carries the name, and otherwise
 * create it through _createAiWorldEntry. Every step uses the executor or transaction it is handed,
 * so reads and writes share the caller's unit of work.
 */
#include "features/story/data/story_repository.h"
#include "features/story/domain/story_refusal.h"

#include "data/database/app_database.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_suggestions_table.h"
#include "features/story/domain/story_block_draft.h"
#include "features/story/domain/story_graph_bundle.h"
#include "features/story/domain/world_graph.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

constexpr QLatin1StringView storyApplyWorldRule{"world_rule"};

// What both world modes read first.
struct StoryApplyWorldStart {
    // The name and content arrive trimmed and non-empty, because the common start throws
    // otherwise.
    QString name;
    QString content;
    StoryGraph graph;
    // A snapshot taken before the apply method writes anything: entries it creates afterwards do
    // not show up here.
    StoryGraphBundle bundle;
};

// A number truncated toward zero and clamped; a text or other value fails as a type error.
qint64 storyApplyWholeNumber(const Json &payload, const char *key, double fallback, double low, double high) {
    const double value = json::strictNumber(payload, key, fallback);
    // NaN has to be caught first: std::clamp would pass it through, and converting it to an
    // integer is undefined. With the influence range 0 to 100, 72.9 gives 72 and 140 gives 100.
    if (std::isnan(value)) return static_cast<qint64>(low);
    return static_cast<qint64>(std::clamp(std::trunc(value), low, high));
}

// The world-rule nodes of one category, in the bundle's order.
QList<StoryGraphNode> storyApplyEntries(const StoryGraphBundle &bundle, WorldEntryCategory category) {
    QList<StoryGraphNode> entries;
    for (const StoryGraphNode &node : bundle.nodes) {
        if (node.nodeType == storyApplyWorldRule && StoryRepository::_worldCategoryOf(node) == category) {
            entries << node;
        }
    }
    return entries;
}

// Only the node's label is trimmed here, so the caller must pass a trimmed name. The comparison is
// case-sensitive.
bool storyApplyHasLabel(const QList<StoryGraphNode> &nodes, const QString &name) {
    return std::any_of(nodes.begin(), nodes.end(),
                       [&name](const StoryGraphNode &node) { return TextRules::trim(node.label) == name; });
}

// Reads a stage's place on the ladder from its payload. An unreadable payload and a missing or
// non-number value both count as 0, so such a stage sorts below every stage with a positive value.
qint64 storyApplyPowerValueOf(const StoryGraphNode &node) {
    const Json payload = StoryRepository::decodeObjectOrEmpty(node.payloadJson);
    const auto value = payload.find("powerValue");
    if (value == payload.end() || !value->is_number()) return 0;
    return static_cast<qint64>(std::trunc(value->get<double>()));
}

// The suggestion and payload are taken by value, so the coroutine owns them across its
// suspensions; the repository and executor are references and must outlive it.
QCoro::Task<StoryApplyWorldStart> storyApplyWorldCommonStart(StoryRepository &repository, DatabaseExecutor &executor,
                                                             StorySuggestion suggestion, Json payload,
                                                             QString missingText, QString evidenceText) {
    const auto name = payload.find("name");
    // "title" is read only when "name" is missing or null. A "name" that is present but blank is
    // still the one chosen, and then ends in the missing-text error.
    const bool useName = name != payload.end() && !name->is_null();
    const QString entryName = TextRules::trim(json::strictString(payload, useName ? "name" : "title"));
    const QString content = TextRules::trim(json::strictString(payload, "summary"));
    if (entryName.isEmpty() || content.isEmpty()) throw StateError(missingText);

    // Evidence that is missing or not an object becomes an empty object. Its two texts are then
    // empty and cannot equal a non-empty chapter id and hash, so the suggestion is refused below.
    const Json evidence = payload.contains("evidence") && payload["evidence"].is_object() ? payload["evidence"]
                                                                                          : Json::object();
    const QString sourceId = json::strictString(evidence, "sourceId");
    const QString sourceVersion = json::strictString(evidence, "sourceVersion");
    const QString chapterId = suggestion.chapterId.value_or(QString());
    const QString contextHash = suggestion.contextHash.value_or(QString());
    // Without a chapter or a hash nothing can vouch for the entry.
    if (chapterId.isEmpty() || contextHash.isEmpty() || sourceId != chapterId || sourceVersion != contextHash) {
        throw StateError(evidenceText);
    }
    // The chapter lookup and the work check come before the graph is ensured, so a suggestion that
    // fails either of them never reaches that step.
    const StoryChapter chapter = co_await repository.getChapterOrThrow(executor, chapterId);
    StoryRepository::_requireSuggestionWork(suggestion, chapter.workId);

    StoryApplyWorldStart start;
    start.name = entryName;
    start.content = content;
    // The graph comes first because the bundle is read by its id.
    start.graph = co_await repository._ensureAiWorldGraph(executor, suggestion.workId);
    start.bundle = co_await repository.getGraphBundle(executor, start.graph.id);
    co_return start;
}

} // namespace

// Builds the payload shared by all AI-made entries and hands it to createWorldEntry. The text is
// stored under both "content" and "summary", and the suggestion's id goes into the payload as well
// as the source references.
QCoro::Task<StoryGraphNode> StoryRepository::_createAiWorldEntry(DatabaseExecutor &executor,
                                                                 WorldEntryCategory category, QString content,
                                                                 QString graphId, qint64 sortOrder,
                                                                 StorySuggestion suggestion, QString name,
                                                                 QString workId, Json extraPayload) {
    Json payload = Json::object();
    payload["category"] = json::string(category.name());
    payload["enabled"] = true;
    payload["content"] = json::string(content);
    payload["summary"] = json::string(content);
    payload["sourceType"] = "ai";
    payload["sourceChapterId"] = suggestion.chapterId ? json::string(*suggestion.chapterId) : Json(nullptr);
    payload["sourceSuggestionId"] = json::string(suggestion.id);
    // Copied last, so a key in extraPayload replaces a base key of the same name.
    for (auto it = extraPayload.begin(); it != extraPayload.end(); ++it) payload[it.key()] = it.value();

    const QStringList refs{QStringLiteral("graph:") + graphId, QStringLiteral("suggestion:") + suggestion.id};
    const QString source = QStringLiteral("ai");
    co_return co_await createWorldEntry(executor, workId, graphId, name, content, payload, source, refs, sortOrder,
                                         suggestion.chapterId);
}

// Adds a faction and, when the suggestion names a region, ties it to that region, which is created
// if the graph has none by that name.
QCoro::Task<> StoryRepository::_applyFactionSuggestion(StorySuggestionApply &apply, StorySuggestion suggestion,
                                                       Json payload) {
    const QString regionName = TextRules::trim(json::strictString(payload, "regionName"));
    QString alignment = TextRules::trim(json::strictString(payload, "alignment"));
    static const QStringList alignments = {QStringLiteral("righteous"), QStringLiteral("neutral"),
                                           QStringLiteral("evil"), QStringLiteral("unknown")};
    // An empty or unlisted alignment is stored as "unknown" instead of failing the suggestion.
    if (!alignments.contains(alignment)) alignment = QStringLiteral("unknown");
    const qint64 influence = storyApplyWholeNumber(payload, "influence", 50, 0, 100);
    const StoryApplyWorldStart start =
        co_await storyApplyWorldCommonStart(*this, apply.tx, suggestion, payload, QStringLiteral("势力建议缺少名称或简述。"),
                                            QStringLiteral("势力证据与本章不一致。"));
    // A second suggestion for the same faction ends here without touching the existing entry, its
    // region or its influence.
    if (storyApplyHasLabel(storyApplyEntries(start.bundle, WorldEntryCategory::faction), start.name)) co_return;

    std::optional<StoryGraphNode> region;
    if (!regionName.isEmpty()) {
        QList<StoryGraphNode> matches;
        for (const StoryGraphNode &node : storyApplyEntries(start.bundle, WorldEntryCategory::region)) {
            if (TextRules::trim(node.label) == regionName) matches << node;
        }
        // With two regions of the same name there is no way to tell which is meant, so the
        // suggestion is refused before the faction is created.
        if (matches.size() > 1) {
            throw StoryRefusal(StoryRefusal::regionAmbiguous, {{QStringLiteral("name"), regionName}});
        }
        if (matches.size() == 1) {
            region = matches.front();
        } else {
            region = co_await _createAiWorldEntry(
                apply.tx, WorldEntryCategory::region, QStringLiteral("由 AI 从章节中归纳的地域：") + regionName,
                start.graph.id, _nextWorldSortOrder(start.bundle, WorldEntryCategory::region), suggestion, regionName,
                suggestion.workId);
        }
    }

    Json extra = Json::object();
    extra["alignment"] = json::string(alignment);
    extra["influence"] = influence;
    extra["characterIds"] = Json::array();
    extra["characterNames"] = Json::array();
    extra["characterCount"] = 0;
    const StoryGraphNode faction = co_await _createAiWorldEntry(
        apply.tx, WorldEntryCategory::faction, start.content, start.graph.id,
        _nextWorldSortOrder(start.bundle, WorldEntryCategory::faction), suggestion, start.name, suggestion.workId, extra);
    // The link needs both ids, so it is made only after the faction exists. Without a region name
    // no link is made.
    if (region) co_await _setWorldFactionRegion(apply.tx, faction.id, start.graph.id, region->id);
}

// Adds a stage to the growth ladder, working out a power value if none is given, and then
// renumbers the whole ladder by power value.
QCoro::Task<> StoryRepository::_applyPowerStageSuggestion(StorySuggestionApply &apply, StorySuggestion suggestion,
                                                          Json payload) {
    const QString belowName = TextRules::trim(json::strictString(payload, "belowName"));
    const QString aboveName = TextRules::trim(json::strictString(payload, "aboveName"));
    const qint64 given = storyApplyWholeNumber(payload, "powerValue", 0, -1e15, 1e15);
    const StoryApplyWorldStart start =
        co_await storyApplyWorldCommonStart(*this, apply.tx, suggestion, payload, QStringLiteral("境界建议缺少名称或描述。"),
                                            QStringLiteral("境界证据与本章不一致。"));
    const QList<StoryGraphNode> ladder = storyApplyEntries(start.bundle, WorldEntryCategory::growth);
    if (storyApplyHasLabel(ladder, start.name)) co_return;

    QList<qint64> taken;
    for (const StoryGraphNode &node : ladder) taken << storyApplyPowerValueOf(node);
    // Returns the first stage with that label, as a pointer into ladder, which stays unchanged
    // while the pointer is used. An empty name matches nothing, so a stage with a blank label is
    // not picked by accident.
    const auto findLabel = [&ladder](const QString &name) -> const StoryGraphNode * {
        if (name.isEmpty()) return nullptr;
        for (const StoryGraphNode &node : ladder) {
            if (TextRules::trim(node.label) == name) return &node;
        }
        return nullptr;
    };
    // Zero is also the fallback for a missing value, so missing, zero, negative and fractions
    // below 1 are all treated as not given.
    const bool inferred = given <= 0;
    qint64 value = given;
    if (inferred) {
        if (const StoryGraphNode *below = findLabel(belowName)) {
            // The stage below wins over the stage above if both are found. Below at 20 gives 24;
            // only above at 20 gives 16.
            value = storyApplyPowerValueOf(*below) + 4;
        } else if (const StoryGraphNode *above = findLabel(aboveName)) {
            value = storyApplyPowerValueOf(*above) - 4;
        } else {
            // With neither neighbour found the stage goes on top: a highest value of 40 gives 48,
            // and an empty ladder gives 8.
            value = (taken.isEmpty() ? 0 : *std::max_element(taken.begin(), taken.end())) + 8;
        }
    }
    // Given and inferred values alike are brought into 1 to 100, then moved up past taken ones:
    // with 24 and 25 taken, 24 becomes 26. The search stops at 100, so that value can be shared.
    value = std::clamp<qint64>(value, 1, 100);
    while (value < 100 && taken.contains(value)) ++value;

    Json extra = Json::object();
    extra["powerValue"] = value;
    extra["inferredPowerValue"] = inferred;
    const StoryGraphNode created =
        co_await _createAiWorldEntry(apply.tx, WorldEntryCategory::growth, start.content, start.graph.id, ladder.size(),
                                     suggestion, start.name, suggestion.workId, extra);

    // Equal values keep their order on the ladder as read (by sort order, then creation),
    // with the new stage after the old ones.
    QList<StoryGraphNode> sorted = ladder;
    sorted << created;
    std::stable_sort(sorted.begin(), sorted.end(), [](const StoryGraphNode &a, const StoryGraphNode &b) {
        return storyApplyPowerValueOf(a) < storyApplyPowerValueOf(b);
    });
    // Stages of 10 and 30 joined by a new 14 end up as 10, 14, 30 at positions 0, 1, 2. The old
    // stages are rewritten too, since a new one in the middle shifts those above it.
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        co_await updateGraphNode(apply.tx, sorted[i].id, std::nullopt, std::nullopt, i);
    }
}

} // namespace inkvale
