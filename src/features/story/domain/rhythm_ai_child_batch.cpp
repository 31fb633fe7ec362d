/*
 * Builds the request that asks a model for a node's children and parses the lines that come back.
 * The builder asks for a JSON object whose summary field holds the lines; the parser does no JSON
 * decoding, so it has to be given that field's text. Parsing is all or nothing: the first broken
 * rule throws and no partial list is returned.
 */
#include "features/story/domain/rhythm_ai_child_batch.h"

#include "features/story/domain/rhythm_tree_refusal.h"
#include "shared/domain/text_rules.h"

#include <QSet>

namespace inkvale {

namespace {

constexpr qsizetype titleCut = 120;
constexpr qsizetype summaryCut = 2400;
constexpr qsizetype referenceCut = 2400;
constexpr qsizetype answerLimit = 8000;
// This limit and the next are also written into the system prompt as 80 and 400, so change both
// places together.
constexpr qsizetype titleLimit = 80;
constexpr qsizetype summaryLimit = 400;
constexpr char16_t divider = u'\uFF5C';

// Being noreturn, it ends the parse at the call, so the code after each check may rely on that
// check having passed.
[[noreturn]] void formatError(const char *message) {
    throw RhythmAiChildBatchFormatError(QString::fromLatin1(message));
}

} // namespace

SummaryAiPrompt buildRhythmAiChildBatchPrompt(int childCount, const QString &childLevelNoun,
                                              const QString &parentSummary, const QString &parentTitle,
                                              const QString &referenceText) {
    // Tested before the count, so a call with both faults reports the missing title or summary.
    if (TextRules::isBlank(parentTitle) || TextRules::isBlank(parentSummary)) {
        throw RhythmTreeRefusal(RhythmTreeRefusal::parentSummaryMissing);
    }
    if (childCount < 1 || childCount > rhythmAiChildBatchMaxCount) {
        throw RhythmTreeRefusal(RhythmTreeRefusal::childCount);
    }
    const QString title = TextRules::cutUtf16(parentTitle, titleCut);
    const QString summary = TextRules::cutUtf16(parentSummary, summaryCut);
    const QString reference = TextRules::cutUtf16(referenceText, referenceCut);
    const QString count = QString::number(childCount);

    SummaryAiPrompt prompt;
    prompt.system = QStringLiteral("你是小说大纲编辑。仅输出JSON对象，字段summary是纯文本。summary必须严格为 ") + count +
                    QStringLiteral(" 行，每行“标题｜概要”，不能有序号、Markdown、空行或其它文字。标题不超过80字，"
                                   "概要不超过400字。节点概要是后续写作的规划，不是已发生事实；不得照搬已有下级。");
    QString user = QStringLiteral("目标：为「") + title + QStringLiteral("」设计 ") + count +
                   QStringLiteral(" 个按叙事顺序排列的") + childLevelNoun + QStringLiteral("。\n父级概要：") + summary +
                   QLatin1Char('\n');
    // The blank test sees the already cut text, so a reference with nothing but whitespace in the
    // part that is kept adds no section.
    if (!TextRules::isBlank(reference)) user += QStringLiteral("参考资料（仅供参考）：") + reference + QLatin1Char('\n');
    user += QStringLiteral("请恰好输出 ") + count + QStringLiteral(" 行，每行严格为“标题｜概要”。");
    prompt.user = user;
    return prompt;
}

QList<RhythmAiChildBatchCandidate> parseRhythmAiChildBatchCandidates(const QString &text, int expectedCount) {
    if (expectedCount < 1 || expectedCount > rhythmAiChildBatchMaxCount) formatError("Invalid child count");
    const QString answer = TextRules::trim(text);
    // Five children of the largest size need 5 x (80 + 1 + 400) + 4 line breaks = 2409 units, so
    // 8000 leaves room for padding.
    if (answer.isEmpty() || answer.size() > answerLimit) formatError("Invalid child batch length");

    QStringList lines;
    for (QString line : answer.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        lines << TextRules::trim(line);
    }
    if (lines.size() != expectedCount) formatError("Generated child count does not match");
    for (const QString &line : lines) {
        // The count alone would let a blank line stand in for a child: with 3 expected, two
        // children around an empty line also make three lines.
        if (line.isEmpty()) formatError("Generated child count does not match");
    }

    QList<RhythmAiChildBatchCandidate> candidates;
    QSet<QString> titles;
    for (const QString &line : lines) {
        const qsizetype at = line.indexOf(QChar(divider));
        // Rejects a missing divider (-1) and one at either end, where the title or the summary
        // would be empty.
        if (at <= 0 || at == line.size() - 1) formatError("Each child needs title and summary");
        if (line.indexOf(QChar(divider), at + 1) >= 0) formatError("Each child can only contain one divider");
        const QString title = TextRules::trim(line.left(at));
        const QString summary = TextRules::trim(line.mid(at + 1));
        // Sizes are UTF-16 units, so a character outside the basic plane counts as two.
        if (title.isEmpty() || summary.isEmpty() || title.size() > titleLimit || summary.size() > summaryLimit) {
            formatError("Invalid child title or summary");
        }
        // Titles are compared after trimming, so padding does not make two of them different.
        if (titles.contains(title)) formatError("Duplicate child title");
        titles.insert(title);
        candidates << RhythmAiChildBatchCandidate{title, summary};
    }
    return candidates;
}

} // namespace inkvale
