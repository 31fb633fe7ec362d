#pragma once

#include "features/editor/domain/text_delta.h"

namespace inkvale {

// Writes the rich text of one block as inline Markdown.
class MarkdownInlineEncoder {
public:
    // The novel dialect: each run's text unchanged, with its markers around it (bold and
    // italic "***", bold "**", italic "_", strikethrough "~~", underline "<u>", code "`",
    // link "[...](href)", formula "$"), before the text in this order and after it reversed.
    static QString raw(const TextDelta &delta);

    // Markdown that a CommonMark parser reads back as the same runs: special characters are
    // escaped, blanks at line ends become character references, line feeds that would end
    // the paragraph become "<br>", and emphasis that delimiters could not express (blanks or
    // punctuation at its edges, a neighbouring emphasised run) is written as <b>, <i>, <s>.
    // `singleLine` writes every line feed as "<br>" (headings, table cells) and escapes "#".
    static QString escaped(const TextDelta &delta, bool singleLine = false);

    // A link or image destination that reads back unchanged.
    static QString destination(const QString &url);
};

} // namespace inkvale
