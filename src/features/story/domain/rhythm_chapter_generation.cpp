/*
 * Turns a handful of chapter slots into one AI request, and the AI's answer back into typed
 * candidates. Builder and parser share a contract: one line per target, in target order, with
 * three fields split by the fullwidth bar. The parser matches line i to target i, so both must be
 * given the same list in the same order. The prompt asks for a JSON object whose summary holds
 * those lines, while the parser expects the bare lines, so the JSON has to be unwrapped in
 * between. Neither function keeps state, and both throw rather than return a partial result.
 */
#include "features/story/domain/rhythm_chapter_generation.h"
#include "features/story/domain/story_refusal.h"

#include "shared/domain/text_rules.h"

#include <QSet>

namespace inkvale {

namespace {

// The input cuts bound the size of the request and shorten a long text silently, unlike the answer
// limits below, which reject the whole answer.
constexpr qsizetype chapterPlanBeatNameCut = 120;
constexpr qsizetype chapterPlanBeatSummaryCut = 2400;
constexpr qsizetype chapterPlanReferenceCut = 2000;
constexpr qsizetype chapterPlanExistingTitleCut = 80;
// Counted in UTF-16 units. Five full lines take 5 × (80 + 600) = 3400 units plus numbers and bars,
// so a valid answer of the largest size fits well within 8000.
constexpr qsizetype chapterPlanAnswerLimit = 8000;
constexpr qsizetype chapterPlanTitleLimit = 80;
constexpr qsizetype chapterPlanSummaryLimit = 600;
constexpr char16_t chapterPlanDivider = u'\uFF5C';

// The text is read as Latin-1, so messages passed here cannot contain Chinese characters.
[[noreturn]] void chapterPlanFormatError(const char *message) {
    throw RhythmChapterGenerationFormatError(QString::fromLatin1(message));
}

// A title that is present but blank counts as no title, so the AI may name that chapter. Builder
// and parser both ask here, which keeps them agreed on which titles are fixed.
bool chapterPlanHasExistingTitle(const RhythmChapterGenerationTarget &target) {
    return target.existingTitle && !TextRules::isBlank(*target.existingTitle);
}

} // namespace

SummaryAiPrompt buildRhythmChapterGenerationPrompt(const QString &referenceText, const QString &beatSummary,
                                                   const QString &beatName,
                                                   const QList<RhythmChapterGenerationTarget> &targets) {
    if (TextRules::isBlank(beatName) || TextRules::isBlank(beatSummary)) {
        throw StoryRefusal(StoryRefusal::minorRhythmTitleAndSummaryNeeded);
    }
    bool validTargets = !targets.isEmpty() && targets.size() <= rhythmChapterGenerationMaxCount;
    QSet<qint64> numbers;
    // The loop only lowers the flag, so a bad size, a number below 1 and a repeated number all end
    // in the same error. Distinct numbers matter because each answer line is identified by its
    // number.
    for (const RhythmChapterGenerationTarget &target : targets) {
        if (target.number < 1 || numbers.contains(target.number)) validTargets = false;
        numbers.insert(target.number);
    }
    if (!validTargets) {
        throw ArgumentError(QStringLiteral("targets"), QString::number(targets.size()),
                            QStringLiteral("每次只能为1到5个章节槽位生成规划"));
    }

    const QString name = TextRules::cutUtf16(beatName, chapterPlanBeatNameCut);
    const QString summary = TextRules::cutUtf16(beatSummary, chapterPlanBeatSummaryCut);
    const QString reference = TextRules::cutUtf16(referenceText, chapterPlanReferenceCut);
    QStringList slotLines;
    for (const RhythmChapterGenerationTarget &target : targets) {
        const QString number = QString::number(target.number);
        if (!chapterPlanHasExistingTitle(target)) {
            slotLines << number + QStringLiteral("：新章节（需要生成标题与概要）");
        } else {
            // The title is trimmed here as in the parser's comparison, so spaces around a stored
            // title never count as a change.
            slotLines << number + QStringLiteral("：已有章节《") +
                             TextRules::cutUtf16(TextRules::trim(*target.existingTitle), chapterPlanExistingTitleCut) +
                             QStringLiteral("》，只需生成概要，标题必须原样输出");
        }
    }

    SummaryAiPrompt prompt;
    // The parser enforces the bar count, the order, the unchanged titles and the limits of 80 and
    // 600 stated here. Change the wording and the matching check or constant together, or answers
    // that follow the prompt will be rejected.
    prompt.system = QStringLiteral(
        "你是小说章节规划编辑。只输出JSON对象，summary是纯文本。summary必须严格为每个槽位一行“章号｜章节标题｜章节概要”，"
        "不能有序号前缀、Markdown、空行或其它文字。每行只能有两个“｜”分隔符；章号必须与给定槽位一致，顺序不能变。"
        "章节标题不超过80字，不要写“第X章：”前缀；概要不超过600字。已有章节的标题必须原样返回，不得改写。"
        "章节规划是后续写作计划，不是已经发生的正文事实。");
    QString user = QStringLiteral("选中的小节奏：") + name + QStringLiteral("\n已确认节奏概要：") + summary +
                   QStringLiteral("\n需要生成的章节槽位：\n") + slotLines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    if (!TextRules::isBlank(reference)) user += QStringLiteral("相关参考（仅供参考）：") + reference + QLatin1Char('\n');
    user += QStringLiteral("请严格输出 ") + QString::number(targets.size()) + QStringLiteral(" 行，每行“章号｜标题｜概要”。");
    prompt.user = user;
    return prompt;
}

QList<RhythmChapterGenerationCandidate>
parseRhythmChapterGenerationCandidates(const QString &text, const QList<RhythmChapterGenerationTarget> &targets) {
    if (targets.isEmpty() || targets.size() > rhythmChapterGenerationMaxCount) {
        chapterPlanFormatError("Invalid chapter generation target count");
    }
    const QString answer = TextRules::trim(text);
    if (answer.isEmpty() || answer.size() > chapterPlanAnswerLimit) chapterPlanFormatError("Invalid chapter generation length");

    QStringList lines;
    for (QString line : answer.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        lines << TextRules::trim(line);
    }
    // The count is settled before any line is read, which is what lets the loop below index
    // targets with the line number.
    if (lines.size() != targets.size()) chapterPlanFormatError("Generated chapter count does not match");
    for (const QString &line : lines) {
        // A blank line can hide behind a matching count: for three targets, two good lines with an
        // empty one between them still make three.
        if (line.isEmpty()) chapterPlanFormatError("Generated chapter count does not match");
    }

    QList<RhythmChapterGenerationCandidate> candidates;
    QSet<QString> titles;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        const RhythmChapterGenerationTarget &target = targets.at(i);
        const qsizetype first = line.indexOf(QChar(chapterPlanDivider));
        const qsizetype second = first < 0 ? -1 : line.indexOf(QChar(chapterPlanDivider), first + 1);
        // In "3｜Storm｜They land" the bars sit at 1 and 7, so the title is the 5 characters from 2
        // and the summary starts at 8. A first bar at -1 or 0 means no bar or no number, adjacent
        // bars mean no title, and a third bar would make the split ambiguous.
        if (first <= 0 || second < 0 || second == first + 1 || second == line.size() - 1 ||
            line.indexOf(QChar(chapterPlanDivider), second + 1) >= 0) {
            chapterPlanFormatError("Each chapter needs number, title and summary");
        }
        bool isNumber = false;
        const qint64 number = TextRules::trim(line.left(first)).toLongLong(&isNumber);
        const QString title = TextRules::trim(line.mid(first + 1, second - first - 1));
        const QString summary = TextRules::trim(line.mid(second + 1));
        // The emptiness tests are repeated after trimming because a field of spaces alone passes
        // the position test above. A number with words around it, such as "第3章", does not parse
        // and fails here.
        if (!isNumber || number != target.number || title.isEmpty() || title.size() > chapterPlanTitleLimit ||
            summary.isEmpty() || summary.size() > chapterPlanSummaryLimit) {
            chapterPlanFormatError("Invalid chapter number, title or summary");
        }
        if (chapterPlanHasExistingTitle(target) && title != TextRules::trim(*target.existingTitle)) {
            chapterPlanFormatError("Existing chapter title cannot be changed");
        }
        // Titles are compared exactly and only within this answer, not against other chapters of
        // the work.
        if (titles.contains(title)) chapterPlanFormatError("Duplicate chapter title");
        titles.insert(title);
        candidates << RhythmChapterGenerationCandidate{number, title, summary};
    }
    return candidates;
}

} // namespace inkvale
