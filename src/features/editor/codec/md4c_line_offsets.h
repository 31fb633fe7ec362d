#pragma once

#include <QByteArray>

namespace inkvale {

// md4c 0.4.8 decides that a list item "starts with two blank lines" by reading the last eight
// bytes of its block store as a block header, even when they are the offsets of the last
// stored line. When such an offset ends in the byte 4 (the value of a list item block), a
// blank line after a divider, heading, code block or another blank line inside a list item
// closes the item, and whatever follows (a nested list, a paragraph) lands outside it.
//
// `prepare` returns the same Markdown with every line ending written as "\n" or "\r\n",
// chosen so that no line that can be stored last before such a blank line starts or ends at
// an offset md4c would misread. md4c reads both endings alike, so the document is unchanged;
// the only "\r" md4c can pass on is inside raw inline HTML that spans lines.
class Md4cLineOffsets {
public:
    static QByteArray prepare(const QByteArray &markdown);
};

} // namespace inkvale
