#pragma once

#include "features/ai/domain/context_block.h"

#include <QList>
#include <QString>

namespace inkvale::test {

inline ContextBlock promptBlock(const QString &key, const QString &content, int priority = 80, bool required = false,
                                bool enabled = true) {
    ContextBlock block;
    block.key = key;
    block.label = key;
    block.priority = priority;
    block.required = required;
    block.enabled = enabled;
    block.content = content;
    block.loaded = content.isEmpty() ? 0 : 1;
    return block;
}

// One request's context as the assembler delivers it: each block carries its own heading;
// one is switched off, one is empty and one holds the author's request as a source.
inline QList<ContextBlock> fixedPromptBlocks() {
    return {
        promptBlock(QStringLiteral("workInfo"), QStringLiteral("【作品信息】\n书名：雾港旧事\n类型：悬疑"), 100, true),
        promptBlock(QStringLiteral("currentChapter"), QStringLiteral("【当前章节】\n第三章 灯塔"), 99, true),
        promptBlock(QStringLiteral("chapterSummaries"), QStringLiteral("【前章摘要】\n第二章：林舟在码头捡到一封旧信。"), 96, true),
        promptBlock(QStringLiteral("character"), QStringLiteral("【角色】\n林舟：退役水手，沉默寡言。"), 95, true),
        promptBlock(QStringLiteral("rhythm"), QStringLiteral("【节奏】\n当前小节奏：灯塔之约"), 80),
        promptBlock(QStringLiteral("bondEvent"), QStringLiteral("【情感/关系】\n林舟与许晴：互相试探"), 78, false, false),
        promptBlock(QStringLiteral("faction"), QString(), 75),
        promptBlock(QStringLiteral("worldRule"), QStringLiteral("【世界观设定】\n雾起时，港口不许点灯。"), 70),
        promptBlock(QStringLiteral("writingNorms"), QStringLiteral("【写作规范】\n对白不用感叹号。"), 88),
        promptBlock(QStringLiteral("userInput"), QStringLiteral("【作者输入块】不应出现"), 60),
    };
}

} // namespace inkvale::test
