#pragma once

#include "features/editor/domain/editor_document.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace inkvale {

// Counts of the Markdown features a decode must not lose.
struct MarkdownFeatureCounts {
    int headings = 0;
    int images = 0;
    int quotes = 0;
    int ordered = 0;
    int unordered = 0;
    int links = 0;
    int bold = 0;

    bool any() const { return headings || images || quotes || ordered || unordered || links || bold; }
    bool operator==(const MarkdownFeatureCounts &) const = default;
};

// Whether a document-profile chapter survived decoding: the features of its Markdown are
// counted in the source and again in the decoded document written back out, and the decoded
// blocks are searched for Markdown syntax that stayed raw text although the source wrote it
// as syntax (not escaped, not in code, not as a character reference; code blocks and code
// runs are not searched).
struct DocumentParseIntegrityReport {
    MarkdownFeatureCounts source;
    MarkdownFeatureCounts reencoded;
    int headingNodes = 0;
    int rawSyntaxParagraphs = 0;
    // The first five leaking texts, each cut to 160 characters plus "…".
    QStringList samples;
    bool failed = false;

    // The mismatch line and one line per sample, each with the editor's log prefix.
    QStringList logLines() const;
};

class DocumentParseIntegrity {
public:
    // A blank Markdown never fails.
    static DocumentParseIntegrityReport _detectDocumentParseIntegrityFailure(const EditorDocument &document,
                                                                           const QString &markdown);
    // Counted outside fenced code blocks, code spans and backslash escapes.
    static MarkdownFeatureCounts countFeatures(const QString &markdown);
    // The Markdown without the lines inside fenced code blocks, its code spans (each becomes
    // one space) and its backslash escapes: the text where Markdown syntax means formatting.
    static QString withoutLiteralText(const QString &markdown);
    // For each line, whether it lies inside a fenced code block (the fence lines themselves
    // do not), also when the fence stands in a quote or list item.
    static std::vector<bool> fencedCodeLines(const QStringList &lines);
    // The trimmed, non-blank sources of every "![alt](source)" in the text, in order.
    static QStringList markdownImageSources(const QString &markdown);
    // The trimmed, non-empty "url" attributes of the document's image blocks, in order.
    static QStringList documentImageSources(const EditorDocument &document);
};

} // namespace inkvale
