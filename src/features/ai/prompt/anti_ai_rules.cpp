/*
 * Keeps a fixed table of writing rules and renders it as one text block for a prompt. The table is
 * built on the first call and handed out by reference afterwards. The formatter walks it on each
 * call, sorts the instructions into two sections by type and leaves out a section that got none.
 */
#include "features/ai/prompt/anti_ai_rules.h"

#include "shared/domain/text_rules.h"

namespace inkvale {

const QList<AntiAiRule> &antiAiRules() {
    // A function-local static is initialised once, even with concurrent first calls, and the
    // reference returned stays valid until the program's static objects are destroyed.
    static const QList<AntiAiRule> rules = {
        {QStringLiteral("forbid_explanatory_psychology"), AntiAiRuleType::forbidden, AntiAiSeverity::high,
         {QStringLiteral("他感到"), QStringLiteral("他意识到"), QStringLiteral("他明白"), QStringLiteral("他知道"),
          QStringLiteral("他觉得"), QStringLiteral("她感到"), QStringLiteral("她意识到")},
         QStringLiteral("禁止直接解释人物心理，例如“他感到”“他意识到”。人物状态应通过动作、对话和环境细节体现。")},
        {QStringLiteral("forbid_conclusion_ending"), AntiAiRuleType::forbidden, AntiAiSeverity::high,
         {QStringLiteral("总之"), QStringLiteral("综上所述"), QStringLiteral("这说明"), QStringLiteral("由此可见"),
          QStringLiteral("无论如何")},
         QStringLiteral("禁止段落结尾用总结升华句式，例如“总之”“这说明”。应通过事件推进自然收束。")},
        {QStringLiteral("forbid_template_expression"), AntiAiRuleType::forbidden, AntiAiSeverity::medium,
         {QStringLiteral("仿佛"), QStringLiteral("似乎"), QStringLiteral("极其"), QStringLiteral("完美"),
          QStringLiteral("深不见底"), QStringLiteral("不可思议"), QStringLiteral("难以想象")},
         QStringLiteral("避免模板化虚词表达，例如“仿佛”“极其”“深不见底”。优先使用具体动作、对话和可感知细节推进叙事。")},
        {QStringLiteral("encourage_action_dialogue"), AntiAiRuleType::encouraged, AntiAiSeverity::medium, {},
         QStringLiteral("优先使用具体动作、对话与可感知细节推进剧情，而不是抽象概述或大段心理独白。对话应服务推进或制造冲突。")},
        {QStringLiteral("forbid_repeat_content"), AntiAiRuleType::forbidden, AntiAiSeverity::high, {},
         QStringLiteral("禁止重复已经写出的内容。只输出新增的续写内容，不要用不同措辞复述已有剧情。")},
    };
    return rules;
}

QString formatAntiAiRules() {
    QString forbidden;
    QString encouraged;
    for (const AntiAiRule &rule : antiAiRules()) {
        // Whatever is not `forbidden` lands in the encouraged section, so a further enum value
        // would end up there too. Table order is kept within each section.
        QString &section = rule.type == AntiAiRuleType::forbidden ? forbidden : encouraged;
        section += QStringLiteral("- ") + rule.instruction + QLatin1Char('\n');
    }
    QString out;
    // The extra newline leaves a blank line before the encouraged section; with no encouraged
    // rules, the final trim removes it.
    if (!forbidden.isEmpty()) out += QStringLiteral("【禁止事项】\n") + forbidden + QLatin1Char('\n');
    if (!encouraged.isEmpty()) out += QStringLiteral("【鼓励做法】\n") + encouraged;
    return TextRules::trimRight(out);
}

} // namespace inkvale
