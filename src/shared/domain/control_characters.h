#pragma once

#include <QString>

#include <algorithm>

namespace inkvale {

// U+0000 and the other C0 control characters except tab, line feed and carriage return:
// nothing an author writes, and a NUL in a chapter file stops the file from being read.
// Text entering the editor's model goes through `removed`, and so does every stored text
// the editor opens, so a damaged file or snapshot still opens. A vertical tab or a form feed
// separates words (a line or page break of another program): it becomes a space.
namespace ControlCharacters {

inline bool isDisallowed(char16_t c) { return c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r'; }

inline bool isWordBreak(char16_t c) { return c == u'\v' || c == u'\f'; }

inline bool contains(const QString &text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return isDisallowed(c.unicode()); });
}

// The text without them, vertical tabs and form feeds as spaces (the same text, not copied,
// when it holds none).
inline QString removed(const QString &text) {
    if (!contains(text)) return text;
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        if (isWordBreak(c.unicode())) {
            kept.append(QLatin1Char(' '));
        } else if (!isDisallowed(c.unicode())) {
            kept.append(c);
        }
    }
    return kept;
}

} // namespace ControlCharacters

} // namespace inkvale
