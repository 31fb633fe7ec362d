#pragma once

#include <QString>

namespace inkvale {

// Length units for short texts: every CJK-like character is one unit and every run of
// Latin-like letters and digits (accented Latin included) is one unit; punctuation, spaces
// and other scripts are free. Limits such as the 20-unit world-rule title use it.
class StoryTextLength {
public:
    static int count(const QString &text);
    // The text cut to at most `maxUnits` units and at most 500 code points, without
    // trailing white space.
    static QString forPrompt(const QString &text, int maxUnits = 200);
};

} // namespace inkvale
