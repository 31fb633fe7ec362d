#pragma once

#include <QString>

namespace inkvale {

// Word and count texts. Every division is done in double precision and kept
// to one decimal with a half going up, judged on the exact value of the quotient.

// count >= 10,000: tens of thousands with "w" (1.2w); >= 1,000: thousands with "k" (1.0k);
// else the digits. The decimal is always written.
QString formatWordCount(qint64 count);
// formatWordCount for a locale name starting with "zh"; formatWordCountCompact for any other.
QString formatWordCountIn(qint64 count, const QString &localeName);
// formatWordCountIn, with the unit ("字" for a locale name starting with "zh", else " word"
// or " words") after counts below 1,000.
QString formatWordCountStandalone(qint64 count, const QString &localeName);
// "万" above 9,999 for a locale name starting with "zh"; "k" from 1,000 and "m" from
// 1,000,000 for any other; a trailing ".0" is dropped (1万, 12.3k, 1000k, 1m).
QString formatWordCountCompact(qint64 count, const QString &localeName);
// One decimal, without a trailing ".0" (12.34 gives "12.3", 2.0 gives "2", 999.999 gives "1000").
QString compactDecimal(double value);

} // namespace inkvale
