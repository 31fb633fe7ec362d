/*
 * Reads novel text into paragraphs, sorts these into scene and dialogue blocks, and guards lines
 * that read "placeholder". The escape functions share one line mapper and undo each other one
 * level at a time. Splitting comes before unescaping, and recognition works on the text already
 * stored in the document.
 */
#include "features/editor/codec/novel_plain_text.h"

#include "features/editor/domain/editor_keys.h"
#include "features/editor/domain/novel_text_patterns.h"
#include "shared/domain/text_rules.h"

#include <QRegularExpression>
#include <QStringList>

namespace inkvale {

namespace {

// The trimmed part of a line, as [from, to).
std::pair<qsizetype, qsizetype> placeholderLinesTrimmed(QStringView line) {
    qsizetype from = 0;
    qsizetype to = line.size();
    while (from < to && TextRules::isWhitespace(line.at(from).unicode())) ++from;
    while (to > from && TextRules::isWhitespace(line.at(to - 1).unicode())) --to;
    return {from, to};
}

// A placeholder line written with one or more levels of escape.
bool placeholderLinesEscaped(QStringView text) {
    // The anchors demand that the whole trimmed text matches. The two numbers are the codes of "p"
    // and "P", so the letter case survives the round trip.
    static const QRegularExpression pattern(
        QStringLiteral("\\A(?:&#38;)*&#(?:112|80);[Ll][Aa][Cc][Ee][Hh][Oo][Ll][Dd][Ee][Rr]\\z"));
    return pattern.match(text.toString()).hasMatch();
}

// Applies `transform` to the trimmed part of each line and puts the surrounding whitespace back. A
// null string from `transform` means the line stays as it is.
template <typename Transform>
QString placeholderLinesMap(const QString &text, Transform transform) {
    // A cheap way out for ordinary text. The search leaves out the first letter because escaped
    // lines hold it as a reference.
    if (!text.contains(QLatin1String("laceholder"), Qt::CaseInsensitive)) return text;
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        const auto [from, to] = placeholderLinesTrimmed(line);
        const QString replaced = transform(QStringView(line).mid(from, to - from));
        if (!replaced.isNull()) line = line.left(from) + replaced + line.mid(to);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

bool PlaceholderLines::isPlaceholderLine(QStringView line) {
    const auto [from, to] = placeholderLinesTrimmed(line);
    return to - from == 11 && line.mid(from, to - from).toString().toLower() == QLatin1String("placeholder");
}

QString PlaceholderLines::escapeNovelLines(const QString &markdown) {
    return placeholderLinesMap(markdown, [](QStringView text) {
        if (isPlaceholderLine(text)) {
            // Uses the code of the letter found, so "Placeholder" starts with "&#80;" and
            // "placeholder" with "&#112;".
            return QStringLiteral("&#%1;").arg(text.at(0).unicode()) + text.mid(1).toString();
        }
        if (placeholderLinesEscaped(text)) return QStringLiteral("&#38;") + text.toString();
        return QString();
    });
}

QString PlaceholderLines::unescapeNovelLines(const QString &text) {
    return placeholderLinesMap(text, [](QStringView line) {
        if (!placeholderLinesEscaped(line)) return QString();
        // The outer level must go first: "&#38;&#112;laceholder" loses its 5 leading characters
        // and stays escaped. The letter is restored only when no such prefix is left.
        if (line.startsWith(QLatin1String("&#38;"))) return line.mid(5).toString();
        const qsizetype semicolon = line.indexOf(QLatin1Char(';'));
        const QChar letter = line.startsWith(QLatin1String("&#80;")) ? QLatin1Char('P') : QLatin1Char('p');
        return QString(letter) + line.mid(semicolon + 1).toString();
    });
}


static void novelPlainTextAddPart(EditorDocument &document, const QString &text, qsizetype from, qsizetype to) {
    const QString part = TextRules::trimRight(text.mid(from, to - from));
    // Blank parts add nothing, so text that consists of blank lines leaves the root empty, which
    // the caller checks.
    if (part.isEmpty() || TextRules::isBlank(part)) return;
    document.root().children.push_back(DocumentNode::paragraph(PlaceholderLines::unescapeNovelLines(part)));
}

EditorDocument novelPlainTextToDocument(const QString &input) {
    QString text = TextRules::replaceLoneSurrogates(input);
    // Pairs go first; replacing single carriage returns before them would turn each pair into two
    // feeds, a false paragraph break.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.remove(QChar(0xFEFF));

    EditorDocument document;
    const qsizetype n = text.size();
    qsizetype partStart = 0;
    qsizetype i = 0;
    // Splits at "\n[ \t]*\n+": a line feed, blanks, then one or more line feeds.
    while (i < n) {
        if (text.at(i) != u'\n') {
            ++i;
            continue;
        }
        // For "a", feed, blank, feed, feed, "b" the break is found at `i` = 1 and `j` runs to 5:
        // the part is [0, 1) and the next one starts at "b".
        qsizetype j = i + 1;
        while (j < n && (text.at(j) == u' ' || text.at(j) == u'\t')) ++j;
        if (j >= n || text.at(j) != u'\n') {
            // A lone feed belongs to the paragraph, so the scan moves on by one and `partStart`
            // stays.
            ++i;
            continue;
        }
        while (j < n && text.at(j) == u'\n') ++j;
        novelPlainTextAddPart(document, text, partStart, i);
        partStart = j;
        i = j;
    }
    // The last part has no break after it and is added here.
    novelPlainTextAddPart(document, text, partStart, n);
    if (document.root().children.empty()) return EditorDocument::blank();
    return document;
}

void convertMatchedParagraphNodes(DocumentNode &node) {
    for (DocumentNode &child : node.children) {
        if (child.type == BlockTypes::paragraph) {
            const QString text = child.plainText();
            // The scene test comes first, so a text that both recognisers accept becomes a scene
            // block.
            if (isSceneParagraphText(text)) {
                child.type = BlockTypes::sceneParagraph;
                continue;
            }
            if (isDialogueText(text)) {
                child.type = BlockTypes::dialogueParagraph;
                continue;
            }
        }
        // The children of a converted block keep their types.
        convertMatchedParagraphNodes(child);
    }
}

EditorDocument normalizeNovelEditorDocument(EditorDocument document) {
    // Checked before converting, so callers get a document with a block in it even for empty
    // input.
    if (document.root().children.empty()) return EditorDocument::blank();
    convertMatchedParagraphNodes(document.root());
    return document;
}

} // namespace inkvale
