/*
 * Builds the system and user prompts for drafting a chapter and measures the finished draft
 * against its plan. The context blocks take two roles: their joined text decides the language of
 * the writing rules, and their trimmed contents become the material section of the user prompt.
 * The length window is computed by the preferences both for the prompt and for the later checks,
 * so the draft is judged by the same numbers the model was given. Those checks are plain text
 * heuristics that fill a result struct and change nothing in the draft.
 */
#include "features/ai/domain/chapter_prose_generation.h"

#include "features/ai/domain/chapter_title_generation.h"
#include "features/story/domain/story_refusal.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <QHash>
#include <QRegularExpression>

#include <cstdlib>

namespace inkvale {

namespace {

// Integer percentage rounded to the nearest whole number. Adding 50 before the truncating division
// rounds halves up, and -50 does the same below zero: 85% of 150 is 12750, then 12800 / 100 = 128,
// not 127.
qint64 percentOf(qint64 value, qint64 percent) {
    const qint64 scaled = value * percent;
    const qint64 half = scaled >= 0 ? 50 : -50;
    return (scaled + half) / 100;
}

bool isIdeograph(QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF; }

// Two-character words that can stand before a speech or gesture verb without being a name.
// unknownNamesOf compares them with the whole captured candidate, so an entry does not filter a
// longer capture that merely contains it.
const QStringList &commonWords() {
    static const QStringList words = QStringLiteral(
                                         "他们、我们、你们、她们、自己、心里、心中、众人、那人、此人、对方、两人、三人、一人、"
                                         "一声、一边、一直、一时、这时、那时、此时、此刻、顿时、随即、随后、接着、忽然、突然、"
                                         "只是、但是、于是、然后、不过、同时、似乎、仿佛、好像、不禁、终于、依旧、仍然、竟然、"
                                         "果然、原来、所有、整个、半个、一下、一刻、周围、四周、身后、面前、眼前、手中、肩上、声音")
                                         .split(QStringLiteral("、"));
    return words;
}

// Slides a window of three ideographs over the next chapter's summary and reports those that the
// draft contains but this chapter's own summary does not. Windows overlap, so one leaked phrase of
// four characters such as 夜探皇陵 gives two terms, 夜探皇 and 探皇陵.
QStringList leakedTermsOf(const QString &summary, const QString &nextSummary, const QString &draft) {
    QStringList terms;
    if (nextSummary.isEmpty() || draft.isEmpty()) return terms;
    // The bound i + 3 keeps window.at(2) in range and skips summaries shorter than three units;
    // the scan stops at five terms.
    for (qsizetype i = 0; i + 3 <= nextSummary.size() && terms.size() < 5; ++i) {
        const QString window = nextSummary.mid(i, 3);
        if (!isIdeograph(window.at(0)) || !isIdeograph(window.at(1)) || !isIdeograph(window.at(2))) continue;
        // Wording shared by both summaries is legitimate in this chapter and proves no leak.
        if (summary.contains(window)) continue;
        if (draft.contains(window) && !terms.contains(window)) terms << window;
    }
    return terms;
}

QStringList unknownNamesOf(const QStringList &knownNames, const QString &draft) {
    // Takes two or three ideographs directly before a speech or gesture verb as a possible name.
    // The match prefers three, so a preceding character can slip in: 只见林风说道 captures 见林风.
    static const QRegularExpression speaker(QStringLiteral(
        "([\\x{4e00}-\\x{9fa5}]{2,3})(?:说道|问道|笑道|答道|应道|沉声|低声|冷声|开口|点头|摇头|皱眉|冷哼|转身|抬手|看向|"
        "望着|抬头|低头)"));
    if (draft.isEmpty()) return {};
    QStringList order;
    QHash<QString, int> counts;
    for (QRegularExpressionMatchIterator it = speaker.globalMatch(draft); it.hasNext();) {
        const QString candidate = it.next().captured(1);
        // Tests whether the candidate contains a known name, not whether it equals one, because
        // the capture may carry an extra leading character: 见林风 still counts as the known 林风.
        const bool known = std::any_of(knownNames.begin(), knownNames.end(),
                                       [&](const QString &name) { return candidate.contains(name); });
        if (known || commonWords().contains(candidate) || candidate.contains(u'的') || candidate.contains(u'了')
            || candidate.contains(u'着'))
            continue;
        // QHash has no dependable order, so the list records first appearances for the ranking
        // below.
        if (!counts.contains(candidate)) order << candidate;
        ++counts[candidate];
    }
    // A single hit is often a chance fragment of a sentence, so a candidate needs at least two.
    QStringList repeated;
    for (const QString &candidate : order)
        if (counts.value(candidate) >= 2) repeated << candidate;
    // The stable sort puts frequent names first and leaves equal counts in order of appearance,
    // which also decides who survives the cut to five.
    std::stable_sort(repeated.begin(), repeated.end(),
                     [&](const QString &a, const QString &b) { return counts.value(a) > counts.value(b); });
    return repeated.mid(0, 5);
}

} // namespace

// With the default target of 2000 the window runs from 1700 to 2300, both ends included.
qint64 ChapterProseGenerationPreferences::minChars() const { return percentOf(targetChars, 85); }

qint64 ChapterProseGenerationPreferences::maxChars() const { return percentOf(targetChars, 115); }

ChapterProseGenerationPreferences
ChapterProseGenerationPreferences::copyWith(const ChapterProseGenerationPreferencesChanges &changes) const {
    ChapterProseGenerationPreferences copy = *this;
    if (changes.targetChars) copy.targetChars = *changes.targetChars;
    if (changes.materialProfile) copy.materialProfile = *changes.materialProfile;
    if (changes.pov) copy.pov = *changes.pov;
    return copy;
}

// Must stay non-empty and ascending: snapChapterProseTarget starts from the first entry and relies
// on the order to settle ties.
const QList<qint64> &chapterProseTargetChoices() {
    static const QList<qint64> choices{1500, 2000, 2500, 3000, 4000, 5000, 6000};
    return choices;
}

// The strict comparison lets a later choice win only when it is closer, so 2250 stays at 2000.
// Plans outside the list land on its ends: 100 gives 1500 and 9000 gives 6000.
qint64 snapChapterProseTarget(qint64 plannedChars) {
    qint64 best = chapterProseTargetChoices().first();
    for (const qint64 choice : chapterProseTargetChoices())
        if (std::llabs(choice - plannedChars) < std::llabs(best - plannedChars)) best = choice;
    return best;
}

// The English variant is derived from this text by replacing two exact phrases, the opening
// sentence and the punctuation clause of rule 11. Rewording either here without changing the
// search strings there would leave the Chinese wording in the English rules, because a replace
// without a match does nothing.
const QString &chapterProseSystemText() {
    static const QString text = QStringLiteral(
        "你是中文长篇网络小说的撰写者。作者会给出本章概要，你要把它写成可直接阅读的章节正文。\n"
        "【事实边界】\n"
        "1. 概要已确定的事件、结果与人物变化必须全部写到，且只能这样写：不得改写结局、调换因果、增删关键事件。\n"
        "2. 允许新增的只有细节：动作、对话、感官、环境、心理与过场衔接。\n"
        "3. 不得新增会影响后续剧情的人物、组织、设定、道具或伏笔。\n"
        "4. 只能给「角色」资料里已登记的角色正式命名；群众角色一律用职能称谓（如“掌柜”“那名修士”）。\n"
        "5. 不得写到「后章概要」里已经发生的事件；本章必须停在自己的收束点上。\n"
        "6. 与已有设定矛盾时以资料为准，不要自行改写设定。\n"
        "【衔接】\n"
        "7. 开头紧接「前章末尾」的处境、时间、地点与人物状态，不得复述前章内容，不得重新介绍已出场人物。\n"
        "8. 与前一章之间有时间跳跃时，用一句话交代跳跃，不要展开回忆。\n"
        "【节奏】\n"
        "9. 本章落点要服务所属小节奏的目标；大节奏只用于确定推进方向与基调，不得越级完成阶段目标。\n"
        "【文体】\n"
        "10. 只输出正文：不要章节标题、小标题、解释、Markdown 标记、列表符号，也不要“本章完”之类收尾。\n"
        "11. 自然分段，段落之间空一行，使用中文全角标点。\n"
        "12. 用动作与对话推进，不得用“经过一番激战，他终于……”这类总结式旁白代替场景。\n"
        "13. 避免排比堆砌与套话；对话要服务推进剧情或制造冲突。");
    return text;
}

ChapterProsePrompt buildChapterProsePrompt(const QList<ContextBlock> &blocks,
                                           const ChapterProseGenerationPreferences &preferences,
                                           const QString &instruction) {
    QStringList lines{QStringLiteral("【本次写作参数】"),
                      QStringLiteral("目标长度：约 %1 字（%2-%3 字）。")
                          .arg(preferences.targetChars)
                          .arg(preferences.minChars())
                          .arg(preferences.maxChars())};
    switch (preferences.pov) {
    case ChapterProsePov::firstPerson:
        lines << QStringLiteral("叙事人称：第一人称“我”。");
        break;
    case ChapterProsePov::thirdPerson:
        lines << QStringLiteral("叙事人称：第三人称，与上一章保持同一视角人物。");
        break;
    case ChapterProsePov::automatic:
        lines << QStringLiteral("叙事人称：沿用前章正文的人称与视角，与上一章保持一致；没有前章时使用第三人称。");
        break;
    }
    // Empty entries turn into blank lines when the list is joined, which separates the sections.
    lines << QString();
    if (blocks.isEmpty()) throw StoryRefusal(StoryRefusal::proseWithoutMaterial);
    lines << QStringLiteral("【创作资料】");
    for (const ContextBlock &block : blocks) {
        // A blank block is left out together with its label, so the model sees no heading without
        // material.
        const QString content = TextRules::trim(block.content);
        if (content.isEmpty()) continue;
        lines << QString() << QStringLiteral("〈%1〉").arg(block.label) << content;
    }
    const QString wish = TextRules::trim(instruction);
    if (!wish.isEmpty()) lines << QString() << QStringLiteral("【作者补充要求】") << wish;
    lines << QString() << QStringLiteral("请直接输出本章正文。");
    return ChapterProsePrompt{chapterProseSystemText(proseLanguageOf(blocks)), TextRules::trim(lines.join(QLatin1Char('\n')))};
}

// Only the contents are sampled, not the labels, so the language of a heading has no say in the
// result.
PromptLanguage proseLanguageOf(const QList<ContextBlock> &blocks) {
    QString sample;
    for (const ContextBlock &block : blocks) sample += block.content + QLatin1Char('\n');
    return promptLanguageOf(sample);
}

QString chapterProseSystemText(PromptLanguage language) {
    if (language == PromptLanguage::chinese) return chapterProseSystemText();
    // The book is written in English: the rules name its language instead of Chinese.
    QString text = chapterProseSystemText();
    text.replace(QStringLiteral("你是中文长篇网络小说的撰写者。"), QStringLiteral("你是英文长篇小说的撰写者。"));
    text.replace(QStringLiteral("使用中文全角标点。"), QStringLiteral("使用英文标点。"));
    text += QStringLiteral("\n【语言】本书正文是英文：全文用英文写作，目标长度按英文字符计。\n"
                           "[Language] This book is written in English: write the whole chapter in English.");
    return text;
}

ChapterProseChecks ChapterProseChecks::evaluate(const QString &chapterSummary, const QStringList &knownNames,
                                                const QString &nextChapterSummary, qint64 targetChars,
                                                const QString &text) {
    // All checks work on the trimmed draft, so surrounding whitespace does not count towards its
    // length.
    const QString draft = TextRules::trim(text);
    // A throwaway preferences object, used only to get the window from the same formula as the
    // prompt.
    ChapterProseGenerationPreferences window;
    window.targetChars = targetChars;
    ChapterProseChecks checks;
    checks.charCount = aiCodePointCount(draft);
    checks.minChars = window.minChars();
    checks.maxChars = window.maxChars();
    checks.leakedTerms =
        leakedTermsOf(TextRules::trim(chapterSummary), TextRules::trim(nextChapterSummary), draft);
    checks.unknownNames = unknownNamesOf(knownNames, draft);
    // Follows the order of knownNames, not the order in which the names occur in the draft.
    for (const QString &name : knownNames)
        if (!name.isEmpty() && draft.contains(name)) checks.mentionedNames << name;
    return checks;
}

} // namespace inkvale
