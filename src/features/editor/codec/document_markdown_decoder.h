#pragma once

#include "features/editor/domain/editor_document.h"

namespace inkvale {

// Reads Markdown (CommonMark with tables, strikethrough, task lists and $math$) into a
// document of the document profile: paragraphs, headings with "level", quotes, bulleted,
// numbered and to-do list items (nested items become children; "checked"), code blocks,
// images (an image inside a paragraph, heading or table cell becomes a block of its own: after
// the text before it, after the heading, after the table), dividers and tables. Soft and
// hard line breaks become "\n"; inline <b>, <i>, <u>, <s>, <code> and <br> (and their longer
// forms) are read as formatting; other HTML stays text. An HTML block that is only "<br>"
// is an empty paragraph. Quotes and list items nest at most `maxNesting` deep; what stands
// deeper joins the deepest one kept.
class DocumentMarkdownDecoder {
public:
    static constexpr int maxNesting = 64;

    static EditorDocument decode(const QString &markdown);
};

} // namespace inkvale
