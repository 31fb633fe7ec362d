/*
 * Pins the context recipes of the AI actions: their built-in defaults, their translation into a
 * prompt config, and how copies and JSON carry them. Each test starts from defaultsFor or fromJson
 * and compares whole values, so a changed count or flag fails as surely as a missing source. The
 * defaults are compared as text made by sourceSummary, which brings the order of the sources into
 * the check.
 */
#include "ai_test_support.h"
#include "features/ai/domain/ai_assist_context_recipe.h"
#include "shared/domain/app_exception.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Expected for a source the recipe does not name. The count of 5 is compared too, so being
// switched off is not enough to match.
const ContextBlockConfig disabledSource{false, 5, false};

// Writes the sources in the map's own order: an enabled chapterFulltext with count 2 and the smart
// filter gives "chapterFulltext 2 smart", a disabled worldRule with count 10 gives "worldRule 10
// off". An empty map gives an empty text.
QString sourceSummary(const ContextSourceMap &sources) {
    QStringList parts;
    for (const auto &[key, config] : sources) {
        parts << key + QLatin1Char(' ') + QString::number(config.count) +
                     (config.smartFilter ? QStringLiteral(" smart") : QString()) +
                     (config.enabled ? QString() : QStringLiteral(" off"));
    }
    return parts.join(QStringLiteral(", "));
}

TEST(AiAssistContextRecipeTest, BuiltInRecipesKeepTheirSourceOrderAndSettings) {
    struct Row {
        const char *actionId;
        qint64 budget;
        const char *content;
        const char *graph;
    };
    // The last row is an unknown action, since names are matched by case: "Expand" keeps its key
    // but gets a budget of 4000 and no sources.
    const Row rows[] = {
        {"continueWriting", 5000,
         "workInfo 1, currentChapter 1, nearbyText 1 smart, chapterSummaries 5, chapterFulltext 2 smart, userInput 1",
         "chapterPrompt 1, character 10 smart, rhythm 3 smart, writingNorms 1, worldRule 10 off, bondEvent 5 smart"},
        {"condense", 2200, "selectedText 1, nearbyText 1, userInput 1",
         "chapterPrompt 1 off, character 3 smart, rhythm 1 smart, writingNorms 1, worldRule 3"},
        {"analyzeChapter", 7000, "workInfo 1, currentChapter 1, currentChapterFulltext 1, chapterSummaries 1",
         "character 20 smart, rhythm 10, rhythmNeighbors 1 off, worldRule 20, bondEvent 10, faction 10 smart, powerStage 10 smart"},
        {"generateChapterTitle", 2500, "originalTitle 1, chapterSummary 1, currentChapterFulltext 1, previousChapterTitles 8",
         "rhythm 2 smart"},
        {"Expand", 4000, "", ""},
    };
    for (const Row &row : rows) {
        const auto recipe = AiAssistContextRecipe::defaultsFor(QString::fromLatin1(row.actionId));
        EXPECT_EQ(recipe.key, QString::fromLatin1(row.actionId));
        EXPECT_EQ(recipe.tokenBudget, row.budget) << row.actionId;
        EXPECT_EQ(sourceSummary(recipe.contentSources), QString::fromUtf8(row.content)) << row.actionId;
        EXPECT_EQ(sourceSummary(recipe.graphSources), QString::fromUtf8(row.graph)) << row.actionId;
        EXPECT_TRUE(recipe.smartTrim);
        EXPECT_FALSE(recipe.selectionWindow);
    }
}

TEST(AiAssistContextRecipeTest, PromptConfigForcesTheChapterSourcesOfAnalysis) {
    AiAssistContextRecipe analyze = AiAssistContextRecipe::defaultsFor(QStringLiteral("analyzeChapter"));
    // copyWith replaces the whole content map instead of merging into it. That is why
    // chapterSummaries, on by default for this action, ends up disabled, while workInfo is on with
    // count 1 although the map says off with count 3. The graph sources are not named here and
    // keep their defaults.
    analyze = analyze.copyWith({.contentSources = ContextSourceMap{{QStringLiteral("workInfo"), {false, 3, true}}}});
    const ContinuePromptConfig config = analyze.toPromptConfig();
    EXPECT_EQ(config.workInfo, (ContextBlockConfig{true, 1, false}));
    EXPECT_EQ(config.currentChapterFulltext, (ContextBlockConfig{true, 1, false}));
    EXPECT_EQ(config.chapterSummaries, disabledSource);
    EXPECT_EQ(config.tokenBudget, 7000);
    EXPECT_EQ(config.rhythmNeighbors, (ContextBlockConfig{false, 1, false}));
    EXPECT_EQ(config.powerStage, (ContextBlockConfig{true, 10, true}));

    // Other actions take exactly what is configured.
    AiAssistContextRecipe expand = AiAssistContextRecipe::defaultsFor(QStringLiteral("expand"));
    // chapterSummary can stand in for chapterSummaries. Both are given here, with counts 4 and 2,
    // and the config has to take the 2.
    expand = expand.copyWith({.contentSources = ContextSourceMap{{QStringLiteral("workInfo"), {false, 3, true}},
                                                                 {QStringLiteral("chapterSummary"), {true, 4, false}},
                                                                 {QStringLiteral("chapterSummaries"), {true, 2, false}}}});
    const ContinuePromptConfig expandConfig = expand.toPromptConfig();
    EXPECT_EQ(expandConfig.workInfo, (ContextBlockConfig{false, 3, true}));
    EXPECT_EQ(expandConfig.currentChapterFulltext, disabledSource);
    EXPECT_EQ(expandConfig.chapterSummaries, (ContextBlockConfig{true, 2, false})) << "the exact key wins over its fallback";
    EXPECT_EQ(expandConfig.writingNorms, (ContextBlockConfig{true, 1, false}));
    EXPECT_EQ(expandConfig.userInput, disabledSource) << "a content source, not a graph one";
}

TEST(AiAssistContextRecipeTest, CopiesKeepKeyBudgetAndTrimAndJsonKeepsItsOrder) {
    // Malformed sources are tolerated: a list in place of the content map gives an empty map, and
    // the number 7 in place of a rhythm object gives a default config. The window's 9000 is cut to
    // 4000, while a budget of 0 is kept and not replaced by a default.
    AiAssistContextRecipe recipe = AiAssistContextRecipe::fromJson(
        QStringLiteral("polish"),
        test::aiJson(R"({"selectionWindow": {"beforeChars": 9000, "afterChars": 12}, "smartTrim": false, "tokenBudget": 0,
                         "graphSources": {"rhythm": 7}, "contentSources": []})"));
    EXPECT_TRUE(recipe.contentSources.isEmpty());
    EXPECT_EQ(recipe.graphSources, (ContextSourceMap{{QStringLiteral("rhythm"), ContextBlockConfig{}}}));
    EXPECT_EQ(recipe.selectionWindow, (AiSelectionContextWindow{4000, 12}));

    // An empty map is a value of its own and clears the graph sources; fields left out keep what
    // the recipe had.
    const AiAssistContextRecipe copy = recipe.copyWith({.graphSources = ContextSourceMap{}, .selectionWindow = AiSelectionContextWindow{1, 2}});
    EXPECT_EQ(copy.key, QStringLiteral("polish"));
    EXPECT_EQ(copy.tokenBudget, 0);
    EXPECT_FALSE(copy.smartTrim);
    // Compared as text because the order of the keys is part of the check.
    EXPECT_EQ(json::dump(copy.toJson()),
              QStringLiteral(R"({"contentSources":{},"graphSources":{},"tokenBudget":0,"smartTrim":false,)"
                             R"("selectionWindow":{"beforeChars":1,"afterChars":2}})"));
    // The key is not in the JSON, so it has to be passed in again to get an equal recipe.
    EXPECT_EQ(AiAssistContextRecipe::fromJson(copy.key, copy.toJson()), copy);

    EXPECT_EQ(AiAssistContextRecipe::defaultSelectionWindowFor(QStringLiteral("expand")), (AiSelectionContextWindow{800, 500}));
    EXPECT_EQ(AiAssistContextRecipe::defaultSelectionWindowFor(QStringLiteral("writeChapter")), (AiSelectionContextWindow{0, 0}));
    // Unlike a malformed source, a budget written as text is refused with an exception.
    EXPECT_THROW(AiAssistContextRecipe::fromJson(QStringLiteral("x"), test::aiJson(R"({"tokenBudget": "5000"})")), AppException);
}

} // namespace
