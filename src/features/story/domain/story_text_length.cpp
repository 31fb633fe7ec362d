/*
 * Measures short texts in length units and cuts them to a limit. Both operations walk the code
 * points with one cursor and remember whether the last one was Latin-like, so a run is paid for by
 * its first character. Sharing the unit rule keeps them in step: a cut text never counts more than
 * its limit.
 */
#include "features/story/domain/story_text_length.h"

#include "shared/domain/text_rules.h"

namespace inkvale {

namespace {

bool storyLengthIsCjkLike(char32_t c) {
    return (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x3040 && c <= 0x30FF) ||
           (c >= 0xAC00 && c <= 0xD7AF);
}

bool storyLengthIsLatinLike(char32_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
           (c >= 0x00C0 && c <= 0x024F);
}

// Walks code points: a surrogate pair is one, a lone surrogate stands for itself.
class StoryLengthCursor {
public:
    // Only a reference is kept, so the text must outlive the cursor.
    explicit StoryLengthCursor(const QString &text) : _text(text) {}
    bool atEnd() const { return _at >= _text.size(); }
    qsizetype position() const { return _at; }
    // Requires `atEnd()` to be false. A pair advances by two units, so `position()` never falls
    // inside one.
    char32_t next() {
        const char16_t high = _text.at(_at).unicode();
        if (QChar::isHighSurrogate(high) && _at + 1 < _text.size() &&
            QChar::isLowSurrogate(_text.at(_at + 1).unicode())) {
            const char16_t low = _text.at(_at + 1).unicode();
            _at += 2;
            return QChar::surrogateToUcs4(high, low);
        }
        ++_at;
        return high;
    }

private:
    const QString &_text;
    qsizetype _at = 0;
};

// The units one code point adds, given whether the previous one was Latin-like.
int storyLengthUnits(char32_t c, bool previousLatin) {
    // "再见Qt6 ok" counts 4: one for each ideograph, one for "Qt6", none for the space and one for
    // "ok".
    if (storyLengthIsCjkLike(c)) return 1;
    if (storyLengthIsLatinLike(c)) return previousLatin ? 0 : 1;
    return 0;
}

} // namespace

int StoryTextLength::count(const QString &text) {
    int units = 0;
    bool previousLatin = false;
    StoryLengthCursor cursor(text);
    while (!cursor.atEnd()) {
        const char32_t c = cursor.next();
        units += storyLengthUnits(c, previousLatin);
        previousLatin = storyLengthIsLatinLike(c);
    }
    return units;
}

QString StoryTextLength::forPrompt(const QString &text, int maxUnits) {
    if (maxUnits < 1) return {};
    int units = 0;
    int codePoints = 0;
    bool previousLatin = false;
    StoryLengthCursor cursor(text);
    qsizetype end = 0;
    // Free characters use up no units, so the code point limit is what stops a long run of
    // punctuation.
    while (!cursor.atEnd() && codePoints < 500) {
        const char32_t c = cursor.next();
        const int added = storyLengthUnits(c, previousLatin);
        // Tested before `end` moves, so the cut stays behind the last accepted character. With a
        // limit of 2, "a b c" stops at "c" and the trimmed result is "a b".
        if (units + added > maxUnits) break;
        units += added;
        previousLatin = storyLengthIsLatinLike(c);
        ++codePoints;
        end = cursor.position();
    }
    return TextRules::trimRight(text.left(end));
}

} // namespace inkvale
