/*
 * Pins down the value types behind the AI writing actions, from the fixed spec of an action to the
 * text sent in a prompt. A spec supplies presets and defaults, request options are built from it,
 * and the renderer turns the options and a source length into a parameter block. Stored
 * preferences, the expand request's length window and the selection context window are tested on
 * their own, mainly for how they treat values outside the allowed ones. The tests are mostly
 * tables of input and expected result, and the rendered Chinese text is compared exactly, so a
 * change of wording must be made here too.
 */
#include "ai_test_support.h"

#include "features/ai/domain/ai_expand_request.h"
#include "features/ai/domain/ai_writing_action_definition.h"
#include "features/ai/domain/ai_writing_preferences.h"
#include "features/ai/domain/ai_writing_request_options.h"
#include "features/ai/domain/ai_writing_request_parameter_renderer.h"
#include "shared/domain/app_exception.h"

#include <gtest/gtest.h>

using namespace inkvale;
using inkvale::test::aiJson;

TEST(AiWritingActionSpecTest, WritingActionsAndTheAnalysisRefusal) {
    const struct {
        AiFunctionType type;
        AiWritingApplyMode applyMode;
        AiWritingLengthKind lengthKind;
        double defaultValue;
        // Number of input scopes on offer. It is zero for the two actions that insert text rather
        // than replace a range.
        qsizetype scopes;
    } cases[] = {
        {AiFunctionType::expand, AiWritingApplyMode::replaceRange, AiWritingLengthKind::ratio, 1.5, 3},
        {AiFunctionType::condense, AiWritingApplyMode::replaceRange, AiWritingLengthKind::ratio, 0.6, 3},
        {AiFunctionType::polish, AiWritingApplyMode::replaceRange, AiWritingLengthKind::unchanged, 1, 3},
        {AiFunctionType::continueWriting, AiWritingApplyMode::insertParagraph, AiWritingLengthKind::approximateChars,
         500, 0},
        {AiFunctionType::nextHint, AiWritingApplyMode::insertInline, AiWritingLengthKind::fixedCandidates, 3, 0},
    };
    for (const auto &c : cases) {
        const AiWritingActionSpec &spec = AiWritingActionSpec::forAction(c.type);
        EXPECT_EQ(spec.function, c.type);
        EXPECT_EQ(spec.applyMode, c.applyMode);
        EXPECT_EQ(spec.lengthKind, c.lengthKind);
        EXPECT_DOUBLE_EQ(spec.defaultLengthValue, c.defaultValue);
        EXPECT_EQ(spec.scopes.size(), c.scopes);
    }
    const auto &condense = AiWritingActionSpec::forAction(AiFunctionType::condense);
    EXPECT_TRUE(condense.ratioAsPercent);
    EXPECT_EQ(condense.lengthPresets, (QList<double>{0.8, 0.6, 0.4, 0.2}));
    const auto &polish = AiWritingActionSpec::forAction(AiFunctionType::polish);
    EXPECT_TRUE(polish.singleFocus);
    // For polish, the ids that can be the single focus and the retry presets must stay the same
    // list in the same order.
    EXPECT_EQ(polish.singleFocusIds, polish.retryPresetIds);
    EXPECT_EQ(AiWritingActionSpec::forAction(AiFunctionType::expand).resultCopy, AiWritingResultCopy::expand);
    EXPECT_EQ(AiWritingActionSpec::forAction(AiFunctionType::nextHint).resultMode, AiWritingResultMode::lineCandidates);

    // Analysis functions share the enum with the writing actions but have no spec, so the lookup
    // throws instead of returning a default.
    for (const AiFunctionType analysis : {AiFunctionType::analyzeChapter, AiFunctionType::summarize}) {
        try {
            AiWritingActionSpec::forAction(analysis);
            // Reached only if the lookup did not throw. The try block is used in place of
            // EXPECT_THROW because the error's fields are checked as well.
            ADD_FAILURE();
        } catch (const ArgumentError &error) {
            EXPECT_EQ(error.code(), QStringLiteral("invalid_argument"));
            EXPECT_EQ(error.name(), QStringLiteral("type"));
            EXPECT_EQ(error.invalidValue(), enumText(analysis));
            EXPECT_EQ(error.message(), QStringLiteral("Only editor writing actions have an AiWritingActionSpec."));
        }
        // Building default options fails in the same way, so a caller can't get options for a
        // function without a spec.
        EXPECT_THROW(AiWritingRequestOptions::defaultsFor(analysis, std::nullopt, std::nullopt), ArgumentError);
    }
}

// A requested length counts only if it is one of the action's presets; otherwise the spec's
// default is used. So 800 characters are kept while 801 becomes 500, and a ratio of 1.7 becomes
// 1.5 rather than the nearest preset above it. Polish ignores the number, since its length is
// unchanged by definition.
TEST(AiWritingRequestOptionsTest, DefaultsForTakesOnlyPresets) {
    const auto selection = AiPanelInputScope::selection;
    const struct {
        AiFunctionType type;
        std::optional<double> value;
        AiWritingLengthIntent expected;
    } cases[] = {
        {AiFunctionType::expand, 1.7, AiWritingRatioIntent{1.5}},
        {AiFunctionType::expand, 2, AiWritingRatioIntent{2.0}},
        {AiFunctionType::condense, 0.4, AiWritingRatioIntent{0.4}},
        {AiFunctionType::condense, std::nullopt, AiWritingRatioIntent{0.6}},
        {AiFunctionType::polish, 2.5, AiWritingUnchangedIntent{}},
        {AiFunctionType::continueWriting, 800, AiWritingApproximateCharsIntent{800}},
        {AiFunctionType::continueWriting, 801, AiWritingApproximateCharsIntent{500}},
        {AiFunctionType::nextHint, 5, AiWritingCandidateCountIntent{3}},
    };
    for (const auto &c : cases) {
        const auto options = AiWritingRequestOptions::defaultsFor(c.type, c.value, selection);
        EXPECT_EQ(options.length, c.expected) << memberName(c.type).toStdString();
        EXPECT_EQ(options.scope, selection);
        EXPECT_TRUE(options.focusIds.isEmpty());
        EXPECT_TRUE(options.customInstruction.isEmpty());
    }

    const auto options = AiWritingRequestOptions::defaultsFor(AiFunctionType::expand, std::nullopt, std::nullopt);
    // Only the fields named here are replaced; function and length must carry over from the
    // original.
    const auto changed = options.copyWith({.scope = AiPanelInputScope::chapter,
                                           .focusIds = QStringList{QStringLiteral("visual")}});
    EXPECT_EQ(changed.function, AiFunctionType::expand);
    EXPECT_EQ(changed.scope, AiPanelInputScope::chapter);
    EXPECT_EQ(changed.length, options.length);
    EXPECT_EQ(changed.focusIds, QStringList{QStringLiteral("visual")});
}

namespace {
// Builds options directly, without defaultsFor, so the tests can pair a function with a length
// kind or value that the presets would not give.
AiWritingRequestOptions writingOptions(AiFunctionType function, AiWritingLengthIntent length,
                                       std::optional<AiPanelInputScope> scope = std::nullopt,
                                       QStringList focusIds = {}) {
    AiWritingRequestOptions options;
    options.function = function;
    options.length = length;
    options.scope = scope;
    options.focusIds = std::move(focusIds);
    return options;
}
} // namespace

TEST(AiWritingRequestParameterRendererTest, RendersEachFunctionsBlock) {
    // Picks one line of a block. An index past the end gives an empty string, so a block that is
    // too short fails the comparison without a crash.
    const auto line = [](const QString &text, int index) { return text.split(QLatin1Char('\n')).value(index); };
    const auto render = AiWritingRequestParameterRenderer::render;

    const QString condense = render(writingOptions(AiFunctionType::condense, AiWritingRatioIntent{0.6}), 1000);
    EXPECT_EQ(condense.split(QLatin1Char('\n')).size(), 5);
    EXPECT_EQ(line(condense, 0), QStringLiteral("【本次缩写目标】"));
    // The target is 1000 × 0.6 = 600, and the range is 10% to either side: 540 to 660.
    EXPECT_EQ(line(condense, 1), QStringLiteral("原文约 1000 字，目标保留 60%，输出约 540-660 字。"));
    // An empty source must still render, with a range of 0-0 and no lower bound of one character.
    EXPECT_EQ(line(render(writingOptions(AiFunctionType::condense, AiWritingRatioIntent{0.6}), 0), 1),
              QStringLiteral("原文约 0 字，目标保留 60%，输出约 0-0 字。"));
    // The target rounds its half away from zero (5 × 0.5 = 2.5 → 3), then floor 2.7 and ceil 3.3.
    EXPECT_EQ(line(render(writingOptions(AiFunctionType::condense, AiWritingRatioIntent{0.5}), 5), 1),
              QStringLiteral("原文约 5 字，目标保留 50%，输出约 2-4 字。"));

    const auto polish = [&](QStringList focus) {
        return render(writingOptions(AiFunctionType::polish, AiWritingUnchangedIntent{}, AiPanelInputScope::selection,
                                     std::move(focus)),
                      300);
    };
    // Polish takes exactly one mode. With two focus ids neither wins and the text falls back to
    // the natural style; with one, as in the next check, that mode's phrase is used.
    EXPECT_EQ(polish({QStringLiteral("vivid"), QStringLiteral("concise")}),
              QStringLiteral("【本次润色方式】\n自然流畅。\n保持原意、事实、叙事视角、人物说话方式和段落结构。\n"
                             "长度与原文大致相当，不得扩写情节，不得新增人物或设定。"));
    EXPECT_EQ(line(polish({QStringLiteral("vivid")}), 1), QStringLiteral("更有画面。"));

    // Continuation allows 20% to either side, so 500 gives 400-600. The source length of 0 plays
    // no part in the block.
    const QString continuation =
        render(writingOptions(AiFunctionType::continueWriting, AiWritingApproximateCharsIntent{500}, std::nullopt,
                              {QStringLiteral("atmosphere")}),
               0);
    EXPECT_EQ(continuation,
              QStringLiteral("【本次续写参数】\n从当前光标后的新正文开始输出，目标约 500 字，建议 400-600 字。\n"
                             "推进方向：氛围与心理。\n不得重复现有正文；必须延续当前时间、地点、人物状态和叙事视角。\n"
                             "结尾必须是完整句，可自然停在一个小变化、选择或悬念处。"));

    // The next-sentence block asks for 3 candidates even though the options carry no candidate
    // count.
    EXPECT_EQ(render(writingOptions(AiFunctionType::nextHint, AiWritingUnchangedIntent{}), 0),
              QStringLiteral("【本次下一句要求】\n给出 3 个可直接接入正文的下一句候选。\n每个候选 15-60 字，每行一个，以“- ”开头。\n"
                             "候选应分别偏向：自然承接、动作/对话推进、情绪/氛围推进。\n不得解释，不得新增重大事实。"));

    // Expand has no block of its own and uses the general one, which prints the function's member
    // name, the scope, and the ratio as a percentage beside the source length.
    EXPECT_EQ(render(writingOptions(AiFunctionType::expand, AiWritingRatioIntent{1.5}, AiPanelInputScope::selection),
                     320),
              QStringLiteral("【本次操作参数】\n动作：expand。\n输入范围：选中文本。\n输出目标：目标约 150%，原文 320 字。\n"
                             "作者补充要求不得覆盖正文已发生事实或图谱硬约束。"));

    // The custom instruction is never rendered, and focus ids go out untrimmed, blank ones left out.
    AiWritingRequestOptions generic =
        writingOptions(AiFunctionType::continueWriting, AiWritingCandidateCountIntent{2}, std::nullopt,
                       {QStringLiteral(" 对话 "), QStringLiteral("  "), QStringLiteral("动作")});
    generic.customInstruction = QStringLiteral("不要出现新人物");
    // Continuation with a candidate count does not match its own block, so the general one is
    // used. A null scope reads as the cursor position, and the focus ids are joined with their
    // spaces kept.
    EXPECT_EQ(render(generic, 0),
              QStringLiteral("【本次操作参数】\n动作：continueWriting。\n输入范围：当前光标处。\n输出目标：生成 2 个短句候选。\n"
                             "重点： 对话 、动作。\n作者补充要求不得覆盖正文已发生事实或图谱硬约束。"));
    // Condense without a ratio also falls back to the general block, where the scope is the third
    // line.
    EXPECT_EQ(line(render(writingOptions(AiFunctionType::condense, AiWritingApproximateCharsIntent{90},
                                         AiPanelInputScope::paragraph),
                          0),
                   2),
              QStringLiteral("输入范围：当前段落。"));
    EXPECT_EQ(line(render(writingOptions(AiFunctionType::expand, AiWritingUnchangedIntent{}, AiPanelInputScope::chapter),
                          0),
                   3),
              QStringLiteral("输出目标：长度与原文大致相当。"));
}

// Each key is judged alone: a value that is not allowed falls back to that key's default and the
// others stay. In the third row 1.7 is dropped but 0.2 is kept. Matching is exact in case and
// type, so "Vivid" and the string "2" are both refused.
TEST(AiWritingPreferencesTest, FromJsonKeepsOnlyAllowedValuesOfTheirType) {
    const struct {
        const char *json;
        AiWritingPreferences expected;
    } cases[] = {
        {"{}", {}},
        {R"({"expandRatio": 2})", {.expandRatio = 2.0}},
        {R"({"expandRatio": 1.7, "condenseRatio": 0.2})", {.condenseRatio = 0.2}},
        {R"({"continueChars": 500.0})", {}},
        {R"({"continueChars": 800, "continueFocus": "plot"})", {.continueChars = 800, .continueFocus = QStringLiteral("plot")}},
        {R"({"polishMode": "Vivid", "continueFocus": 3})", {}},
        {R"({"polishMode": "vivid", "expandRatio": "2", "nextHintCount": 9})", {.polishMode = QStringLiteral("vivid")}},
    };
    for (const auto &c : cases) EXPECT_EQ(AiWritingPreferences::fromJson(aiJson(c.json)), c.expected) << c.json;

    // The whole object is written, defaults included, in a fixed key order. The ratio appears as
    // 2.0, so it stays a floating-point number in the stored text.
    EXPECT_EQ(json::dump(AiWritingPreferences{.expandRatio = 2.0}.toJson()),
              QStringLiteral(R"({"expandRatio":2.0,"condenseRatio":0.6,"polishMode":"natural",)"
                             R"("continueChars":500,"continueFocus":"auto","nextHintCount":3})"));
    // copyWith stores the number as given, here 1234, and leaves the other preferences alone.
    const auto changed = AiWritingPreferences{}.copyWith({.continueChars = 1234});
    EXPECT_EQ(changed.continueChars, 1234);
    EXPECT_EQ(changed.polishMode, QStringLiteral("natural"));
}

// The target is source × ratio, held between 1 and the limit, and the window is 10% to either
// side, capped at the limit. For 320 × 1.5 that gives 480 with 432 to 528. For 1000 × 2.0 = 2000
// the target is cut to 1200 and the window to 1080-1200. An empty source still gives a target of
// 1.
TEST(AiExpandRequestTest, ForRatioClampsTheWindow) {
    const struct {
        qint64 maxChars;
        qint64 sourceChars;
        double ratio;
        qint64 target, min, max;
        bool fits;
    } cases[] = {
        {1200, 1000, 2.0, 1200, 1080, 1200, false},
        {1200, 0, 1.5, 1, 1, 2, true},
        {1200, 320, 1.5, 480, 432, 528, true},
        {1200, 800, 1.5, 1200, 1080, 1200, true},
        {1, 500, 0.6, 1, 1, 1, false},
    };
    for (const auto &c : cases) {
        const AiExpandRequest request = AiExpandRequest::forRatio(c.maxChars, c.sourceChars, c.ratio);
        EXPECT_EQ(request.targetChars, c.target) << c.sourceChars;
        EXPECT_EQ(request.minChars, c.min) << c.sourceChars;
        EXPECT_EQ(request.maxChars, c.max) << c.sourceChars;
        // fitsWithin goes by the length before the cut. 800 × 1.5 lands exactly on 1200 and fits,
        // while 2000 does not, although both requests end with a target of 1200.
        EXPECT_EQ(request.fitsWithin(c.maxChars), c.fits) << c.sourceChars;
    }
    // A limit of zero leaves no room for the minimum target of 1, so it is refused with an
    // exception.
    EXPECT_THROW(AiExpandRequest::forRatio(0, 100, 1.5), ArgumentError);
}

// Integers are clamped to 0-4000; anything else, such as a string, 200.0, null or an absent key,
// gives the default of 800. The largest unsigned 64-bit value must clamp to 4000: read as a signed
// number it would wrap to -1 and come out as 0.
TEST(AiSelectionContextWindowTest, FromJsonClampsIntegersOnly) {
    const struct {
        const char *json;
        qint64 before, after;
    } cases[] = {
        {R"({"beforeChars": 5000, "afterChars": -3})", 4000, 0},
        {R"({"beforeChars": "200"})", 800, 800},
        {R"({"beforeChars": 200.0, "afterChars": null})", 800, 800},
        {R"({"beforeChars": 1200, "afterChars": 18446744073709551615})", 1200, 4000},
        {"{}", 800, 800},
    };
    for (const auto &c : cases) {
        const auto window = AiSelectionContextWindow::fromJson(aiJson(c.json));
        EXPECT_EQ(window.beforeChars, c.before) << c.json;
        EXPECT_EQ(window.afterChars, c.after) << c.json;
    }
    EXPECT_EQ(json::dump(AiSelectionContextWindow{400, 0}.toJson()),
              QStringLiteral(R"({"beforeChars":400,"afterChars":0})"));
    // Text on one side is enough to count as not empty.
    EXPECT_TRUE((AiSelectionLocalContext{QString(), QStringLiteral("后")}).isNotEmpty());
    EXPECT_FALSE(AiSelectionLocalContext{}.isNotEmpty());
}
