#include "features/reader/domain/reader_markdown_normalizer.h"

#include "features/reader/domain/reader_text_patterns.h"
#include "shared/domain/text_rules.h"

#include <QStringList>

#include <cstring>

namespace inkvale {

namespace {

// A name of a story reference: CJK ideographs and [A-Za-z0-9_].
bool isReferenceNameChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x4E00 && u <= 0x9FFF) || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
           (u >= u'0' && u <= u'9') || u == u'_';
}

// Called for nearly every character: ASCII is decided here.
inline bool isWhitespace(QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x80) return u == u' ' || (u >= u'\t' && u <= u'\r');
    return TextRules::isWhitespace(u);
}

// Copies a text with parts left out or replaced by shorter ones: the pieces go into one
// buffer of the source's size, made at the first change.
class ShrinkingCopy {
public:
    explicit ShrinkingCopy(const QString &source) : _source(source) {}

    // The source from where the last change stopped up to `start`, then the replacement; the
    // source resumes at `end`.
    void replace(qsizetype start, qsizetype end, QStringView replacement) {
        _put(QStringView(_source).mid(_copied, start - _copied));
        _put(replacement);
        _copied = end;
    }
    qsizetype copied() const { return _copied; }
    QString finish() {
        if (!_changed) return _source;
        _put(QStringView(_source).mid(_copied));
        _out.truncate(_size);
        return _out;
    }

private:
    void _put(QStringView piece) {
        if (!_changed) {
            _out = QString(_source.size(), Qt::Uninitialized);
            _changed = true;
        }
        // An empty piece (a removal) may have no data at all: nothing to copy.
        if (piece.isEmpty()) return;
        if (_size + piece.size() > _out.size()) _out.resize(_size + piece.size());
        std::memcpy(static_cast<void *>(_out.data() + _size), piece.data(), size_t(piece.size()) * sizeof(QChar));
        _size += piece.size();
    }

    const QString &_source;
    QString _out;
    qsizetype _copied = 0;
    qsizetype _size = 0;
    bool _changed = false;
};

// The script rules' line terminators never stand inside a line marker's blanks.
const QString &inLineBlank() {
    static const QString blank = QStringLiteral(
        "[\\t\\x{0B}\\f \\x{00A0}\\x{1680}\\x{2000}-\\x{200A}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]");
    return blank;
}

// What "\s*[<open>]\s*" removes, every match left to right, scanned once.
QString removeParenthesesWithBlanks(const QString &text, char16_t ascii, char16_t fullWidth) {
    ShrinkingCopy copy(text);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c != ascii && c != fullWidth) continue;
        qsizetype start = i;
        while (start > copy.copied() && isWhitespace(text.at(start - 1))) --start;
        qsizetype end = i + 1;
        while (end < text.size() && isWhitespace(text.at(end))) ++end;
        copy.replace(start, end, {});
        i = end - 1;
    }
    return copy.finish();
}

// What "\s+@([\u4e00-\u9fff\w]+)\s+" matches, every match left to right, scanned once: the
// blanks before an "@" belong to the match only when a name and blanks follow it.
QString replaceSpacedMentions(const QString &text) {
    ShrinkingCopy copy(text);
    qsizetype from = 0;
    while (true) {
        const qsizetype at = text.indexOf(QLatin1Char('@'), from);
        if (at < 0) break;
        qsizetype start = at;
        while (start > copy.copied() && isWhitespace(text.at(start - 1))) --start;
        qsizetype nameEnd = at + 1;
        while (nameEnd < text.size() && isReferenceNameChar(text.at(nameEnd))) ++nameEnd;
        qsizetype end = nameEnd;
        while (end < text.size() && isWhitespace(text.at(end))) ++end;
        if (start == at || nameEnd == at + 1 || end == nameEnd) {
            from = at + 1;
            continue;
        }
        copy.replace(start, end, _readerMentionSpacingReplacement(text.mid(at + 1, nameEnd - at - 1), true));
        from = end;
    }
    return copy.finish();
}

// What "!\[([^\]]*)\]\(([^)]+)\)" (image) or "\[([^\]]+)\]\(([^)]+)\)" (link) matches,
// replaced by the trimmed group 1, scanned once. Every opening before the same "]" shares
// its fate, so a failed closing moves the scan past it.
QString replaceBracketTargets(const QString &text, bool image) {
    const QString opener = image ? QStringLiteral("![") : QStringLiteral("[");
    const qsizetype openerLength = opener.size();
    ShrinkingCopy copy(text);
    qsizetype from = 0;
    while (true) {
        const qsizetype start = text.indexOf(opener, from);
        if (start < 0) break;
        const qsizetype labelStart = start + openerLength;
        const qsizetype close = text.indexOf(QLatin1Char(']'), labelStart);
        if (close < 0) break;
        if (!image && close == labelStart) {
            from = start + 1;
            continue;
        }
        if (close + 1 < text.size() && text.at(close + 1) == QLatin1Char('(')) {
            const qsizetype targetEnd = text.indexOf(QLatin1Char(')'), close + 2);
            if (targetEnd < 0) break;
            if (targetEnd > close + 2) {
                copy.replace(start, targetEnd + 1, TextRules::trim(text.mid(labelStart, close - labelStart)));
                from = targetEnd + 1;
                continue;
            }
        }
        from = close + 1;
    }
    return copy.finish();
}

// What "<open>([^<close>]+)<close>" matches (code: "`([^`]+)`", italic: "\*([^*]+)\*"),
// replaced by group 1, scanned once.
QString replaceDelimited(const QString &text, QChar delimiter) {
    // One walk: an opening waits for the next delimiter, which closes it unless it follows at
    // once (then it opens again).
    ShrinkingCopy copy(text);
    qsizetype open = -1;
    const QChar *data = text.constData();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (data[i] != delimiter) continue;
        if (open < 0 || i == open + 1) {
            open = i;
            continue;
        }
        copy.replace(open, i + 1, QStringView(text).mid(open + 1, i - open - 1));
        open = -1;
    }
    return copy.finish();
}

// What "\*\*([^*]+)\*\*" matches, replaced by group 1, scanned once.
QString replaceBold(const QString &text) {
    static const QString marker = QStringLiteral("**");
    ShrinkingCopy copy(text);
    qsizetype from = 0;
    while (true) {
        const qsizetype open = text.indexOf(marker, from);
        if (open < 0) break;
        const qsizetype close = text.indexOf(QLatin1Char('*'), open + 2);
        if (close < 0) break;
        if (close == open + 2 || close + 1 >= text.size() || text.at(close + 1) != QLatin1Char('*')) {
            from = open + 1;
            continue;
        }
        copy.replace(open, close + 2, QStringView(text).mid(open + 2, close - open - 2));
        from = close + 2;
    }
    return copy.finish();
}

bool containsPair(const QString &text, char16_t first, char16_t second) {
    const QChar *data = text.constData();
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (data[i].unicode() == second && data[i - 1].unicode() == first) return true;
    }
    return false;
}

bool isReferenceMarker(QChar c) { return c == QLatin1Char('@') || c == QLatin1Char('#'); }

// The end of the name of a reference "[@#][\u4e00-\u9fff\w]+" whose marker stands at `at`;
// `at` itself when no name follows.
qsizetype referenceEnd(const QString &text, qsizetype at) {
    qsizetype end = at + 1;
    while (end < text.size() && isReferenceNameChar(text.at(end))) ++end;
    return end == at + 1 ? at : end;
}

// Drops the marker of every reference the rule takes, left to right: "@name" for '@', "#name"
// for '#', and for `standing` a marker of either kind with white space or an edge on both sides.
QString dropReferenceMarkers(const QString &text, QChar marker, bool standing) {
    ShrinkingCopy copy(text);
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        const bool candidate = standing ? isReferenceMarker(c) : c == marker;
        if (!candidate) {
            ++i;
            continue;
        }
        const qsizetype end = referenceEnd(text, i);
        const bool taken = end > i && (!standing || ((i == 0 || isWhitespace(text.at(i - 1))) &&
                                                      (end == text.size() || isWhitespace(text.at(end)))));
        if (!taken) {
            ++i;
            continue;
        }
        copy.replace(i, i + 1, {});
        i = end;
    }
    return copy.finish();
}

// Runs of two or more spaces become one.
QString collapseSpaceRuns(const QString &text) {
    if (!containsPair(text, u' ', u' ')) return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char(' ') && i > 0 && text.at(i - 1) == QLatin1Char(' ')) continue;
        out += text.at(i);
    }
    return out;
}

bool isReferenceSeparator(QChar c) {
    return isWhitespace(c) || c == QLatin1Char(',') || c == QChar(0xFF0C) || c == QChar(0x3001);
}

QStringView trimmedView(QStringView text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isWhitespace(text.at(start))) ++start;
    while (end > start && isWhitespace(text.at(end - 1))) --end;
    return text.mid(start, end - start);
}


// Only lines that start like a key, "::text" or "placeholder" can be metadata lines.
bool mayBeMetadataLine(QStringView line) {
    if (line.isEmpty()) return false;
    const char16_t first = line.at(0).unicode();
    return (first >= u'a' && first <= u'z') || first == u'_' || first == u':' || first == u'P';
}


} // namespace

QString _replaceReaderFencedBlocks(const QString &text) {
    static const QString fence = QStringLiteral("```");
    static const QString closer = QStringLiteral("\n```");
    ShrinkingCopy copy(text);
    qsizetype from = 0;
    while (true) {
        const qsizetype start = text.indexOf(fence, from);
        if (start < 0) break;
        qsizetype lineEnd = start + 3;
        while (lineEnd < text.size() && text.at(lineEnd) != QLatin1Char('\n') && text.at(lineEnd) != QLatin1Char('`')) {
            ++lineEnd;
        }
        if (lineEnd >= text.size()) break;
        if (text.at(lineEnd) != QLatin1Char('\n')) {
            from = start + 1;
            continue;
        }
        // Once no closer follows, none follows any later opening either: stop instead of
        // scanning the rest of the text again for each of them.
        const qsizetype end = text.indexOf(closer, lineEnd + 1);
        if (end < 0) break;
        const QString language = TextRules::trim(text.mid(start + 3, lineEnd - start - 3)).toLower();
        const QString body = TextRules::trim(text.mid(lineEnd + 1, end - lineEnd - 1));
        from = end + closer.size();
        copy.replace(start, from, _shouldDropFencedBlock(body, language) ? QStringView() : QStringView(body));
    }
    return copy.finish();
}

bool _isReaderMetadataLine(const QString &trimmedLine) {
    if (trimmedLine == QStringLiteral("::text")) return true;
    if (trimmedLine.compare(QStringLiteral("placeholder"), Qt::CaseInsensitive) == 0) return true;
    if (trimmedLine.isEmpty()) return false;
    const char16_t first = trimmedLine.at(0).unicode();
    if (!((first >= u'a' && first <= u'z') || first == u'_')) return false;
    static const QRegularExpression pattern = readerPattern(QStringLiteral(R"(^[a-z_][a-z0-9_]{0,40}\s*[:=]\s*.+$)"));
    return pattern.match(trimmedLine).hasMatch();
}

bool _looksLikeReaderMetadataBlock(const QString &text) {
    qsizetype lines = 0;
    qsizetype metadata = 0;
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        const QString line = TextRules::trim(raw);
        if (line.isEmpty()) continue;
        ++lines;
        if (_isReaderMetadataLine(line)) ++metadata;
    }
    if (lines == 0) return false;
    return metadata >= std::max<qsizetype>(2, lines - 1);
}

bool _shouldDropFencedBlock(const QString &body, const QString &language) {
    const QString trimmed = TextRules::trim(body);
    if (trimmed.isEmpty()) return true;
    static const QStringList metadataLanguages = {QStringLiteral("text"), QStringLiteral("metadata"),
                                                  QStringLiteral("yaml"), QStringLiteral("yml"), QStringLiteral("json")};
    if (metadataLanguages.contains(language) && _looksLikeReaderMetadataBlock(trimmed)) return true;
    if (trimmed.toLower().contains(QStringLiteral("placeholder")) && _looksLikeReaderMetadataBlock(body)) return true;
    return false;
}

QString _removeReaderLineMarkers(const QString &text) {
    static const QRegularExpression heading =
        readerPattern(QStringLiteral("^") + inLineBlank() + QStringLiteral("{0,3}#{1,6}") + inLineBlank() +
                          QStringLiteral("+"),
                      true);
    static const QRegularExpression quote =
        readerPattern(QStringLiteral("^") + inLineBlank() + QStringLiteral("{0,3}>") + inLineBlank() +
                          QStringLiteral("?"),
                      true);
    QString out = text.contains(QLatin1Char('#')) ? readerRemoveAll(text, heading) : text;
    if (out.contains(QLatin1Char('>'))) out = readerRemoveAll(out, quote);
    return out;
}

QString _stripReaderInlineMarkers(const QString &text) {
    QString out = text;
    if (containsPair(out, u']', u'(')) {
        out = replaceBracketTargets(out, true);
        out = replaceBracketTargets(out, false);
    }
    if (out.contains(QLatin1Char('*'))) {
        out = replaceBold(out);
        out = replaceDelimited(out, QLatin1Char('*'));
    }
    if (out.contains(QLatin1Char('`'))) out = replaceDelimited(out, QLatin1Char('`'));
    return out;
}

bool _shouldKeepVisibleLine(const QString &line) {
    const QString trimmed = TextRules::trim(line);
    if (trimmed.isEmpty()) return true;
    return !_isReaderMetadataLine(trimmed);
}

bool _looksLikeSceneParagraph(const QString &line) {
    // The same language as "^#\S+([,\uFF0C ]+#\S+)*[,\uFF0C ]*$", decided token by token:
    // the pattern itself backtracks exponentially on lines like "#a,#a,...,#a b".
    if (line.isEmpty() || line.at(0) != QLatin1Char('#')) return false;
    bool first = true;
    qsizetype i = 0;
    while (i < line.size()) {
        if (line.at(i) == QLatin1Char(' ')) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < line.size() && line.at(end) != QLatin1Char(' ')) {
            if (isWhitespace(line.at(end))) return false;
            ++end;
        }
        qsizetype head = i;
        if (!first) {
            while (head < end && (line.at(head) == QLatin1Char(',') || line.at(head) == QChar(0xFF0C))) ++head;
        }
        // A later token of commas only separates; any other token is "#" and a name.
        if (first || head < end) {
            if (line.at(head) != QLatin1Char('#') || end - head < 2) return false;
        }
        first = false;
        i = end;
    }
    return true;
}

QString _normalizeSceneParagraph(const QString &line) {
    // Group 1 of every "#([^\s,\uFF0C]+)".
    QStringList names;
    qsizetype i = 0;
    while (i < line.size()) {
        if (line.at(i) != QLatin1Char('#')) {
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        while (end < line.size() && !isWhitespace(line.at(end)) && line.at(end) != QLatin1Char(',') &&
               line.at(end) != QChar(0xFF0C)) {
            ++end;
        }
        if (end > i + 1) {
            names << line.mid(i + 1, end - i - 1);
            i = end;
        } else {
            ++i;
        }
    }
    return names.join(QChar(0xFF0C));
}

bool _looksLikeStoryReferenceOnlyLine(const QString &line) {
    // Removing every "[@#][\u4e00-\u9fff\w]+" and then every "[\s,\uFF0C\u3001]+" leaves
    // nothing: whatever no reference covers is a separator.
    bool anyReference = false;
    qsizetype i = 0;
    while (i < line.size()) {
        if (isReferenceMarker(line.at(i))) {
            const qsizetype end = referenceEnd(line, i);
            if (end > i) {
                anyReference = true;
                i = end;
                continue;
            }
        }
        if (!isReferenceSeparator(line.at(i))) return false;
        ++i;
    }
    return anyReference;
}

QString _normalizeReferenceOnlyLine(const QString &line) {
    QStringList names;
    qsizetype i = 0;
    while (i < line.size()) {
        const qsizetype end = isReferenceMarker(line.at(i)) ? referenceEnd(line, i) : i;
        if (end > i) {
            names << line.mid(i + 1, end - i - 1);
            i = end;
        } else {
            ++i;
        }
    }
    return names.join(QChar(0x3001));
}

QString _normalizeDialogueParagraph(const QString &line) {
    static const QRegularExpression speaker = readerPattern(QStringLiteral(R"(^@([\u4e00-\u9fff\w]+)\s+)"));
    QString out = line;
    const QRegularExpressionMatch match = speaker.match(out);
    if (match.hasMatch()) {
        out = _readerMentionSpacingReplacement(match.captured(1), false) + out.mid(match.capturedEnd());
    }
    out = removeParenthesesWithBlanks(out, u'(', 0xFF08);
    out = removeParenthesesWithBlanks(out, u')', 0xFF09);
    return _normalizeInlineStoryReferences(out);
}

QString _normalizeInlineStoryReferences(const QString &line) {
    QString out = line;
    if (out.contains(QLatin1Char('@'))) {
        out = replaceSpacedMentions(out);
        out = dropReferenceMarkers(out, QLatin1Char('@'), false);
    }
    if (out.contains(QLatin1Char('#'))) out = dropReferenceMarkers(out, QLatin1Char('#'), false);
    if (out.contains(QLatin1Char('#')) || out.contains(QLatin1Char('@'))) out = dropReferenceMarkers(out, QChar(), true);
    return TextRules::trim(collapseSpaceRuns(out));
}

bool _looksLikeLatinWordMention(const QString &name) {
    static const QRegularExpression latin = readerPattern(QStringLiteral(R"(^[A-Za-z0-9]+(?:[._-][A-Za-z0-9]+)*$)"));
    return latin.match(name).hasMatch();
}

QString _readerMentionSpacingReplacement(const QString &name, bool leadingSpace) {
    const QString trimmed = TextRules::trim(name);
    if (trimmed.isEmpty()) return {};
    if (_looksLikeLatinWordMention(trimmed)) {
        return (leadingSpace ? QStringLiteral(" ") : QString()) + trimmed + QLatin1Char(' ');
    }
    return trimmed;
}

QString _normalizeReaderVisibleLine(const QString &line) {
    const QString trimmed = TextRules::trim(line);
    if (trimmed.isEmpty()) return {};
    const bool hasHash = trimmed.contains(QLatin1Char('#'));
    if (!hasHash && !trimmed.contains(QLatin1Char('@'))) return _normalizeInlineStoryReferences(trimmed);
    if (hasHash && _looksLikeSceneParagraph(trimmed)) return _normalizeSceneParagraph(trimmed);
    if (_looksLikeStoryReferenceOnlyLine(trimmed)) return _normalizeReferenceOnlyLine(trimmed);
    if (trimmed.startsWith(QLatin1Char('@'))) return _normalizeDialogueParagraph(trimmed);
    return _normalizeInlineStoryReferences(trimmed);
}

QString normalizeReaderMarkdown(const QString &markdown) {
    // A few quick searches tell which whole-text steps can change anything.
    const bool carriageReturn = markdown.contains(QLatin1Char('\r'));
    const bool backtick = markdown.contains(QLatin1Char('`'));
    const bool marker = markdown.contains(QLatin1Char('#')) || markdown.contains(QLatin1Char('>')) ||
                        markdown.contains(QLatin1Char('(')) || markdown.contains(QLatin1Char('*'));
    QString text = markdown;
    if (carriageReturn) {
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    }
    if (backtick) text = _replaceReaderFencedBlocks(text);
    if (backtick || marker) {
        text = _removeReaderLineMarkers(text);
        text = _stripReaderInlineMarkers(text);
    }

    // Line by line, in place: most lines of prose hold nothing to change and stay where they
    // are. Visible lines are trimmed, so joining them, folding runs of blank lines into one and
    // trimming the whole come down to: no blank line at either end, at most one between two
    // lines. No rule lengthens a line and the line breaks written are never more than those
    // read, so what is written never overtakes what is still to be read.
    QChar *data = text.data();
    const qsizetype size = text.size();
    qsizetype written = 0;
    bool anyLine = false;
    bool pendingBlank = false;
    const auto write = [&](QStringView part) {
        // Mostly a line that stays where it is.
        if (part.data() != data + written) {
            std::memmove(static_cast<void *>(data + written), part.data(), size_t(part.size()) * sizeof(QChar));
        }
        written += part.size();
    };
    static constexpr QStringView lineBreak = u"\n";
    static constexpr QStringView blankLine = u"\n\n";
    for (qsizetype lineStart = 0; lineStart <= size;) {
        // A line without references and without runs of spaces is plain prose: no rule
        // changes it but the trim.
        qsizetype lineEnd = lineStart;
        bool plain = true;
        for (; lineEnd < size; ++lineEnd) {
            const char16_t u = data[lineEnd].unicode();
            if (u == u'\n') break;
            if (u == u'@' || u == u'#' || (u == u' ' && lineEnd > lineStart && data[lineEnd - 1] == QLatin1Char(' '))) {
                plain = false;
            }
        }
        const QStringView trimmed = trimmedView(QStringView(data + lineStart, lineEnd - lineStart));
        lineStart = lineEnd + 1;
        QString changed;
        QStringView visible = trimmed;
        if (!plain) {
            changed = _normalizeReaderVisibleLine(trimmed.toString());
            visible = changed;
        }
        if (visible.isEmpty()) {
            pendingBlank = anyLine;
            continue;
        }
        if (mayBeMetadataLine(visible) && !_shouldKeepVisibleLine(visible.toString())) continue;
        if (anyLine) write(pendingBlank ? blankLine : lineBreak);
        write(visible);
        anyLine = true;
        pendingBlank = false;
    }
    text.truncate(written);
    return text;
}

} // namespace inkvale
