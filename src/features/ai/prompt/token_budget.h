#pragma once

#include <QString>

namespace inkvale {

// The system's one token estimate: per UTF-16 unit a weight of 14 (CJK, kana, Hangul,
// CJK punctuation, full-width forms), 2 (tab, line feed, carriage return, space), 5 (ASCII
// digits and letters) or 10 (anything else, each surrogate half included); the sum over 20,
// rounded up.
qint64 estimateTokens(const QString &text);

// The longest prefix whose estimate stays within the budget; a surrogate pair is taken whole
// or not at all. Empty for an empty text or a budget below 1.
QString truncateToTokens(const QString &text, qint64 budget);

// The text itself when it has at most n UTF-16 units, otherwise its first n units (one fewer
// rather than half a surrogate pair) followed by "...".
QString truncateToChars(const QString &text, qint64 n);

} // namespace inkvale
