/*
 * Flattens chapter documents into strings and cleans Markdown before it is decoded. Going out, a
 * walk over the blocks feeds each one's text into a single string, either trimmed as it stands or
 * passed through a filter chosen by block type. Coming in, the text is split into lines or
 * paragraphs; import preprocessing starts from the result of _sanitizeEditorMarkdown, and summary
 * stripping falls back to it. The placeholder steps ask DocumentParseIntegrity which lines are
 * fenced code and must index the answer by the same list they passed in. The only state kept
 * between calls is the compiled regular expressions.
 */
#include "features/story/domain/chapter_text_views.h"

#include "features/editor/codec/novel_plain_text.h"
#include "features/editor/domain/editor_keys.h"
#include "features/story/domain/document_parse_integrity.h"
#include "shared/data/json_support.h"
#include "shared/domain/text_rules.h"

#include <QRegularExpression>
#include <QStringList>

namespace inkvale {

namespace {

QRegularExpression chapterTextViewsPattern(const char *script) {
    return QRegularExpression(TextRules::scriptPattern(QString::fromUtf8(script)));
}

// Callers trim the line first, because the pattern is anchored at the # and would miss an indented
// heading. Group 1 is the heading text.
const QRegularExpression &chapterTextViewsHeadingLine() {
    static const QRegularExpression pattern = chapterTextViewsPattern(R"(^#{1,6}\s+(.*)$)");
    return pattern;
}

// Every run of whitespace as one space, ends trimmed.
QString chapterTextViewsCollapse(const QString &text) {
    static const QRegularExpression runs = chapterTextViewsPattern(R"(\s+)");
    QString collapsed = text;
    collapsed.replace(runs, QStringLiteral(" "));
    return TextRules::trim(collapsed);
}

// "\r" made "\n", U+FEFF removed, trimmed.
QString chapterTextViewsNormalizeSummaryText(const QString &text) {
    QString normalized = text;
    normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    normalized.remove(QChar(0xFEFF));
    return TextRules::trim(normalized);
}

} // namespace

QString ChapterTextViews::_collectPlainText(const EditorDocument &document) {
    QString out;
    bool first = true;
    document.walk([&](const DocumentNode &node, const NodePath &) {
        if (!node.hasText()) return true;
        const QString text = TextRules::trim(node.plainText());
        if (text.isEmpty()) return true;
        if (!first) out += QStringLiteral("\n\n");
        out += text;
        first = false;
        return true;
    });
    return out;
}

QString ChapterTextViews::_collectPreviewText(const EditorDocument &document) {
    QString out;
    bool first = true;
    document.walk([&](const DocumentNode &node, const NodePath &) {
        const QString line = _previewParagraphText(node);
        // The test looks at the filtered line, not at the block: a dialogue holding nothing but
        // "（笑）" filters down to nothing and adds no empty line to the export.
        if (TextRules::isBlank(line)) return true;
        if (!first) out += QLatin1Char('\n');
        out += line;
        first = false;
        return true;
    });
    return out;
}

QString ChapterTextViews::_previewParagraphText(const DocumentNode &node) {
    const QString text = node.plainText();
    if (node.type == BlockTypes::sceneParagraph) {
        // The order matters: runs of commas and spaces become one "，" first, so only that sign can
        // be left over at the end. "#城门, 夜 " gives "城门, 夜 ", then "城门，夜，", then "城门，夜".
        static const QRegularExpression separators = chapterTextViewsPattern("[，, ]+");
        static const QRegularExpression trailing = chapterTextViewsPattern("[，,]+$");
        QString line = text;
        line.remove(QLatin1Char('#'));
        line.replace(separators, QStringLiteral("，"));
        line.remove(trailing);
        return line;
    }
    if (node.type == BlockTypes::dialogueParagraph) return _previewDialoguePlainText(text);
    return _previewNovelPlainText(text);
}

QString ChapterTextViews::_previewNovelPlainText(const QString &text) {
    // The spaced forms run before the bare one because they also take the white space around the
    // name: "他对 @李雷 说" becomes "他对李雷说", while the bare pattern alone would leave both spaces. A
    // hyphenated name such as "@a-b" matches only the bare pattern, so the spaces around it stay.
    static const QRegularExpression leadingMention = chapterTextViewsPattern(R"(^@([\u4e00-\u9fff\w]+)\s+)");
    static const QRegularExpression spacedMention = chapterTextViewsPattern(R"(\s+@([\u4e00-\u9fff\w]+)\s+)");
    static const QRegularExpression mention = chapterTextViewsPattern(R"(@([\u4e00-\u9fff\w]+(?:-[\u4e00-\u9fff\w]+)*))");
    static const QRegularExpression tag = chapterTextViewsPattern(R"(#([\u4e00-\u9fff\w]+(?:-[\u4e00-\u9fff\w]+)*))");
    QString line = text;
    line.replace(leadingMention, QStringLiteral("\\1"));
    line.replace(spacedMention, QStringLiteral("\\1"));
    line.replace(mention, QStringLiteral("\\1"));
    line.replace(tag, QStringLiteral("\\1"));
    return line;
}

// The speaker at the start is handled apart from other mentions: the lookahead leaves the
// character after the name in place, so "@李雷 走吧" gives "李雷 走吧", where the novel filter would give
// "李雷走吧". A direction goes together with the white space around it, so "@李雷（低声）走吧" ends as "李雷走吧".
QString ChapterTextViews::_previewDialoguePlainText(const QString &text) {
    static const QRegularExpression speaker = chapterTextViewsPattern(R"(^@([\u4e00-\u9fff\w]+)(?=\s|[(\uff08]))");
    // A direction ends at the first closing parenthesis of either width, so text between
    // two directions («（低声）走吧（笑）») is kept.
    static const QRegularExpression direction = chapterTextViewsPattern(R"(\s*[(\uff08][^)\uff09]*[)\uff09]\s*)");
    static const QRegularExpression spacedMention = chapterTextViewsPattern(R"(\s+@([\u4e00-\u9fff\w]+)\s+)");
    static const QRegularExpression mention = chapterTextViewsPattern(R"(@([\u4e00-\u9fff\w]+(?:-[\u4e00-\u9fff\w]+)*))");
    static const QRegularExpression tag = chapterTextViewsPattern(R"(#([\u4e00-\u9fff\w]+(?:-[\u4e00-\u9fff\w]+)*))");
    QString line = text;
    const QRegularExpressionMatch first = speaker.match(line);
    if (first.hasMatch()) line.replace(first.capturedStart(), first.capturedLength(), first.captured(1));
    line.remove(direction);
    line.replace(spacedMention, QStringLiteral("\\1"));
    line.replace(mention, QStringLiteral("\\1"));
    line.replace(tag, QStringLiteral("\\1"));
    return line;
}

QString ChapterTextViews::storedImportedBody(const QString &content, PlumetGenre genre) {
    // Text without this fragment, whatever its case, comes back unchanged, line endings included.
    // The steps below turn the line endings into "\n".
    if (!content.contains(QLatin1String("laceholder"), Qt::CaseInsensitive)) return content;
    if (PlumetGenreCapabilities::of(genre).novelEditorBlocks) return PlaceholderLines::escapeNovelLines(content);
    QString normalized = content;
    // "\r\n" must go before the lone "\r", or each Windows line end would turn into two breaks and
    // leave an extra blank line.
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = normalized.split(QLatin1Char('\n'));
    const std::vector<bool> code = DocumentParseIntegrity::fencedCodeLines(lines);
    // Markdown already decodes references, so only the bare word needs one.
    for (qsizetype k = 0; k < lines.size(); ++k) {
        QString &line = lines[k];
        // Inside fenced code Markdown shows a character reference as written, so there the line
        // has to stay bare.
        if (code[static_cast<size_t>(k)] || !PlaceholderLines::isPlaceholderLine(line)) continue;
        // The scan has no bound of its own: it relies on isPlaceholderLine having accepted the
        // line, which then holds a character other than white space. That character becomes a
        // decimal reference, so "  placeholder" is stored as "  &#112;laceholder" with its
        // indentation kept.
        qsizetype first = 0;
        while (TextRules::isWhitespace(line.at(first).unicode())) ++first;
        line.replace(first, 1, QStringLiteral("&#%1;").arg(line.at(first).unicode()));
    }
    return lines.join(QLatin1Char('\n'));
}

QString ChapterTextViews::_sanitizeEditorMarkdown(const QString &text, const QSet<QString> &chapterTitleCandidates,
                                                  PlaceholderLineOwner placeholders) {
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList all = normalized.split(QLatin1Char('\n'));
    // Leftover "placeholder" lines of older files go; inside fenced code every line is text.
    const std::vector<bool> code = DocumentParseIntegrity::fencedCodeLines(all);
    QStringList lines;
    lines.reserve(all.size());
    // The fence flags were made from `all` before any line is dropped, so k is valid for both
    // lists; it is not an index into `lines`.
    for (qsizetype k = 0; k < all.size(); ++k) {
        if (placeholders == PlaceholderLineOwner::author || code[static_cast<size_t>(k)] ||
            !PlaceholderLines::isPlaceholderLine(all.at(k))) {
            lines.append(all.at(k));
        }
    }
    // Only the first kept line can be the repeated title; with anything before it, even a blank
    // line, the heading stays. Apart from trimming the comparison is exact: with the candidate
    // "第一章", "## 第一章\n\n正文" comes out as "正文".
    if (!lines.isEmpty()) {
        const QRegularExpressionMatch heading = chapterTextViewsHeadingLine().match(TextRules::trim(lines.first()));
        if (heading.hasMatch() && chapterTitleCandidates.contains(TextRules::trim(heading.captured(1)))) {
            lines.removeFirst();
            while (!lines.isEmpty() && TextRules::isBlank(lines.first())) lines.removeFirst();
        }
    }
    return TextRules::trim(lines.join(QLatin1Char('\n')));
}

QString ChapterTextViews::_stripLeadingChapterSummaryFromMarkdown(const std::optional<QString> &summary,
                                                                  const QString &text) {
    // A missing summary and one that is blank after normalising take the same path.
    const QString normalizedSummary = chapterTextViewsNormalizeSummaryText(summary.value_or(QString()));
    if (normalizedSummary.isEmpty()) return _sanitizeEditorMarkdown(text);

    // Takes a whole gap at once, so "a\n \n\nb" splits into "a" and "b" without an empty block
    // between them.
    static const QRegularExpression blockBreak = chapterTextViewsPattern("\n[ \t]*\n+");
    const QStringList rawBlocks = chapterTextViewsNormalizeSummaryText(text).split(blockBreak);
    QStringList blocks;
    for (const QString &block : rawBlocks) blocks.append(TextRules::trimRight(block));

    // White space is collapsed on both sides, so a summary that is wrapped differently in the body
    // still matches.
    const QString wanted = chapterTextViewsCollapse(normalizedSummary);
    const QString firstBlock = blocks.isEmpty() ? QString() : blocks.first();
    if (TextRules::isBlank(firstBlock)) return _sanitizeEditorMarkdown(text);
    bool matches = chapterTextViewsCollapse(firstBlock) == wanted;
    // The heading form is tried only for a paragraph of one line. The summary "雨夜 出逃" matches "##
    // 雨夜  出逃", since the heading text is collapsed as well.
    if (!matches && !firstBlock.contains(QLatin1Char('\n'))) {
        const QRegularExpressionMatch heading = chapterTextViewsHeadingLine().match(TextRules::trim(firstBlock));
        matches = heading.hasMatch() && chapterTextViewsCollapse(heading.captured(1)) == wanted;
    }
    if (!matches) return _sanitizeEditorMarkdown(text);

    QStringList rest;
    for (qsizetype k = 1; k < blocks.size(); ++k) {
        if (!TextRules::isBlank(blocks.at(k))) rest.append(TextRules::trimRight(blocks.at(k)));
    }
    const QString stripped = TextRules::trim(rest.join(QStringLiteral("\n\n")));
    // A body made of the summary alone keeps it as its text.
    return stripped.isEmpty() ? _sanitizeEditorMarkdown(text) : stripped;
}

QString ChapterTextViews::_preprocessImportContent(const QString &text, PlaceholderLineOwner placeholders) {
    // No title candidates are passed, so an imported heading is kept even when it repeats the
    // chapter title.
    const QStringList lines = _sanitizeEditorMarkdown(text, {}, placeholders).split(QLatin1Char('\n'));
    QString out;
    bool started = false;
    bool lastWrittenBlank = false;
    // After a paragraph `out` ends with that line's newline, and lastWrittenBlank tells whether an
    // empty line already follows it. So "a\nb" and "a\n\n\nb" both give "a\n\nb": in the first the
    // next paragraph adds the missing blank line, in the second the extra one is skipped.
    for (QString line : lines) {
        line.replace(QLatin1Char('\t'), QStringLiteral("  "));
        line = TextRules::trimRight(line);
        if (TextRules::isBlank(line)) {
            if (!started || lastWrittenBlank) continue;
            out += QLatin1Char('\n');
            lastWrittenBlank = true;
            continue;
        }
        if (started && !lastWrittenBlank) out += QLatin1Char('\n');
        out += line + QLatin1Char('\n');
        started = true;
        lastWrittenBlank = false;
    }
    return TextRules::trim(out);
}

EditorDocument ChapterTextViews::_normalizeDocument(EditorDocument document, EditorProfile profile) {
    if (document.root().children.empty()) return EditorDocument::blank();
    if (profile == EditorProfile::novel) convertMatchedParagraphNodes(document.root());
    return document;
}

// One item of another kind, or an object without a readable text, rejects the whole body, so a
// caller does not get part of it. An empty list gives an empty string, not none.
std::optional<QString> ChapterTextViews::paragraphJsonPlainText(const QString &text) {
    const std::optional<Json> parsed = json::tryParse(text);
    if (!parsed) return std::nullopt;
    // `list` points into `parsed`, which therefore has to outlive the loop.
    const Json *list = &*parsed;
    if (parsed->is_object()) {
        const auto found = parsed->find("paragraphs");
        if (found == parsed->end()) return std::nullopt;
        list = &*found;
    }
    if (!list->is_array()) return std::nullopt;
    QStringList paragraphs;
    for (const Json &item : *list) {
        if (item.is_string()) {
            paragraphs.append(json::toQString(item.get<std::string>()));
        } else if (item.is_object()) {
            // "content" is read only when there is no "text" key. A "text" that yields no string
            // does not fall back to it.
            const std::optional<QString> value =
                item.contains("text") ? json::readOptionalString(item, "text") : json::readOptionalString(item, "content");
            if (!value) return std::nullopt;
            paragraphs.append(*value);
        } else {
            return std::nullopt;
        }
    }
    return paragraphs.join(QStringLiteral("\n\n"));
}

QString ChapterTextViews::anchorOf(const DocumentNode *node, qsizetype count) {
    if (!node || !node->hasText()) return {};
    // Half an emoji would be stored as U+FFFD and never match again.
    return TextRules::cutUtf16(node->plainText(), count);
}

} // namespace inkvale
