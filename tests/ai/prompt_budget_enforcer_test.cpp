/*
 * Checks how optional context blocks are dropped until a prompt fits its token budget, and that
 * required blocks survive even when it cannot. A counting composer also pins how often the prompt
 * is composed on the way. Expected token counts are measured from a fresh composition of the kept
 * blocks, so the reported number has to match the prompt that would really be sent.
 */
#include "ai_test_support.h"
#include "features/ai/prompt/prompt_budget_enforcer.h"
#include "prompt_test_blocks.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

class CountingComposer : public PromptComposer {
public:
    QList<ChatMessage> compose(const QList<ContextBlock> &blocks, bool includeWorldRules, AiFunctionType function,
                               const PromptRequestInputs &inputs, bool includeWritingNorms) const override {
        // Counts the call and then leaves the work to the real composer, so counting does not
        // alter the prompt that is measured.
        ++compositions;
        return PromptComposer::compose(blocks, includeWorldRules, function, inputs, includeWritingNorms);
    }
    // Mutable because compose is const and has to raise it.
    mutable int compositions = 0;
};

QString blockKeys(const QList<ContextBlock> &blocks) {
    QStringList keys;
    for (const ContextBlock &block : blocks) keys << block.key;
    return keys.join(QLatin1Char(' '));
}

// `count` optional blocks "o0".."o<n>" of about 70 tokens each, priorities as given.
QList<ContextBlock> optionalBlocks(const QList<int> &priorities) {
    QList<ContextBlock> blocks;
    for (qsizetype i = 0; i < priorities.size(); ++i) {
        blocks << test::promptBlock(QStringLiteral("o%1").arg(i), QString(100, QChar(u'雾')), priorities[i]);
    }
    return blocks;
}

TEST(PromptBudgetEnforcerTest, DropsOptionalBlocksLowestPriorityFirstWithinTheCap) {
    const PromptComposer composer;
    // The size of a prompt without blocks, so that a row can state its budget as room for blocks.
    // With bare + 150, two blocks of about 70 tokens fit and a third does not.
    const qint64 bare = PromptBudgetEnforcer::measure(composer.compose({}, false, AiFunctionType::continueWriting));
    // With 2000 characters it is far larger than the 10 tokens left over in its rows, so dropping
    // the optional blocks can never make the prompt fit.
    const ContextBlock required = test::promptBlock(QStringLiteral("req"), QString(2000, QChar(u'港')), 10, true);

    struct Row {
        const char *name;
        QList<ContextBlock> blocks;
        qint64 budget;
        const char *kept;
        int compositions;
    };
    // A budget of 0 means no limit. The prompt is composed once at the start and once after each
    // drop, so twelve drops make 13 compositions. In the row of fifteen, a budget of 1 is out of
    // reach, yet dropping ends after twelve and leaves priorities 15, 14 and 13, which are o0, o2
    // and o4.
    const Row rows[] = {
        {"no budget drops nothing", optionalBlocks({1, 2, 3}), 0, "o0 o1 o2", 1},
        {"a prompt that fits drops nothing", optionalBlocks({1, 2, 3}), 100000, "o0 o1 o2", 1},
        {"fifteen optional blocks lose the twelve lowest",
         optionalBlocks({15, 1, 14, 2, 13, 3, 12, 4, 11, 5, 10, 6, 9, 7, 8}), 1, "o0 o2 o4", 13},
        {"of equal priorities the earlier goes first", optionalBlocks({5, 5, 9}), bare + 150, "o1 o2", 2},
        {"required blocks stay even over budget", optionalBlocks({3, 1}) << required, bare + 10, "req", 3},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const CountingComposer counting;
        const PromptBudgetResult result =
            PromptBudgetEnforcer().enforce(row.blocks, row.budget, AiFunctionType::continueWriting, {}, &counting);
        EXPECT_EQ(blockKeys(result.blocks), QString::fromLatin1(row.kept));
        EXPECT_EQ(counting.compositions, row.compositions);
        EXPECT_EQ(result.tokenBudget, row.budget);
        // The measure is the whole prompt of the kept blocks, headings and instructions included.
        EXPECT_EQ(result.promptTokens,
                  PromptBudgetEnforcer::measure(composer.compose(result.blocks, false, AiFunctionType::continueWriting)));
    }

    const CountingComposer counting;
    const PromptBudgetResult over =
        PromptBudgetEnforcer().enforce(optionalBlocks({3, 1}) << required, bare + 10, AiFunctionType::continueWriting, {}, &counting);
    // A prompt that stays too long is returned, not refused, so a caller learns of it only by
    // comparing these two numbers.
    EXPECT_GT(over.promptTokens, over.tokenBudget);
}

// The sections of world rules and writing norms follow the blocks, though the flags are decided
// once; and the caller's inputs reach every composition.
TEST(PromptBudgetEnforcerTest, MeasuresThePromptTheCallerWillSend) {
    QList<ContextBlock> blocks = test::fixedPromptBlocks();
    const PromptRequestInputs inputs{.userInput = QStringLiteral("多写对话"),
                                     .selectedText = QStringLiteral("他推开门。"),
                                     .localContext = AiSelectionLocalContext{QString(300, QChar(u'夜')), QString()}};
    const PromptComposer composer;
    // Composes with the same function and inputs as the enforcer gets, and with both section flags
    // on even for the reduced blocks. The flags and inputs here must stay in step with the enforce
    // call below, or the counts would differ.
    const auto sent = [&](const QList<ContextBlock> &kept) {
        return PromptBudgetEnforcer::measure(composer.compose(kept, true, AiFunctionType::polish, inputs, true));
    };
    const qint64 full = sent(blocks);
    // Enough to force out the lowest optional blocks: the request block (never written, so
    // nothing changes), then the world rule with its section.
    const PromptBudgetResult result = PromptBudgetEnforcer().enforce(blocks, full - 10, AiFunctionType::polish, inputs);
    EXPECT_FALSE(blockKeys(result.blocks).contains(QStringLiteral("worldRule")));
    // Equality shows that the reported count belongs to the final set of blocks and not to the
    // prompt before the last drop.
    EXPECT_EQ(result.promptTokens, sent(result.blocks));
    EXPECT_LE(result.promptTokens, full - 10);

    // Each message is rounded up on its own.
    EXPECT_EQ(PromptBudgetEnforcer::measure({{QStringLiteral("system"), QStringLiteral("a")},
                                             {QStringLiteral("user"), QStringLiteral("a")}}),
              2);
}

} // namespace
