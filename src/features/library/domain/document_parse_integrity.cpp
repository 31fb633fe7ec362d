/*
 * Checks whether Markdown survived being parsed into an editor document. The source is counted by
 * feature, the document is encoded back to Markdown and counted with the same patterns, and the
 * two sets of counts are compared. A walk over the document also looks for Markdown syntax left
 * standing as plain text. The report carries the counts, the verdict and a few samples, which
 * logLines turns into text.
 */
#include "features/library/domain/document_parse_integrity.h"

#include "features/editor/codec/editor_markdown_codec.h"
#include "features/editor/domain/editor_keys.h"
#include "shared/domain/text_rules.h"

#include <QRegularExpression>

namespace inkvale {

namespace {

// Callers keep the result in function-local statics, so each pattern is built once, on first use.
QRegularExpression documentIntegrityPattern(const char *script) {
    return QRegularExpression(TextRules::scriptPattern(QString::fromUtf8(script)));
}

// A line adds at most one, however often the pattern occurs in it.
int documentIntegrityCountLines(const QStringList &lines, const QRegularExpression &pattern) {
    int count = 0;
    for (const QString &line : lines) {
        if (pattern.match(line).hasMatch()) ++count;
    }
    return count;
}

// Counts every non-overlapping match, so two bold spans on one line add two.
int documentIntegrityCountMatches(const QString &text, const QRegularExpression &pattern) {
    int count = 0;
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}

} // namespace

MarkdownFeatureCounts DocumentParseIntegrity::countFeatures(const QString &markdown) {
    // The four patterns that begin with ^ are run line by line. They need a blank after the marker
    // and some text behind it: "## Title" counts, "##Title" and a bare "##" do not.
    static const QRegularExpression heading = documentIntegrityPattern(R"(^\s{0,3}#{1,6}\s+\S)");
    static const QRegularExpression quote = documentIntegrityPattern(R"(^\s{0,3}>\s+\S)");
    static const QRegularExpression ordered = documentIntegrityPattern(R"(^\s{0,3}\d+\.\s+\S)");
    static const QRegularExpression unordered = documentIntegrityPattern(R"(^\s{0,3}[-*]\s+\S)");
    // The lookbehind keeps images out of the link count: "![a](b)" is an image only, "[a](b)" a
    // link.
    static const QRegularExpression link = documentIntegrityPattern(R"((?<!!)\[[^\]]+\]\(([^)\r\n]+)\))");
    static const QRegularExpression bold = documentIntegrityPattern(R"(\*\*[^*\r\n]+\*\*)");
    const QStringList lines = markdown.split(QLatin1Char('\n'));
    MarkdownFeatureCounts counts;
    counts.headings = documentIntegrityCountLines(lines, heading);
    // Counted through the source list, so an image whose target is blank does not count.
    counts.images = static_cast<int>(markdownImageSources(markdown).size());
    counts.quotes = documentIntegrityCountLines(lines, quote);
    counts.ordered = documentIntegrityCountLines(lines, ordered);
    counts.unordered = documentIntegrityCountLines(lines, unordered);
    counts.links = documentIntegrityCountMatches(markdown, link);
    counts.bold = documentIntegrityCountMatches(markdown, bold);
    return counts;
}

// Sources come in text order with repeats kept; countFeatures takes the size of this list as the
// number of images.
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
    // Blank Markdown has nothing to lose, so the report goes back with its initial values whatever
    // the document holds.
    if (TextRules::isBlank(markdown)) return report;
    // Looks only at the start of a node's trimmed text, where block markers would stand;
    // leakInside finds bold, links and images anywhere in it.
    static const QRegularExpression leakStart =
        documentIntegrityPattern(R"(^(#{1,6}\s+|!\[[^\]]*\]\(|>\s+|- .+|\d+\.\s+))");
    static const QRegularExpression leakInside = documentIntegrityPattern(
        R"(\*\*[^*\n]+\*\*|(?<!!)\[[^\]\n]+\]\([^)\n]+\)|!\[[^\]\n]*\]\([^)\n]+\))");

    report.source = countFeatures(markdown);
    // Encoding first lets one set of patterns judge both sides, so the way a feature is counted
    // cannot itself cause a difference.
    report.reencoded = countFeatures(encodeEditorDocumentToMarkdown(document, EditorProfile::document));
    document.walk([&](const DocumentNode &node, const NodePath &) {
        if (node.type == BlockTypes::heading) ++report.headingNodes;
        const QString text = TextRules::trim(node.plainText());
        if (text.isEmpty()) return true;
        // A node that matches both patterns is counted once.
        if (leakStart.match(text).hasMatch() || leakInside.match(text).hasMatch()) {
            ++report.rawSyntaxParagraphs;
            // Only the samples stop at five; the count goes on. A text over 160 units is cut there
            // and gains an ellipsis.
            if (report.samples.size() < 5) {
                report.samples.append(text.size() > 160 ? text.left(160) + QStringLiteral("…") : text);
            }
        }
        return true;
    });

    const MarkdownFeatureCounts &s = report.source;
    const MarkdownFeatureCounts &r = report.reencoded;
    // Only a drop counts as a loss: 3 before and 2 after fails, while 2 and 3, or 0 and 4, pass.
    const auto lost = [](int before, int after) { return before >= 1 && after < before; };
    report.failed = lost(s.images, r.images) ||
                    (s.headings >= 1 && (report.headingNodes < s.headings || r.headings < s.headings)) ||
                    (s.any() && report.rawSyntaxParagraphs >= 1) || lost(s.quotes, r.quotes) ||
                    lost(s.ordered, r.ordered) || lost(s.unordered, r.unordered) || lost(s.links, r.links) ||
                    lost(s.bold, r.bold);
    return report;
}

QStringList DocumentParseIntegrityReport::logLines() const {
    // Each pair reads source first, then re-encoded: "3/2" means one of three was lost.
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
        // The sample is filled in last, so a "%1" inside the chapter's text is not taken for a
        // placeholder by a later arg call.
        lines.append(QStringLiteral("[LibraryChapterEditor] raw-syntax-leak sample %1/%2: \"%3\"")
                         .arg(k + 1)
                         .arg(samples.size())
                         .arg(samples.at(k)));
    }
    return lines;
}

} // namespace inkvale
