/*
 * Holds stateless text helpers that work on UTF-16 units, UTF-8 bytes or grapheme clusters.
 * Trimming and blank tests go through `isWhitespace`, while patterns use the same set spelled out
 * as a character class. Decoding validates the bytes first and throws on bad input, whereas
 * encoding replaces lone surrogates and goes on. The grapheme functions step through ICU's
 * boundaries with a small cursor.
 */
#include "shared/domain/text_rules.h"

#include "shared/domain/app_exception.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <memory>

namespace inkvale {

// Looks at one UTF-16 unit, so ideographs beyond U+FFFF, which are stored as surrogate pairs, give
// false for both halves.
bool TextRules::isCjkLetter(char16_t c) {
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x3040 && c <= 0x30FF) ||
           (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF);
}

// The ideographic space U+3000 passes this test and `isWhitespace` as well, so the order of the
// two tests matters to a caller using both.
bool TextRules::isCjkCharacter(char16_t c) {
    return isCjkLetter(c) || (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFFEF);
}

bool TextRules::isWhitespace(char16_t c) {
    switch (c) {
    case 0x0009: case 0x000A: case 0x000B: case 0x000C: case 0x000D: case 0x0020:
    case 0x00A0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F:
    case 0x3000: case 0xFEFF:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

QString TextRules::trim(const QString &text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isWhitespace(text.at(start).unicode())) ++start;
    while (end > start && isWhitespace(text.at(end - 1).unicode())) --end;
    // Untouched text is returned as a shared copy without a new buffer. Text of whitespace alone
    // ends with `start` equal to `end` and gives an empty string.
    return (start == 0 && end == text.size()) ? text : text.mid(start, end - start);
}

QString TextRules::trimLeft(const QString &text) {
    qsizetype start = 0;
    while (start < text.size() && isWhitespace(text.at(start).unicode())) ++start;
    return start == 0 ? text : text.mid(start);
}

QString TextRules::trimRight(const QString &text) {
    qsizetype end = text.size();
    while (end > 0 && isWhitespace(text.at(end - 1).unicode())) --end;
    return end == text.size() ? text : text.left(end);
}

// Empty text counts as blank, as the loop finds nothing against it.
bool TextRules::isBlank(const QString &text) {
    for (const QChar c : text) {
        if (!isWhitespace(c.unicode())) return false;
    }
    return true;
}

// Lists the same characters as `isWhitespace`; change both together, or trimming and patterns will
// disagree about what a space is.
const QString &TextRules::whitespaceClassBody() {
    static const QString body = QStringLiteral(
        "\\t\\n\\x{0B}\\f\\r \\x{00A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}");
    return body;
}

// The caller must make sure that four units exist from `from` on, since `at` doesn't accept an
// index past the end.
static bool textRulesIsHex4(const QString &text, qsizetype from) {
    for (qsizetype k = from; k < from + 4; ++k) {
        const char16_t c = text.at(k).unicode();
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (!hex) return false;
    }
    return true;
}

// Copies the pattern in one pass, keeping track of whether the position is inside a character
// class, because "$", "." and the whitespace escapes are rewritten differently there.
QString TextRules::scriptPattern(const QString &pattern) {
    QString out;
    out.reserve(pattern.size() + 32);
    bool inClass = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('\\') && i + 1 < pattern.size()) {
            const QChar next = pattern.at(i + 1);
            if (next == QLatin1Char('u') && i + 5 < pattern.size() && textRulesIsHex4(pattern, i + 2)) {
                out += QStringLiteral("\\x{") + pattern.mid(i + 2, 4) + QLatin1Char('}');
                // Five here and one from the loop step over the six characters of the escape.
                i += 5;
                continue;
            }
            if (next == QLatin1Char('s')) {
                // Inside a class the set joins the existing brackets: "[\s,]" becomes one class
                // holding the whitespace and the comma. Nested brackets would end the class early.
                out += inClass ? whitespaceClassBody() : QLatin1Char('[') + whitespaceClassBody() + QLatin1Char(']');
            } else if (next == QLatin1Char('S') && !inClass) {
                out += QStringLiteral("[^") + whitespaceClassBody() + QLatin1Char(']');
            } else {
                // Other escapes are copied as a pair, so the character after the backslash never
                // reaches the tests below: "\$" stays a literal dollar and "\]" doesn't close a
                // class.
                out += c;
                out += next;
            }
            ++i;
            continue;
        }
        if (inClass) {
            if (c == QLatin1Char(']')) inClass = false;
            out += c;
        } else if (c == QLatin1Char('[')) {
            inClass = true;
            out += c;
            // A leading "]" or "^]" belongs to the class.
            if (i + 1 < pattern.size() && pattern.at(i + 1) == QLatin1Char('^')) { out += QLatin1Char('^'); ++i; }
            if (i + 1 < pattern.size() && pattern.at(i + 1) == QLatin1Char(']')) { out += QLatin1Char(']'); ++i; }
        } else if (c == QLatin1Char('$')) {
            out += QStringLiteral("\\z");
        } else if (c == QLatin1Char('.')) {
            // A script's "." stops at every line terminator, PCRE2's only at the line feed.
            out += QStringLiteral("[^\\n\\r\\x{2028}\\x{2029}]");
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<qsizetype> TextRules::firstInvalidUtf8Offset(const QByteArray &bytes) {
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        const unsigned char b = data[i];
        if (b < 0x80) { ++i; continue; }
        int length;
        // Bounds for the second byte only; later bytes always span 0x80 to 0xBF. Narrowing them
        // for four lead bytes rules out bad values early: E0 80 80 is overlong and fails against
        // 0xA0, ED A0 80 would be a surrogate and fails against 0x9F, and F4 90 would pass
        // U+10FFFF.
        unsigned char low = 0x80, high = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) { length = 2; }
        else if (b == 0xE0) { length = 3; low = 0xA0; }
        else if (b >= 0xE1 && b <= 0xEC) { length = 3; }
        else if (b == 0xED) { length = 3; high = 0x9F; }
        else if (b >= 0xEE && b <= 0xEF) { length = 3; }
        else if (b == 0xF0) { length = 4; low = 0x90; }
        else if (b >= 0xF1 && b <= 0xF3) { length = 4; }
        else if (b == 0xF4) { length = 4; high = 0x8F; }
        else { return i; }
        // A sequence cut off by the end of the data is reported at its lead byte, and the check
        // keeps the reads below inside the buffer.
        if (i + length > size) return i;
        if (data[i + 1] < low || data[i + 1] > high) return i;
        for (int k = 2; k < length; ++k) {
            if (data[i + k] < 0x80 || data[i + k] > 0xBF) return i;
        }
        i += length;
    }
    return std::nullopt;
}

QString TextRules::decodeUtf8Strict(const QByteArray &bytes) {
    // Checking first matters because `fromUtf8` doesn't fail on bad bytes but puts replacement
    // characters in their place.
    if (const auto offset = firstInvalidUtf8Offset(bytes)) {
        throw AppException(QStringLiteral("invalid_utf8"),
                           QStringLiteral("Invalid UTF-8 byte sequence at offset %1").arg(*offset));
    }
    // A leading byte-order mark stays in the text as U+FEFF; Qt's decoder would drop it.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        return QChar(0xFEFF) + QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    }
    return QString::fromUtf8(bytes);
}

QString TextRules::cutUtf16(const QString &text, qsizetype count) {
    if (count >= text.size()) return text;
    if (count <= 0) return {};
    // Cutting "a" plus an emoji (three units) to 2 would end on the emoji's first half, so `count`
    // drops to 1 and "a" remains.
    if (QChar::isHighSurrogate(text.at(count - 1).unicode())) --count;
    return text.left(count);
}

QString TextRules::cutUtf16Tail(const QString &text, qsizetype count) {
    if (count >= text.size()) return text;
    if (count <= 0) return {};
    qsizetype start = text.size() - count;
    // The mirror case: the last 2 units of an emoji plus "a" would start at index 1, a low
    // surrogate, so the start moves to 2 and "a" remains.
    if (QChar::isLowSurrogate(text.at(start).unicode())) ++start;
    return text.mid(start);
}

bool TextRules::hasLoneSurrogate(const QString &text) {
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c)) {
            // Steps over both halves of a proper pair; otherwise the low half would be taken for a
            // lone one on the next turn.
            if (i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode())) { ++i; continue; }
            return true;
        }
        if (QChar::isLowSurrogate(c)) return true;
    }
    return false;
}

QString TextRules::replaceLoneSurrogates(const QString &text) {
    if (!hasLoneSurrogate(text)) return text;
    // One unit replaces one unit, so the length and the offsets into the text stay the same.
    QString out = text;
    const qsizetype n = out.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = out.at(i).unicode();
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 < n && QChar::isLowSurrogate(out.at(i + 1).unicode())) { ++i; continue; }
            out[i] = QChar(0xFFFD);
        } else if (QChar::isLowSurrogate(c)) {
            out[i] = QChar(0xFFFD);
        }
    }
    return out;
}

QByteArray TextRules::encodeUtf8(const QString &text) { return replaceLoneSurrogates(text).toUtf8(); }

// ICU's character iterator implements the extended grapheme rules in full (flag pairs,
// emoji sequences); Qt 6.4's boundary finder splits regional-indicator pairs.
namespace {
class GraphemeCursor {
public:
    // The ICU string is a read-only alias of the QString's buffer, not a copy, so the text must
    // outlive the cursor and stay unchanged meanwhile. ICU offsets are UTF-16 units too and can be
    // used on the QString directly.
    explicit GraphemeCursor(const QString &text)
        : _text(false, reinterpret_cast<const UChar *>(text.utf16()), static_cast<int32_t>(text.size())) {
        UErrorCode status = U_ZERO_ERROR;
        _iterator.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) _iterator.reset();
        if (_iterator) _iterator->setText(_text);
    }
    // The next boundary after the current one, or -1 at the end.
    qsizetype next() {
        if (!_iterator) return -1;
        const int32_t at = _iterator->next();
        return at == icu::BreakIterator::DONE ? -1 : at;
    }

private:
    // Declared before the iterator so that it is destroyed after it, as the iterator reads from
    // this string.
    icu::UnicodeString _text;
    std::unique_ptr<icu::BreakIterator> _iterator;
};
} // namespace

// The start of the text isn't reported as a boundary, so each step ends one cluster: "e" followed
// by U+0301 yields the boundary 2 and then -1, a count of 1.
qsizetype TextRules::graphemeCount(const QString &text) {
    if (text.isEmpty()) return 0;
    GraphemeCursor cursor(text);
    qsizetype count = 0;
    while (cursor.next() != -1) ++count;
    return count;
}

QString TextRules::graphemePrefix(const QString &text, qsizetype count) {
    if (count <= 0) return {};
    GraphemeCursor cursor(text);
    qsizetype position = 0;
    for (qsizetype seen = 0; seen < count; ++seen) {
        const qsizetype next = cursor.next();
        // The text has no more than `count` clusters left to give, so it is returned whole.
        if (next == -1) return text;
        position = next;
    }
    return text.left(position);
}

} // namespace inkvale
