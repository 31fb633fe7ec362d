/*
 * Tests the assembler's rules one at a time on hand-made values, without storing a story. It calls
 * the static helpers of ContextAssembler directly: the placeholder check, the budget cut, the
 * payload decoding and the handling of names marked with @ but not registered. Blocks get their
 * token counts by hand, so the sums behind each expected cut can be worked out from the table.
 */
#include "ai_test_support.h"

#include "features/ai/data/context_assembler.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Tokens are taken as given and not estimated from the content, so the two can be varied apart.
// The label doubles as the key.
ContextBlock ruleBlock(const QString &label, int priority, bool required, qint64 tokens, const QString &content = {}) {
    ContextBlock block;
    block.key = label;
    block.label = label;
    block.priority = priority;
    block.required = required;
    block.content = content;
    block.tokens = tokens;
    return block;
}

QStringList ruleLabels(const QList<ContextBlock> &blocks) {
    QStringList labels;
    for (const ContextBlock &block : blocks) labels << block.label;
    return labels;
}

} // namespace

TEST(ContextAssemblyRulesTest, PlaceholdersAreShortOptionalTextsSayingThereIsNothing) {
    // Two characters of 暂无 plus 58 fillers make exactly 60, the longest text that can still count
    // as a placeholder.
    const QString sixty = QStringLiteral("暂无") + QString(58, QLatin1Char('x'));
    // A required block is never a placeholder, even when empty. Length is measured after trimming:
    // two spaces, 60 characters and a line break are 63 in all but still pass. Every row has 0
    // tokens, and the real content at the end shows that this alone does not make a placeholder.
    const struct {
        const char *what;
        ContextBlock block;
        bool placeholder;
    } cases[] = {
        {"empty", ruleBlock(QStringLiteral("a"), 50, false, 0), true},
        {"only white space", ruleBlock(QStringLiteral("a"), 50, false, 0, QStringLiteral(" \u3000\n")), true},
        {"required empty", ruleBlock(QStringLiteral("a"), 99, true, 0), false},
        {"required saying none", ruleBlock(QStringLiteral("a"), 99, true, 0, QStringLiteral("（暂无）")), false},
        {"60 characters with 暂无", ruleBlock(QStringLiteral("a"), 80, false, 0, sixty), true},
        {"61 characters with 暂无", ruleBlock(QStringLiteral("a"), 80, false, 0, sixty + QLatin1Char('x')), false},
        {"60 characters after trimming", ruleBlock(QStringLiteral("a"), 80, false, 0, QStringLiteral("  ") + sixty + QStringLiteral("\n")),
         true},
        {"没有可用", ruleBlock(QStringLiteral("a"), 80, false, 0, QStringLiteral("没有可用的数据")), true},
        {"未配置", ruleBlock(QStringLiteral("a"), 80, false, 0, QStringLiteral("尚未配置")), true},
        {"short real content", ruleBlock(QStringLiteral("a"), 80, false, 0, QStringLiteral("林舟：侦探")), false},
    };
    for (const auto &c : cases) EXPECT_EQ(ContextAssembler::_isPlaceholder(c.block), c.placeholder) << c.what;
}

TEST(ContextAssemblyRulesTest, BudgetDropsOptionalBlocksLowestFirstAndKeepsRequiredOnes) {
    // In priority order, as the assembler hands them over; equal priorities in gathering order.
    const QList<ContextBlock> blocks{
        ruleBlock(QStringLiteral("当前章节"), 100, true, 100),     ruleBlock(QStringLiteral("图谱创作约束"), 88, false, 50),
        ruleBlock(QStringLiteral("写作规范"), 88, false, 50),     ruleBlock(QStringLiteral("角色"), 85, true, 40),
        ruleBlock(QStringLiteral("后章概要"), 72, false, 30),     ruleBlock(QStringLiteral("成长体系"), 72, false, 30),
    };
    // The blocks add up to 300, which just fits the first budget. Dropping 后章概要 leaves 270 and
    // dropping 成长体系 leaves 240, so 241 needs both. For 200 the next to go is 图谱创作约束, leaving 190.
    // For 100 only the required 100 + 40 = 140 remain. Among equal priorities the block gathered
    // first goes first.
    const struct {
        qint64 budget;
        QStringList removed;
    } cases[] = {
        {300, {}},
        {270, {QStringLiteral("后章概要")}},
        {241, {QStringLiteral("后章概要"), QStringLiteral("成长体系")}},
        {200, {QStringLiteral("后章概要"), QStringLiteral("成长体系"), QStringLiteral("图谱创作约束")}},
        // Below the required blocks alone: every optional block goes and the rest stays over.
        {100,
         {QStringLiteral("后章概要"), QStringLiteral("成长体系"), QStringLiteral("图谱创作约束"), QStringLiteral("写作规范")}},
    };
    for (const auto &c : cases) {
        const ContextBudgetCut cut = ContextAssembler::_applyBudget(blocks, c.budget);
        EXPECT_EQ(ruleLabels(cut.removed), c.removed) << c.budget;
        // removeOne keeps the order of the rest, so this also checks that the cut does not reorder
        // blocks. It relies on the labels being unique.
        QStringList expectedRemaining = ruleLabels(blocks);
        for (const QString &label : c.removed) expectedRemaining.removeOne(label);
        EXPECT_EQ(ruleLabels(cut.remaining), expectedRemaining) << c.budget;
    }
}

TEST(ContextAssemblyRulesTest, PayloadsThatAreNoObjectOrNestTooDeepDecodeAsEmptyMaps) {
    // With 100,000 levels, a decoder that recurses once per level could run out of stack. The
    // second text wraps the same nesting in an object, so a check of the outermost type alone
    // would not turn it away.
    const QString deep = QString(100000, QLatin1Char('[')) + QString(100000, QLatin1Char(']'));
    const QString deepInObject = QStringLiteral("{\"a\":") + deep + QStringLiteral("}");
    for (const QString &text : {QString(), QStringLiteral("not json"), QStringLiteral("[1,2]"), QStringLiteral("\"x\""),
                                deep, deepInObject}) {
        EXPECT_EQ(ContextAssembler::_decodePayloadMap(text), Json::object()) << text.left(20).toStdString();
    }
    EXPECT_EQ(ContextAssembler::_decodePayloadMap(QStringLiteral("{\"enabled\":false}")),
              Json::parse(R"({"enabled":false})"));
}

TEST(ContextAssemblyRulesTest, UnregisteredMarkedNamesAreSortedAndNamedInTheNote) {
    StoryCharacterProfile lin;
    lin.characterName = QStringLiteral("林舟");
    lin.aliases = {QStringLiteral("阿舟")};
    // 阿舟 is left out because it is an alias of 林舟. The others are sorted by character code, not by
    // pronunciation: Z comes before 无, and 无 before 阿.
    const QStringList names = ContextAssembler::_unregisteredMarkedNames(
        {lin}, {QStringLiteral("阿舟"), QStringLiteral("阿Q"), QStringLiteral("Zed"), QStringLiteral("无名客")});
    EXPECT_EQ(names, (QStringList{QStringLiteral("Zed"), QStringLiteral("无名客"), QStringLiteral("阿Q")}));
    EXPECT_EQ(ContextAssembler::_unregisteredNote(names),
              QStringLiteral("（作者用 @ 标注但未登记为角色：Zed、无名客、阿Q；不要为其编造身份、关系或设定，必要时用称谓）"));
    EXPECT_TRUE(ContextAssembler::_unregisteredMarkedNames({lin}, {}).isEmpty());
}
