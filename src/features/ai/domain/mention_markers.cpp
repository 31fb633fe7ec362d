/*
 * Extracts the names and tags an author marked in a text and produces the same text without the
 * signs. Two patterns of the same shape, one per sign, serve both the collecting and the removing:
 * group 1 is what stood before the sign and group 2 is the word. The patterns are built once, on
 * first use.
 */
#include "features/ai/domain/mention_markers.h"

#include <QRegularExpression>
#include <QSet>

namespace inkvale {

namespace {

// ASCII "\w" (no Unicode properties); a name is up to 20 CJK ideographs, ASCII letters or
// digits, "_" or the middle dot.
const QRegularExpression &namePattern() {
    static const QRegularExpression pattern = [] {
        // Because "\w" is ASCII here, a CJK character directly before the sign still allows a
        // marker, whereas "a@b" and "@@b" mark nothing. A longer run of name characters gives its
        // first 20 as the name.
        QRegularExpression compiled(QStringLiteral("(^|[^\\w@])@([\\x{4e00}-\\x{9fff}A-Za-z0-9_\\x{00b7}]{1,20})"));
        compiled.optimize();
        return compiled;
    }();
    return pattern;
}

const QRegularExpression &tagPattern() {
    static const QRegularExpression pattern = [] {
        QRegularExpression compiled(QStringLiteral("(^|[^\\w#])#([\\x{4e00}-\\x{9fff}A-Za-z0-9_\\x{00b7}]{1,20})"));
        compiled.optimize();
        return compiled;
    }();
    return pattern;
}

const QRegularExpression &doubleSpacePattern() {
    static const QRegularExpression pattern = [] {
        QRegularExpression compiled(QStringLiteral("[ \\t]{2,}"));
        compiled.optimize();
        return compiled;
    }();
    return pattern;
}

QStringList markedWords(const QString &text, const QRegularExpression &pattern) {
    QStringList words;
    QSet<QString> seen;
    QRegularExpressionMatchIterator matches = pattern.globalMatch(text);
    while (matches.hasNext()) {
        QString word = matches.next().captured(2);
        // Repeats are found by exact text, so "@Lin" and "@lin" are two names.
        if (seen.contains(word)) continue;
        seen.insert(word);
        words << std::move(word);
    }
    return words;
}

// Every match replaced by its group 1 and group 2: the sign goes, what stood before stays.
QString withoutSigns(const QString &text, const QRegularExpression &pattern) {
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    QRegularExpressionMatchIterator matches = pattern.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        // In "Ask @Lin" the match starts at the space, so "Ask" is copied first, then the space
        // and "Lin", giving "Ask Lin".
        out += QStringView(text).mid(from, match.capturedStart(0) - from);
        out += match.capturedView(1);
        out += match.capturedView(2);
        from = match.capturedEnd(0);
    }
    // A match holds at least the sign and one character, so its end is never 0 and 0 here means no
    // match.
    if (from == 0) return text;
    out += QStringView(text).mid(from);
    return out;
}

} // namespace

const MentionMarkers &MentionMarkers::empty() {
    static const MentionMarkers value;
    return value;
}

MentionMarkers MentionMarkers::parse(const std::optional<QString> &text) {
    if (!text || text->isEmpty()) return empty();
    MentionMarkers markers;
    // Both lists are read from the untouched text, before any sign is removed.
    markers.names = markedWords(*text, namePattern());
    markers.tags = markedWords(*text, tagPattern());
    QString plain = withoutSigns(withoutSigns(*text, namePattern()), tagPattern());
    // Line breaks are not part of the pattern and survive, as does a single tab.
    plain.replace(doubleSpacePattern(), QStringLiteral(" "));
    markers.plainText = std::move(plain);
    return markers;
}

} // namespace inkvale
