#pragma once

#include "features/editor/domain/editor_document.h"

#include <QString>
#include <QStringView>

namespace inkvale {

// Reads plain text (or stored novel Markdown) as a novel document: line endings become "\n",
// every U+FEFF goes, the text splits at blank lines, each part loses its trailing whitespace
// (leading blanks and single line feeds stay), blank parts are dropped, and each part becomes
// one "paragraph" of plain text. No parts: one empty paragraph. Markers stay characters;
// unpaired surrogates become U+FFFD; a line the encoder wrote as an escaped "placeholder"
// line comes back as the author's line (PlaceholderLines below).
EditorDocument novelPlainTextToDocument(const QString &text);

// Turns the plain paragraphs under `node` (and further down) into scene or dialogue blocks
// when the recognisers accept their text; types, attributes and children are kept otherwise.
void convertMatchedParagraphNodes(DocumentNode &node);

// A document whose root has no blocks becomes a blank one; otherwise matched paragraphs
// are converted.
EditorDocument normalizeNovelEditorDocument(EditorDocument document);

// The chapter loader drops every line that reads "placeholder" (trimmed, any letter case):
// older files carried such lines as leftovers. An author's own line of that text is written
// in a form the loader keeps and the decoder turns back into the same line.
class PlaceholderLines {
public:
    // The trimmed, lower-cased line is "placeholder".
    static bool isPlaceholderLine(QStringView line);

    // Novel Markdown has no escapes: a placeholder line gets its first letter as a character
    // reference ("&#112;laceholder"), and a line that already reads like that one "&#38;"
    // more, so that decoding takes exactly one level off and every line comes back as it was.
    static QString escapeNovelLines(const QString &markdown);
    static QString unescapeNovelLines(const QString &text);
};

} // namespace inkvale
