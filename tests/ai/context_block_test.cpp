/*
 * Covers the small value types and text measures that context assembly rests on. The token tests
 * fix the weight of each kind of character and show that both truncating functions respect it or
 * the length limit without splitting a surrogate pair. The config tests read one block setting
 * from JSON, with its defaults and type errors, and pin the JSON form and key lookup of the full
 * prompt config. The block test checks the copy made when content is filled in.
 */
#include "ai_test_support.h"

#include "features/ai/domain/context_block.h"
#include "features/ai/domain/continue_prompt_config.h"
#include "features/ai/prompt/token_budget.h"
#include "shared/domain/app_exception.h"

#include <gtest/gtest.h>

using namespace inkvale;
using inkvale::test::aiJson;

namespace {
const QString grin = QString::fromUtf16(u"\U0001F600"); // one astral character, two units
}

// Weights are summed over UTF-16 units, divided by 20 and rounded up. The rows give 14 for a CJK
// character, 5 for a plain letter, 2 for white space and 10 for other units such as é, a comma or
// half a pair. So é, and a make 10 + 10 + 5 = 25, which is 2 tokens.
TEST(TokenBudgetTest, EstimateWeighsEachUnit) {
    const struct {
        QString text;
        qint64 tokens;
    } cases[] = {
        {QString(), 0},
        {QStringLiteral("a"), 1},
        {QString(20, QLatin1Char('a')), 5},
        {QStringLiteral("中文"), 2},                      // 28 / 20
        {QStringLiteral(" "), 1},
        {grin, 1},                                        // 10 + 10
        {QStringLiteral("\t\n\r "), 1},                   // 8 / 20
        {QStringLiteral("。ア한Ａ"), 3},                   // 4 × 14 = 56
        {QStringLiteral("é,"), 1},                        // 20
        {QStringLiteral("é,a"), 2},                       // 25
        {QString(10, QChar(0x4E00)) + QStringLiteral("ab"), 8}, // 140 + 10 = 150
    };
    for (const auto &c : cases) EXPECT_EQ(estimateTokens(c.text), c.tokens) << c.text.toStdString();
}

TEST(TokenBudgetTest, TruncateToTokensKeepsTheLongestFittingPrefix) {
    const QString fourCjk = QStringLiteral("一二三四");
    const struct {
        QString text;
        qint64 budget;
        QString expected;
    } cases[] = {
        {fourCjk, 2, QStringLiteral("一二")}, // 28 fits 40, 42 does not
        {fourCjk, 0, QString()},
        {fourCjk, -1, QString()},
        {fourCjk, 3, QStringLiteral("一二三四")},
        {QString(), 5, QString()},
        {QStringLiteral("abcde"), 1, QStringLiteral("abcd")},
        // A pair weighs 20 and is taken whole or not at all.
        {QStringLiteral("a") + grin, 1, QStringLiteral("a")},
        {grin + QStringLiteral("a"), 1, grin},
        {QStringLiteral("abc") + grin, 2, QStringLiteral("abc") + grin},
    };
    for (const auto &c : cases) {
        const QString result = truncateToTokens(c.text, c.budget);
        EXPECT_EQ(result, c.expected) << c.text.toStdString() << " / " << c.budget;
        // An empty text estimates to 0, which is more than a budget of -1, so negative budgets are
        // compared as 0.
        EXPECT_LE(estimateTokens(result), std::max<qint64>(c.budget, 0));
    }
}

TEST(TokenBudgetTest, TruncateToCharsNeverSplitsAPair) {
    const struct {
        QString text;
        qint64 n;
        QString expected;
    } cases[] = {
        {QStringLiteral("abcd"), 4, QStringLiteral("abcd")},
        {QStringLiteral("abcde"), 4, QStringLiteral("abcd...")},
        {QStringLiteral("ab") + grin + QStringLiteral("c"), 3, QStringLiteral("ab...")},
        {QStringLiteral("ab") + grin + QStringLiteral("c"), 4, QStringLiteral("ab") + grin + QStringLiteral("...")},
        {QStringLiteral("ab") + grin, 4, QStringLiteral("ab") + grin},
    };
    for (const auto &c : cases) EXPECT_EQ(truncateToChars(c.text, c.n), c.expected) << c.n;
}

TEST(ContextBlockConfigTest, FromJsonTakesDefaultsAndRejectsWrongTypes) {
    const struct {
        const char *json;
        // Null counts as absent and unknown keys are ignored. Counts are not clamped: 0 and -2
        // come through as written.
        ContextBlockConfig expected;
    } accepted[] = {
        {"{}", {true, 5, false}},
        {R"({"count": null, "enabled": null})", {true, 5, false}},
        {R"({"enabled": false, "count": 0, "smartFilter": true})", {false, 0, true}},
        {R"({"count": -2, "extra": "ignored"})", {true, -2, false}},
    };
    for (const auto &c : accepted) EXPECT_EQ(ContextBlockConfig::fromJson(aiJson(c.json)), c.expected) << c.json;

    // Even 5.0 is refused as a count. A top-level array fails with the same error code as a field
    // of the wrong type.
    for (const char *rejected : {R"({"count": 5.0})", R"({"count": "5"})", R"({"enabled": 1})",
                                 R"({"smartFilter": "true"})", "[]"}) {
        try {
            ContextBlockConfig::fromJson(aiJson(rejected));
            ADD_FAILURE() << rejected;
        } catch (const AppException &error) {
            EXPECT_EQ(error.code(), QStringLiteral("json_type_error")) << rejected;
        }
    }
    EXPECT_EQ(json::dump(ContextBlockConfig{false, 3, true}.toJson()),
              QStringLiteral(R"({"enabled":false,"count":3,"smartFilter":true})"));
}

TEST(ContextBlockTest, WithContentAndTextForm) {
    ContextBlock block{.key = QStringLiteral("worldRule"), .label = QStringLiteral("世界观设定"), .priority = 70,
                       .count = 10, .smartFiltered = true};
    // withContent returns a filled copy and leaves block as it was. Setting the same three values
    // on block by hand and comparing the two then shows that all other fields were carried over.
    const ContextBlock filled = block.withContent(QStringLiteral("【世界观】"), 4, 2);
    EXPECT_EQ(filled.content, QStringLiteral("【世界观】"));
    EXPECT_EQ(filled.tokens, 4);
    EXPECT_EQ(filled.loaded, 2);
    block.content = filled.content;
    block.tokens = 4;
    block.loaded = 2;
    EXPECT_EQ(filled, block);
    EXPECT_EQ(filled.toString(), QStringLiteral("ContextBlock(worldRule, enabled:true, loaded:2, tokens:4)"));
}

TEST(ContinuePromptConfigTest, DefaultsKeyOrderAndLookup) {
    const ContinuePromptConfig config;
    // The whole text is compared, so a changed default, a new key or a different key order fails
    // here. tokenBudget is a plain number placed between the block settings.
    EXPECT_EQ(json::dump(config.toJson()),
              QStringLiteral(
                  R"({"workInfo":{"enabled":true,"count":5,"smartFilter":false},)"
                  R"("chapterSummaries":{"enabled":true,"count":5,"smartFilter":false},)"
                  R"("chapterFulltext":{"enabled":true,"count":2,"smartFilter":false},)"
                  R"("currentChapterFulltext":{"enabled":true,"count":1,"smartFilter":false},)"
                  R"("tokenBudget":0,)"
                  R"("chapterPrompt":{"enabled":false,"count":1,"smartFilter":false},)"
                  R"("character":{"enabled":true,"count":10,"smartFilter":true},)"
                  R"("faction":{"enabled":true,"count":5,"smartFilter":true},)"
                  R"("rhythm":{"enabled":true,"count":3,"smartFilter":false},)"
                  R"("rhythmNeighbors":{"enabled":false,"count":1,"smartFilter":false},)"
                  R"("bondEvent":{"enabled":true,"count":5,"smartFilter":false},)"
                  R"("powerStage":{"enabled":true,"count":5,"smartFilter":true},)"
                  R"("worldRule":{"enabled":true,"count":10,"smartFilter":false},)"
                  R"("writingNorms":{"enabled":false,"count":1,"smartFilter":false},)"
                  R"("userInput":{"enabled":true,"count":5,"smartFilter":false},)"
                  R"("prevChapterTail":{"enabled":false,"count":1,"smartFilter":false},)"
                  R"("nextChapterSummary":{"enabled":false,"count":1,"smartFilter":false}})"));
    EXPECT_EQ(config[QStringLiteral("character")], (ContextBlockConfig{true, 10, true}));
    EXPECT_EQ(config[QStringLiteral("nextChapterSummary")], (ContextBlockConfig{false, 1, false}));
    // Lookup knows only block settings. currentChapter is the key of an assembled block without a
    // setting of its own, and tokenBudget is in the JSON but is no block setting, so both give
    // nullopt.
    EXPECT_EQ(config[QStringLiteral("currentChapter")], std::nullopt);
    EXPECT_EQ(config[QStringLiteral("tokenBudget")], std::nullopt);
}
