/*
 * Compiles each pattern on first use and returns the same object afterwards. The scene and
 * dialogue patterns are anchored at both ends and judge a whole text, while the marker and heading
 * patterns are handed out so that callers can read their groups.
 */
#include "features/editor/domain/novel_text_patterns.h"

#include "shared/domain/text_rules.h"

#include <QRegularExpression>

namespace inkvale {

// Each comma inside the line must be followed by "#", and a tag holds no blank: "#A，#B，" matches,
// "#A #B" and "#A，，#B" do not.
static const QRegularExpression &novelSceneParagraphPattern() {
    static const QRegularExpression pattern(
        TextRules::scriptPattern(QStringLiteral("^#[^\\s#，,]+([，,]#[^\\s#，,]+)*[，,]?$")));
    return pattern;
}

// After the name comes whitespace or a parenthesis; later a colon must stand directly before a
// quote mark, and a quote mark must end the text.
static const QRegularExpression &novelDialogueFullPattern() {
    static const QRegularExpression pattern(TextRules::scriptPattern(QStringLiteral(
        "^@([\\u4e00-\\u9fff\\w]+)(?:\\s+|(?=[(\\uFF08]))([(（][^)）]*[)）])?.*[：:][“”\"'].*[“”\"']$")));
    return pattern;
}

bool isSceneParagraphText(const QString &text) {
    qsizetype end = text.size();
    while (end > 0) {
        const char16_t c = text.at(end - 1).unicode();
        if (c != u' ' && c != u'\t' && c != 0x3000) break;
        --end;
    }
    return novelSceneParagraphPattern().match(QStringView(text).left(end)).hasMatch();
}

bool isDialogueText(const QString &text) { return novelDialogueFullPattern().match(text).hasMatch(); }

const QRegularExpression &novelMarkerPattern() {
    // A hyphen between name characters joins the name ("#Before-dawn" is one tag); one at its
    // end is not part of it.
    static const QRegularExpression pattern(TextRules::scriptPattern(
        QStringLiteral("(^|\\s)[@#]([\\u4e00-\\u9fff\\w]+(?:-[\\u4e00-\\u9fff\\w]+)*)")));
    return pattern;
}

const QRegularExpression &novelHeadingPrefixPattern() {
    static const QRegularExpression pattern(TextRules::scriptPattern(QStringLiteral("^(#{1,6})[ \\t\\u3000]+")));
    return pattern;
}

} // namespace inkvale
