#pragma once

#include "features/editor/domain/text_delta.h"

#include <QString>

namespace inkvale {

// Writes the rich text of one block as inline Markdown.
class MarkdownInlineEncoder {
public:
    // The novel dialect: each run's text unchanged, with its markers around it (bold and
    // italic "***", bold "**", italic "_", strikethrough "~~", underline "<u>", code "`",
    // link "[...](href)", formula "$"), before the text in this order and after it reversed.
    static QString raw(const TextDelta &delta);

    // Where the text stands: a heading or a table cell holds one line, so every line feed is
    // written as "<br>" and "#" is escaped; a cell also ends at a "|" that is not escaped.
    enum class Scope { paragraph, heading, tableCell };

    // Markdown that a CommonMark parser reads back as the same runs: special characters are
    // escaped, blanks at line ends become character references, line feeds that would end
    // the paragraph become "<br>", and emphasis that delimiters could not express (blanks or
    // punctuation at its edges, a neighbouring emphasised run) is written as <b>, <i>, <s>.
    // Code that a code span cannot hold (a line feed; a "|" in a cell) is written as <code>.
    // A line reading "placeholder" gets its first letter as a character reference, so the
    // loader's clean-up of such lines leaves it alone.
    static QString escaped(const TextDelta &delta, Scope scope = Scope::paragraph);

    // A link or image destination that reads back unchanged, also inside a table cell.
    static QString destination(const QString &url);
};

} // namespace inkvale
