#pragma once

#include "features/editor/domain/editor_document.h"

namespace inkvale {

// Reads Markdown (CommonMark with tables, strikethrough, task lists and $math$) into a
// document of the document profile: paragraphs, headings with "level", quotes, bulleted,
// numbered and to-do list items (nested items become children; "checked"), code blocks,
// images (an image inside a paragraph becomes a block of its own), dividers and tables.
// Soft and hard line breaks become "\n"; inline <b>, <i>, <u>, <s> and <br> (and their
// longer forms) are read as formatting; other HTML stays text. An HTML block that is only
// "<br>" is an empty paragraph.
class DocumentMarkdownDecoder {
public:
    static EditorDocument decode(const QString &markdown);
};

} // namespace inkvale
