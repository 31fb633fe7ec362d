#pragma once

#include "features/editor/domain/editor_document.h"

namespace inkvale {

// Reads plain text (or stored novel Markdown) as a novel document: line endings become "\n",
// every U+FEFF goes, the text splits at blank lines, each part loses its trailing whitespace
// (leading blanks and single line feeds stay), blank parts are dropped, and each part becomes
// one "paragraph" of plain text. No parts: one empty paragraph. Markers stay characters;
// unpaired surrogates become U+FFFD.
EditorDocument novelPlainTextToDocument(const QString &text);

// Turns the plain paragraphs under `node` (and further down) into scene or dialogue blocks
// when the recognisers accept their text; types, attributes and children are kept otherwise.
void convertMatchedParagraphNodes(DocumentNode &node);

// A document whose root has no blocks becomes a blank one; otherwise matched paragraphs
// are converted.
EditorDocument normalizeNovelEditorDocument(EditorDocument document);

} // namespace inkvale
