#include "features/editor/codec/editor_markdown_codec.h"

#include "features/editor/codec/document_markdown_decoder.h"
#include "features/editor/codec/markdown_encoder.h"
#include "features/editor/codec/novel_plain_text.h"

namespace inkvale {

QString encodeEditorDocumentToMarkdown(const EditorDocument &document, EditorProfile profile) {
    return (profile == EditorProfile::novel ? MarkdownEncoder::novel() : MarkdownEncoder::document())
        .encodeDocument(document);
}

EditorDocument decodeEditorDocumentFromMarkdown(const QString &markdown, EditorProfile profile) {
    if (profile == EditorProfile::novel) return normalizeNovelEditorDocument(novelPlainTextToDocument(markdown));
    return DocumentMarkdownDecoder::decode(markdown);
}

} // namespace inkvale
