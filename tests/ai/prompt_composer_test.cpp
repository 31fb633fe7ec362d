/*
 * Checks how a list of context blocks, a function and the request's inputs become one system and
 * one user message. Composed text is compared whole with golden files, then searched for phrases
 * that must or must not appear as language, switches and inputs vary. The tests share the blocks
 * of fixedPromptBlocks, and two of them the inputs of fullInputs, so a change to either can move
 * the golden text and the phrase checks together. Language detection and the layout of the anti-AI
 * rules are tested on their own.
 */
#include "ai_test_support.h"
#include "features/ai/prompt/anti_ai_rules.h"
#include "features/ai/prompt/prompt_composer.h"
#include "features/ai/prompt/prompt_texts.h"
#include "prompt_test_blocks.h"
#include "shared/domain/text_rules.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Flattens the messages into one string: a role line, the content and a newline for each. Golden
// files are both written and compared in this form, so changing it makes every stored file stale.
QString promptText(const QList<ChatMessage> &messages) {
    QString out;
    for (const ChatMessage &message : messages) {
        out += QStringLiteral("=== ") + message.role + QStringLiteral(" ===\n") + message.content + QLatin1Char('\n');
    }
    return out;
}

// The inputs of a full request; analysis requests carry none of them.
PromptRequestInputs fullInputs(AiFunctionType function) {
    PromptRequestInputs inputs;
    if (!isWritingFunction(function)) return inputs;
    // Padded on both sides on purpose; the English test below takes the trimmed form out of the
    // prompt.
    inputs.userInput = QStringLiteral("  多写港口的声音\n");
    inputs.selectedText = QStringLiteral("他推开灯塔的门。");
    inputs.localContext = AiSelectionLocalContext{QStringLiteral("雾更浓了。"), QStringLiteral("楼梯在黑暗里盘旋。")};
    // Continuing and hinting work at the caret, so they get no input scope. The selection above is
    // still set for them.
    const bool rewrites = function != AiFunctionType::continueWriting && function != AiFunctionType::nextHint;
    std::optional<double> ratio;
    if (function == AiFunctionType::expand) {
        ratio = 2.0;
        // The 8 is the length of selectedText, full stop included; change both together.
        inputs.expandRequest = AiExpandRequest::forRatio(1200, 8, *ratio);
    }
    // The ratio holds a value for expand only; the other functions pass an empty optional.
    inputs.writingOptions = AiWritingRequestOptions::defaultsFor(
        function, ratio, rewrites ? std::optional(AiPanelInputScope::selection) : std::nullopt);
    return inputs;
}

// One golden file per function for the same block set; INKVALE_UPDATE_GOLDEN=1 rewrites them.
TEST(PromptComposerTest, EveryFunctionComposesItsGoldenPrompt) {
    const PromptComposer composer;
    for (const AiFunctionType function : allAiFunctionTypes) {
        SCOPED_TRACE(memberName(function).toStdString());
        const QList<ChatMessage> messages =
            composer.compose(test::fixedPromptBlocks(), true, function, fullInputs(function), true);
        // Fatal, because the two indexed reads that follow need both messages.
        ASSERT_EQ(messages.size(), 2);
        EXPECT_EQ(messages[0].role, QStringLiteral("system"));
        EXPECT_EQ(messages[1].role, QStringLiteral("user"));
        for (const ChatMessage &message : messages) {
            EXPECT_FALSE(message.content.isEmpty());
            EXPECT_FALSE(message.content.back().isSpace()) << message.role.toStdString();
        }

        // The macro must expand to a string literal, since it is joined to the next one at compile
        // time. The file name comes from memberName, so renaming a function there means renaming
        // its golden file.
        QFile golden(QStringLiteral(INKVALE_AI_GOLDEN_DIR "/prompt_%1.txt").arg(memberName(function)));
        // An unset or non-numeric variable reads as 0 and leads to a comparison. In a rewriting
        // run nothing is compared with the stored text.
        if (qEnvironmentVariableIntValue("INKVALE_UPDATE_GOLDEN") == 1) {
            ASSERT_TRUE(golden.open(QIODevice::WriteOnly | QIODevice::Truncate));
            golden.write(promptText(messages).toUtf8());
            continue;
        }
        // Opened without the Text flag, as for writing, so bytes are compared as stored: a
        // checkout that changes line endings to CRLF would fail here.
        ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << golden.fileName().toStdString();
        EXPECT_EQ(promptText(messages), QString::fromUtf8(golden.readAll()));
    }
}

// Chinese when at least half of the text's word units (a CJK character each, a word of other
// letters each) are CJK; a text without letters keeps the built-in Chinese.
TEST(PromptComposerTest, TheChaptersLanguageIsReadFromItsText) {
    // Two rows pin the boundary. "雾港 fog harbour" has 2 CJK characters and 2 words, 2 of 4, which
    // is exactly half and Chinese; with one character fewer it is 1 of 3 and English. The name 林舟
    // in the English sentence counts 2 against 11 words.
    const struct {
        const char *name;
        QString text;
        PromptLanguage language;
    } cases[] = {
        {"Chinese prose", QStringLiteral("林舟推开灯塔的门，雾更浓了。"), PromptLanguage::chinese},
        {"English prose", QStringLiteral("Mara walked the salt road at dawn."), PromptLanguage::english},
        {"English with a Chinese name", QStringLiteral("Lin said that 林舟 would come back to the harbour at dusk."),
         PromptLanguage::english},
        {"Chinese with an English word", QStringLiteral("他拿出iPhone看了一眼时间，已经很晚了。"), PromptLanguage::chinese},
        {"half and half", QStringLiteral("雾港 fog harbour"), PromptLanguage::chinese},
        {"just under half", QStringLiteral("雾 fog harbour"), PromptLanguage::english},
        {"French is no Chinese", QStringLiteral("Elle marchait le long du quai, sous la pluie."), PromptLanguage::english},
        {"no letters", QStringLiteral("123 — !!"), PromptLanguage::chinese},
        {"empty", QString(), PromptLanguage::chinese},
    };
    for (const auto &c : cases) EXPECT_EQ(promptLanguageOf(c.text), c.language) << c.name;
}

// An English chapter's writing prompt is English and names English where the Chinese one
// names Chinese, and asks for one length only; the Chinese prompt is the one the golden files
// hold.
TEST(PromptComposerTest, AnEnglishChapterGetsAnEnglishPromptWithOneLength) {
    const PromptComposer composer;
    for (const AiFunctionType function : allAiFunctionTypes) {
        SCOPED_TRACE(memberName(function).toStdString());
        PromptRequestInputs chinese = fullInputs(function);
        // A copy that differs in the language field only, so any difference between zh and en
        // comes from that field.
        PromptRequestInputs english = chinese;
        english.language = PromptLanguage::english;
        const QList<ChatMessage> zh = composer.compose(test::fixedPromptBlocks(), true, function, chinese, true);
        const QList<ChatMessage> en = composer.compose(test::fixedPromptBlocks(), true, function, english, true);
        if (!isWritingFunction(function)) {
            // An analysis prompt stays Chinese and names the chapter's language in a line of its own.
            EXPECT_TRUE(en[0].content.contains(prompt_texts::analysisEnglishLanguageLine())) << en[0].content.toStdString();
            EXPECT_FALSE(zh[0].content.contains(QStringLiteral("【语言】")));
            // For analysis the language may show in the system message only; the user message has
            // to be identical.
            EXPECT_EQ(en[1], zh[1]);
            continue;
        }
        const QString system = en[0].content;
        const QString user = en[1].content;
        EXPECT_TRUE(system.contains(QStringLiteral("write in English"))) << system.toStdString();
        // This loop variable hides the inputs of the same name; after the loop, chinese means the
        // inputs again.
        for (const char *chinese : {"中文", "简体", "【禁止事项】", "【鼓励做法】"}) {
            EXPECT_FALSE(system.contains(QString::fromUtf8(chinese))) << chinese;
        }
        // Only the story material itself and the machine-read markers stay as they are.
        QString instructions = user;
        // Takes out whatever may rightly be Chinese, piece by piece, so that the scan at the end
        // sees only the composer's own wording.
        for (const ContextBlock &block : test::fixedPromptBlocks()) instructions.remove(block.content);
        for (const char *marker : {"【候选 1】", "【候选 2】", "【候选 N】", "【AI_OUTPUT_CONTRACT】", "【MULTI_CANDIDATE_OUTPUT】"}) {
            instructions.remove(QString::fromUtf8(marker));
        }
        // The local context can be dereferenced because fullInputs sets it for every writing
        // function and the others have left the loop by now. The request is trimmed first, as a
        // padded copy would not match a trimmed one in the prompt.
        for (const QString &piece : {chinese.selectedText.value_or(QString()), chinese.localContext->before,
                                     chinese.localContext->after, TextRules::trim(chinese.userInput)}) {
            instructions.remove(piece);
        }
        // A single CJK character left over fails, so a new Chinese marker in the user message must
        // be added to the list above.
        for (const QChar c : instructions) EXPECT_FALSE(TextRules::isCjkCharacter(c.unicode())) << instructions.toStdString();
    }
    // The continuation asks for the length the author chose, and for no other.
    PromptRequestInputs continuation = fullInputs(AiFunctionType::continueWriting);
    continuation.language = PromptLanguage::english;
    const QString user = composer.compose(test::fixedPromptBlocks(), true, AiFunctionType::continueWriting, continuation, true)[1].content;
    // The length is stated in two places, and both must give the same number; ignoring case lets
    // one of them open a sentence.
    EXPECT_EQ(user.count(QStringLiteral("about 500 characters"), Qt::CaseInsensitive), 2) << user.toStdString();
    EXPECT_FALSE(user.contains(QStringLiteral("900-1200")));
    // The built-in writing rules name the chapter's language instead of Simplified Chinese.
    QList<ContextBlock> withDefaultRules = test::fixedPromptBlocks();
    // The fixed norms never mention a language, so this block gets a text that does. The composer
    // has to change the words inside the block, from 使用简体中文 to 使用英文.
    for (ContextBlock &block : withDefaultRules) {
        if (block.key == QLatin1String("writingNorms")) block.content = QStringLiteral("【写作规范】\n使用简体中文，长短句交错。");
    }
    const QString system = composer.compose(withDefaultRules, true, AiFunctionType::continueWriting, continuation, true)[0].content;
    EXPECT_FALSE(system.contains(QStringLiteral("简体中文")));
    EXPECT_TRUE(system.contains(QStringLiteral("使用英文")));
}

TEST(PromptComposerTest, OnlyWhatTheRequestAllowsIsWritten) {
    const PromptComposer composer;
    const QString worldRule = QStringLiteral("雾起时，港口不许点灯。");
    const QString norms = QStringLiteral("对白不用感叹号。");
    // Inputs name just the fields a row is about, the rest keeping their defaults. Designated
    // initialisers must follow the order in which PromptRequestInputs declares its fields.
    struct Row {
        const char *name;
        AiFunctionType function;
        QList<ContextBlock> blocks;
        bool includeWorldRules;
        PromptRequestInputs inputs;
        QStringList present;
        QStringList absent;
    };
    const QList<ContextBlock> blocks = test::fixedPromptBlocks();
    // The empty selection is an optional that holds an empty string, not a missing one, and must
    // still add no section. In the last row 4 characters times 1.5 give 6, printed as the range
    // 5-7.
    const Row rows[] = {
        {"a caret action never gets the text to work on", AiFunctionType::continueWriting, blocks, true,
         {.selectedText = QStringLiteral("选中的一句。")}, {worldRule}, {norms, QStringLiteral("【待处理文本】"), QStringLiteral("选中的一句。")}},
        {"an empty selection adds no section", AiFunctionType::expand, blocks, true, {.selectedText = QString()}, {},
         {QStringLiteral("【待处理文本】"), QStringLiteral("实际有效目标")}},
        {"world rules left out stay out of both messages", AiFunctionType::polish, blocks, false, {},
         {QStringLiteral("灯塔之约")},
         {worldRule, QStringLiteral("【世界观约束】")}},
        {"disabled and empty blocks and the request block are skipped", AiFunctionType::condense, blocks, true, {}, {},
         {QStringLiteral("互相试探"), QStringLiteral("【作者输入块】"), QStringLiteral("【作者补充要求】")}},
        {"a blank request adds no section", AiFunctionType::nextHint, blocks, true,
         {.userInput = QStringLiteral(" \u3000\n\t")}, {}, {QStringLiteral("【作者补充要求】"), QStringLiteral("【MULTI_CANDIDATE_OUTPUT】")}},
        {"no usable story block, no story heading", AiFunctionType::summarize,
         {test::promptBlock(QStringLiteral("character"), QString()), test::promptBlock(QStringLiteral("worldRule"), worldRule)},
         true, {}, {worldRule}, {QStringLiteral("【创作上下文】"), QStringLiteral("【禁止事项】"), QStringLiteral("【输出长度（硬约束）】")}},
        {"a ratio with a fraction prints as it is", AiFunctionType::expand, blocks, true,
         {.selectedText = QStringLiteral("门开了。"), .expandRequest = AiExpandRequest::forRatio(1200, 4, 1.5)},
         {QStringLiteral("【待处理文本】\n门开了。\n\n"), QStringLiteral("原文 4 字；作者选择 1.5 倍，实际有效目标（5-7 字）。")}, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The last argument stays at its default here, while the tests above pass true; the first
        // row expects the writing norms to be absent under it.
        const QList<ChatMessage> messages = composer.compose(row.blocks, row.includeWorldRules, row.function, row.inputs);
        // Joined, so that an absent phrase must be missing from both messages, while a present one
        // may stand in either.
        const QString all = messages[0].content + QLatin1Char('\n') + messages[1].content;
        for (const QString &text : row.present) EXPECT_TRUE(all.contains(text)) << text.toStdString();
        for (const QString &text : row.absent) EXPECT_FALSE(all.contains(text)) << text.toStdString();
    }
}

TEST(PromptComposerTest, AntiAiRulesListForbiddenThenEncouraged) {
    const QStringList lines = formatAntiAiRules().split(QLatin1Char('\n'));
    // One heading, four bans, an empty line, a second heading and one encouragement make eight.
    // Adding a rule shifts the indexes below.
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines[0], QStringLiteral("【禁止事项】"));
    // Only the opening of a rule is matched, so its later wording can change freely.
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("- 禁止重复已经写出的内容。")));
    EXPECT_EQ(lines[5], QString());
    EXPECT_EQ(lines[6], QStringLiteral("【鼓励做法】"));
    EXPECT_TRUE(lines[7].startsWith(QStringLiteral("- 优先使用具体动作")));
}

} // namespace
