#pragma once

#include "features/editor/domain/editor_document.h"
#include "features/editor/domain/editor_profile.h"

namespace inkvale {

// The one place where chapter Markdown and editor documents are converted.
//
// Novel profile: the novel dialect. Encoding writes each block's text with inline markers and
// no escaping, one empty line between blocks and a line feed at the end; decoding reads the
// text with `novelPlainTextToDocument` and converts recognised scene and dialogue lines.
// Document profile: Markdown parsed with md4c; the encoder's own output reads back as the
// same blocks and runs (alignment, colours and image sizes have no Markdown and are not kept).
QString encodeEditorDocumentToMarkdown(const EditorDocument &document, EditorProfile profile);
EditorDocument decodeEditorDocumentFromMarkdown(const QString &markdown, EditorProfile profile);

} // namespace inkvale
