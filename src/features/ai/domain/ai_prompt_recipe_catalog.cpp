/*
 * Holds the built-in prompt recipes as one table and answers lookups by action id, function type
 * or member name. The table is turned into AiPromptRecipe objects on first use and then shared.
 * Lookups by type go through actionId to defaultsFor, and the temperature helpers build on that
 * path. An unknown action id gets a generated recipe instead of an error, so a mistyped id shows
 * up only as generic settings.
 */
#include "features/ai/domain/ai_prompt_recipe_catalog.h"

namespace inkvale {

namespace {
using RecipeCheck = AiQualityCheck;

// One table line, filled by position. Swapping neighbours of the same type, such as beforeChars
// and afterChars, still compiles, so the member order here and the values in the rows must change
// together.
struct BuiltInRecipeRow {
    const char *actionId;
    const char *recipeId;
    bool requiresSelection;
    qint64 beforeChars;
    qint64 afterChars;
    AiResultTarget target;
    AiFactPolicy factPolicy;
    std::optional<qint64> minLength;
    std::optional<qint64> maxLength;
    qint64 candidateCount;
    double temperature;
    QList<AiQualityCheck> qualityChecks;
    // Null means the recipe has no length wording.
    const char16_t *lengthInstruction;
};

// Copies a row into a recipe that owns its strings and lists, so nothing depends on the row
// afterwards. inheritsFrom and topP are not part of a row and stay unset.
AiPromptRecipe recipeFromRow(const BuiltInRecipeRow &row) {
    AiPromptRecipe recipe;
    recipe.recipeId = QString::fromLatin1(row.recipeId);
    recipe.actionId = QString::fromLatin1(row.actionId);
    recipe.selectionPolicy = {row.requiresSelection, row.beforeChars, row.afterChars};
    recipe.outputContract.target = row.target;
    recipe.outputContract.factPolicy = row.factPolicy;
    recipe.outputContract.minLength = row.minLength;
    recipe.outputContract.maxLength = row.maxLength;
    recipe.outputContract.candidateCount = row.candidateCount;
    // The null test keeps the optional unset, so the JSON shows null rather than an empty text.
    if (row.lengthInstruction) recipe.outputContract.lengthInstruction = QString::fromUtf16(row.lengthInstruction);
    recipe.modelParams.temperature = row.temperature;
    recipe.qualityChecks = row.qualityChecks;
    return recipe;
}
} // namespace

const QList<AiPromptRecipe> &AiPromptRecipeCatalog::builtInRecipes() {
    // The lambda runs once, on the first call, and initialization of a local static is
    // thread-safe. Callers get a reference that stays valid until static objects are destroyed at
    // exit.
    static const QList<AiPromptRecipe> recipes = [] {
        const auto text = AiResultTarget::chapterTextPatch;
        const auto analysis = AiResultTarget::chapterAnalysisPatch;
        const std::optional<qint64> none;
        // Some wordings repeat numbers from their own row: nextHint names its 160-character cap
        // and three lines, condense its 2000 and polish its 1200. Change the number and the text
        // together, or the prompt will contradict the contract.
        const BuiltInRecipeRow rows[] = {
            {"continueWriting", "continue_writing.v1", false, 2400, 0, text, AiFactPolicy::allowConstrainedNewFacts,
             240, 1500, 1, 0.82,
             {RecipeCheck::factConsistency, RecipeCheck::rhythmFit, RecipeCheck::voiceConsistency, RecipeCheck::worldRuleConsistency},
             u"写 3-6 段，总量约 900-1200 字；若到第 6 段仍未收尾，就停在当前段末，不要继续展开新场景。"},
            {"nextHint", "next_sentence.v1", false, 400, 0, text, AiFactPolicy::forbidNewFacts, 1, 160, 3, 0.72,
             {RecipeCheck::factConsistency, RecipeCheck::voiceConsistency, RecipeCheck::noUnrequestedPlotChange},
             u"每行 20-80 字（硬上限 160 字），只输出三行以“- ”开头的正文候选，不得使用 JSON。"},
            {"expand", "expand_selection.v1", true, 800, 500, text, AiFactPolicy::allowDetailOnly, none, 1200, 1, 0.8,
             {RecipeCheck::factConsistency, RecipeCheck::rhythmFit, RecipeCheck::noUnrequestedPlotChange},
             u"以【扩写长度目标】中最终给出的有效区间为准；保留原叙事起止节点，不为凑字数增加新事件。"},
            {"condense", "condense_selection.v1", false, 1200, 0, text, AiFactPolicy::forbidNewFacts, none, 2000, 2,
             0.45, {RecipeCheck::factConsistency, RecipeCheck::noUnrequestedPlotChange},
             u"必须遵守【本次缩写目标】的区间，单个候选不超过 2000 字，并保留全部关键情节。"},
            {"polish", "polish_selection.v1", false, 1200, 300, text, AiFactPolicy::forbidNewFacts, none, 1200, 2, 0.45,
             {RecipeCheck::factConsistency, RecipeCheck::voiceConsistency, RecipeCheck::noUnrequestedPlotChange},
             u"每个候选与原文长度相当（±10%），单个候选不超过 1200 字，不得增删情节。"},
            {"analyzeChapter", "analyze_chapter_to_story_suggestions.v2", false, 0, 0, analysis,
             AiFactPolicy::analyzeOnly, none, none, 1, 0.2, {RecipeCheck::factConsistency, RecipeCheck::worldRuleConsistency},
             nullptr},
            {"summarizeChapter", "summarize_chapter.v1", false, 0, 0, analysis, AiFactPolicy::analyzeOnly, none, none,
             1, 0.3, {RecipeCheck::factConsistency}, nullptr},
            {"generateChapterTitle", "generate_chapter_title.v2", false, 0, 0, AiResultTarget::chapterTitlePatch,
             AiFactPolicy::forbidNewFacts, 2, 12, 4, 0.7, {RecipeCheck::titleDedupe, RecipeCheck::spoilerControl, RecipeCheck::rhythmFit},
             nullptr},
            {"writeChapter", "write_chapter.v1", false, 0, 0, text, AiFactPolicy::allowConstrainedNewFacts, 800, 6000, 1,
             0.85,
             {RecipeCheck::factConsistency, RecipeCheck::voiceConsistency, RecipeCheck::rhythmFit, RecipeCheck::worldRuleConsistency,
              RecipeCheck::noUnrequestedPlotChange},
             u"必须落在【本次写作参数】给的目标区间内；超出上限时由服务端截断，不会追加说明。"},
        };
        QList<AiPromptRecipe> out;
        for (const BuiltInRecipeRow &row : rows) out << recipeFromRow(row);
        return out;
    }();
    return recipes;
}

AiPromptRecipe AiPromptRecipeCatalog::defaultsFor(const QString &actionId) {
    // The first match wins, so a second row with the same action id would never be returned from
    // here. The result is a copy, which callers can alter without touching the shared table.
    for (const AiPromptRecipe &recipe : builtInRecipes()) {
        if (recipe.actionId == actionId) return recipe;
    }
    // Members not set below keep their struct defaults: no selection required, no local context,
    // no length bounds and no quality checks. An id of "foo" gives recipe "foo.v1".
    AiPromptRecipe fallback;
    fallback.recipeId = actionId + QStringLiteral(".v1");
    fallback.actionId = actionId;
    fallback.outputContract.target = AiResultTarget::chapterTextPatch;
    fallback.outputContract.factPolicy = AiFactPolicy::allowConstrainedNewFacts;
    fallback.outputContract.candidateCount = 1;
    fallback.modelParams.temperature = 0.7;
    return fallback;
}

// The conversion through actionId matters for summarize: its member name would miss the table and
// get the fallback temperature 0.7 instead of 0.3.
AiPromptRecipe AiPromptRecipeCatalog::defaultsForFunction(AiFunctionType type) { return defaultsFor(actionId(type)); }

double AiPromptRecipeCatalog::defaultTemperatureForFunction(AiFunctionType type) {
    return defaultsForFunction(type).modelParams.temperature;
}

// Names that are only action ids also get 0.7: "writeChapter" does so although its recipe has
// 0.85, because it is no AiFunctionType member.
double AiPromptRecipeCatalog::defaultTemperatureForFunctionName(const QString &name) {
    const auto type = aiFunctionTypeFromMemberName(name);
    return type ? defaultTemperatureForFunction(*type) : 0.7;
}

AiTemperatureEntries AiPromptRecipeCatalog::defaultTemperaturesByFunctionName() {
    AiTemperatureEntries entries;
    for (const AiFunctionType type : allAiFunctionTypes) {
        // The key is the member name while the value is found by action id, so the last entry is
        // "summarize" with 0.3.
        entries.append({memberName(type), defaultTemperatureForFunction(type)});
    }
    return entries;
}

} // namespace inkvale
