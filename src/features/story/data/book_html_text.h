#pragma once

#include <QString>

#include <optional>

namespace inkvale {

// Turns a book's HTML into plain text with patterns and an XML reader, without an HTML
// parser. Every pass is linear in the length of the HTML, so a chapter of unclosed
// "<style" tags or a bracket without its ">" cannot take quadratic time.
class BookHtmlText {
public:
    // Blank HTML gives empty text. Style, script and head blocks are dropped, block tags
    // become line breaks, and the text of the "body" element (else of the root) is taken
    // from an XML parse; HTML that is no well-formed XML has its tags replaced by spaces.
    static QString toPlainText(const QString &html);

    // Decodes the six common entities, turns carriage returns into line breaks, folds runs
    // of spaces and tabs, drops spaces around line breaks, keeps at most one empty line in
    // a row and trims.
    static QString normalize(const QString &text);

    // The inner text of the body (or root) element, or nothing when the text is no
    // well-formed XML. Named entities other than XML's own stay as written ("&nbsp;"), as
    // the document gives no definition for them. Fails with "book_text_too_large" before
    // parsing when the entities the document declares would expand past `maxTextLength`.
    static std::optional<QString> xmlInnerText(const QString &xml, qsizetype maxTextLength = maxDocumentTextLength);

    // What one document may expand to: the importer's per-entry limit.
    static constexpr qsizetype maxDocumentTextLength = 64LL * 1024 * 1024;
    // Characters one entity reference may expand to; the XML reader refuses the document
    // beyond it. Set on every reader of a book's XML.
    static constexpr int entityExpansionLimit = 4096;

    // The XML reader bounds each entity's expansion, not how often one is referenced: 200,000
    // references to a 4,000-character entity are 800 million characters. This works the
    // length of the text out from the document's entity declarations (entities past the
    // reader's own limit count as refused) and fails with "book_text_too_large", naming
    // `what`, when it is past `maxTextLength`. A declaration it cannot measure (a parameter or
    // external entity, a name declared twice) fails with "book_entities_unsupported".
    // Documents without declarations pass at once.
    static void ensureEntityExpansionWithin(QStringView xml, qsizetype maxTextLength, const QString &what);

    // XML knows five named entities; the "&" of any other ("&nbsp;", "&mdash;") is escaped
    // so the reference stays as written text instead of failing the parse. A document that
    // declares entities of its own is returned unchanged.
    static QString escapeUnknownEntities(const QString &xml);

    // Every tag replaced by one space.
    static QString stripTags(const QString &html);

    // Each "<tag ...>...</tag>" block (case-insensitive, the first closing tag ends it)
    // replaced by one space.
    static QString removeBlocks(const QString &html, QLatin1StringView tag);
};

} // namespace inkvale
