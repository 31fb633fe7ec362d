#include "features/editor/codec/novel_markdown_parsers.h"

#include "features/editor/codec/standard_markdown_encoders.h"
#include "features/editor/domain/editor_keys.h"

namespace inkvale {

QString SceneParagraphNodeParser::identifier() const { return BlockTypes::sceneParagraph; }

QString SceneParagraphNodeParser::encode(const DocumentNode &node, const MarkdownEncoder &encoder,
                                         const MarkdownBlockContext &) const {
    return encodeMarkdownParagraph(node, encoder);
}

QString DialogueParagraphNodeParser::identifier() const { return BlockTypes::dialogueParagraph; }

QString DialogueParagraphNodeParser::encode(const DocumentNode &node, const MarkdownEncoder &encoder,
                                            const MarkdownBlockContext &) const {
    return encodeMarkdownParagraph(node, encoder);
}

} // namespace inkvale
