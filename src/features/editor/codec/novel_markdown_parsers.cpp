/*
 * Scene and dialogue blocks become Markdown through the shared paragraph encoder. Each class adds
 * just the block type it answers to, so a change to paragraph output reaches both.
 */
#include "features/editor/codec/novel_markdown_parsers.h"

#include "features/editor/codec/standard_markdown_encoders.h"
#include "features/editor/domain/editor_keys.h"

namespace inkvale {

QString SceneParagraphNodeParser::identifier() const { return BlockTypes::sceneParagraph; }

void SceneParagraphNodeParser::encode(const DocumentNode &node, const MarkdownEncoder &encoder,
                                      const MarkdownBlockContext &, MarkdownWriter &out) const {
    // The block context is left unused, so the result cannot vary with the surroundings described
    // there.
    encodeMarkdownParagraph(node, encoder, out);
}

QString DialogueParagraphNodeParser::identifier() const { return BlockTypes::dialogueParagraph; }

void DialogueParagraphNodeParser::encode(const DocumentNode &node, const MarkdownEncoder &encoder,
                                         const MarkdownBlockContext &, MarkdownWriter &out) const {
    encodeMarkdownParagraph(node, encoder, out);
}

} // namespace inkvale
