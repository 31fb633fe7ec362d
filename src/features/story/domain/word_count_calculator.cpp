/*
 * Scans the UTF-16 code units once, front to back, and counts Latin tokens and CJK characters
 * together. ASCII is classified through a table built at compile time, the CJK blocks by range
 * checks.
 */
#include "features/story/domain/word_count_calculator.h"

#include <array>

namespace inkvale {

namespace {

enum WordCountClass : unsigned char { wordCountOther = 0, wordCountAlnum = 1, wordCountJoiner = 2 };

// The table holds only ASCII, so a reader must check that the code unit is below 128 before
// indexing.
constexpr std::array<unsigned char, 128> wordCountAsciiClasses = [] {
    std::array<unsigned char, 128> table{};
    for (int c = '0'; c <= '9'; ++c) table[c] = wordCountAlnum;
    for (int c = 'A'; c <= 'Z'; ++c) table[c] = wordCountAlnum;
    for (int c = 'a'; c <= 'z'; ++c) table[c] = wordCountAlnum;
    table['.'] = wordCountJoiner;
    table['_'] = wordCountJoiner;
    table['\''] = wordCountJoiner;
    table['-'] = wordCountJoiner;
    return table;
}();

inline bool wordCountIsAlnum(char16_t c) { return c < 128 && wordCountAsciiClasses[c] == wordCountAlnum; }

inline bool wordCountIsJoiner(char16_t c) {
    return (c < 128 && wordCountAsciiClasses[c] == wordCountJoiner) || c == u'\u2019';
}

inline bool wordCountIsCjkLike(char16_t c) {
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x3040 && c <= 0x30FF) ||
           (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF);
}

} // namespace

qsizetype countMixedLanguageWords(QStringView text) {
    const char16_t *p = text.utf16();
    const char16_t *const end = p + text.size();
    qsizetype words = 0;
    while (p < end) {
        const char16_t c = *p;
        if (wordCountIsAlnum(c)) {
            // A token: a run, then as long as a joiner is followed by another run, that too.
            ++words;
            ++p;
            for (;;) {
                while (p < end && wordCountIsAlnum(*p)) ++p;
                // "3.14" stays one word, while "end." stops before the dot and "a--b" gives two
                // words. The test on p + 1 keeps the lookahead inside the view.
                if (p + 1 < end && wordCountIsJoiner(*p) && wordCountIsAlnum(p[1])) {
                    p += 2;
                    continue;
                }
                break;
            }
        } else {
            // 0x3040 is the lowest CJK bound, so this first comparison spares punctuation and
            // accented Latin the range checks.
            if (c >= 0x3040 && wordCountIsCjkLike(c)) ++words;
            ++p;
        }
    }
    return words;
}

} // namespace inkvale
