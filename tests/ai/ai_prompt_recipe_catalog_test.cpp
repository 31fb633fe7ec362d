/*
 * Pins down the built-in AI prompt recipes and the two string names of each function type, so that
 * a changed id, limit, instruction or temperature fails a test. Two kinds of key are in play:
 * recipe lookup takes action ids, the temperature helpers take member names, and the two differ
 * only for summarize. Expected values are written out in tables inside each test and compared with
 * what the catalogue returns. The tests share no state, so each can run alone.
 */
#include "ai_test_support.h"

#include "features/ai/domain/ai_prompt_recipe_catalog.h"

#include <gtest/gtest.h>

using namespace inkvale;

// Position, numeric value and names of a function type are tied together here: nextHint is row 4
// and must cast to 4. A type inserted in the middle therefore renumbers those after it.
TEST(AiFunctionTypeTest, OrderActionIdsAndMemberNames) {
    const struct {
        AiFunctionType type;
        const char *actionId;
        const char *memberName;
        bool writing;
    } cases[] = {
        {AiFunctionType::continueWriting, "continueWriting", "continueWriting", true},
        {AiFunctionType::expand, "expand", "expand", true},
        {AiFunctionType::condense, "condense", "condense", true},
        {AiFunctionType::polish, "polish", "polish", true},
        {AiFunctionType::nextHint, "nextHint", "nextHint", true},
        {AiFunctionType::analyzeChapter, "analyzeChapter", "analyzeChapter", false},
        {AiFunctionType::summarize, "summarizeChapter", "summarize", false},
    };
    // An ASSERT rather than an EXPECT, because the loop indexes allAiFunctionTypes by row number:
    // if that array were shorter, reading past its end would be undefined, so the test has to stop
    // here.
    ASSERT_EQ(std::size(cases), allAiFunctionTypes.size());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(allAiFunctionTypes[i], cases[i].type) << i;
        EXPECT_EQ(static_cast<std::size_t>(cases[i].type), i);
        EXPECT_EQ(actionId(cases[i].type), QLatin1String(cases[i].actionId));
        EXPECT_EQ(memberName(cases[i].type), QLatin1String(cases[i].memberName));
        EXPECT_EQ(isWritingFunction(cases[i].type), cases[i].writing);
    }
}

// Each built-in recipe, transcribed independently of the catalogue, as its JSON form.
TEST(AiPromptRecipeCatalogTest, BuiltInRecipesMatchTheTable) {
    // Nine rows for seven function types: generateChapterTitle and writeChapter have recipes but
    // no AiFunctionType. Each JSON is the complete serialised recipe, so key order, number
    // formatting and explicit nulls all matter: an unset limit must appear as null and not be
    // dropped.
    const struct {
        const char *actionId;
        const char *json;
    } cases[] = {
        {"continueWriting",
         R"({"recipeId":"continue_writing.v1","actionId":"continueWriting","inheritsFrom":null,"selectionPolicy":{"requiresSelection":false,"beforeChars":2400,"afterChars":0},"outputContract":{"target":"chapterTextPatch","factPolicy":"allowConstrainedNewFacts","minLength":240,"maxLength":1500,"candidateCount":1,"lengthInstruction":"写 3-6 段，总量约 900-1200 字；若到第 6 段仍未收尾，就停在当前段末，不要继续展开新场景。"},"modelParams":{"temperature":0.82,"topP":null},"qualityChecks":["factConsistency","rhythmFit","voiceConsistency","worldRuleConsistency"]})"},
        {"nextHint",
         R"({"recipeId":"next_sentence.v1","actionId":"nextHint","inheritsFrom":null,"selectionPolicy":{"requiresSelection":false,"beforeChars":400,"afterChars":0},"outputContract":{"target":"chapterTextPatch","factPolicy":"forbidNewFacts","minLength":1,"maxLength":160,"candidateCount":3,"lengthInstruction":"每行 20-80 字（硬上限 160 字），只输出三行以“- ”开头的正文候选，不得使用 JSON。"},"modelParams":{"temperature":0.72,"topP":null},"qualityChecks":["factConsistency","voiceConsistency","noUnrequestedPlotChange"]})"},
        {"expand",
         R"({"recipeId":"expand_selection.v1","actionId":"expand","inheritsFrom":null,"selectionPolicy":{"requiresSelection":true,"beforeChars":800,"afterChars":500},"outputContract":{"target":"chapterTextPatch","factPolicy":"allowDetailOnly","minLength":null,"maxLength":1200,"candidateCount":1,"lengthInstruction":"以【扩写长度目标】中最终给出的有效区间为准；保留原叙事起止节点，不为凑字数增加新事件。"},"modelParams":{"temperature":0.8,"topP":null},"qualityChecks":["factConsistency","rhythmFit","noUnrequestedPlotChange"]})"},
        {"condense",
         R"({"recipeId":"condense_selection.v1","actionId":"condense","inheritsFrom":null,"selectionPolicy":{"requiresSelection":false,"beforeChars":1200,"afterChars":0},"outputContract":{"target":"chapterTextPatch","factPolicy":"forbidNewFacts","minLength":null,"maxLength":2000,"candidateCount":2,"lengthInstruction":"必须遵守【本次缩写目标】的区间，单个候选不超过 2000 字，并保留全部关键情节。"},"modelParams":{"temperature":0.45,"topP":null},"qualityChecks":["factConsistency","noUnrequestedPlotChange"]})"},
        {"polish",
         R"({"recipeId":"polish_selection.v1","actionId":"polish","inheritsFrom":null,"selectionPolicy":{"requiresSelection":false,"beforeChars":1200,"afterChars":300},"outputContract":{"target":"chapterTextPatch","factPolicy":"forbidNewFacts","minLength":null,"maxLength":1200,"candidateCount":2,"lengthInstruction":"每个候选与原文长度相当（±10%），单个候选不超过 1200 字，不得增删情节。"},"modelParams":{"temperature":0.45,"topP":null},"qualityChecks":["factConsistency","voiceConsistency","noUnrequestedPlotChange"]})"},
        {"analyzeChapter",
         R"({"recipeId":"analyze_chapter_to_story_suggestions.v2","actionId":"analyzeChapter","inheritsFrom":null,"selectionPolicy":{"requiresSelection":false,"beforeChars":0,"afterChars":0},"outputContract":{"target":"chapterAnalysisPatch","factPolicy":"analyzeOnly","minLength":null,"maxLength":null,"candidateCount":1,"lengthInstruction":null},"modelParams":{"temperature":0.2,"topP":null},"qualityChecks":["factConsistency","worldRuleConsistency"]})"},
        {"summarizeChapter",
         R"({"recipeId":"summarize_chapter.v1","actionId":"summarizeChapter","inheritsFrom":null,"selectionPolicy":{"requiresSelection":false,"beforeChars":0,"afterChars":0},"outputContract":{"target":"chapterAnalysisPatch","factPolicy":"analyzeOnly","minLength":null,"maxLength":null,"candidateCount":1,"lengthInstruction":null},"modelParams":{"temperature":0.3,"topP":null},"qualityChecks":["factConsistency"]})"},
        {"generateChapterTitle",
         R"({"recipeId":"generate_chapter_title.v2","actionId":"generateChapterTitle","inheritsFrom":null,"selectionPolicy":{"requiresSelection":false,"beforeChars":0,"afterChars":0},"outputContract":{"target":"chapterTitlePatch","factPolicy":"forbidNewFacts","minLength":2,"maxLength":12,"candidateCount":4,"lengthInstruction":null},"modelParams":{"temperature":0.7,"topP":null},"qualityChecks":["titleDedupe","spoilerControl","rhythmFit"]})"},
        {"writeChapter",
         R"({"recipeId":"write_chapter.v1","actionId":"writeChapter","inheritsFrom":null,"selectionPolicy":{"requiresSelection":false,"beforeChars":0,"afterChars":0},"outputContract":{"target":"chapterTextPatch","factPolicy":"allowConstrainedNewFacts","minLength":800,"maxLength":6000,"candidateCount":1,"lengthInstruction":"必须落在【本次写作参数】给的目标区间内；超出上限时由服务端截断，不会追加说明。"},"modelParams":{"temperature":0.85,"topP":null},"qualityChecks":["factConsistency","voiceConsistency","rhythmFit","worldRuleConsistency","noUnrequestedPlotChange"]})"},
    };
    // Catches a recipe added to the catalogue without a row here, which the loop would miss
    // because it visits only the listed ids.
    ASSERT_EQ(AiPromptRecipeCatalog::builtInRecipes().size(), qsizetype(std::size(cases)));
    for (const auto &c : cases) {
        const AiPromptRecipe recipe = AiPromptRecipeCatalog::defaultsFor(QLatin1String(c.actionId));
        // fromUtf8 is needed because the length instructions hold Chinese text of several bytes
        // per character; the ids are plain ASCII, so QLatin1String is enough for them.
        EXPECT_EQ(json::dump(recipe.toJson()), QString::fromUtf8(c.json)) << c.actionId;
    }
}

// An id without an exact match still gets a recipe: recipeId is the id with .v1 appended, actionId
// is kept as given, and the temperature is 0.7. So generateCover gives generateCover.v1, and a
// capital C in ContinueWriting is enough to miss the 0.82 of continueWriting. A mistyped id shows
// up only through these generic values, not through an error.
TEST(AiPromptRecipeCatalogTest, LookupIsExactAndFallsBackPerId) {
    const struct {
        QString actionId;
        QString recipeId;
        double temperature;
    } cases[] = {
        {QStringLiteral("summarizeChapter"), QStringLiteral("summarize_chapter.v1"), 0.3},
        // "summarize" is a member name, not an action id: the fallback recipe, kept on purpose.
        {QStringLiteral("summarize"), QStringLiteral("summarize.v1"), 0.7},
        {QStringLiteral("ContinueWriting"), QStringLiteral("ContinueWriting.v1"), 0.7},
        {QString(), QStringLiteral(".v1"), 0.7},
        {QStringLiteral("generateCover"), QStringLiteral("generateCover.v1"), 0.7},
    };
    for (const auto &c : cases) {
        const AiPromptRecipe recipe = AiPromptRecipeCatalog::defaultsFor(c.actionId);
        EXPECT_EQ(recipe.recipeId, c.recipeId);
        EXPECT_EQ(recipe.actionId, c.actionId);
        EXPECT_DOUBLE_EQ(recipe.modelParams.temperature, c.temperature) << c.actionId.toStdString();
    }
    // The whole fallback matters, not just its id: it has no length bounds, asks for one candidate
    // and lists no quality checks.
    const AiPromptRecipe fallback = AiPromptRecipeCatalog::defaultsFor(QStringLiteral("summarize"));
    EXPECT_EQ(json::dump(fallback.toJson()),
              QStringLiteral(R"({"recipeId":"summarize.v1","actionId":"summarize","inheritsFrom":null,)"
                             R"("selectionPolicy":{"requiresSelection":false,"beforeChars":0,"afterChars":0},)"
                             R"("outputContract":{"target":"chapterTextPatch","factPolicy":"allowConstrainedNewFacts",)"
                             R"("minLength":null,"maxLength":null,"candidateCount":1,"lengthInstruction":null},)"
                             R"("modelParams":{"temperature":0.7,"topP":null},"qualityChecks":[]})"));
    // The enum route must land on the real recipe, so summarize has to resolve to the action id
    // summarizeChapter. Looking up the member name instead would return summarize.v1, the fallback
    // checked just above.
    EXPECT_EQ(AiPromptRecipeCatalog::defaultsForFunction(AiFunctionType::summarize).recipeId,
              QStringLiteral("summarize_chapter.v1"));
    EXPECT_EQ(AiPromptRecipeCatalog::defaultsForFunction(AiFunctionType::nextHint).recipeId,
              QStringLiteral("next_sentence.v1"));
}

// The key here is the member name, the reverse of defaultsFor: summarize finds 0.3, while
// summarizeChapter is unknown and drops to 0.7. The other functions have equal names, so only
// summarize can reveal a mix-up of the two lookups.
TEST(AiPromptRecipeCatalogTest, TemperaturesByFunctionName) {
    const struct {
        QString name;
        double temperature;
    } byName[] = {
        {QStringLiteral("summarize"), 0.3},
        {QStringLiteral("summarizeChapter"), 0.7},
        {QString(), 0.7},
        {QStringLiteral("continueWriting"), 0.82},
        {QStringLiteral("nextHint"), 0.72},
    };
    for (const auto &c : byName) {
        EXPECT_DOUBLE_EQ(AiPromptRecipeCatalog::defaultTemperatureForFunctionName(c.name), c.temperature)
            << c.name.toStdString();
    }
    // One entry per AiFunctionType, with the same temperatures as in the recipe JSON above, so a
    // changed value has to be updated in both tables. generateChapterTitle and writeChapter stay
    // out, as they are not function types.
    const AiTemperatureEntries expected = {
        {QStringLiteral("continueWriting"), 0.82}, {QStringLiteral("expand"), 0.8},
        {QStringLiteral("condense"), 0.45},        {QStringLiteral("polish"), 0.45},
        {QStringLiteral("nextHint"), 0.72},        {QStringLiteral("analyzeChapter"), 0.2},
        {QStringLiteral("summarize"), 0.3},
    };
    EXPECT_EQ(AiPromptRecipeCatalog::defaultTemperaturesByFunctionName(), expected);
}
