#pragma once

#include <QRegularExpression>
#include <QString>

namespace inkvale {

// The reader's patterns follow the script rules of TextRules ("\s" is the ECMAScript
// whitespace set, "\w" is [A-Za-z0-9_]). Store chapters are outside input, so every pattern
// carries a match limit: a line that would cost more reads as no match.
QRegularExpression readerPattern(const QString &scriptPattern, bool multiline = false);

// Every non-overlapping match replaced by what `replacement` makes of it, left to right.
template <typename Replacement>
QString readerReplaceEach(const QString &text, const QRegularExpression &pattern, Replacement replacement) {
    QRegularExpressionMatchIterator it = pattern.globalMatch(text);
    if (!it.hasNext()) return text;
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        out += QStringView(text).mid(copied, match.capturedStart() - copied);
        out += replacement(match);
        copied = match.capturedEnd();
    }
    out += QStringView(text).mid(copied);
    return out;
}

// Every match removed.
QString readerRemoveAll(const QString &text, const QRegularExpression &pattern);

} // namespace inkvale
