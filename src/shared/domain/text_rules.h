#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace inkvale {

// The text rules every subsystem shares. Trimming, blank tests and "\s" in patterns follow
// the ECMAScript whitespace set (it includes U+00A0, U+3000 and U+FEFF, unlike Qt's).
class TextRules {
public:
    static bool isWhitespace(char16_t c);
    static QString trim(const QString &text);
    static QString trimLeft(const QString &text);
    static QString trimRight(const QString &text);
    static bool isBlank(const QString &text);
    // CJK script: ideographs (U+3400–U+4DBF, U+4E00–U+9FFF, U+F900–U+FAFF), kana
    // (U+3040–U+30FF) and hangul syllables (U+AC00–U+D7AF), as the word count knows them.
    static bool isCjkLetter(char16_t c);
    // CJK letters, the CJK symbols and punctuation (U+3000–U+303F) and the full-width forms
    // (U+FF00–U+FFEF): text written without spaces between words.
    static bool isCjkCharacter(char16_t c);

    // The whitespace set as the body of a PCRE2 character class (without brackets).
    static const QString &whitespaceClassBody();

    // Rewrites a script-style pattern for QRegularExpression: "\s" and "\S" use the set
    // above, an unescaped "$" outside a class becomes "\z" (PCRE2's "$" also matches
    // before a final line feed), "." excludes every line terminator and "\uXXXX" becomes
    // "\x{XXXX}". Not for patterns meant to be multi-line.
    static QString scriptPattern(const QString &pattern);

    // Strict UTF-8: the byte offset of the first invalid sequence, or nothing when the
    // bytes are well formed (overlong forms, surrogates and values past U+10FFFF count
    // as invalid).
    static std::optional<qsizetype> firstInvalidUtf8Offset(const QByteArray &bytes);
    // Decodes well-formed UTF-8 and keeps a leading byte-order mark as U+FEFF; throws an
    // AppException with the code "invalid_utf8" otherwise. Never repairs.
    static QString decodeUtf8Strict(const QByteArray &bytes);

    // Replaces unpaired UTF-16 surrogates by U+FFFD, so a text re-read from disk hashes
    // the same as the one written.
    static QString replaceLoneSurrogates(const QString &text);
    static bool hasLoneSurrogate(const QString &text);
    // UTF-8 bytes of the text after replacing unpaired surrogates.
    static QByteArray encodeUtf8(const QString &text);

    // The first `count` UTF-16 units, one fewer when the cut would end on a high surrogate:
    // a lone half would turn into "?" or U+FFFD once encoded.
    static QString cutUtf16(const QString &text, qsizetype count);
    // The last `count` UTF-16 units, one fewer when the cut would start on a low surrogate.
    static QString cutUtf16Tail(const QString &text, qsizetype count);

    // Extended grapheme clusters, as a reader counts characters.
    static qsizetype graphemeCount(const QString &text);
    // The first `count` grapheme clusters.
    static QString graphemePrefix(const QString &text, qsizetype count);
};

} // namespace inkvale
