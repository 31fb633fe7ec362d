#pragma once

#include "features/editor/codec/markdown_encoder.h"

namespace inkvale {

// The encoders of the standard blocks, in the order they are tried: paragraph, bulleted,
// numbered and to-do list items, quote, code block, heading, image, table, divider.
//
// Paragraphs follow the novel dialect: rich text, a line feed, then (raw style) the children
// as tab-indented lines. In the escaped style the output reads back through the document
// decoder as the same blocks: an empty paragraph is written "<br>", children of paragraphs,
// headings and code blocks follow as blocks of their own, list items carry their children
// indented under them and quotes inside the quote.
std::vector<std::shared_ptr<const MarkdownBlockEncoder>> standardMarkdownBlockEncoders();

// What a paragraph-like block encodes to (paragraph, scene and dialogue blocks).
void encodeMarkdownParagraph(const DocumentNode &node, const MarkdownEncoder &encoder, MarkdownWriter &out);

} // namespace inkvale
