/*
 * Picks the prompt language in one pass that counts CJK characters and words of other letters,
 * then compares their shares.
 */
#include "features/ai/domain/prompt_language.h"

#include "shared/domain/text_rules.h"

#include <QChar>

namespace inkvale {

PromptLanguage promptLanguageOf(QStringView text) {
    qint64 cjk = 0;
    qint64 words = 0;
    bool inWord = false;
    for (const QChar c : text) {
        if (TextRules::isCjkLetter(c.unicode())) {
            ++cjk;
            // An apostrophe or combining mark only continues a word, so "don't" counts once; a
            // digit ends it, so "a1b" counts twice.
            inWord = false;
        } else if (c.isLetter() || (inWord && (c.isMark() || c == QLatin1Char('\'') || c == QChar(0x2019)))) {
            if (!inWord) ++words;
            inWord = true;
        } else {
            inWord = false;
        }
    }
    if (cjk + words == 0) return PromptLanguage::chinese;
    return double(cjk) >= promptChineseShareThreshold * double(cjk + words) ? PromptLanguage::chinese
                                                                            : PromptLanguage::english;
}

} // namespace inkvale
