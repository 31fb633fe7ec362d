/*
 * Holds the built-in table of which story sources feed each AI action, and converts recipes to
 * JSON, back from JSON, and into the configuration used to assemble a prompt. The compact table
 * rows are expanded once into full recipes, which both the per-action defaults and the built-in
 * map read. A recipe read from JSON is built from that JSON alone and takes nothing from the
 * action's built-in row. Source lists are ordered and searched from the front. The recipe map
 * holds at most one recipe per key, which put() maintains by replacing in place.
 */
#include "features/ai/domain/ai_assist_context_recipe.h"

#include "features/ai/domain/ai_prompt_recipe_catalog.h"
#include "shared/domain/app_exception.h"

namespace inkvale {

namespace {

// Folds two switches into one word per table row: plain is on without filtering, smart is on with
// filtering, and off is listed but disabled. A row that is off therefore cannot also ask for
// filtering.
enum class AssistSourceMode { plain, smart, off };

struct AssistSourceRow {
    const char *key;
    qint64 count;
    AssistSourceMode mode = AssistSourceMode::plain;
};

struct AssistRecipeRow {
    const char *actionId;
    qint64 tokenBudget;
    // An initializer_list does not own its elements, so a row is only good while the array it was
    // written in lives. Rows must be turned into recipes before that array goes out of scope.
    std::initializer_list<AssistSourceRow> content;
    std::initializer_list<AssistSourceRow> graph;
};

// Keeps the row order. {"character", 10, smart} becomes enabled, count 10, filtered; {"worldRule",
// 10, off} becomes disabled, count 10, unfiltered, so a source that is off still keeps its place
// and its count.
ContextSourceMap assistSourcesFromRows(std::initializer_list<AssistSourceRow> rows) {
    ContextSourceMap sources;
    for (const AssistSourceRow &row : rows) {
        sources.append({QString::fromLatin1(row.key),
                        ContextBlockConfig{row.mode != AssistSourceMode::off, row.count, row.mode == AssistSourceMode::smart}});
    }
    return sources;
}

// The list is built on the first call and then shared for the life of the program. Initialization
// of a local static runs once even when several threads arrive together.
const QList<AiAssistContextRecipe> &builtInAssistRecipes() {
    static const QList<AiAssistContextRecipe> recipes = [] {
        constexpr auto smart = AssistSourceMode::smart;
        constexpr auto off = AssistSourceMode::off;
        // Keys must stay unique here: defaultsFor() takes the first match, and builtIns() appends
        // without looking for duplicates. The row order is also the order in which builtIns()
        // lists the recipes.
        const AssistRecipeRow rows[] = {
            {"continueWriting", 5000,
             {{"workInfo", 1}, {"currentChapter", 1}, {"nearbyText", 1, smart}, {"chapterSummaries", 5},
              {"chapterFulltext", 2, smart}, {"userInput", 1}},
             {{"chapterPrompt", 1}, {"character", 10, smart}, {"rhythm", 3, smart}, {"writingNorms", 1},
              {"worldRule", 10, off}, {"bondEvent", 5, smart}}},
            {"nextHint", 1800,
             {{"currentChapter", 1}, {"nearbyText", 1, smart}, {"selectedText", 1}, {"userInput", 1}},
             {{"chapterPrompt", 1}, {"character", 4, smart}, {"rhythm", 1, smart}, {"bondEvent", 3, smart},
              {"worldRule", 3}}},
            {"expand", 3200,
             {{"selectedText", 1}, {"nearbyText", 1, smart}, {"currentChapter", 1}, {"chapterSummaries", 1},
              {"userInput", 1}},
             {{"chapterPrompt", 1}, {"character", 6, smart}, {"rhythm", 2, smart}, {"writingNorms", 1},
              {"worldRule", 5}}},
            {"condense", 2200,
             {{"selectedText", 1}, {"nearbyText", 1}, {"userInput", 1}},
             {{"chapterPrompt", 1, off}, {"character", 3, smart}, {"rhythm", 1, smart}, {"writingNorms", 1},
              {"worldRule", 3}}},
            {"polish", 2200,
             {{"selectedText", 1}, {"nearbyText", 1}, {"styleSample", 1, smart}, {"userInput", 1}},
             {{"chapterPrompt", 1}, {"character", 4, smart}, {"rhythm", 1, smart}, {"writingNorms", 1},
              {"worldRule", 3}}},
            {"analyzeChapter", 7000,
             {{"workInfo", 1}, {"currentChapter", 1}, {"currentChapterFulltext", 1}, {"chapterSummaries", 1}},
             {{"character", 20, smart}, {"rhythm", 10}, {"rhythmNeighbors", 1, off}, {"worldRule", 20},
              {"bondEvent", 10}, {"faction", 10, smart}, {"powerStage", 10, smart}}},
            {"summarizeChapter", 6000,
             {{"workInfo", 1}, {"currentChapter", 1}, {"currentChapterFulltext", 1}},
             {{"character", 6, smart}, {"rhythm", 2, smart}}},
            {"writeChapter", 12000,
             {{"workInfo", 1}, {"currentChapter", 1}, {"prevChapterTail", 1}, {"nextChapterSummary", 1},
              {"chapterSummaries", 1}, {"userInput", 1}},
             {{"chapterPrompt", 1}, {"character", 12, smart}, {"rhythm", 4, smart}, {"rhythmNeighbors", 1},
              {"bondEvent", 8, smart}, {"faction", 5, smart}, {"powerStage", 5, smart}, {"worldRule", 10},
              {"writingNorms", 1}}},
            {"generateChapterTitle", 2500,
             {{"originalTitle", 1}, {"chapterSummary", 1}, {"currentChapterFulltext", 1}, {"previousChapterTitles", 8}},
             {{"rhythm", 2, smart}}},
            {"generateCover", 2500,
             {{"workInfo", 1}, {"workSummary", 1}, {"tags", 10}},
             {{"character", 4, smart}, {"worldRule", 5, smart}, {"faction", 3, smart}, {"powerStage", 3, smart}}},
        };
        QList<AiAssistContextRecipe> out;
        for (const AssistRecipeRow &row : rows) {
            // Neither smartTrim nor selectionWindow is set from a row, so a built-in recipe keeps
            // smartTrim at true and follows the catalogue's window for its action.
            AiAssistContextRecipe recipe;
            recipe.key = QString::fromLatin1(row.actionId);
            recipe.contentSources = assistSourcesFromRows(row.content);
            recipe.graphSources = assistSourcesFromRows(row.graph);
            recipe.tokenBudget = row.tokenBudget;
            out << recipe;
        }
        return out;
    }();
    return recipes;
}

// Rethrows a type error of one member with the member's path in front, so a log line can
// say what was wrong without repeating the stored value.
template <typename F>
auto readAssistMember(const QString &path, F &&read) -> decltype(read()) {
    try {
        return read();
    } catch (const AppException &error) {
        // The bare throw passes an AppException with another code on unchanged; only type errors
        // are rebuilt with the path in front.
        if (error.code() != QLatin1String("json_type_error")) throw;
        throw AppException(error.code(), path + QStringLiteral(": ") + error.message());
    }
}

ContextSourceMap assistSourcesFromJson(const Json &object, const char *member) {
    ContextSourceMap sources;
    const auto it = object.find(member);
    // An absent member gives an empty list too, not the action's built-in sources. Reading {} for
    // "expand" yields no sources and a budget of 4000, although the table gives that action 3200.
    if (it == object.end() || !it->is_object()) return sources;
    const QString prefix = QString::fromLatin1(member) + QLatin1Char('.');
    for (const auto &[key, value] : it->items()) {
        const QString sourceKey = json::toQString(key);
        const Json config = value.is_object() ? value : Json::object();
        sources.append({sourceKey, readAssistMember(prefix + sourceKey, [&] { return ContextBlockConfig::fromJson(config); })});
    }
    return sources;
}

Json assistSourcesToJson(const ContextSourceMap &sources) {
    Json out = Json::object();
    for (const auto &[key, config] : sources) out[json::toStd(key)] = config.toJson();
    return out;
}

} // namespace

// The first match wins. An empty result means the key is not listed at all, which differs from a
// listed source whose config is disabled; toPromptConfig() relies on this to decide when its
// fallback applies.
std::optional<ContextBlockConfig> findContextSource(const ContextSourceMap &sources, const QString &key) {
    for (const auto &[sourceKey, config] : sources) {
        if (sourceKey == key) return config;
    }
    return std::nullopt;
}

// Returns a copy, so callers can edit the result without touching the shared table.
// "summarizeChapter" is found here even though builtIns() leaves it out.
AiAssistContextRecipe AiAssistContextRecipe::defaultsFor(const QString &actionId) {
    for (const AiAssistContextRecipe &recipe : builtInAssistRecipes()) {
        if (recipe.key == actionId) return recipe;
    }
    AiAssistContextRecipe recipe;
    recipe.key = actionId;
    return recipe;
}

AiSelectionContextWindow AiAssistContextRecipe::defaultSelectionWindowFor(const QString &actionId) {
    const AiSelectionPolicy policy = AiPromptRecipeCatalog::defaultsFor(actionId).selectionPolicy;
    return {policy.beforeChars, policy.afterChars};
}

AiAssistContextRecipe AiAssistContextRecipe::fromJson(const QString &actionId, const Json &object) {
    if (!object.is_object()) {
        throw AppException(QStringLiteral("json_type_error"), QStringLiteral("An assist recipe must be an object"));
    }
    AiAssistContextRecipe recipe;
    // The id comes from the caller, because toJson() does not write it. A "key" member inside the
    // object would be ignored.
    recipe.key = actionId;
    recipe.contentSources = assistSourcesFromJson(object, "contentSources");
    recipe.graphSources = assistSourcesFromJson(object, "graphSources");
    // The fallbacks 4000 and true repeat the member initializers of the struct. They need to
    // change together, or a recipe read without these members would differ from a
    // default-constructed one.
    recipe.tokenBudget = readAssistMember(QStringLiteral("tokenBudget"),
                                          [&] { return json::strictInt(object, "tokenBudget", 4000); });
    recipe.smartTrim = readAssistMember(QStringLiteral("smartTrim"),
                                        [&] { return json::strictBool(object, "smartTrim", true); });
    const auto window = object.find("selectionWindow");
    if (window != object.end() && window->is_object()) {
        recipe.selectionWindow = AiSelectionContextWindow::fromJson(*window);
    }
    return recipe;
}

Json AiAssistContextRecipe::toJson() const {
    Json out = Json::object();
    out["contentSources"] = assistSourcesToJson(contentSources);
    out["graphSources"] = assistSourcesToJson(graphSources);
    out["tokenBudget"] = tokenBudget;
    out["smartTrim"] = smartTrim;
    // Leaving the member out keeps "use the default" distinct from a stored window: after a round
    // trip the recipe still follows the catalogue instead of being frozen at today's values.
    if (selectionWindow) out["selectionWindow"] = selectionWindow->toJson();
    return out;
}

// An unset change means keep the current value, while a set but empty source list replaces the old
// one and clears it. As an unset window also means keep, this method cannot return a recipe to the
// default window.
AiAssistContextRecipe AiAssistContextRecipe::copyWith(const AiAssistContextRecipeChanges &changes) const {
    AiAssistContextRecipe copy = *this;
    if (changes.contentSources) copy.contentSources = *changes.contentSources;
    if (changes.graphSources) copy.graphSources = *changes.graphSources;
    if (changes.selectionWindow) copy.selectionWindow = changes.selectionWindow;
    return copy;
}

// The default is looked up at each call and not stored in the recipe, so equality and toJson()
// still see the window as unset.
AiSelectionContextWindow AiAssistContextRecipe::effectiveSelectionWindow() const {
    return selectionWindow ? *selectionWindow : defaultSelectionWindowFor(key);
}

// Starts from an empty config and fills it source by source. Only the keys named below are carried
// over; others, such as "currentChapter", "nearbyText" or "styleSample", stay in the recipe and
// have no effect here.
ContinuePromptConfig AiAssistContextRecipe::toPromptConfig() const {
    const bool forced = key == QLatin1String("analyzeChapter") || key == QLatin1String("summarizeChapter");
    // Replaces the recipe's own setting completely. If "summarizeChapter" lists "workInfo" as
    // disabled with count 3, the result is still enabled, count 1, unfiltered.
    const ContextBlockConfig forcedOn{true, 1, false};
    // Tries the keys in order and stops at the first one listed, even if it is disabled. With none
    // listed the source is off with a count of 5.
    const auto lookup = [](const ContextSourceMap &sources, std::initializer_list<const char *> keys) {
        for (const char *key : keys) {
            if (auto config = findContextSource(sources, QString::fromLatin1(key))) return *config;
        }
        return ContextBlockConfig{false, 5, false};
    };
    // Each group is searched on its own, so a "character" entry placed among the content sources
    // is not found by the graph lookup.
    const auto content = [&](const char *key) { return lookup(contentSources, {key}); };
    const auto graph = [&](const char *key) { return lookup(graphSources, {key}); };

    ContinuePromptConfig config;
    config.workInfo = forced ? forcedOn : content("workInfo");
    // Two spellings feed one field. "generateChapterTitle" lists only "chapterSummary" with count
    // 1, so the first key misses and the second supplies enabled, count 1. If both are listed,
    // "chapterSummaries" wins.
    config.chapterSummaries = lookup(contentSources, {"chapterSummaries", "chapterSummary"});
    config.chapterFulltext = content("chapterFulltext");
    config.currentChapterFulltext = forced ? forcedOn : content("currentChapterFulltext");
    config.tokenBudget = tokenBudget;
    config.chapterPrompt = graph("chapterPrompt");
    config.character = graph("character");
    config.faction = graph("faction");
    config.rhythm = graph("rhythm");
    config.rhythmNeighbors = graph("rhythmNeighbors");
    config.bondEvent = graph("bondEvent");
    config.powerStage = graph("powerStage");
    config.worldRule = graph("worldRule");
    config.writingNorms = graph("writingNorms");
    config.userInput = content("userInput");
    config.prevChapterTail = content("prevChapterTail");
    config.nextChapterSummary = content("nextChapterSummary");
    return config;
}

// Going through put() collapses duplicates: for keys A, B, A the map ends up as A, B, with A
// holding the last recipe given.
AiAssistRecipeMap::AiAssistRecipeMap(std::initializer_list<AiAssistContextRecipe> recipes) {
    for (const AiAssistContextRecipe &recipe : recipes) put(recipe);
}

// Takes nine of the ten table rows. Appending directly bypasses the duplicate check in put(),
// which holds because the table's keys are unique.
AiAssistRecipeMap AiAssistRecipeMap::builtIns() {
    AiAssistRecipeMap map;
    for (const AiAssistContextRecipe &recipe : builtInAssistRecipes()) {
        if (recipe.key != QLatin1String("summarizeChapter")) map._recipes.append(recipe);
    }
    return map;
}

QStringList AiAssistRecipeMap::keys() const {
    QStringList out;
    for (const AiAssistContextRecipe &recipe : _recipes) out << recipe.key;
    return out;
}

std::optional<AiAssistContextRecipe> AiAssistRecipeMap::find(const QString &actionId) const {
    for (const AiAssistContextRecipe &recipe : _recipes) {
        if (recipe.key == actionId) return recipe;
    }
    return std::nullopt;
}

void AiAssistRecipeMap::put(const AiAssistContextRecipe &recipe) {
    for (AiAssistContextRecipe &existing : _recipes) {
        if (existing.key == recipe.key) {
            // The whole recipe is overwritten and nothing of the old one is merged in. Stopping at
            // the first match is enough because the map never holds a second recipe with this key.
            existing = recipe;
            return;
        }
    }
    _recipes.append(recipe);
}

// The member name is the only place the action id is written, so whoever reads this back must hand
// that name to AiAssistContextRecipe::fromJson().
Json AiAssistRecipeMap::toJson() const {
    Json out = Json::object();
    for (const AiAssistContextRecipe &recipe : _recipes) out[json::toStd(recipe.key)] = recipe.toJson();
    return out;
}

} // namespace inkvale
