/*
 * Turns context blocks, a function and the request's inputs into a pair of chat messages. The
 * blocks are first adapted to the language and filtered; world rules and writing norms then go
 * into the system message, and the story blocks go into the user message with the selection, the
 * options, the author's request and the output rules. The function's default recipe supplies the
 * contract, the candidate count and the length limits. Fully English wording is used for writing
 * functions alone; other functions keep the Chinese frame. Sections without content leave no
 * heading behind.
 */
#include "features/ai/prompt/prompt_composer.h"

#include "features/ai/domain/ai_prompt_recipe_catalog.h"
#include "features/ai/domain/ai_writing_request_parameter_renderer.h"
#include "features/ai/prompt/anti_ai_rules.h"
#include "features/ai/prompt/prompt_texts.h"
#include "shared/domain/text_rules.h"

#include <QStringList>

#include <charconv>

namespace inkvale {

namespace {

// Disabled and empty blocks are filtered by this one test, so the code after it can write a
// heading for any block it gets.
bool isUsablePromptBlock(const ContextBlock &block) { return block.enabled && !block.content.isEmpty(); }

// The first block with the key wins. The pointer refers into `usable`, which must stay alive and
// unchanged while it is in use.
const ContextBlock *firstUsablePromptBlock(const QList<ContextBlock> &usable, QLatin1StringView key) {
    for (const ContextBlock &block : usable) {
        if (block.key == key) return &block;
    }
    return nullptr;
}

// Shortest decimal that reads back as the same number, always with a decimal point: 2 is "2.0".
QString promptRatioText(double ratio) {
    // std::to_chars writes no terminating zero, so the length comes from `result.ptr`.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, ratio);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    // The test for 'e' leaves exponent forms alone, and the one for 'n' leaves "inf" and "nan"
    // alone; ".0" would spoil them. 1.5 already has its point and stays "1.5".
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1Char('n'))) {
        text += QStringLiteral(".0");
    }
    return text;
}

// Limits of 200 and 400 give "200-400", a lone minimum ">=200", a lone maximum "<=400". With
// neither, the contract line says so instead of being left empty.
QString promptLengthRange(const AiOutputContract &contract) {
    if (contract.minLength && contract.maxLength) {
        return QString::number(*contract.minLength) + QLatin1Char('-') + QString::number(*contract.maxLength);
    }
    if (contract.minLength) return QStringLiteral(">=") + QString::number(*contract.minLength);
    if (contract.maxLength) return QStringLiteral("<=") + QString::number(*contract.maxLength);
    return QStringLiteral("unbounded");
}

// Written the same way for both prompt languages. It states the recipe's values as fixed key
// names, while the candidate and length blocks after it spell out the rules in the prompt's
// language.
QString promptContractBlock(const AiPromptRecipe &recipe) {
    QStringList lines = {
        QStringLiteral("【AI_OUTPUT_CONTRACT】"),
        QStringLiteral("- recipeId: ") + recipe.recipeId,
        QStringLiteral("- resultTarget: ") + memberName(recipe.outputContract.target),
        QStringLiteral("- factPolicy: ") + memberName(recipe.outputContract.factPolicy),
        QStringLiteral("- length: ") + promptLengthRange(recipe.outputContract),
        QStringLiteral("- candidateCount: ") + QString::number(recipe.outputContract.candidateCount),
        QStringLiteral("- selectionRequired: ") +
            (recipe.selectionPolicy.requiresSelection ? QStringLiteral("true") : QStringLiteral("false")),
    };
    // Zero means that the recipe asks for no text on that side, so the line is left out rather
    // than written as 0.
    if (recipe.selectionPolicy.beforeChars > 0) {
        lines << QStringLiteral("- beforeChars: ") + QString::number(recipe.selectionPolicy.beforeChars);
    }
    if (recipe.selectionPolicy.afterChars > 0) {
        lines << QStringLiteral("- afterChars: ") + QString::number(recipe.selectionPolicy.afterChars);
    }
    if (!recipe.qualityChecks.isEmpty()) {
        QStringList checks;
        for (const AiQualityCheck check : recipe.qualityChecks) checks << memberName(check);
        lines << QStringLiteral("- qualityChecks: ") + checks.join(QStringLiteral(", "));
    }
    lines << QStringLiteral("- policyHint: forbidNewFacts means do not add plot, setting, or character facts; "
                            "allowDetailOnly means only add sensory, action, emotional, or wording detail without "
                            "changing event outcomes.");
    return lines.join(QLatin1Char('\n'));
}

// Empty when one answer is expected: for functions that do not write, for nextHint whatever its
// recipe says, and for a count of 1 or less. The marker lines are the same in both languages, so
// an answer has one marker form whichever prompt it came from. The two markers shown are a sample
// of the format; the upper limit is the number in the sentence before them.
QString promptCandidateBlock(AiFunctionType function, const AiPromptRecipe &recipe, bool english) {
    const qint64 count = recipe.outputContract.candidateCount;
    if (!isWritingFunction(function) || function == AiFunctionType::nextHint || count <= 1) return {};
    if (english) {
        return QStringList({
                               QStringLiteral("【MULTI_CANDIDATE_OUTPUT】"),
                               QStringLiteral("Give 1 to ") + QString::number(count) +
                                   QStringLiteral(" candidates in the format below; each starts with its marker **on a "
                                                  "line of its own**:"),
                               QStringLiteral("【候选 1】"),
                               QStringLiteral("(the candidate's text)"),
                               QString(),
                               QStringLiteral("【候选 2】"),
                               QStringLiteral("(the candidate's text)"),
                               QString(),
                               QStringLiteral("Besides the marker lines write only the candidates' text: no JSON, code "
                                              "blocks, explanations or anything before or after."),
                               QStringLiteral("Each candidate takes a clearly different direction of rewriting and keeps "
                                              "to the same constraints of fact and context above."),
                           })
            .join(QLatin1Char('\n'));
    }
    return QStringList({
                           QStringLiteral("【MULTI_CANDIDATE_OUTPUT】"),
                           QStringLiteral("按下面格式给出 1 到 ") + QString::number(count) +
                               QStringLiteral(" 个候选，每个候选以**独占一行**的标记开头："),
                           QStringLiteral("【候选 1】"),
                           QStringLiteral("（这里是候选正文）"),
                           QString(),
                           QStringLiteral("【候选 2】"),
                           QStringLiteral("（这里是候选正文）"),
                           QString(),
                           QStringLiteral("标记行之外只出现候选正文：不要输出 JSON、代码块、解释或任何前缀后缀。"),
                           QStringLiteral("每个候选必须代表一个明确不同的改写方向，并同样遵守上面的事实与上下文约束。"),
                       })
        .join(QLatin1Char('\n'));
}

// The length rule of an English prompt: one target, the request's own when it sets one, so
// the prompt never asks for two lengths at once.
QString englishPromptLengthBlock(AiFunctionType function, const AiPromptRecipe &recipe,
                                 const PromptRequestInputs &inputs) {
    // Without writing options, or when they set no length, this is empty and lengthInstruction()
    // gets no number from the request.
    const std::optional<qint64> chars =
        inputs.writingOptions ? AiWritingRequestParameterRenderer::continuationChars(*inputs.writingOptions) : std::nullopt;
    const QString instruction = prompt_texts::english::lengthInstruction(function, chars);
    if (instruction.isEmpty()) return {};
    // nextHint counts as single even if its recipe allows more, in line with the candidate block,
    // which it never gets.
    const bool single = recipe.outputContract.candidateCount <= 1 || function == AiFunctionType::nextHint;
    return QStringList({
                           QStringLiteral("[Output length (hard limit)]"),
                           instruction,
                           QStringLiteral("Anything past the length is thrown away, so keep it tight rather than long."),
                           single ? QStringLiteral("Write complete sentences: never stop mid-sentence; the last character "
                                                   "must end a sentence.")
                                  : QStringLiteral("Every candidate is complete sentences: never stop mid-sentence; each "
                                                   "candidate ends with a sentence's final punctuation."),
                       })
        .join(QLatin1Char('\n'));
}

// The recipe's own wording takes precedence; otherwise a sentence is built from its numeric
// limits. With neither there is no block, and functions that do not write get none at all.
QString promptLengthBlock(AiFunctionType function, const AiPromptRecipe &recipe) {
    if (!isWritingFunction(function)) return {};
    const AiOutputContract &contract = recipe.outputContract;
    QString instruction = TextRules::trim(contract.lengthInstruction.value_or(QString()));
    if (instruction.isEmpty()) {
        // A minimum of 1 says nothing useful, so such a range falls through to the maximum alone:
        // 1 and 300 ask for at most 300, while 200 and 400 ask for the range 200-400.
        if (contract.minLength && contract.maxLength && *contract.minLength > 1) {
            instruction = QStringLiteral("每个候选控制在 ") + QString::number(*contract.minLength) + QLatin1Char('-') +
                          QString::number(*contract.maxLength) + QStringLiteral(" 字之间，不得超出。");
        } else if (contract.maxLength) {
            instruction = QStringLiteral("每个候选不超过 ") + QString::number(*contract.maxLength) + QStringLiteral(" 字。");
        } else if (contract.minLength) {
            instruction = QStringLiteral("每个候选不少于 ") + QString::number(*contract.minLength) + QStringLiteral(" 字。");
        }
    }
    // The heading and the warning about excess text make no sense without a limit, so the whole
    // block goes.
    if (instruction.isEmpty()) return {};
    const bool single = contract.candidateCount <= 1 || function == AiFunctionType::nextHint;
    return QStringList({
                           QStringLiteral("【输出长度（硬约束）】"),
                           instruction,
                           QStringLiteral("超出长度的内容会被直接丢弃，因此宁可写得紧凑，也不能超长。"),
                           single ? QStringLiteral("必须输出完整句子：禁止在句子中间停止，最后一个字必须是句末标点。")
                                  : QStringLiteral("每个候选都必须是完整句子：禁止在句子中间停止，每个候选的末字为句末标点。"),
                       })
        .join(QLatin1Char('\n'));
}

// Removes trailing whitespace without copying the text.
void trimPromptEnd(QString &text) {
    qsizetype end = text.size();
    while (end > 0 && TextRules::isWhitespace(text.at(end - 1).unicode())) --end;
    text.truncate(end);
}

// These three keys are kept out of the creative context because their content has its own place:
// the first two in the system message, the author's request in a section filled from the inputs. A
// world rule or norms block whose flag is off therefore appears in neither message.
bool isStoryPromptBlock(const ContextBlock &block) {
    return block.key != QLatin1String("worldRule") && block.key != QLatin1String("writingNorms") &&
           block.key != QLatin1String("userInput");
}

// Used for writing functions with English text. Its rule list is the English one from the prompt
// texts, so the Chinese table behind formatAntiAiRules() plays no part here.
QString composeEnglishSystemMessage(AiFunctionType function, const ContextBlock *worldRule,
                                    const ContextBlock *writingNorms) {
    QString text = prompt_texts::english::roleText(function) + QLatin1Char('\n') +
                   prompt_texts::english::languageLine() + QLatin1Char('\n');
    if (worldRule) text += QStringLiteral("\n[World constraints]\n") + worldRule->content + QLatin1Char('\n');
    if (writingNorms) text += QStringLiteral("\n[Writing rules]\n") + writingNorms->content + QLatin1Char('\n');
    text += QLatin1Char('\n') + prompt_texts::english::antiAiRules() + QLatin1Char('\n');
    trimPromptEnd(text);
    return text;
}

// Covers Chinese prompts, and also functions that do not write when the language is English: those
// keep the Chinese role text and get an added line about the language.
QString composeSystemMessage(AiFunctionType function, const ContextBlock *worldRule, const ContextBlock *writingNorms,
                             PromptLanguage language) {
    QString text = prompt_texts::roleText(function) + QLatin1Char('\n');
    if (language == PromptLanguage::english && !isWritingFunction(function)) {
        text += prompt_texts::analysisEnglishLanguageLine() + QLatin1Char('\n');
    }
    // The evidence lines come before the world rules and norms, directly after the role and
    // language lines, and go to chapter analysis alone.
    if (function == AiFunctionType::analyzeChapter) {
        for (const QString &line : prompt_texts::analysisEvidenceLines()) text += line + QLatin1Char('\n');
    }
    if (worldRule) text += QStringLiteral("\n【世界观约束】\n") + worldRule->content + QLatin1Char('\n');
    if (writingNorms) text += QStringLiteral("\n【写作规范】\n") + writingNorms->content + QLatin1Char('\n');
    // The rules concern prose style, so functions that do not write prose are not given them.
    if (isWritingFunction(function)) {
        const QString rules = formatAntiAiRules();
        if (!rules.isEmpty()) text += QLatin1Char('\n') + rules + QLatin1Char('\n');
    }
    // Each section ends with its own newline; the trim removes the last one, whichever section
    // came last.
    trimPromptEnd(text);
    return text;
}

// Built in one buffer: the enforcer composes up to thirteen times per request, and story
// blocks run to tens of thousands of characters.
QString composeUserMessage(const QList<ContextBlock> &usable, AiFunctionType function, const AiPromptRecipe &recipe,
                           const PromptRequestInputs &inputs) {
    qsizetype storySize = 0;
    bool hasStory = false;
    for (const ContextBlock &block : usable) {
        if (!isStoryPromptBlock(block)) continue;
        hasStory = true;
        // The 2 stands for the blank line written after each story block below.
        storySize += block.content.size() + 2;
    }
    const QString selected = inputs.selectedText.value_or(QString());
    const AiSelectionLocalContext local = inputs.localContext.value_or(AiSelectionLocalContext{});
    QString text;
    // The 8192 units leave room for headings, the contract and the closing rules. It is an
    // estimate, not a limit: a longer message still comes out whole, at the price of another
    // allocation.
    text.reserve(storySize + selected.size() + local.before.size() + local.after.size() + inputs.userInput.size() + 8192);

    // Has to be the same condition as in compose(), or the system and user messages would be in
    // different languages.
    const bool english = inputs.language == PromptLanguage::english && isWritingFunction(function);
    // The selection is quoted for the functions that rewrite it. For other functions it is not
    // printed, though its size still goes to the option renderer.
    const bool rewritesSelection = function == AiFunctionType::expand || function == AiFunctionType::condense ||
                                   function == AiFunctionType::polish;
    if (rewritesSelection && !selected.isEmpty()) {
        text += english ? QStringLiteral("[Text to work on]\n") : QStringLiteral("【待处理文本】\n");
        text += selected;
        text += QStringLiteral("\n\n");
    }
    if (local.isNotEmpty()) {
        text += english ? QStringLiteral("[Text around the selection]\n") : QStringLiteral("【选区局部上下文】\n");
        // Each side is labelled on its own, so a selection at the very start or end of a chapter
        // gets one line and no empty label.
        if (!local.before.isEmpty()) {
            text += english ? QStringLiteral("Before: ") : QStringLiteral("前文：");
            text += local.before;
            text += QLatin1Char('\n');
        }
        if (!local.after.isEmpty()) {
            text += english ? QStringLiteral("After: ") : QStringLiteral("后文：");
            text += local.after;
            text += QLatin1Char('\n');
        }
        text += QLatin1Char('\n');
    }
    if (inputs.writingOptions) {
        // The language passed on is the one decided above, not `inputs.language`, so the options
        // match the headings around them. The selection's size is counted in UTF-16 units.
        text += AiWritingRequestParameterRenderer::renderIn(english ? PromptLanguage::english : PromptLanguage::chinese,
                                                            *inputs.writingOptions, selected.size());
        text += QStringLiteral("\n\n");
    }
    // The numbers come ready-made from the request; nothing is computed here. A source of 1000,
    // ratio 2 and limits 1800 and 2200 read "chose 2.0x, an effective target of 1800-2200
    // characters". Without an expand request, neither branch writes anything.
    if (function == AiFunctionType::expand && inputs.expandRequest && english) {
        const AiExpandRequest &request = *inputs.expandRequest;
        text += QStringLiteral("[Expansion target]\nThe original has ") + QString::number(request.sourceChars) +
                QStringLiteral(" characters; the author chose ") + promptRatioText(request.ratio) +
                QStringLiteral("x, an effective target of ") + QString::number(request.minChars) + QLatin1Char('-') +
                QString::number(request.maxChars) + QStringLiteral(" characters.\n") +
                QStringLiteral("Keep the narrative's start and end points and add no event that would change the later "
                               "plot; enlarge only action, the senses, inner life, dialogue and the surroundings.\n\n");
    } else if (function == AiFunctionType::expand && inputs.expandRequest) {
        const AiExpandRequest &request = *inputs.expandRequest;
        text += QStringLiteral("【扩写长度目标】\n原文 ") + QString::number(request.sourceChars) + QStringLiteral(" 字；作者选择 ") +
                promptRatioText(request.ratio) + QStringLiteral(" 倍，实际有效目标（") + QString::number(request.minChars) +
                QLatin1Char('-') + QString::number(request.maxChars) + QStringLiteral(" 字）。\n") +
                QStringLiteral("保持原叙事起止节点，不新增会改变后续剧情的事件；仅放大动作、感官、心理、对话和环境细节。\n\n");
    }
    // The flag from the sizing pass prevents a heading with nothing under it. Both passes must use
    // the same test for story blocks. Blocks keep their input order.
    if (hasStory) {
        text += english ? QStringLiteral("[Creative context]\n") : QStringLiteral("【创作上下文】\n");
        for (const ContextBlock &block : usable) {
            if (!isStoryPromptBlock(block)) continue;
            text += block.content;
            text += QStringLiteral("\n\n");
        }
    }
    // A request of whitespace alone counts as none, so it gets no heading.
    const QString request = TextRules::trim(inputs.userInput);
    if (!request.isEmpty()) {
        text += english ? QStringLiteral("[The author's request]\n") : QStringLiteral("【作者补充要求】\n");
        text += request;
        text += QStringLiteral("\n\n");
    }

    // The contract has no condition and is part of every user message. The candidate block has to
    // come after it and the context, as its wording refers to the constraints "above".
    text += promptContractBlock(recipe) + QLatin1Char('\n');
    const QString candidates = promptCandidateBlock(function, recipe, english);
    if (!candidates.isEmpty()) text += QLatin1Char('\n') + candidates + QLatin1Char('\n');
    const QString length = english ? englishPromptLengthBlock(function, recipe, inputs) : promptLengthBlock(function, recipe);
    if (!length.isEmpty()) text += QLatin1Char('\n') + length + QLatin1Char('\n');
    text += QLatin1Char('\n');

    // Must agree with the conditions in promptCandidateBlock(). If they differed, the closing
    // instruction could ask for several candidates without the format having been given, or for
    // one text after describing several.
    const bool multiCandidate = isWritingFunction(function) && function != AiFunctionType::nextHint &&
                                recipe.outputContract.candidateCount > 1;
    if (english) {
        text += multiCandidate ? prompt_texts::english::multiCandidateFinalInstruction()
                               : prompt_texts::english::finalInstruction(function);
    } else {
        text += multiCandidate ? prompt_texts::multiCandidateFinalInstruction() : prompt_texts::finalInstruction(function);
    }
    // Removes trailing whitespace left by the final instruction, so the message ends on its last
    // word or mark.
    trimPromptEnd(text);
    return text;
}

} // namespace

// Works on its own copy of the list, so the caller's blocks keep their text. Just the one phrase
// in the norms is replaced; norms without it pass through unchanged, as do blocks with other keys.
QList<ContextBlock> PromptComposer::blocksAsSent(QList<ContextBlock> blocks, PromptLanguage language) {
    if (language != PromptLanguage::english) return blocks;
    for (ContextBlock &block : blocks) {
        // The built-in rules' own "use Simplified Chinese" names the chapter's language instead.
        if (block.key == QLatin1String("writingNorms")) {
            block.content.replace(QStringLiteral("使用简体中文"), QStringLiteral("使用英文（本章正文的语言）"));
        }
    }
    return blocks;
}

// Judges the language from the story's own text: the selection, the text on both sides of it and
// the start of the full chapter. Other blocks are left out of the sample. compose() does not call
// this; it goes by `inputs.language`, so the caller has to put the result there.
PromptLanguage PromptComposer::chapterLanguageOf(const QList<ContextBlock> &blocks, const PromptRequestInputs &inputs) {
    QString sample = inputs.selectedText.value_or(QString());
    if (inputs.localContext) sample += QLatin1Char('\n') + inputs.localContext->before + QLatin1Char('\n') + inputs.localContext->after;
    for (const ContextBlock &block : blocks) {
        // The cap of 4000 units per block keeps the sample small however long the chapter is.
        if (block.key == QLatin1String("currentChapterFulltext")) sample += QLatin1Char('\n') + block.content.left(4000);
    }
    return promptLanguageOf(sample);
}

QList<ChatMessage> PromptComposer::compose(const QList<ContextBlock> &blocks, bool includeWorldRules,
                                           AiFunctionType function, const PromptRequestInputs &inputs,
                                           bool includeWritingNorms) const {
    // The recipe depends on the function alone, so both messages and repeated compositions of one
    // request work from the same limits.
    const AiPromptRecipe recipe = AiPromptRecipeCatalog::defaultsForFunction(function);
    QList<ContextBlock> usable;
    // `usable` must be complete before the pointers below are taken, because appending to the list
    // could move its elements.
    for (const ContextBlock &block : blocksAsSent(blocks, inputs.language)) {
        if (isUsablePromptBlock(block)) usable << block;
    }
    // With the flag off, or with no usable block of that key, the pointer is null and the system
    // message leaves the section out. This is how a dropped block loses its section while the flag
    // stays set.
    const ContextBlock *worldRule = includeWorldRules ? firstUsablePromptBlock(usable, QLatin1String("worldRule")) : nullptr;
    const ContextBlock *writingNorms =
        includeWritingNorms ? firstUsablePromptBlock(usable, QLatin1String("writingNorms")) : nullptr;
    // Functions that do not write take the Chinese path even for English chapters, where
    // composeSystemMessage() adds the language line; that is why the language itself is passed
    // there too.
    const bool english = inputs.language == PromptLanguage::english && isWritingFunction(function);
    return {
        ChatMessage{QStringLiteral("system"), english ? composeEnglishSystemMessage(function, worldRule, writingNorms)
                                                      : composeSystemMessage(function, worldRule, writingNorms, inputs.language)},
        ChatMessage{QStringLiteral("user"), composeUserMessage(usable, function, recipe, inputs)},
    };
}

} // namespace inkvale
