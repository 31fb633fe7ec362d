/*
 * Decides whether form text is acceptable by its length or, for email addresses, by its shape. The
 * length rules share one helper, which counts through visibleLength, so trimming and counting are
 * the same for all of them. isEmail stands apart: it trims too, but measures UTF-16 units and
 * matches a pattern.
 */
#include "shared/domain/form_input_rules.h"

#include "shared/domain/text_rules.h"

#include <QRegularExpression>

namespace inkvale {

namespace {
// A lower bound of 1 therefore rejects text of white space alone, while a lower bound of 0 accepts
// it.
bool formRulesLengthWithin(const QString &text, qsizetype low, qsizetype high) {
    const qsizetype length = FormInputRules::visibleLength(text);
    return length >= low && length <= high;
}
} // namespace

qsizetype FormInputRules::visibleLength(const QString &text) { return TextRules::graphemeCount(TextRules::trim(text)); }

bool FormInputRules::isPenName(const QString &text) { return formRulesLengthWithin(text, 1, 30); }

bool FormInputRules::isEmail(const QString &text) {
    static const QRegularExpression pattern(TextRules::scriptPattern(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$")));
    const QString trimmed = TextRules::trim(text);
    // The size is tested first, so an overlong text never reaches the pattern.
    return trimmed.size() <= 254 && pattern.match(trimmed).hasMatch();
}

bool FormInputRules::isBio(const QString &text) { return formRulesLengthWithin(text, 0, 200); }
bool FormInputRules::isPrivateMessage(const QString &text) { return formRulesLengthWithin(text, 1, 1000); }
bool FormInputRules::isComment(const QString &text) { return formRulesLengthWithin(text, 1, 500); }
bool FormInputRules::isForumTitle(const QString &text) { return formRulesLengthWithin(text, 2, 50); }
bool FormInputRules::isForumContent(const QString &text) { return formRulesLengthWithin(text, 1, 10000); }
bool FormInputRules::isCommunityName(const QString &text) { return formRulesLengthWithin(text, 2, 8); }
bool FormInputRules::isCommunityDescription(const QString &text) { return formRulesLengthWithin(text, 12, 48); }
bool FormInputRules::isFeedbackTitle(const QString &text) { return formRulesLengthWithin(text, 1, 200); }
bool FormInputRules::isFeedbackDetails(const QString &text) { return formRulesLengthWithin(text, 1, 4000); }
bool FormInputRules::isFeedbackContent(const QString &text) { return formRulesLengthWithin(text, 1, 5000); }

} // namespace inkvale
