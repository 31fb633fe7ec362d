/*
 * Checks how AI output is graded: candidates or a parsed chapter analysis are turned into signals,
 * accompanied by a level, a summary sentence and an optional retry hint. Several signals can apply
 * at once, and one that calls for a retry outweighs one that alone gives a caution. Both tests
 * compare signal titles as ordered lists, so the order of the signals is part of the contract.
 */
#include "ai_test_support.h"

#include "features/ai/data/ai_quality_review_service.h"
#include "shared/domain/app_exception.h"

#include <gtest/gtest.h>

using namespace inkvale;
using inkvale::test::aiJson;

namespace {
QStringList signalTitles(const AiQualityReview &review) {
    QStringList titles;
    for (const AiQualitySignal &signal : review.qualitySignals) titles << signal.title;
    return titles;
}

// Each level has one fixed summary in a writing review. The hints further down have no closing
// full stop, because several can be joined with ； into one string.
const QString writingGood = QStringLiteral("当前结果可直接进入人工审核。");
const QString writingCaution = QStringLiteral("当前结果可用，但建议带着警惕感审核。");
const QString writingRetry = QStringLiteral("当前结果可信度偏低，建议补充约束后重试。");
const QString contextHint = QStringLiteral("优先补充更明确的正文上下文、角色状态或节奏约束");
const QString repeatHint = QStringLiteral("强调候选之间要明显分叉，不要只换字面表达");
} // namespace

TEST(AiQualityReviewTest, WritingReview) {
    const QString long40 = QString(40, QChar(0x5B57));
    const QString a = QStringLiteral("甲方案"), b = QStringLiteral("乙方案"), c = QStringLiteral("丙方案");
    // The length check looks at text, the count and duplicate checks at candidates. Length is
    // taken after trimming: two spaces, 28 characters and a line break count as 28 and pass for
    // continueWriting, while 27 fail. Candidates are compared trimmed too, ideographic space
    // U+3000 included, and blanks do not count, so one text among blanks is reported as
    // repetition.
    const struct {
        const char *name;
        QStringList candidates;
        bool enoughContext;
        QString text;
        AiFunctionType function;
        AiQualityLevel level;
        QStringList titles;
        QString summary;
        std::optional<QString> hint;
    } cases[] = {
        {"next hint of 11 units", {a, b}, true, QString(11, QChar(0x5B57)), AiFunctionType::nextHint,
         AiQualityLevel::retryRecommended, {QStringLiteral("结果偏短")}, writingRetry,
         QStringLiteral("明确要求输出更完整的下一句结果，不要只给一句概括")},
        {"continuation of exactly 28 units", {long40}, true, QStringLiteral("  ") + QString(28, QChar(0x5B57)) + "\n",
         AiFunctionType::continueWriting, AiQualityLevel::good, {}, writingGood, std::nullopt},
        {"continuation of 27 units", {long40}, true, QString(27, QChar(0x5B57)), AiFunctionType::continueWriting,
         AiQualityLevel::retryRecommended, {QStringLiteral("结果偏短")}, writingRetry,
         QStringLiteral("明确要求输出更完整的续写结果，不要只给一句概括")},
        // One candidate is what expand asked for: no caution.
        {"one expansion", {long40}, true, long40, AiFunctionType::expand, AiQualityLevel::good, {}, writingGood,
         std::nullopt},
        {"one polish of two asked", {long40}, true, long40, AiFunctionType::polish, AiQualityLevel::caution,
         {QStringLiteral("候选分歧不足")}, writingCaution, std::nullopt},
        {"duplicates differing in spaces", {a, QStringLiteral("  甲方案\n"), QString(QChar(0x3000)) + a}, true, long40,
         AiFunctionType::condense, AiQualityLevel::retryRecommended, {QStringLiteral("多候选实质重复")}, writingRetry,
         repeatHint},
        {"one text among blanks", {a, QStringLiteral(" "), QString()}, true, long40, AiFunctionType::nextHint,
         AiQualityLevel::retryRecommended, {QStringLiteral("多候选实质重复")}, writingRetry, repeatHint},
        {"three distinct", {a, b, c}, true, long40, AiFunctionType::nextHint, AiQualityLevel::good, {}, writingGood,
         std::nullopt},
        {"thin context alone", {a, b}, false, long40, AiFunctionType::condense, AiQualityLevel::caution,
         {QStringLiteral("上下文资料偏少")}, writingCaution, std::nullopt},
        {"thin context and no candidate", {}, false, long40, AiFunctionType::expand,
         AiQualityLevel::retryRecommended, {QStringLiteral("上下文资料偏少"), QStringLiteral("没有可用候选")},
         writingRetry, contextHint},
        {"no candidate alone", {}, true, long40, AiFunctionType::expand, AiQualityLevel::retryRecommended,
         {QStringLiteral("没有可用候选")}, writingRetry, std::nullopt},
        {"everything at once", {a, a}, false, QStringLiteral("短"), AiFunctionType::summarize,
         AiQualityLevel::retryRecommended,
         {QStringLiteral("上下文资料偏少"), QStringLiteral("结果偏短"), QStringLiteral("多候选实质重复")}, writingRetry,
         contextHint + QStringLiteral("；明确要求输出更完整的总结结果，不要只给一句概括；") + repeatHint},
    };
    for (const auto &c : cases) {
        const AiQualityReview review =
            AiQualityReviewService::reviewWriting(c.candidates, c.enoughContext, c.text, c.function);
        EXPECT_EQ(review.level, c.level) << c.name;
        EXPECT_EQ(signalTitles(review), c.titles) << c.name;
        EXPECT_EQ(review.summary, c.summary) << c.name;
        // In these rows a hint appears only with retryRecommended, and a lack of candidates adds
        // none of its own. nullopt differs from an empty string, so an empty hint would fail where
        // none is expected.
        EXPECT_EQ(review.retryHint, c.hint) << c.name;
    }
    // The message names the action in Chinese, here 润色 for polish. value(0) yields a default
    // signal if the list is empty, so a lost signal ends in a failed comparison rather than an
    // out-of-range access.
    const AiQualityReview shortReview =
        AiQualityReviewService::reviewWriting({a, b}, true, QStringLiteral("短"), AiFunctionType::polish);
    EXPECT_EQ(shortReview.qualitySignals.value(0).message, QStringLiteral("当前输出长度不足，难以稳定承担“润色”动作。"));
}

TEST(AiQualityReviewTest, ChapterAnalysisReview) {
    const QString good = QStringLiteral("当前章分析结构完整度正常，可进入审核。");
    const QString caution = QStringLiteral("当前章分析可用，但结构覆盖略窄。");
    const QString retry = QStringLiteral("当前章分析可信度偏低，建议补充正文或约束后重试。");
    // Hints do not follow the order of the signals here: the fourth row reports thin input first,
    // yet its hint starts with the missing summary.
    const QString summaryHint = QStringLiteral("提醒模型必须先给出章节摘要，再补人物和节奏字段");
    const QString materialHint = QStringLiteral("先补正文到足够字数，或补齐当前章相关图谱资料");
    // A summary with purposes alone is too narrow, but a summary with a rhythm phase or one
    // character object is enough. A blank or null summary counts as missing and leads to a retry.
    // Purposes given as a string, or an array as the root, are graded as absent content and raise
    // no exception.
    const struct {
        const char *json;
        bool enoughContext;
        AiQualityLevel level;
        QStringList titles;
        QString summary;
        std::optional<QString> hint;
    } cases[] = {
        {R"({"chapter": {"summary": "主角入城"}, "rhythmAssessment": {"currentPhase": "铺垫"}})", true,
         AiQualityLevel::good, {}, good, std::nullopt},
        {R"({"chapter": {"summary": "主角入城", "purposes": ["立人设"]}})", true, AiQualityLevel::caution,
         {QStringLiteral("结构覆盖偏窄")}, caution, std::nullopt},
        {R"({"chapter": {"summary": "主角入城", "tones": []}, "characters": [{"name": "林"}]})", true,
         AiQualityLevel::good, {}, good, std::nullopt},
        {R"({"chapter": {"summary": " ", "purposes": ["立人设"]}, "characters": [{"name": "林"}]})", false,
         AiQualityLevel::retryRecommended, {QStringLiteral("输入资料不足"), QStringLiteral("缺少章节总述")}, retry,
         summaryHint + QStringLiteral("；") + materialHint},
        // Only object items count, an empty assessment is none, and a non-object chapter is empty.
        {R"({"chapter": "x", "characters": ["林"], "worldElements": [1], "rhythmAssessment": {}})", true,
         AiQualityLevel::retryRecommended, {QStringLiteral("缺少章节总述"), QStringLiteral("结构字段整体偏空")}, retry,
         summaryHint},
        {R"({"chapter": {"summary": null, "purposes": "立人设"}, "worldElements": [{"name": "灵脉"}]})", true,
         AiQualityLevel::retryRecommended, {QStringLiteral("缺少章节总述"), QStringLiteral("结构字段整体偏空")}, retry,
         summaryHint},
        {"[]", true, AiQualityLevel::retryRecommended,
         {QStringLiteral("缺少章节总述"), QStringLiteral("结构字段整体偏空")}, retry, summaryHint},
    };
    for (const auto &c : cases) {
        const AiQualityReview review = AiQualityReviewService::reviewChapterAnalysis(c.enoughContext, aiJson(c.json));
        EXPECT_EQ(review.level, c.level) << c.json;
        EXPECT_EQ(signalTitles(review), c.titles) << c.json;
        EXPECT_EQ(review.summary, c.summary) << c.json;
        EXPECT_EQ(review.retryHint, c.hint) << c.json;
    }
    // Null is tolerated as a summary but a number is not: it must throw, and the message must name
    // the field. ADD_FAILURE is reached only if the call returns; without it, a missing exception
    // would let the test pass.
    try {
        AiQualityReviewService::reviewChapterAnalysis(true, aiJson(R"({"chapter": {"summary": 5}})"));
        ADD_FAILURE() << "a summary of 5 was accepted";
    } catch (const AppException &error) {
        EXPECT_EQ(error.code(), QStringLiteral("json_type_error"));
        EXPECT_TRUE(error.message().contains(QStringLiteral("summary")));
    }
}
