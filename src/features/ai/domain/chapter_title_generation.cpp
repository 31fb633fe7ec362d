/*
 * Asks a chat model for chapter titles in four fixed styles and turns its reply into at most one
 * usable candidate per style. The prompt lists the styles in the order of chapterTitleStyles and
 * shows the JSON shape that the parser looks for first. On the way back the reply is read as JSON
 * or else line by line, and both routes give raw candidates that pass through the same cleaning,
 * length check, duplicate check and style assignment. The style list therefore ties prompt and
 * parser together: its names and order matter to both.
 */
#include "features/ai/domain/chapter_title_generation.h"

#include "shared/domain/text_rules.h"

#include <QRegularExpression>
#include <QSet>

namespace inkvale {

namespace {

QRegularExpression scriptRegex(const QString &pattern,
                               QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption) {
    return QRegularExpression(TextRules::scriptPattern(pattern), options);
}

// Returns what follows the match, not the text with the match cut out. That is the same thing only
// for patterns anchored at the start, as the ones passed by cleanTitle are.
QString removeFirst(const QString &text, const QRegularExpression &pattern) {
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) return text;
    return text.mid(match.capturedEnd(0));
}

// Straight quotes are in both mark sets because they look the same at either end. Whitespace is
// included so that trimming continues through gaps between nested marks.
bool isOpeningMark(QChar c) {
    return c == u'《' || c == u'「' || c == u'“' || c == u'"' || c == u'\'' || TextRules::isWhitespace(c.unicode());
}

bool isClosingMark(QChar c) {
    return c == u'》' || c == u'」' || c == u'”' || c == u'"' || c == u'\'' || TextRules::isWhitespace(c.unicode());
}

// Makes the key for comparing titles, so that 夜 雨 and 夜雨 count as the same one.
QString withoutWhitespace(const QString &text) {
    QString result;
    result.reserve(text.size());
    for (const QChar c : text)
        if (!TextRules::isWhitespace(c.unicode())) result.append(c);
    return result;
}

// A candidate as the reply gave it. The title may still carry numbering or quotes, and the style
// may be empty, unknown or already taken; parse settles all of that.
struct RawCandidate {
    QString title;
    QString reason;
    QString style;
};

// A present member that is not text makes the reply unstructured; null counts as absent.
bool readOptionalText(const Json &item, const char *key, QString &out) {
    const auto found = item.find(key);
    // out is left untouched here, so an absent member keeps the empty string of a new
    // RawCandidate.
    if (found == item.end() || found->is_null()) return true;
    if (!found->is_string()) return false;
    out = json::toQString(found->get<std::string>());
    return true;
}

// Returns nullopt when the reply is not JSON of a known shape, which sends parse to the line
// reader. An empty array is a valid answer with no candidates and does not fall back.
std::optional<QList<RawCandidate>> readStructured(const QString &text) {
    // Unwraps a reply that is one fenced code block from start to end. With other text around the
    // fence the pattern does not match and the whole reply goes to the JSON parser.
    static const QRegularExpression fence(TextRules::scriptPattern(QStringLiteral("^\\s*```(?:json)?([\\s\\S]*)```\\s*$")),
                                          QRegularExpression::CaseInsensitiveOption);
    QString body = text;
    if (const QRegularExpressionMatch match = fence.match(text); match.hasMatch()) body = match.captured(1);
    const std::optional<Json> decoded = json::tryParse(TextRules::trim(body));
    if (!decoded) return std::nullopt;
    const Json *items = nullptr;
    if (decoded->is_object()) {
        // "candidates" is the key the prompt asks for. "titles" is tried when that key is missing
        // or holds something other than an array.
        if (const auto c = decoded->find("candidates"); c != decoded->end() && c->is_array()) items = &*c;
        else if (const auto t = decoded->find("titles"); t != decoded->end() && t->is_array()) items = &*t;
    } else if (decoded->is_array()) {
        items = &*decoded;
    }
    if (!items) return std::nullopt;
    QList<RawCandidate> result;
    for (const Json &item : *items) {
        RawCandidate raw;
        if (item.is_object()) {
            if (!readOptionalText(item, "title", raw.title) || !readOptionalText(item, "reason", raw.reason)
                || !readOptionalText(item, "style", raw.style))
                return std::nullopt;
        } else {
            // A bare string is taken as the title alone. Other values are used as their JSON text,
            // so the number 7 becomes the title "7" and still has to pass the length check.
            raw.title = item.is_string() ? json::toQString(item.get<std::string>()) : json::dump(item);
        }
        result.append(raw);
    }
    return result;
}

QList<RawCandidate> readPlain(const QString &text) {
    static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n]+"));
    QList<RawCandidate> result;
    for (const QString &line : text.split(lineBreaks)) {
        // Cleaning here drops lines that hold nothing but a marker or a chapter number, such as
        // 第三章.
        const QString cleaned = ChapterTitleCandidateParser::cleanTitle(line);
        if (!cleaned.isEmpty()) result.append(RawCandidate{cleaned, {}, {}});
    }
    return result;
}

QString spoilerRule(const QString &level) {
    if (level == QLatin1String("low")) return QStringLiteral("只暗示氛围或线索，不点名本章的核心冲突与结果。");
    if (level == QLatin1String("high")) return QStringLiteral("可以直接点出本章的核心冲突或结果，但不要写出最终底牌。");
    return QStringLiteral("可以点到本章的核心冲突，但不要揭示最终底牌或结局。");
}

} // namespace

Json ChapterTitleGenerationRequest::toPromptJson() const {
    Json object = Json::object();
    object["originalTitle"] = json::toStd(originalTitle);
    object["chapterSummary"] = json::toStd(chapterSummary);
    Json titles = Json::array();
    for (const QString &title : previousTitles) titles.push_back(json::toStd(title));
    object["previousTitles"] = std::move(titles);
    // Absent optionals are written as null, so the key is present either way.
    object["rhythmNodeTitle"] = rhythmNodeTitle ? json::string(*rhythmNodeTitle) : Json(nullptr);
    object["workTitle"] = workTitle ? json::string(*workTitle) : Json(nullptr);
    object["preferences"] = preferences.toJson();
    return object;
}

ChapterTitleGenerationRequest
ChapterTitleGenerationRequest::copyWith(const ChapterTitleGenerationPreferences &newPreferences) const {
    ChapterTitleGenerationRequest copy = *this;
    copy.preferences = newPreferences;
    return copy;
}

Json ChapterTitleCandidate::toJson() const {
    Json object = Json::object();
    object["title"] = json::toStd(title);
    object["reason"] = json::toStd(reason);
    object["style"] = json::toStd(style);
    return object;
}

// The order is used three times: for numbering the prompt, for giving a style to candidates
// without a usable one, and for sorting the result.
const QStringList &chapterTitleStyles() {
    static const QStringList styles{QStringLiteral("balanced"), QStringLiteral("poetic"), QStringLiteral("plain"),
                                    QStringLiteral("suspense")};
    return styles;
}

qint64 aiCodePointCount(const QString &text) {
    qint64 count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A valid surrogate pair is stepped over as one character, so a letter followed by an
        // emoji has three QChars but counts as 2. A lone surrogate counts as one.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ++i;
        ++count;
    }
    return count;
}

QList<ChatMessage> buildChapterTitlePrompt(const QList<ContextBlock> &blocks,
                                           const ChapterTitleGenerationPreferences &preferences, const QString &hint) {
    // Matched to chapterTitleStyles by index, so both lists must keep the same length and order,
    // and the loop below runs over exactly four entries.
    static const QStringList descriptions{
        QStringLiteral("均衡：在信息量与感染力之间取中，贴合全书既有的命名习惯。"),
        QStringLiteral("诗意含蓄：多用意象、通感与留白，以四到六字为主，避免直白动词和口语。"),
        QStringLiteral("直白清晰：用常用词直接点出本章事件，一眼能懂，不堆砌修饰。"),
        QStringLiteral("悬念钩子：只露线索不给答案，可用疑问、反常或未完成的信息制造追读欲，但不剧透结局。"),
    };
    QStringList system{
        QStringLiteral("请为中文长篇小说生成章节标题候选。"),
        QStringLiteral("只允许依据给定资料命名，不要新增人物、设定或剧情事实。"),
        QStringLiteral("固定输出 4 个候选，按以下风格各 1 个，顺序不可变："),
    };
    for (int i = 0; i < 4; ++i)
        system << QStringLiteral("%1. %2：%3").arg(i + 1).arg(chapterTitleStyles().at(i), descriptions.at(i));
    system << QStringLiteral("每个标题 %1-%2 个字，不得包含章节号、书名号、引号和标点。")
                  .arg(preferences.minLength)
                  .arg(preferences.maxLength);
    system << QStringLiteral("不得与当前标题完全相同，4 个候选之间也不得重复。");
    system << QStringLiteral("剧透等级：") + spoilerRule(preferences.spoilerLevel);
    system << QStringLiteral("输出必须是 JSON，格式如下：");
    // The style values must be spelled as in chapterTitleStyles, since parse recognises a
    // requested style by that text.
    system << QStringLiteral(
        R"({"candidates":[{"style":"balanced","title":"标题","reason":"命名理由"},{"style":"poetic","title":"标题","reason":"命名理由"},{"style":"plain","title":"标题","reason":"命名理由"},{"style":"suspense","title":"标题","reason":"命名理由"}]})");
    if (preferences.keepOriginalKeywords) system << QStringLiteral("尽量保留原标题里的核心关键词。");
    // Looks for the block by key, not by its label. The sentence added below makes sense only when
    // earlier titles are among the material.
    const bool hasPreviousTitles = std::any_of(blocks.begin(), blocks.end(), [](const ContextBlock &block) {
        return block.key == QLatin1String("previousChapterTitles");
    });
    if (hasPreviousTitles) system << QStringLiteral("参考标题样式仅为风格参考，不要照抄其中的词。");

    QString user = QStringLiteral("以下是本次可用资料：");
    for (const ContextBlock &block : blocks)
        user += QStringLiteral("\n\n【") + block.label + QStringLiteral("】\n") + block.content;
    const QString trimmedHint = TextRules::trim(hint);
    if (!trimmedHint.isEmpty()) user += QStringLiteral("\n\n【用户补充要求】\n") + trimmedHint;

    return {ChatMessage{QStringLiteral("system"), TextRules::trim(system.join(QLatin1Char('\n')))},
            ChatMessage{QStringLiteral("user"), TextRules::trim(user)}};
}

QString ChapterTitleCandidateParser::cleanTitle(const QString &title) {
    static const QRegularExpression bullet = scriptRegex(QStringLiteral("^[\\-\\*\\u2022]\\s*"));
    static const QRegularExpression listNumber = scriptRegex(QStringLiteral("^\\d+[\\.、\\)]\\s*"));
    static const QRegularExpression chapterNumber =
        scriptRegex(QStringLiteral("^第[一二三四五六七八九十百千万\\d]+[章节回]\\s*"));
    // Each prefix is removed at most once and in this order, because a chapter number can follow a
    // list number: 1. 第3章《夜雨》 becomes 第3章《夜雨》, then 《夜雨》, and the mark trimming leaves 夜雨.
    QString text = TextRules::trim(title);
    text = removeFirst(text, bullet);
    text = removeFirst(text, listNumber);
    text = removeFirst(text, chapterNumber);
    // The two ends are trimmed independently, so an unpaired mark goes too. The end never passes
    // start, which leaves an empty title when the text holds only marks.
    qsizetype start = 0;
    while (start < text.size() && isOpeningMark(text.at(start))) ++start;
    qsizetype end = text.size();
    while (end > start && isClosingMark(text.at(end - 1))) --end;
    return TextRules::trim(text.mid(start, end - start));
}

QList<ChapterTitleCandidate> ChapterTitleCandidateParser::parse(const QString &text,
                                                                const ChapterTitleGenerationPreferences &preferences) {
    const QList<RawCandidate> raws = readStructured(text).value_or(readPlain(text));
    const QStringList &styles = chapterTitleStyles();
    QHash<QString, ChapterTitleCandidate> byStyle;
    QSet<QString> keys;
    for (const RawCandidate &raw : raws) {
        const QString title = cleanTitle(raw.title);
        const qint64 length = aiCodePointCount(title);
        // Both limits are inclusive and count code points, with whitespace inside the title
        // included.
        if (title.isEmpty() || length < preferences.minLength || length > preferences.maxLength) continue;
        const QString key = withoutWhitespace(title);
        if (keys.contains(key)) continue;
        const QString requested = TextRules::trim(raw.style).toLower();
        // The number accepted so far serves as the position of this candidate, so dropped ones do
        // not shift the styles.
        const qsizetype accepted = byStyle.size();
        QString style;
        // A free requested style wins, then the style at this position, then the first free one.
        // If the first title asks for poetic and the second names no style, position 1 is poetic
        // and taken, so the second becomes balanced.
        if (styles.contains(requested) && !byStyle.contains(requested)) style = requested;
        else if (accepted < styles.size() && !byStyle.contains(styles.at(accepted))) style = styles.at(accepted);
        else {
            for (const QString &candidate : styles)
                if (!byStyle.contains(candidate)) {
                    style = candidate;
                    break;
                }
        }
        // All four styles are filled, so further candidates are dropped.
        if (style.isEmpty()) continue;
        byStyle.insert(style, ChapterTitleCandidate{title, raw.reason, style});
        // Recorded only on acceptance; of two equal titles the first accepted one stays.
        keys.insert(key);
    }
    // QHash iterates in no fixed order, so the result is gathered by walking the style list.
    QList<ChapterTitleCandidate> result;
    for (const QString &style : styles)
        if (byStyle.contains(style)) result.append(byStyle.value(style));
    return result;
}

} // namespace inkvale
