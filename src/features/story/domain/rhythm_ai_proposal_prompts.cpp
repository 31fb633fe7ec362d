/*
 * Builds three kinds of AI request: improving a rhythm node's summary, outlining one to three
 * existing chapters, and summarising a chapter from its prose. Each builder refuses blank required
 * text first, then cuts the long parts to fixed sizes and returns a system and a user text. Only
 * the outline answer is parsed here. Its parser expects the chapter numbers in the order in which
 * the builder received its targets, and it takes the text of the summary field, not the JSON
 * object around it.
 */
#include "features/story/domain/rhythm_ai_proposal_prompts.h"
#include "features/story/domain/story_refusal.h"

#include "shared/domain/text_rules.h"

#include <QSet>

#include <limits>

namespace inkvale {

namespace {

constexpr qsizetype proposalReferenceCut = 5000;
constexpr qsizetype outlineContextCut = 1600;
constexpr qsizetype outlineNameCut = 120;
constexpr qsizetype outlineSummaryCut = 2400;
constexpr qsizetype outlineTitleCut = 120;
// Measured on the whole trimmed answer; three summaries of 600 units take 1800, so numbers, bars
// and padding fit easily.
constexpr qsizetype outlineAnswerLimit = 4000;
// The user prompt states the same 600 in its text, so the two must change together.
constexpr qsizetype outlineSummaryLimit = 600;
constexpr qsizetype proseCut = 30000;
constexpr char16_t outlineBar = u'\uFF5C';

[[noreturn]] void outlineFormatError(const char *message) {
    throw RhythmChapterOutlineFormatError(QString::fromLatin1(message));
}

// Plain ASCII decimal digits only: no sign, no prefix, no full-width digits.
std::optional<qint64> asciiNumber(const QString &text) {
    // Without this an empty text would skip the loop and read as 0.
    if (text.isEmpty()) return std::nullopt;
    qint64 value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') return std::nullopt;
        const int digit = c.unicode() - u'0';
        // Tests before multiplying, because signed overflow is undefined. The largest qint64 ends
        // in 7: with 922337203685477580 read so far, a 7 still fits, while an 8 lowers the bound
        // to 922337203685477579 and gives nothing.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

} // namespace

QString enumText(RhythmAiProposalKind kind) {
    switch (kind) {
    case RhythmAiProposalKind::optimize: return QStringLiteral("RhythmAiProposalKind.optimize");
    }
    return {};
}

SummaryAiPrompt buildRhythmAiProposalPrompt(RhythmAiProposalKind kind, const QString &summary, const QString &name,
                                            const QString &referenceText) {
    // Both texts are required here and go into the prompt at full length; only the reference is
    // cut.
    if (TextRules::isBlank(name) || TextRules::isBlank(summary)) {
        throw StoryRefusal(StoryRefusal::rhythmTitleAndSummaryNeeded);
    }
    QString task;
    switch (kind) {
    case RhythmAiProposalKind::optimize: task = QStringLiteral("优化当前节奏概要，保留事实与原意。"); break;
    }
    SummaryAiPrompt prompt;
    prompt.system = QStringLiteral("你是小说编辑。仅输出JSON对象，字段summary只包含改善后的当前节奏概要。"
                                   "不新增未经确认的事实或世界规则，不包含Markdown或解释。");
    prompt.user = QStringLiteral("任务：") + task + QStringLiteral("\n当前节点：") + name + QStringLiteral("\n当前概要：") +
                  summary + QStringLiteral("\n参考资料（计划不视为已发生事实）：") +
                  TextRules::cutUtf16(referenceText, proposalReferenceCut) +
                  QStringLiteral("\n不得照搬已有子节点。仅输出符合系统格式的summary。");
    return prompt;
}

SummaryAiPrompt buildRhythmChapterOutlinePrompt(const QString &referenceContext, const QString &beatSummary,
                                                const QString &beatName,
                                                const QList<RhythmChapterOutlineTarget> &targets) {
    if (TextRules::isBlank(beatName) || TextRules::isBlank(beatSummary)) {
        throw StoryRefusal(StoryRefusal::minorRhythmTitleAndSummaryNeeded);
    }
    // The checks collect into one flag, so an empty list, more than three targets, a number below
    // 1 and a repeated number all end in the same error.
    bool valid = !targets.isEmpty() && targets.size() <= 3;
    QSet<qint64> numbers;
    for (const RhythmChapterOutlineTarget &target : targets) {
        if (target.chapterNumber < 1 || numbers.contains(target.chapterNumber)) valid = false;
        numbers.insert(target.chapterNumber);
    }
    if (!valid) {
        // The error carries the number of targets, not the faulty chapter: targets 3 and 3 are
        // reported as 2.
        throw ArgumentError(QStringLiteral("targets"), QString::number(targets.size()),
                            QStringLiteral("每次只能为1到3个已有章节生成概要"));
    }
    QStringList lines;
    for (const RhythmChapterOutlineTarget &target : targets) {
        // Gives one line per chapter, such as "12：" followed by its title. The number comes first
        // because the answer has to repeat it.
        lines << QString::number(target.chapterNumber) + QStringLiteral("：") +
                     TextRules::cutUtf16(target.chapterTitle, outlineTitleCut);
    }
    SummaryAiPrompt prompt;
    prompt.system = QStringLiteral(
        "你是小说章节规划编辑。只输出JSON对象，summary是纯文本。summary必须严格为每章一行“章号｜章节概要”，"
        "不含序号前缀、Markdown、空行。只为指定章号生成，不增加剧情层级，不改章节标题；剧情建议不是已发生事实。"
        "每章概要以主要事件、人物变化和伏笔为主，不引入和既定节奏冲突的事实。");
    prompt.user = QStringLiteral("选中的小节奏：") + TextRules::cutUtf16(beatName, outlineNameCut) +
                  QStringLiteral("\n已确认节奏概要：") + TextRules::cutUtf16(beatSummary, outlineSummaryCut) +
                  QStringLiteral("\n需要展开的正式章节（每章一条）：\n") + lines.join(QLatin1Char('\n')) +
                  QStringLiteral("\n相关参考（仅供参考）：") + TextRules::cutUtf16(referenceContext, outlineContextCut) +
                  QStringLiteral("\n请按上述章节顺序分别输出一个不超过600字的章节概要。");
    return prompt;
}

QList<RhythmChapterOutlineCandidate> parseRhythmChapterOutlineCandidates(const QString &answer,
                                                                         const QList<qint64> &targetNumbers) {
    const QString text = TextRules::trim(answer);
    if (text.isEmpty() || text.size() > outlineAnswerLimit || targetNumbers.isEmpty() || targetNumbers.size() > 3) {
        outlineFormatError("Invalid chapter outline suggestion");
    }
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        // Splitting at the line feed leaves the carriage return of a Windows line end behind.
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    }
    // Blank lines are not skipped. One between two chapters makes three lines for two targets and
    // fails here; where the count happens to match, the missing bar fails it below.
    if (lines.size() != targetNumbers.size()) outlineFormatError("Missing or unexpected chapter suggestions");
    QList<RhythmChapterOutlineCandidate> candidates;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        const qsizetype bar = line.indexOf(QChar(outlineBar));
        // Covers both no bar (-1) and a bar with no number before it.
        if (bar <= 0) outlineFormatError("Each suggestion requires a chapter number");
        const std::optional<qint64> number = asciiNumber(TextRules::trim(line.left(bar)));
        // Only the first bar divides, so "4｜a｜b" gives chapter 4 the summary "a｜b".
        const QString summary = TextRules::trim(line.mid(bar + 1));
        // The number must be the one asked for at this position. With targets 4 and 5, an answer
        // that starts with chapter 5 is rejected, not reordered, so a summary cannot land on the
        // wrong chapter.
        if (!number || *number != targetNumbers[i] || summary.isEmpty() || summary.size() > outlineSummaryLimit) {
            outlineFormatError("Invalid chapter number or summary");
        }
        candidates << RhythmChapterOutlineCandidate{*number, summary};
    }
    return candidates;
}

SummaryAiPrompt buildChapterProseSummaryPrompt(const QString &chapterTitle, const QString &currentSummary,
                                               const QString &prose) {
    // Only the prose is required; a blank title or current summary still goes into the prompt as
    // it is.
    if (TextRules::isBlank(prose)) throw StoryRefusal(StoryRefusal::chapterTextBlank);
    SummaryAiPrompt prompt;
    prompt.system = QStringLiteral("你是小说编辑。仅输出JSON对象：{\"summary\":\"章节概要\"}。"
                                   "根据已经写成的章节正文提炼准确、简洁的章节概要。"
                                   "summary字段只写概要正文，不要添加正文中不存在的事实、人物或事件。");
    prompt.user = QStringLiteral("章节：") + chapterTitle + QStringLiteral("\n原有概要：") + currentSummary +
                  QStringLiteral("\n正文：") + TextRules::cutUtf16(prose, proseCut) +
                  QStringLiteral("\n请概括主要事件、角色变化和关键伏笔。");
    return prompt;
}

} // namespace inkvale
