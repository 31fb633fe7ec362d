#include "features/story/data/book_html_text.h"

#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include <string_view>

namespace inkvale {

namespace {

// Applies a replacement whose pattern ends in ">" only up to the last ">" of the text: past
// it no match can start, and a regex engine would otherwise rescan the tail from every
// "<" it finds there.
QString bookHtmlReplaceBeforeLastBracket(const QString &text, const QRegularExpression &pattern, const QString &with) {
    const qsizetype lastBracket = text.lastIndexOf(QLatin1Char('>'));
    if (lastBracket < 0) return text;
    QString head = text.left(lastBracket + 1);
    head.replace(pattern, with);
    head.append(QStringView(text).mid(lastBracket + 1));
    return head;
}

const QRegularExpression &bookHtmlLineBreakPattern() {
    static const QRegularExpression pattern(TextRules::scriptPattern(QStringLiteral("<br\\s*/?>")),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression &bookHtmlClosingBlockPattern() {
    static const QRegularExpression pattern(
        TextRules::scriptPattern(
            QStringLiteral("</(?:p|div|section|article|h[1-6]|li|blockquote|tr|pre|figure)\\s*>")),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression &bookHtmlOpeningBlockPattern() {
    static const QRegularExpression pattern(
        TextRules::scriptPattern(
            QStringLiteral("<(?:p|div|section|article|h[1-6]|li|blockquote|tr|pre|figure)(?:\\s[^>]*)?>")),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression &bookHtmlTagPattern() {
    static const QRegularExpression pattern(QStringLiteral("<[^>]+>"));
    return pattern;
}

const QRegularExpression &bookHtmlInlineSpacePattern() {
    static const QRegularExpression pattern(QStringLiteral("[ \\t\\f\\x{0B}]+"));
    return pattern;
}

const QRegularExpression &bookHtmlSpacesAroundBreakPattern() {
    static const QRegularExpression pattern(QStringLiteral(" *\\n *"));
    return pattern;
}

const QRegularExpression &bookHtmlBlankLinesPattern() {
    static const QRegularExpression pattern(TextRules::scriptPattern(QStringLiteral("\\n\\s*\\n\\s*\\n+")));
    return pattern;
}

bool bookHtmlIsHexDigit(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F') || (u >= u'0' && u <= u'9');
}

// Whether an "&" at `at` starts one of XML's own references (the five entities or a
// character reference).
bool bookHtmlStartsXmlReference(QStringView text, qsizetype at) {
    static const QLatin1StringView predefined[] = {QLatin1StringView("&amp;"), QLatin1StringView("&lt;"),
                                                   QLatin1StringView("&gt;"), QLatin1StringView("&quot;"),
                                                   QLatin1StringView("&apos;")};
    const QStringView rest = text.mid(at);
    for (const auto &entity : predefined) {
        if (rest.startsWith(entity)) return true;
    }
    if (!rest.startsWith(QLatin1StringView("&#"))) return false;
    qsizetype i = 2;
    const bool hex = i < rest.size() && rest.at(i) == QLatin1Char('x');
    if (hex) ++i;
    const qsizetype digitsStart = i;
    while (i < rest.size() && i - digitsStart < 8) {
        const QChar c = rest.at(i);
        const bool digit = hex ? bookHtmlIsHexDigit(c) : (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
        if (!digit) break;
        ++i;
    }
    return i > digitsStart && i < rest.size() && rest.at(i) == QLatin1Char(';');
}

} // namespace

// A document that declares its own entities is left alone so they expand as declared
// (within the reader's expansion limit).
QString BookHtmlText::escapeUnknownEntities(const QString &text) {
    if (text.contains(QLatin1StringView("<!ENTITY"))) return text;
    QString out;
    qsizetype copied = 0;
    qsizetype at = text.indexOf(QLatin1Char('&'));
    while (at >= 0) {
        if (!bookHtmlStartsXmlReference(text, at)) {
            if (out.isEmpty()) out.reserve(text.size() + 64);
            out += QStringView(text).mid(copied, at - copied);
            out += QLatin1StringView("&amp;");
            copied = at + 1;
        }
        at = text.indexOf(QLatin1Char('&'), at + 1);
    }
    if (copied == 0) return text;
    out += QStringView(text).mid(copied);
    return out;
}

QString BookHtmlText::removeBlocks(const QString &html, QLatin1StringView tag) {
    const QString open = QLatin1Char('<') + tag;
    const QString close = QStringLiteral("</") + tag + QLatin1Char('>');
    QString out;
    qsizetype copied = 0;
    qsizetype from = 0;
    while (true) {
        const qsizetype start = html.indexOf(open, from, Qt::CaseInsensitive);
        if (start < 0) break;
        // With no ">" or no closing tag after this opening, no later opening can be
        // closed either: the pass ends here instead of rescanning the rest.
        const qsizetype openEnd = html.indexOf(QLatin1Char('>'), start + open.size());
        if (openEnd < 0) break;
        const qsizetype closeStart = html.indexOf(close, openEnd + 1, Qt::CaseInsensitive);
        if (closeStart < 0) break;
        if (out.isEmpty()) out.reserve(html.size());
        out += QStringView(html).mid(copied, start - copied);
        out += QLatin1Char(' ');
        copied = closeStart + close.size();
        from = copied;
    }
    if (copied == 0) return html;
    out += QStringView(html).mid(copied);
    return out;
}

QString BookHtmlText::stripTags(const QString &html) {
    return bookHtmlReplaceBeforeLastBracket(html, bookHtmlTagPattern(), QStringLiteral(" "));
}

namespace {

// Saturating sum: lengths past the cap are all "too long".
qsizetype bookHtmlAddCapped(qsizetype a, qsizetype b, qsizetype cap) { return a > cap - b ? cap + 1 : a + b; }

bool bookXmlIsSpace(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

// Everything but white space and XML's delimiters counts as part of a name: a superset of
// XML's name characters in every edition, so no name the reader takes (CJK, "·", astral
// characters) escapes the count. A name the reader would refuse only makes the count larger.
bool bookXmlIsNameChar(QChar c) {
    static constexpr std::u16string_view delimiters = u"&;%<>\"'=#[]()|,";
    return !bookXmlIsSpace(c) && delimiters.find(c.unicode()) == std::u16string_view::npos;
}

qsizetype bookXmlNameEnd(QStringView text, qsizetype from) {
    while (from < text.size() && bookXmlIsNameChar(text.at(from))) ++from;
    return from;
}

// Calls `visit(name, start, length)` for every "&name;" of `text`; character references
// ("&#…;") are not entities and are skipped.
template <typename Visit>
void bookXmlForEachReference(QStringView text, Visit &&visit) {
    qsizetype at = text.indexOf(QLatin1Char('&'));
    while (at >= 0) {
        const qsizetype nameEnd = bookXmlNameEnd(text, at + 1);
        if (nameEnd > at + 1 && nameEnd < text.size() && text.at(nameEnd) == QLatin1Char(';')) {
            visit(text.mid(at + 1, nameEnd - at - 1), at, nameEnd + 1 - at);
        }
        at = text.indexOf(QLatin1Char('&'), at + 1);
    }
}

[[noreturn]] void bookXmlRefuseDeclaration(const QString &what) {
    throw AppException(QStringLiteral("book_entities_unsupported"),
                       QStringLiteral("%1 declares an entity whose expansion cannot be measured (a parameter or "
                                      "external entity, or one declared twice).")
                           .arg(what));
}

// The general entities a document declares, with where their declarations stand.
struct BookXmlDeclarations {
    QHash<QString, QString> values;
    // [start, end) of each declaration, in document order.
    QList<std::pair<qsizetype, qsizetype>> spans;
};

// Reads every "<!ENTITY" of the document. Only an internal general entity with a literal
// value can be measured; a parameter entity (which can declare further entities when it is
// referenced), an external one, a name declared twice or any declaration that does not read
// cleanly refuses the document, since the count could otherwise miss what the reader expands.
BookXmlDeclarations bookXmlReadDeclarations(QStringView xml, const QString &what) {
    static const QLatin1StringView keyword("<!ENTITY");
    BookXmlDeclarations found;
    qsizetype at = xml.indexOf(keyword);
    while (at >= 0) {
        const auto skipSpaces = [&](qsizetype i) {
            while (i < xml.size() && bookXmlIsSpace(xml.at(i))) ++i;
            return i;
        };
        qsizetype i = at + keyword.size();
        if (i >= xml.size() || !bookXmlIsSpace(xml.at(i))) bookXmlRefuseDeclaration(what);
        i = skipSpaces(i);
        const qsizetype nameStart = i;
        i = bookXmlNameEnd(xml, i);
        if (i == nameStart || i >= xml.size() || !bookXmlIsSpace(xml.at(i))) bookXmlRefuseDeclaration(what);
        const QString name = xml.mid(nameStart, i - nameStart).toString();
        i = skipSpaces(i);
        if (i >= xml.size() || (xml.at(i) != QLatin1Char('"') && xml.at(i) != QLatin1Char('\''))) {
            bookXmlRefuseDeclaration(what);
        }
        const qsizetype valueEnd = xml.indexOf(xml.at(i), i + 1);
        if (valueEnd < 0) bookXmlRefuseDeclaration(what);
        const QStringView value = xml.mid(i + 1, valueEnd - i - 1);
        i = skipSpaces(valueEnd + 1);
        if (i >= xml.size() || xml.at(i) != QLatin1Char('>') || found.values.contains(name)) {
            bookXmlRefuseDeclaration(what);
        }
        found.values.insert(name, value.toString());
        found.spans.append({at, i + 1});
        at = xml.indexOf(keyword, i + 1);
    }
    return found;
}

// The expanded length of each declared entity, worked out once.
class BookHtmlEntityLengths {
public:
    // A reference the reader refuses (too long for one entity, or recursive) stops the parse
    // instead of expanding.
    static constexpr qsizetype refused = -1;
    // Entities nest a few levels in real books; a chain this deep is built to be expanded.
    static constexpr qsizetype maxNesting = 256;

    BookHtmlEntityLengths(QHash<QString, QString> values, qsizetype cap) : _values(std::move(values)), _cap(cap) {}

    bool isDeclared(QStringView name) const { return _values.contains(name.toString()); }
    bool tooDeep() const { return _tooDeep; }

    qsizetype expanded(const QString &name) {
        if (const auto known = _lengths.constFind(name); known != _lengths.constEnd()) return known.value();
        if (_visiting.contains(name)) return refused;
        if (_visiting.size() >= maxNesting) {
            _tooDeep = true;
            return refused;
        }
        _visiting.insert(name);
        const QString value = _values.value(name);
        qsizetype length = value.size();
        bool stopped = false;
        bookXmlForEachReference(value, [&](QStringView inner, qsizetype, qsizetype referenceLength) {
            if (stopped || _tooDeep || !isDeclared(inner)) return;
            const qsizetype replaced = expanded(inner.toString());
            if (replaced == refused) {
                length = _cap + 1;
                stopped = true;
                return;
            }
            length = bookHtmlAddCapped(length - referenceLength, replaced, _cap);
        });
        _visiting.remove(name);
        const qsizetype result = length > BookHtmlText::entityExpansionLimit ? refused : length;
        _lengths.insert(name, result);
        return result;
    }

private:
    QHash<QString, QString> _values;
    qsizetype _cap;
    QHash<QString, qsizetype> _lengths;
    QSet<QString> _visiting;
    bool _tooDeep = false;
};

} // namespace

void BookHtmlText::ensureEntityExpansionWithin(QStringView xml, qsizetype maxTextLength, const QString &what) {
    if (!xml.contains(QLatin1StringView("<!ENTITY"))) return;
    BookXmlDeclarations declarations = bookXmlReadDeclarations(xml, what);
    const QList<std::pair<qsizetype, qsizetype>> spans = std::move(declarations.spans);
    BookHtmlEntityLengths lengths(std::move(declarations.values), maxTextLength);
    qsizetype total = xml.size();
    qsizetype span = 0;
    // Every reference outside the declarations counts, wherever it stands: one the reader
    // leaves alone (in a comment, say) only makes the count larger.
    bookXmlForEachReference(xml, [&](QStringView name, qsizetype start, qsizetype referenceLength) {
        if (total > maxTextLength || lengths.tooDeep()) return;
        while (span < spans.size() && spans.at(span).second <= start) ++span;
        if (span < spans.size() && spans.at(span).first <= start) return;
        if (!lengths.isDeclared(name)) return;
        const qsizetype replaced = lengths.expanded(name.toString());
        if (replaced != BookHtmlEntityLengths::refused) {
            total = bookHtmlAddCapped(total - referenceLength, replaced, maxTextLength);
        }
    });
    if (total > maxTextLength || lengths.tooDeep()) {
        throw AppException(QStringLiteral("book_text_too_large"),
                           QStringLiteral("%1 expands its entities to more than the import limit of %2 MB of text.")
                               .arg(what)
                               .arg(maxTextLength / (1024 * 1024)));
    }
}

std::optional<QString> BookHtmlText::xmlInnerText(const QString &xml, qsizetype maxTextLength) {
    ensureEntityExpansionWithin(xml, maxTextLength, QStringLiteral("EPUB chapter"));
    QXmlStreamReader reader(escapeUnknownEntities(xml));
    reader.setNamespaceProcessing(false);
    // The default, set here so it stays the bound on entity expansion whatever Qt's default.
    reader.setEntityExpansionLimit(entityExpansionLimit);
    QString rootText;
    QString bodyText;
    bool bodyFound = false;
    int depth = 0;
    int bodyDepth = -1;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            if (!bodyFound && reader.qualifiedName() == QLatin1StringView("body")) {
                bodyFound = true;
                bodyDepth = depth;
            }
            break;
        case QXmlStreamReader::EndElement:
            if (depth == bodyDepth) bodyDepth = -1;
            --depth;
            break;
        case QXmlStreamReader::Characters:
            if (depth > 0) rootText += reader.text();
            if (bodyDepth > 0) bodyText += reader.text();
            break;
        case QXmlStreamReader::EntityReference: {
            const QString written = QLatin1Char('&') + reader.name().toString() + QLatin1Char(';');
            if (depth > 0) rootText += written;
            if (bodyDepth > 0) bodyText += written;
            break;
        }
        default:
            break;
        }
    }
    if (reader.hasError()) return std::nullopt;
    return bodyFound ? bodyText : rootText;
}

QString BookHtmlText::toPlainText(const QString &html) {
    if (TextRules::isBlank(html)) return {};
    QString text = removeBlocks(html, QLatin1StringView("style"));
    text = removeBlocks(text, QLatin1StringView("script"));
    text = removeBlocks(text, QLatin1StringView("head"));
    text = bookHtmlReplaceBeforeLastBracket(text, bookHtmlLineBreakPattern(), QStringLiteral("\n"));
    text = bookHtmlReplaceBeforeLastBracket(text, bookHtmlClosingBlockPattern(), QStringLiteral("\n\n"));
    text = bookHtmlReplaceBeforeLastBracket(text, bookHtmlOpeningBlockPattern(), QStringLiteral("\n\n"));
    if (const auto inner = xmlInnerText(text)) return normalize(*inner);
    return normalize(stripTags(text));
}

QString BookHtmlText::normalize(const QString &text) {
    QString out = text;
    out.replace(QLatin1StringView("&nbsp;"), QLatin1StringView(" "));
    out.replace(QLatin1StringView("&lt;"), QLatin1StringView("<"));
    out.replace(QLatin1StringView("&gt;"), QLatin1StringView(">"));
    out.replace(QLatin1StringView("&amp;"), QLatin1StringView("&"));
    out.replace(QLatin1StringView("&quot;"), QLatin1StringView("\""));
    out.replace(QLatin1StringView("&#39;"), QLatin1StringView("'"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    out.replace(bookHtmlInlineSpacePattern(), QStringLiteral(" "));
    out.replace(bookHtmlSpacesAroundBreakPattern(), QStringLiteral("\n"));
    out.replace(bookHtmlBlankLinesPattern(), QStringLiteral("\n\n"));
    return TextRules::trim(out);
}

} // namespace inkvale
