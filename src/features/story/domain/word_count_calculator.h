#pragma once

#include <QStringView>

namespace inkvale {

// The one word count of the application (stored with every chapter, shown by every
// counter): one word per run of ASCII letters and digits, where ".", "_", "'", "’" or "-"
// between two such runs joins them ("e-mail", "don't", "3.14", "rev2.0.1"), plus one word
// per UTF-16 code unit of CJK ideographs (U+3400–U+4DBF, U+4E00–U+9FFF, U+F900–U+FAFF),
// kana (U+3040–U+30FF) and hangul syllables (U+AC00–U+D7AF). Everything else counts
// nothing and ends a Latin run. One pass, linear in the length.
qsizetype countMixedLanguageWords(QStringView text);

} // namespace inkvale
