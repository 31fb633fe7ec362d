#include "features/reader/domain/reader_text_patterns.h"

#include "shared/domain/text_rules.h"

namespace inkvale {

namespace {

// Far above what a real chapter line needs (a 200,000-unit line takes about one step per
// unit), far below the ten million steps a backtracking line can burn.
constexpr int readerPatternMatchLimit = 2'000'000;

} // namespace

QRegularExpression readerPattern(const QString &scriptPattern, bool multiline) {
    QRegularExpression pattern(QStringLiteral("(*LIMIT_MATCH=%1)").arg(readerPatternMatchLimit) +
                               TextRules::scriptPattern(scriptPattern));
    if (multiline) pattern.setPatternOptions(QRegularExpression::MultilineOption);
    pattern.optimize();
    return pattern;
}

QString readerRemoveAll(const QString &text, const QRegularExpression &pattern) {
    return readerReplaceEach(text, pattern, [](const QRegularExpressionMatch &) { return QString(); });
}

} // namespace inkvale
