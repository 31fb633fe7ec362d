/*
 * Turns the runs of a text delta into inline Markdown in two ways. `raw` copies each run's text
 * between its markers, while `escaped` protects the text so that a parser reads the same runs
 * back. `escaped` works in stages on offsets into the joined plain text: it marks positions that
 * need special treatment, builds a core for each run, then wraps emphasis once the neighbours are
 * known. The static helpers each answer one question of the Markdown grammar, and no state is kept
 * between calls.
 */
#include "features/editor/codec/markdown_inline_encoder.h"

#include "features/editor/codec/novel_plain_text.h"
#include "features/editor/domain/editor_keys.h"
#include "shared/domain/text_rules.h"

#include <optional>
#include <vector>

namespace inkvale {

namespace {

// The attributes of one run after type checks. An attribute of an unexpected type counts as
// absent, so both encoders can test plain fields. An empty `href` means no link.
struct MarkdownInlineFlags {
    bool bold = false;
    bool italic = false;
    bool strike = false;
    bool underline = false;
    bool code = false;
    bool formula = false;
    QString href;
    QString formulaText;

    explicit MarkdownInlineFlags(const QVariantMap &attributes) {
        const auto isTrue = [&](QLatin1String key) {
            const QVariant value = attributes.value(key);
            // The type test comes first because `toBool` also converts other types: a string
            // "true" would otherwise switch the style on.
            return value.metaType().id() == QMetaType::Bool && value.toBool();
        };
        bold = isTrue(InlineAttributes::bold);
        italic = isTrue(InlineAttributes::italic);
        strike = isTrue(InlineAttributes::strikethrough);
        underline = isTrue(InlineAttributes::underline);
        code = isTrue(InlineAttributes::code);
        const QVariant link = attributes.value(InlineAttributes::href);
        if (link.metaType().id() == QMetaType::QString) href = link.toString();
        const QVariant math = attributes.value(InlineAttributes::formula);
        // Looser than the other flags: a value of another type than Bool also marks a formula.
        // With `true` there is no formula text, and the encoders fall back to the text of the run.
        formula = math.isValid() && !math.isNull() &&
                  !(math.metaType().id() == QMetaType::Bool && !math.toBool());
        if (math.metaType().id() == QMetaType::QString) formulaText = math.toString();
    }
};

} // namespace

QString MarkdownInlineEncoder::raw(const TextDelta &delta) {
    QString out;
    out.reserve(delta.length() + 8);
    for (const TextInsert &run : delta.inserts()) {
        const MarkdownInlineFlags f(run.attributes);
        const QLatin1String emphasis = f.bold && f.italic ? QLatin1String("***")
                                       : f.bold          ? QLatin1String("**")
                                       : f.italic        ? QLatin1String("_")
                                                         : QLatin1String("");
        out += emphasis;
        if (f.strike) out += QLatin1String("~~");
        if (f.underline) out += QLatin1String("<u>");
        if (f.code) out += QLatin1Char('`');
        if (!f.href.isEmpty()) out += QLatin1Char('[');
        if (f.formula) out += QLatin1Char('$');
        out += f.formula && !f.formulaText.isEmpty() ? f.formulaText : run.text;
        if (f.formula) out += QLatin1Char('$');
        if (!f.href.isEmpty()) out += QLatin1String("](") + f.href + QLatin1Char(')');
        if (f.code) out += QLatin1Char('`');
        if (f.underline) out += QLatin1String("</u>");
        if (f.strike) out += QLatin1String("~~");
        out += emphasis;
    }
    return out;
}

static bool markdownInlineIsAsciiPunct(char16_t c) {
    // Covers ASCII symbols such as "$", "+", "<" and "~" too, which Markdown counts as punctuation
    // but `QChar::isPunct` does not.
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
}

// Character classes of the emphasis rules; a missing neighbour (line start or end) counts as
// whitespace.
static bool markdownInlineIsSpace(std::optional<QChar> c) { return !c || c->isSpace(); }

static bool markdownInlineIsPunct(std::optional<QChar> c) {
    return c && (markdownInlineIsAsciiPunct(c->unicode()) || (c->unicode() >= 0x80 && c->isPunct()));
}

static bool markdownInlineLeftFlanking(std::optional<QChar> before, std::optional<QChar> after) {
    // True when a delimiter between the two characters can open emphasis. Before "(" it opens
    // after a blank but not after a letter: "a" and "(" give false, " " and "(" give true.
    return !markdownInlineIsSpace(after) &&
           (!markdownInlineIsPunct(after) || markdownInlineIsSpace(before) || markdownInlineIsPunct(before));
}

static bool markdownInlineRightFlanking(std::optional<QChar> before, std::optional<QChar> after) {
    // The mirror image, for closing: `before` is the last character inside the emphasis and
    // `after` the one that follows it. "." followed by a letter gives false.
    return !markdownInlineIsSpace(before) &&
           (!markdownInlineIsPunct(before) || markdownInlineIsSpace(after) || markdownInlineIsPunct(after));
}

// "&name;", "&#123;" or "&#x1F;" starting at `at`: a parser would read it as a reference.
static bool markdownInlineEntityAt(const QString &text, qsizetype at) {
    qsizetype k = at + 1;
    const qsizetype n = text.size();
    // Plain ASCII ranges, since `QChar::isDigit` would also accept digits of other scripts, which
    // cannot form a reference.
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    const auto isHex = [&](QChar c) { return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); };
    const auto isAlnum = [&](QChar c) { return isDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    qsizetype count = 0;
    if (k < n && text.at(k) == u'#') {
        ++k;
        const bool hex = k < n && (text.at(k) == u'x' || text.at(k) == u'X');
        if (hex) ++k;
        while (k < n && (hex ? isHex(text.at(k)) : isDigit(text.at(k)))) ++k, ++count;
        // Longer numbers are no reference in CommonMark, so their "&" may stay as it is. "&#38;"
        // counts two digits and passes.
        if (count == 0 || count > (hex ? 6 : 7)) return false;
    } else {
        if (k >= n || !isAlnum(text.at(k)) || isDigit(text.at(k))) return false;
        while (k < n && isAlnum(text.at(k))) ++k, ++count;
        // The name is not looked up, so an unknown one such as "&foo;" is reported too; the extra
        // backslash disappears when read.
        if (count > 32) return false;
    }
    return k < n && text.at(k) == u';';
}

static QString markdownInlineCodeSpan(const QString &text) {
    int longest = 0;
    int current = 0;
    bool allSpaces = true;
    for (const QChar c : text) {
        current = c == u'`' ? current + 1 : 0;
        longest = std::max(longest, current);
        allSpaces = allSpaces && c == u' ';
    }
    // One backtick more than the longest run inside, so nothing in the text can close the span: a
    // text holding two in a row gets a fence of three.
    const QString fence(longest + 1, QLatin1Char('`'));
    // A backtick at an edge would merge with the fence. A text with a blank at both ends would
    // lose one on each side when parsed, so it gets a spare pair to lose; a text of blanks alone
    // is not stripped and needs none.
    const bool pad = text.startsWith(QLatin1Char('`')) || text.endsWith(QLatin1Char('`')) ||
                     (!allSpaces && text.startsWith(QLatin1Char(' ')) && text.endsWith(QLatin1Char(' ')));
    const QString space = pad ? QStringLiteral(" ") : QString();
    return fence + space + text + space + fence;
}

QString MarkdownInlineEncoder::destination(const QString &url) {
    // The form is chosen in a pass of its own, because the second pass escapes "<" and ">" only
    // inside angle brackets.
    bool angle = false;
    int depth = 0;
    for (const QChar c : url) {
        if (c.unicode() <= 0x20 || c == u'<' || c == u'>') angle = true;
        if (c == u'(') ++depth;
        // Catches a ")" that comes before its "(", as in ")(", where the final depth is 0 again.
        // An unclosed "(" is caught after the loop: "a(b" ends at depth 1 and becomes "<a(b>".
        if (c == u')' && --depth < 0) angle = true;
    }
    angle = angle || depth != 0;
    QString out;
    out.reserve(url.size() + 2);
    if (angle) out += QLatin1Char('<');
    for (qsizetype k = 0; k < url.size(); ++k) {
        const QChar c = url.at(k);
        // "|" is escaped for table cells, where it would end the cell; elsewhere the escape
        // reads as the character alike.
        if (c == u'\\' || c == u'|' || (angle && (c == u'<' || c == u'>')) ||
            (c == u'&' && markdownInlineEntityAt(url, k))) {
            out += QLatin1Char('\\');
            out += c;
        } else if (c == u'\n' || c == u'\r') {
            // Even the angle form cannot span lines, so a line break has to be written as a
            // reference.
            out += QStringLiteral("&#%1;").arg(c.unicode());
        } else {
            out += c;
        }
    }
    if (angle) out += QLatin1Char('>');
    return out;
}

QString MarkdownInlineEncoder::escaped(const TextDelta &delta, Scope scope) {
    const bool singleLine = scope != Scope::paragraph;
    // The offsets below index this joined text, so the lengths of the runs must add up to its
    // length.
    const QString plain = delta.toPlainText();
    const qsizetype n = plain.size();
    // Characters to escape where they stand: the "." or ")" after a number that starts a line
    // (an ordered list item), and the "!" before a link (below).
    std::vector<bool> escapeHere(static_cast<size_t>(n), false);
    // Characters written as a character reference: the first letter of a line reading
    // "placeholder", which the loader would otherwise drop as a leftover of older files.
    std::vector<bool> referenceHere(static_cast<size_t>(n), false);
    for (qsizetype i = 0; i < n; ++i) {
        if (i != 0 && plain.at(i - 1) != u'\n') continue;
        qsizetype j = i;
        while (j < n && plain.at(j) >= u'0' && plain.at(j) <= u'9') ++j;
        // A list number has at most nine digits. For "12. x" `j` stops at 2 and the dot is escaped
        // there; ten digits are left alone.
        if (j > i && j - i <= 9 && j < n && (plain.at(j) == u'.' || plain.at(j) == u')')) escapeHere[j] = true;
        qsizetype end = plain.indexOf(QLatin1Char('\n'), i);
        if (end < 0) end = n;
        if (PlaceholderLines::isPlaceholderLine(QStringView(plain).mid(i, end - i))) {
            // The loop needs no bound: the line was recognised after trimming with the same
            // whitespace test, so a letter must follow.
            qsizetype first = i;
            while (TextRules::isWhitespace(plain.at(first).unicode())) ++first;
            referenceHere[static_cast<size_t>(first)] = true;
        }
    }
    // A "!" right before a link would turn the link into an image.
    {
        qsizetype start = 0;
        for (const TextInsert &run : delta.inserts()) {
            // Looks at the last character before the run, which belongs to an earlier run; a "!"
            // inside the link's own text ends up within the brackets and does no harm.
            if (start > 0 && plain.at(start - 1) == u'!' && run.attributes.contains(InlineAttributes::href)) {
                escapeHere[static_cast<size_t>(start - 1)] = true;
            }
            start += run.text.size();
        }
    }
    // Takes offsets into the whole text instead of a string of its own, so a run that begins in
    // mid-line is not mistaken for a line start.
    const auto encodeSpan = [&](qsizetype from, qsizetype to, bool oneLine) {
        QString out;
        out.reserve(to - from + 4);
        for (qsizetype i = from; i < to; ++i) {
            const QChar c = plain.at(i);
            const bool lineStart = i == 0 || plain.at(i - 1) == u'\n';
            const bool lineEnd = i + 1 == n || plain.at(i + 1) == u'\n';
            // Tested first, so that a marked letter is written as a reference whatever the later
            // branches would do.
            if (referenceHere[static_cast<size_t>(i)]) {
                out += QStringLiteral("&#%1;").arg(c.unicode());
            } else if (c == u'\n') {
                // A feed at the edge of the text or next to another feed would be lost or end the
                // paragraph. In "a", two feeds, "b" each one touches the other, so both become
                // "<br>"; a single feed between words stays.
                out += oneLine || lineStart || lineEnd ? QStringLiteral("<br>") : QStringLiteral("\n");
            } else if ((c == u' ' || c == u'\t') && (lineStart || lineEnd)) {
                // Only the outermost blank needs this. Once it is a reference, the blanks further
                // in no longer stand at the edge: of two trailing blanks the last is replaced,
                // which also prevents a hard line break.
                out += c == u' ' ? QStringLiteral("&#32;") : QStringLiteral("&#9;");
            } else if (c == u'\r') {
                // A literal carriage return would be read as a line ending.
                out += QStringLiteral("&#13;");
            } else if (QStringView(u"\\`*_[]<>~|$").contains(c) || (c == u'&' && markdownInlineEntityAt(plain, i)) ||
                       (c == u'#' && (lineStart || singleLine)) ||
                       ((c == u'-' || c == u'+' || c == u'=') && lineStart) || escapeHere[static_cast<size_t>(i)]) {
                out += QLatin1Char('\\');
                out += c;
            } else {
                out += c;
            }
        }
        return out;
    };

    // Each run's text with the markers that never interact with neighbours; emphasis is
    // decided afterwards, when the characters around each run are known.
    const QList<TextInsert> &runs = delta.inserts();
    // `cores` and `flags` run parallel to `runs`: the same index means the same run.
    std::vector<QString> cores;
    std::vector<MarkdownInlineFlags> flags;
    cores.reserve(static_cast<size_t>(runs.size()));
    flags.reserve(static_cast<size_t>(runs.size()));
    qsizetype position = 0;
    for (const TextInsert &run : runs) {
        MarkdownInlineFlags f(run.attributes);
        QString core;
        const qsizetype end = position + run.text.size();
        if (f.code && (run.text.contains(QLatin1Char('\n')) ||
                       (scope == Scope::tableCell && run.text.contains(QLatin1Char('|'))))) {
            // A code span turns a line feed into a blank, and in a cell a "|" inside it would
            // still end the cell; as HTML the text is escaped like any other.
            core = QStringLiteral("<code>") + encodeSpan(position, end, true) + QStringLiteral("</code>");
        } else if (f.code) {
            // Takes the text unescaped, because a backslash inside a code span is an ordinary
            // character. Code also wins over a formula on the same run.
            core = markdownInlineCodeSpan(run.text);
        } else if (f.formula) {
            core = QLatin1Char('$') + (f.formulaText.isEmpty() ? run.text : f.formulaText) + QLatin1Char('$');
        } else {
            core = encodeSpan(position, end, singleLine);
        }
        // The link goes around the finished core and the underline around the link, so the
        // emphasis marks added later stay outermost.
        if (!f.href.isEmpty()) core = QLatin1Char('[') + core + QLatin1String("](") + destination(f.href) + QLatin1Char(')');
        if (f.underline) core = QLatin1String("<u>") + core + QLatin1String("</u>");
        position += run.text.size();
        cores.push_back(std::move(core));
        flags.push_back(std::move(f));
    }

    QString out;
    out.reserve(n + 16);
    // Set when the last run ended in delimiters. Marks of two adjoining runs would fuse into one
    // longer row, so the next emphasised run falls back to tags, and the one after it may use
    // delimiters again.
    bool previousDelimited = false;
    for (size_t k = 0; k < cores.size(); ++k) {
        const MarkdownInlineFlags &f = flags[k];
        const QString &core = cores[k];
        if (!f.bold && !f.italic && !f.strike) {
            out += core;
            previousDelimited = false;
            continue;
        }
        const bool nested = (f.bold || f.italic) && f.strike;
        // Read from the real output, so it sees a closing tag or mark of the previous run and not
        // just its text.
        const std::optional<QChar> before = out.isEmpty() ? std::nullopt : std::optional<QChar>(out.back());
        std::optional<QChar> after;
        if (k + 1 < cores.size()) {
            const MarkdownInlineFlags &g = flags[k + 1];
            // Whether the next run will get marks or a tag is not settled yet, but "*", "~" and
            // "<" are all ASCII punctuation, so "*" stands for each of them in the flanking tests.
            after = g.bold || g.italic || g.strike ? QChar(u'*') : cores[k + 1].front();
        }
        // With strikethrough inside bold or italic, the outer mark touches "~" and not the text.
        const QChar insideFirst = nested ? QChar(u'~') : core.front();
        const QChar insideLast = nested ? QChar(u'~') : core.back();
        // The inner "~~" of a nested pair sits between punctuation: only blanks inside stop it.
        const bool innerFits = !nested || (!core.front().isSpace() && !core.back().isSpace());
        // Opening and closing must both work. For bold "Hi," followed directly by "there", the
        // closing mark would stand between "," and "t", which is not right-flanking, so the run is
        // written with `<b>`.
        const bool delimited = !previousDelimited && innerFits && markdownInlineLeftFlanking(before, insideFirst) &&
                               markdownInlineRightFlanking(insideLast, after);
        QString written = core;
        if (delimited) {
            // Strikethrough goes on first and so ends up inside the bold or italic mark, the order
            // `nested` assumed above.
            if (f.strike) written = QLatin1String("~~") + written + QLatin1String("~~");
            const QLatin1String mark = f.bold && f.italic ? QLatin1String("***")
                                       : f.bold          ? QLatin1String("**")
                                       : f.italic        ? QLatin1String("*")
                                                         : QLatin1String("");
            written = mark + written + mark;
        } else {
            if (f.strike) written = QLatin1String("<s>") + written + QLatin1String("</s>");
            if (f.italic) written = QLatin1String("<i>") + written + QLatin1String("</i>");
            if (f.bold) written = QLatin1String("<b>") + written + QLatin1String("</b>");
        }
        out += written;
        previousDelimited = delimited;
    }
    return out;
}

} // namespace inkvale
