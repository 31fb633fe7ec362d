/*
 * Finds formatting that was lost when Markdown was parsed into an editor document. The check
 * counts syntax in the source and again in the document encoded back to Markdown, then walks the
 * document for visible text that still looks like markup. The counts and the leak check go through
 * withoutLiteralText, which uses fencedCodeLines to find code blocks, so that escaped text and
 * code are not taken for syntax. Counts, samples and verdict travel in the report, which logLines
 * turns into text. The counts come from regular expressions, so they are meant for comparison with
 * each other.
 */
#include "features/story/domain/document_parse_integrity.h"

#include "features/editor/codec/editor_markdown_codec.h"
#include "features/editor/domain/editor_keys.h"
#include "shared/domain/text_rules.h"

#include <QRegularExpression>

namespace inkvale {

namespace {

QRegularExpression documentIntegrityPattern(const char *script) {
    return QRegularExpression(TextRules::scriptPattern(QString::fromUtf8(script)));
}

// Each line is matched on its own, so ^ in a pattern means the start of that line, and a line
// counts once at most.
int documentIntegrityCountLines(const QStringList &lines, const QRegularExpression &pattern) {
    int count = 0;
    for (const QString &line : lines) {
        if (pattern.match(line).hasMatch()) ++count;
    }
    return count;
}

int documentIntegrityCountMatches(const QString &text, const QRegularExpression &pattern) {
    int count = 0;
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}

// The characters a backslash can escape in Markdown. Before any other character the backslash is
// plain text.
bool documentIntegrityAsciiPunct(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x21 && u <= 0x2F) || (u >= 0x3A && u <= 0x40) || (u >= 0x5B && u <= 0x60) || (u >= 0x7B && u <= 0x7E);
}

// The lines of fenced code blocks dropped (the fence lines stay, so the containers around
// them still count).
QString documentIntegrityWithoutFencedCode(const QString &markdown) {
    QStringList lines = markdown.split(QLatin1Char('\n'));
    const std::vector<bool> inside = DocumentParseIntegrity::fencedCodeLines(lines);
    for (qsizetype k = 0; k < lines.size(); ++k) {
        // The line is emptied, not removed, so the text keeps its number of lines.
        if (inside[static_cast<size_t>(k)]) lines[k].clear();
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// One pass with `fence` as its state: empty outside a block, else the run that opened it. The
// result has one flag per line, in the order given. The fence lines themselves stay false, and a
// block that is never closed runs to the last line.
std::vector<bool> DocumentParseIntegrity::fencedCodeLines(const QStringList &lines) {
    // A fence may stand behind quote marks, bullets or list numbers, as in "> - ```cpp". A bullet
    // or number counts only with a space or tab after it.
    static const QRegularExpression opening(
        QStringLiteral("^(?:[ \\t]*(?:>|[-+*](?=[ \\t])|\\d{1,9}[.)](?=[ \\t])))*[ \\t]*(`{3,}|~{3,})([^\\n]*)$"));
    static const QRegularExpression closing(QStringLiteral("^[ \\t>]*(`{3,}|~{3,})[ \\t]*$"));
    std::vector<bool> inside(static_cast<size_t>(lines.size()), false);
    QString fence;
    for (qsizetype k = 0; k < lines.size(); ++k) {
        const QString &line = lines.at(k);
        if (fence.isEmpty()) {
            const QRegularExpressionMatch match = opening.match(line);
            // A backtick fence cannot have another backtick in the rest of its line: "```a```" is
            // an inline code span, and taking it for a fence would mark the lines after it as
            // code.
            if (match.hasMatch() && !(match.captured(1).front() == u'`' && match.captured(2).contains(QLatin1Char('`')))) {
                fence = match.captured(1);
            }
            continue;
        }
        const QRegularExpressionMatch match = closing.match(line);
        // The closing run needs the same character and at least the opening length, so "```"
        // inside a block opened by "````" stays code.
        if (match.hasMatch() && match.captured(1).front() == fence.front() && match.captured(1).size() >= fence.size()) {
            fence.clear();
            continue;
        }
        inside[static_cast<size_t>(k)] = true;
    }
    return inside;
}

// Leaves the syntax that can take effect: of "\*\*x\*\* `**y**` **z**" only the last pair of bold
// marks remains. An escape is dropped with its character, and a code span is replaced as a whole.
QString DocumentParseIntegrity::withoutLiteralText(const QString &markdown) {
    const QString text = documentIntegrityWithoutFencedCode(markdown);
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    qsizetype k = 0;
    while (k < n) {
        const QChar c = text.at(k);
        if (c == u'\\' && k + 1 < n && documentIntegrityAsciiPunct(text.at(k + 1))) {
            k += 2;
            continue;
        }
        if (c != u'`') {
            out += c;
            ++k;
            continue;
        }
        qsizetype run = k;
        while (run < n && text.at(run) == u'`') ++run;
        const qsizetype length = run - k;
        // The closing run of the same length, within the paragraph.
        const qsizetype paragraphEnd = [&] {
            const qsizetype blank = text.indexOf(QStringLiteral("\n\n"), run);
            return blank < 0 ? n : blank;
        }();
        qsizetype close = -1;
        for (qsizetype at = run; at < paragraphEnd;) {
            if (text.at(at) != u'`') {
                ++at;
                continue;
            }
            qsizetype end = at;
            while (end < n && text.at(end) == u'`') ++end;
            // A run of another length belongs to the content of the span: in "`` a`b ``" the
            // single backtick is stepped over and the span ends at the second pair.
            if (end - at == length) {
                close = end;
                break;
            }
            at = end;
        }
        // Without a partner the backticks are ordinary text. Scanning resumes right after them, so
        // markup further on is still seen.
        if (close < 0) {
            out += text.mid(k, length);
            k = run;
        } else {
            // A space stands in for the span, since joining its neighbours could create syntax:
            // "*`a`*" would become "**".
            out += QLatin1Char(' ');
            k = close;
        }
    }
    return out;
}

MarkdownFeatureCounts DocumentParseIntegrity::countFeatures(const QString &source) {
    const QString markdown = withoutLiteralText(source);
    // The line patterns accept at most three leading white space characters, so deeper nested
    // items are not counted, and "> - a" counts as a quote but not as a bullet. Source and
    // re-encoded text are measured by the same rules.
    static const QRegularExpression heading = documentIntegrityPattern(R"(^\s{0,3}#{1,6}\s+\S)");
    static const QRegularExpression quote = documentIntegrityPattern(R"(^\s{0,3}>\s+\S)");
    static const QRegularExpression ordered = documentIntegrityPattern(R"(^\s{0,3}\d+\.\s+\S)");
    static const QRegularExpression unordered = documentIntegrityPattern(R"(^\s{0,3}[-*]\s+\S)");
    // The lookbehind keeps images out of the link count.
    static const QRegularExpression link = documentIntegrityPattern(R"((?<!!)\[[^\]]+\]\(([^)\r\n]+)\))");
    static const QRegularExpression bold = documentIntegrityPattern(R"(\*\*[^*\r\n]+\*\*)");
    const QStringList lines = markdown.split(QLatin1Char('\n'));
    MarkdownFeatureCounts counts;
    counts.headings = documentIntegrityCountLines(lines, heading);
    counts.images = static_cast<int>(markdownImageSources(markdown).size());
    counts.quotes = documentIntegrityCountLines(lines, quote);
    counts.ordered = documentIntegrityCountLines(lines, ordered);
    counts.unordered = documentIntegrityCountLines(lines, unordered);
    counts.links = documentIntegrityCountMatches(markdown, link);
    counts.bold = documentIntegrityCountMatches(markdown, bold);
    return counts;
}

// Group 1 is everything between the parentheses, so a title written after the address is part of
// the returned source. The text is searched as given; countFeatures passes it with code and
// escapes already taken out.
QStringList DocumentParseIntegrity::markdownImageSources(const QString &markdown) {
    static const QRegularExpression image = documentIntegrityPattern(R"(!\[[^\]]*\]\(([^)\r\n]+)\))");
    QStringList sources;
    auto it = image.globalMatch(markdown);
    while (it.hasNext()) {
        const QString source = TextRules::trim(it.next().captured(1));
        if (!source.isEmpty()) sources.append(source);
    }
    return sources;
}

QStringList DocumentParseIntegrity::documentImageSources(const EditorDocument &document) {
    QStringList sources;
    document.walk([&](const DocumentNode &node, const NodePath &) {
        if (node.type == BlockTypes::image) {
            // Trimmed and filtered as in markdownImageSources, with duplicates kept, so the two
            // lists follow the same rules.
            const QString url = TextRules::trim(node.attributes.value(BlockAttributes::url).toString());
            if (!url.isEmpty()) sources.append(url);
        }
        return true;
    });
    return sources;
}

DocumentParseIntegrityReport DocumentParseIntegrity::_detectDocumentParseIntegrityFailure(
    const EditorDocument &document, const QString &markdown) {
    DocumentParseIntegrityReport report;
    // A blank source has no syntax to lose, so the report goes back as constructed.
    if (TextRules::isBlank(markdown)) return report;
    static const QRegularExpression leakStart =
        documentIntegrityPattern(R"(^(#{1,6}\s+|!\[[^\]]*\]\(|>\s+|- .+|\d+\.\s+))");
    static const QRegularExpression leakInside = documentIntegrityPattern(
        R"(\*\*[^*\n]+\*\*|(?<!!)\[[^\]\n]+\]\([^)\n]+\)|!\[[^\]\n]*\]\([^)\n]+\))");

    report.source = countFeatures(markdown);
    report.reencoded = countFeatures(encodeEditorDocumentToMarkdown(document, EditorProfile::document));
    // Syntax that the source wrote escaped, in code or as a character reference is text.
    const QString sourceSyntax = withoutLiteralText(markdown);
    // Looking like syntax is not enough: the first line must also occur in the source once literal
    // text is taken out. "\# Title" shows as "# Title" but leaves only " Title" there, so it is no
    // leak.
    const auto leaksAtStart = [&](const QString &text) {
        return leakStart.match(text).hasMatch() && sourceSyntax.contains(text.section(QLatin1Char('\n'), 0, 0));
    };
    const auto leaksInside = [&](const QString &text) {
        auto it = leakInside.globalMatch(text);
        while (it.hasNext()) {
            if (sourceSyntax.contains(it.next().captured(0))) return true;
        }
        return false;
    };
    document.walk([&](const DocumentNode &node, const NodePath &) {
        if (node.type == BlockTypes::heading) ++report.headingNodes;
        // The heading count comes before this exit, so it does not depend on the node having a
        // delta. Code blocks may show raw syntax rightfully.
        if (node.type == BlockTypes::code || !node.delta) return true;
        QString visible;
        for (const TextInsert &run : node.delta->inserts()) {
            // Inline code is blanked to its own length, so its content cannot match a leak pattern
            // and the text on both sides stays apart.
            visible += run.attributes.contains(InlineAttributes::code) ? QString(run.text.size(), QLatin1Char(' ')) : run.text;
        }
        const QString text = TextRules::trim(visible);
        if (text.isEmpty()) return true;
        if (leaksAtStart(text) || leaksInside(text)) {
            ++report.rawSyntaxParagraphs;
            // Paragraphs past the fifth still count but leave no sample.
            if (report.samples.size() < 5) {
                report.samples.append(text.size() > 160 ? text.left(160) + QStringLiteral("…") : text);
            }
        }
        return true;
    });

    const MarkdownFeatureCounts &s = report.source;
    const MarkdownFeatureCounts &r = report.reencoded;
    // Only a drop counts: 3 links before and 2 after fail, 2 before and 3 after do not. Headings
    // must hold up twice, as heading nodes and in the re-encoded text.
    const auto lost = [](int before, int after) { return before >= 1 && after < before; };
    report.failed = lost(s.images, r.images) ||
                    (s.headings >= 1 && (report.headingNodes < s.headings || r.headings < s.headings)) ||
                    (s.any() && report.rawSyntaxParagraphs >= 1) || lost(s.quotes, r.quotes) ||
                    lost(s.ordered, r.ordered) || lost(s.unordered, r.unordered) || lost(s.links, r.links) ||
                    lost(s.bold, r.bold);
    return report;
}

// Pairs read source/re-encoded, so "links=3/2" means one link fewer after the round trip. The
// summary line is written whatever the verdict.
QStringList DocumentParseIntegrityReport::logLines() const {
    const auto pair = [](int a, int b) { return QStringLiteral("%1/%2").arg(a).arg(b); };
    QStringList lines;
    lines.append(QStringLiteral("[LibraryChapterEditor] document parse integrity mismatch headings=") +
                 pair(source.headings, reencoded.headings) + QStringLiteral(" images=") +
                 pair(source.images, reencoded.images) + QStringLiteral(" quotes=") +
                 pair(source.quotes, reencoded.quotes) + QStringLiteral(" ordered=") +
                 pair(source.ordered, reencoded.ordered) + QStringLiteral(" unordered=") +
                 pair(source.unordered, reencoded.unordered) + QStringLiteral(" links=") +
                 pair(source.links, reencoded.links) + QStringLiteral(" bold=") + pair(source.bold, reencoded.bold) +
                 QStringLiteral(" rawSyntaxParagraphs=") + QString::number(rawSyntaxParagraphs));
    for (qsizetype k = 0; k < samples.size(); ++k) {
        // The sample goes in last because it is document text: a "%1" inside it would be replaced
        // by an arg() that came after it.
        lines.append(QStringLiteral("[LibraryChapterEditor] raw-syntax-leak sample %1/%2: \"%3\"")
                         .arg(k + 1)
                         .arg(samples.size())
                         .arg(samples.at(k)));
    }
    return lines;
}

} // namespace inkvale
