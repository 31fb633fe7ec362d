/*
 * Renders one paragraph of prompt text from a request's options, in Chinese or in English. The
 * public entry picks a line builder by the action and the kind of length intent, the builder
 * returns its lines as a list, and the entry joins them. Condensing, polishing, continuing and
 * next hints have wording of their own; other actions get the generic lines, and so does a
 * condensing or continuing request whose intent is of another kind. Each Chinese builder has an
 * English twin with the same arithmetic and focus ids, so a change to one usually belongs in the
 * other too.
 */
#include "features/ai/domain/ai_writing_request_parameter_renderer.h"

#include "features/ai/domain/ai_writing_action_definition.h"
#include "shared/domain/text_rules.h"

#include <QStringList>

#include <cmath>

namespace inkvale {

namespace {
// Halves away from zero.
QString renderRounded(double value) { return QString::number(static_cast<qint64>(std::round(value))); }

// Plain digits without group separators, whatever the locale: 12000 gives "12000".
QString renderCount(qint64 value) { return QString::number(value); }

// The one focus id when there is exactly one.
QString renderSingleFocusId(const AiWritingRequestOptions &options) {
    // Several ids give the same empty string as none, so the callers' comparisons fail and their
    // default label stands; the first id does not win.
    return options.focusIds.size() == 1 ? options.focusIds.first() : QString();
}

// The range depends only on the two arguments; a source length of 0 gives "0-0".
QStringList renderCondenseLines(double ratio, qint64 sourceLength) {
    // The target becomes a whole number before the range is taken from it. For 1001 characters at
    // 0.6 the product 600.6 gives a target of 601; the floor of 540.9 and the ceiling of 661.1
    // then give "540-662", and the percentage shows as 60. The low end rounds down and the high
    // end up, so rounding does not narrow the ten percent allowed on each side.
    const double target = std::round(static_cast<double>(sourceLength) * ratio);
    return {QStringLiteral("【本次缩写目标】"),
            QStringLiteral("原文约 ") + renderCount(sourceLength) + QStringLiteral(" 字，目标保留 ") +
                renderRounded(ratio * 100) + QStringLiteral("%，输出约 ") +
                renderCount(static_cast<qint64>(std::floor(0.9 * target))) + QLatin1Char('-') +
                renderCount(static_cast<qint64>(std::ceil(target * 1.1))) + QStringLiteral(" 字。"),
            QStringLiteral("必须保留关键事件、因果关系、人物立场、必要对话和专有名词。"),
            QStringLiteral("可以删除重复表达、无推进作用的修饰、重复心理和冗余环境描写。"),
            QStringLiteral("不得改成摘要说明，不得新增事实。")};
}

// The length intent is not read: the wording itself asks for about the original's length, whatever
// the options hold.
QStringList renderPolishLines(const AiWritingRequestOptions &options) {
    const QString mode = renderSingleFocusId(options);
    // Stays for "natural", for an unknown id and for no single id. The comparisons below are
    // case-sensitive, so "Vivid" also ends up here.
    QString label = QStringLiteral("自然流畅");
    if (mode == QLatin1String("concise")) label = QStringLiteral("更精炼");
    else if (mode == QLatin1String("vivid")) label = QStringLiteral("更有画面");
    else if (mode == QLatin1String("emotional")) label = QStringLiteral("情绪更细腻");
    return {QStringLiteral("【本次润色方式】"), label + QStringLiteral("。"),
            QStringLiteral("保持原意、事实、叙事视角、人物说话方式和段落结构。"),
            QStringLiteral("长度与原文大致相当，不得扩写情节，不得新增人物或设定。")};
}

// The caller has already taken the count out of the length intent, so this builder needs the
// options for the focus id alone.
QStringList renderContinueLines(const AiWritingRequestOptions &options, qint64 chars) {
    const QString direction = renderSingleFocusId(options);
    QString label = QStringLiteral("自动承接");
    if (direction == QLatin1String("plot")) label = QStringLiteral("推进剧情");
    else if (direction == QLatin1String("dialogue")) label = QStringLiteral("对话推进");
    else if (direction == QLatin1String("atmosphere")) label = QStringLiteral("氛围与心理");
    // Both ends of the range are rounded to the nearest whole number, unlike the condensing range:
    // 500 gives "400-600", and 333 gives 266.4 and 399.6, shown as "266-400".
    const double n = static_cast<double>(chars);
    return {QStringLiteral("【本次续写参数】"),
            QStringLiteral("从当前光标后的新正文开始输出，目标约 ") + renderCount(chars) + QStringLiteral(" 字，建议 ") +
                renderRounded(0.8 * n) + QLatin1Char('-') + renderRounded(n * 1.2) + QStringLiteral(" 字。"),
            QStringLiteral("推进方向：") + label + QStringLiteral("。"),
            QStringLiteral("不得重复现有正文；必须延续当前时间、地点、人物状态和叙事视角。"),
            QStringLiteral("结尾必须是完整句，可自然停在一个小变化、选择或悬念处。")};
}

QStringList renderNextHintLines(const AiWritingRequestOptions &options) {
    // Null when the options hold another kind of length. The action alone selects this builder, so
    // such options do arrive here and must not be read as a count.
    const auto *intent = std::get_if<AiWritingCandidateCountIntent>(&options.length);
    // Without a count the action's own default from its spec is used, so the sentence below has a
    // number in either case.
    const qint64 candidates =
        intent ? intent->count
               : static_cast<qint64>(AiWritingActionSpec::forAction(AiFunctionType::nextHint).defaultLengthValue);
    return {QStringLiteral("【本次下一句要求】"),
            QStringLiteral("给出 ") + renderCount(candidates) + QStringLiteral(" 个可直接接入正文的下一句候选。"),
            QStringLiteral("每个候选 15-60 字，每行一个，以“- ”开头。"),
            QStringLiteral("候选应分别偏向：自然承接、动作/对话推进、情绪/氛围推进。"),
            QStringLiteral("不得解释，不得新增重大事实。")};
}

QString renderScopeLabel(const std::optional<AiPanelInputScope> &scope) {
    // This test has to come before the switch, which dereferences the optional.
    if (!scope) return QStringLiteral("当前光标处");
    switch (*scope) {
    case AiPanelInputScope::selection: return QStringLiteral("选中文本");
    case AiPanelInputScope::paragraph: return QStringLiteral("当前段落");
    case AiPanelInputScope::chapter: return QStringLiteral("本章草稿");
    }
    // Reached only by a value outside the three enumerators; the label is then empty.
    return {};
}

// Tries the alternatives of the variant one after the other; get_if gives null for those not held.
// A ratio of 1.5 over 800 characters reads as 150% of an original of 800, with no output range
// worked out.
QString renderLengthText(const AiWritingLengthIntent &length, qint64 sourceLength) {
    if (const auto *ratio = std::get_if<AiWritingRatioIntent>(&length)) {
        return QStringLiteral("目标约 ") + renderRounded(ratio->ratio * 100) + QStringLiteral("%，原文 ") +
               renderCount(sourceLength) + QStringLiteral(" 字");
    }
    if (const auto *chars = std::get_if<AiWritingApproximateCharsIntent>(&length)) {
        return QStringLiteral("目标约 ") + renderCount(chars->chars) + QStringLiteral(" 字");
    }
    if (const auto *candidates = std::get_if<AiWritingCandidateCountIntent>(&length)) {
        return QStringLiteral("生成 ") + renderCount(candidates->count) + QStringLiteral(" 个短句候选");
    }
    // Only the unchanged intent is left here. A new alternative in the variant would also land on
    // this line without a compile error, so it needs a branch of its own above.
    return QStringLiteral("长度与原文大致相当");
}

// The result has five lines, or six with a focus line. Unlike the polishing and continuing
// builders, this one accepts several focus ids and prints the ids themselves, not labels for them.
QStringList renderGenericLines(const AiWritingRequestOptions &options, qint64 sourceLength) {
    QStringList lines = {QStringLiteral("【本次操作参数】"),
                         QStringLiteral("动作：") + actionId(options.function) + QStringLiteral("。"),
                         QStringLiteral("输入范围：") + renderScopeLabel(options.scope) + QStringLiteral("。"),
                         QStringLiteral("输出目标：") + renderLengthText(options.length, sourceLength) +
                             QStringLiteral("。")};
    // Focus ids go out as stored, untrimmed; only blank ones are left out.
    QStringList focus;
    for (const QString &id : options.focusIds) {
        if (!TextRules::isBlank(id)) focus << id;
    }
    // Tested after the filtering, so a list of nothing but blank ids adds no empty focus line.
    if (!focus.isEmpty()) lines << QStringLiteral("重点：") + focus.join(QStringLiteral("、")) + QStringLiteral("。");
    lines << QStringLiteral("作者补充要求不得覆盖正文已发生事实或图谱硬约束。");
    return lines;
}
// ---- The same paragraphs in English, for chapters not written in Chinese.

QStringList englishCondenseLines(double ratio, qint64 sourceLength) {
    // Same steps as the Chinese builder: 2000 characters at 0.35 give a target of 700 and the
    // range "630-770" before any floating-point remainder; the floor and ceiling can move an end
    // by one when the product is not exact.
    const double target = std::round(static_cast<double>(sourceLength) * ratio);
    return {QStringLiteral("[Condensing target]"),
            QStringLiteral("The original has about ") + renderCount(sourceLength) + QStringLiteral(" characters; keep ") +
                renderRounded(ratio * 100) + QStringLiteral("%, an output of about ") +
                renderCount(static_cast<qint64>(std::floor(0.9 * target))) + QLatin1Char('-') +
                renderCount(static_cast<qint64>(std::ceil(target * 1.1))) + QStringLiteral(" characters."),
            QStringLiteral("Keep the key events, cause and effect, the characters' positions, necessary dialogue and "
                           "proper names."),
            QStringLiteral("You may remove repeated expressions, modifiers that do not move the story, repeated inner "
                           "thoughts and redundant description of the surroundings."),
            QStringLiteral("Do not turn it into a summary, and add no facts.")};
}

QStringList englishPolishLines(const AiWritingRequestOptions &options) {
    // Ids are the same in both languages; only the labels are translated, so a new mode needs a
    // comparison here as well as in the Chinese builder.
    const QString mode = renderSingleFocusId(options);
    QString label = QStringLiteral("Natural and fluent");
    if (mode == QLatin1String("concise")) label = QStringLiteral("More concise");
    else if (mode == QLatin1String("vivid")) label = QStringLiteral("More vivid");
    else if (mode == QLatin1String("emotional")) label = QStringLiteral("Finer in feeling");
    return {QStringLiteral("[Polishing style]"), label + QLatin1Char('.'),
            QStringLiteral("Keep the meaning, the facts, the point of view, the way characters speak and the paragraph "
                           "structure."),
            QStringLiteral("Keep about the original's length; do not expand the plot or add characters or settings.")};
}

QStringList englishContinueLines(const AiWritingRequestOptions &options, qint64 chars) {
    const QString direction = renderSingleFocusId(options);
    // Covers "auto", unknown ids and an id count other than one.
    QString label = QStringLiteral("follow on naturally");
    if (direction == QLatin1String("plot")) label = QStringLiteral("move the plot forward");
    else if (direction == QLatin1String("dialogue")) label = QStringLiteral("move on through dialogue");
    else if (direction == QLatin1String("atmosphere")) label = QStringLiteral("atmosphere and inner life");
    // Matches the Chinese range, 80 to 120 percent rounded to the nearest: 1000 gives "800-1200".
    const double n = static_cast<double>(chars);
    return {QStringLiteral("[Continuation settings]"),
            QStringLiteral("Start with the new text right after the caret; aim for about ") + renderCount(chars) +
                QStringLiteral(" characters (") + renderRounded(0.8 * n) + QLatin1Char('-') + renderRounded(n * 1.2) +
                QStringLiteral(")."),
            QStringLiteral("Direction: ") + label + QLatin1Char('.'),
            QStringLiteral("Do not repeat the existing text; keep the current time, place, characters' states and point "
                           "of view."),
            QStringLiteral("End with a complete sentence; you may stop naturally at a small change, a choice or a moment "
                           "of suspense.")};
}

QStringList englishNextHintLines(const AiWritingRequestOptions &options) {
    const auto *intent = std::get_if<AiWritingCandidateCountIntent>(&options.length);
    // Same fallback as in the Chinese builder. The wording differs in one respect: it asks for one
    // sentence per candidate and sets no character range.
    const qint64 candidates =
        intent ? intent->count
               : static_cast<qint64>(AiWritingActionSpec::forAction(AiFunctionType::nextHint).defaultLengthValue);
    return {QStringLiteral("[Next-sentence request]"),
            QStringLiteral("Give ") + renderCount(candidates) +
                QStringLiteral(" candidate next sentences that join the text as they stand."),
            QStringLiteral("One sentence per candidate, each on its own line starting with \"- \"."),
            QStringLiteral("Lean one candidate each towards: following on naturally, action or dialogue, feeling or "
                           "atmosphere."),
            QStringLiteral("No explanations, and no major new facts.")};
}

// The results are fragments without a full stop, because the generic builder puts them in the
// middle of a line and adds the stop itself.
QString englishScopeLabel(const std::optional<AiPanelInputScope> &scope) {
    if (!scope) return QStringLiteral("the caret");
    switch (*scope) {
    case AiPanelInputScope::selection: return QStringLiteral("the selected text");
    case AiPanelInputScope::paragraph: return QStringLiteral("the current paragraph");
    case AiPanelInputScope::chapter: return QStringLiteral("this chapter's draft");
    }
    return {};
}

// Also returns a fragment without end punctuation. The source length shows only for a ratio; the
// other intents ignore it.
QString englishLengthText(const AiWritingLengthIntent &length, qint64 sourceLength) {
    if (const auto *ratio = std::get_if<AiWritingRatioIntent>(&length)) {
        return QStringLiteral("about ") + renderRounded(ratio->ratio * 100) + QStringLiteral("% of the original's ") +
               renderCount(sourceLength) + QStringLiteral(" characters");
    }
    if (const auto *chars = std::get_if<AiWritingApproximateCharsIntent>(&length)) {
        return QStringLiteral("about ") + renderCount(chars->chars) + QStringLiteral(" characters");
    }
    if (const auto *candidates = std::get_if<AiWritingCandidateCountIntent>(&length)) {
        return renderCount(candidates->count) + QStringLiteral(" short candidates");
    }
    return QStringLiteral("about the original's length");
}

QStringList englishGenericLines(const AiWritingRequestOptions &options, qint64 sourceLength) {
    QStringList lines = {QStringLiteral("[Request settings]"),
                         QStringLiteral("Action: ") + actionId(options.function) + QLatin1Char('.'),
                         QStringLiteral("Input: ") + englishScopeLabel(options.scope) + QLatin1Char('.'),
                         QStringLiteral("Target: ") + englishLengthText(options.length, sourceLength) + QLatin1Char('.')};
    // The same rule as for Chinese: ids are printed as stored, without those that are blank.
    QStringList focus;
    for (const QString &id : options.focusIds) {
        if (!TextRules::isBlank(id)) focus << id;
    }
    if (!focus.isEmpty()) lines << QStringLiteral("Focus: ") + focus.join(QStringLiteral(", ")) + QLatin1Char('.');
    lines << QStringLiteral("The author's extra request must not override facts already in the text or the graphs' "
                            "hard constraints.");
    return lines;
}

} // namespace

// Has a value only when the action and the kind of intent both match. A character count on another
// action gives none, and so does a continuation measured by a ratio.
std::optional<qint64> AiWritingRequestParameterRenderer::continuationChars(const AiWritingRequestOptions &options) {
    const auto *chars = std::get_if<AiWritingApproximateCharsIntent>(&options.length);
    if (options.function != AiFunctionType::continueWriting || !chars) return std::nullopt;
    return chars->chars;
}

QString AiWritingRequestParameterRenderer::renderIn(PromptLanguage language, const AiWritingRequestOptions &options,
                                                    qint64 sourceLength) {
    // Chinese is the only language told apart; whatever else the enum holds gets the English
    // paragraph.
    if (language == PromptLanguage::chinese) return render(options, sourceLength);
    const auto *ratio = std::get_if<AiWritingRatioIntent>(&options.length);
    QStringList lines;
    // The ratio is part of the condition because the builder needs it; without one, condensing
    // falls through to the generic lines, which can describe any intent.
    if (options.function == AiFunctionType::condense && ratio) {
        lines = englishCondenseLines(ratio->ratio, sourceLength);
    } else if (options.function == AiFunctionType::polish) {
        lines = englishPolishLines(options);
    } else if (const std::optional<qint64> chars = continuationChars(options)) {
        // The condition tests whether a target is present, not its size, so a target of 0 still
        // gets the continuation lines, with the range "0-0".
        lines = englishContinueLines(options, *chars);
    } else if (options.function == AiFunctionType::nextHint) {
        lines = englishNextHintLines(options);
    } else {
        lines = englishGenericLines(options, sourceLength);
    }
    return lines.join(QLatin1Char('\n'));
}

// Makes the same choices as the English chain in renderIn, here with the continuation test written
// out. A new action-specific paragraph has to be added to both chains, or one language keeps the
// generic lines.
QString AiWritingRequestParameterRenderer::render(const AiWritingRequestOptions &options, qint64 sourceLength) {
    // Both pointers lead into the options and are null for a kind not held, so each is checked
    // before use; at most one is set.
    const auto *ratio = std::get_if<AiWritingRatioIntent>(&options.length);
    const auto *chars = std::get_if<AiWritingApproximateCharsIntent>(&options.length);
    QStringList lines;
    if (options.function == AiFunctionType::condense && ratio) {
        lines = renderCondenseLines(ratio->ratio, sourceLength);
    } else if (options.function == AiFunctionType::polish) {
        lines = renderPolishLines(options);
    } else if (options.function == AiFunctionType::continueWriting && chars) {
        lines = renderContinueLines(options, chars->chars);
    } else if (options.function == AiFunctionType::nextHint) {
        lines = renderNextHintLines(options);
    } else {
        // Must stay the last branch: it has no condition and takes whatever the earlier ones
        // refused.
        lines = renderGenericLines(options, sourceLength);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace inkvale
