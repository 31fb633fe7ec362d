/*
 * Builds the system and user messages that ask a model to merge child summaries into one. The
 * system text depends on the level and the target length only, while the title and the children go
 * into the user text. Both are gathered as lists of lines and joined at the end by joinLines.
 */
#include "features/ai/domain/summary_ladder_prompt.h"

#include "shared/domain/text_rules.h"

#include <QStringList>

namespace inkvale {

namespace {

// Trailing whitespace of the whole text goes; inner lines stay as written.
QString joinLines(const QStringList &lines) {
    QString text = lines.join(QLatin1Char('\n'));
    // Steps back one unit at a time over blank ones, so a text of nothing but whitespace becomes
    // empty.
    qsizetype end = text.size();
    while (end > 0 && TextRules::isBlank(text.mid(end - 1, 1))) --end;
    return text.left(end);
}

} // namespace

QString summaryLadderLevelWord(SummaryLadderLevel level) {
    switch (level) {
    case SummaryLadderLevel::beat: return QStringLiteral("小节奏");
    case SummaryLadderLevel::stage: return QStringLiteral("大节奏");
    case SummaryLadderLevel::book: return QStringLiteral("书");
    }
    return {};
}

SummaryLadderPrompt buildSummaryLadderPrompt(const QList<SummaryChildInput> &children, SummaryLadderLevel level,
                                             qint64 targetChars, const QString &title) {
    // The four JSON keys named here correspond to the four fields of SummaryLadderGeneration, so a
    // renamed key must be changed wherever the answer is parsed too.
    const QStringList system = {
        QStringLiteral("你是长篇小说") + summaryLadderLevelWord(level) + QStringLiteral("摘要专家。"),
        QStringLiteral("仅输出JSON对象：{\"summary\":\"概要正文\",\"turn\":\"最关键的转折（一句话）\","
                       "\"openThreads\":[\"仍未收束的线索\"],\"entityChanges\":[\"人物/关系/规则状态变化\"]}，"
                       "不要输出其它字段。"),
        QStringLiteral("【要求】"),
        QStringLiteral("1. 只使用给定下级摘要与节奏信号中的信息，不要补充未出现的情节或设定；"),
        QStringLiteral("2. 综合剧情概要、重点事实、人物关系与世界规则变化，保留重要因果；"),
        QStringLiteral("3. summary 目标约 ") + QString::number(targetChars) +
            QStringLiteral(" 字；素材不足以支撑该长度时，以「覆盖全部下级、写清变化」为先，不要注水凑字；"),
        QStringLiteral("4. 必须做跨下级归纳：不得直接复用任何一个下级摘要的开头句或整句，summary "
                       "要写出本层特有的推进与结果；"),
        QStringLiteral("5. turn 写本层最关键的一次转折或决定，没有则留空字符串；"),
        QStringLiteral("6. openThreads 最多 3 条，只写本层结束时仍未收束的线索，已解决的不写；"),
        QStringLiteral("7. summary 只写概要正文，不要标题、列表、编号、解释或 Markdown。"),
        QStringLiteral("8. entityChanges 最多5条：明确「谁/什么：从何状态→何状态」；没有证据则为空；不把规划视作事实。"),
    };

    // The count stated here equals the number of numbered entries below, because the loop gives
    // every child an entry, even one with a blank summary.
    QStringList user = {
        QStringLiteral("请把下面 ") + QString::number(children.size()) + QStringLiteral(" 段下级摘要归纳成「") + title +
            QStringLiteral("」的概要。"),
        QString(),
        QStringLiteral("【下级摘要】"),
    };
    for (qsizetype i = 0; i < children.size(); ++i) {
        const SummaryChildInput &child = children.at(i);
        const QString turn = TextRules::trim(child.turn);
        // Entries count from 1, and a turn that is not blank goes in brackets before the summary:
        // turn "决裂" on the first child gives "1. [决裂] " and then the summary.
        QString line = QString::number(i + 1) + QStringLiteral(". ");
        if (!turn.isEmpty()) line += QLatin1Char('[') + turn + QStringLiteral("] ");
        user << line + TextRules::trim(child.summary);
        // Threads and facts get indented lines of their own below the entry they belong to. An
        // empty list adds no line, so the model sees no label without content.
        if (!child.openThreads.isEmpty()) user << QStringLiteral("   未收线：") + child.openThreads.join(QStringLiteral("；"));
        if (!child.entityChanges.isEmpty()) {
            user << QStringLiteral("   重点事实：") + child.entityChanges.join(QStringLiteral("；"));
        }
    }
    return {joinLines(system), joinLines(user)};
}

} // namespace inkvale
