/*
 * Hashes UTF-16 text with 32-bit FNV-1a, mixing in a whole 16-bit code unit at a time instead of a
 * byte. One routine takes the units as they stand; the other replaces unpaired surrogates first,
 * so the two agree on well-formed text. The hexadecimal form is built from the second.
 */
#include "features/story/domain/story_content_hash.h"

#include <QChar>

namespace inkvale {

namespace {
constexpr quint32 storyHashOffsetBasis = 0x811C9DC5u;
constexpr quint32 storyHashPrime = 16777619u;
} // namespace

quint32 fnv1a32(QStringView text) {
    quint32 hash = storyHashOffsetBasis;
    const char16_t *units = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        hash ^= units[i];
        // The product wraps modulo 2^32, as the algorithm needs; the unsigned type makes that
        // overflow well defined.
        hash *= storyHashPrime;
    }
    return hash;
}

quint32 storyContentHashValue(QStringView text) {
    quint32 hash = storyHashOffsetBasis;
    const char16_t *units = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char16_t unit = units[i];
        if (QChar::isSurrogate(unit)) [[unlikely]] {
            // The bound is tested before the next unit is read. D83D DE00 is mixed in as two
            // units, while D83D before "a" becomes FFFD and "a" waits for the next turn.
            if (QChar::isHighSurrogate(unit) && i + 1 < n && QChar::isLowSurrogate(units[i + 1])) {
                hash ^= unit;
                hash *= storyHashPrime;
                unit = units[++i];
            } else {
                unit = 0xFFFD;
            }
        }
        hash ^= unit;
        hash *= storyHashPrime;
    }
    return hash;
}

QString storyContentHash(QStringView text) {
    // Zero padding keeps the length fixed: 0x1A2B gives "00001a2b".
    return QStringLiteral("%1").arg(storyContentHashValue(text), 8, 16, QLatin1Char('0'));
}

} // namespace inkvale
