#include "features/editor/codec/standard_markdown_encoders.h"

#include "features/editor/codec/markdown_inline_encoder.h"
#include "features/editor/domain/editor_keys.h"

#include <QHash>
#include <QStringList>

#include <functional>

namespace inkvale {

// A node without a delta gives an empty string, so callers test isEmpty() and need no null check
// of their own. The scope matters to the escaped style only; raw text comes out the same for a
// paragraph, a heading or a cell.
static QString standardMarkdownInline(const DocumentNode &node, const MarkdownEncoder &encoder,
                                      MarkdownInlineEncoder::Scope scope = MarkdownInlineEncoder::Scope::paragraph) {
    if (!node.delta) return {};
    return encoder.inlineStyle() == MarkdownEncoder::InlineStyle::raw ? MarkdownInlineEncoder::raw(*node.delta)
                                                                      : MarkdownInlineEncoder::escaped(*node.delta, scope);
}

static bool standardMarkdownEscaped(const MarkdownEncoder &encoder) {
    return encoder.inlineStyle() == MarkdownEncoder::InlineStyle::escaped;
}

// Children written as blocks that follow the block (the document profile has no Markdown
// for children of a paragraph).
static void standardMarkdownFollowingChildren(const DocumentNode &node, const MarkdownEncoder &encoder,
                                              MarkdownWriter &out) {
    if (node.children.empty()) return;
    // The block has already ended its own line, so this second line feed makes an empty line.
    // Without it the first child could be read as a continuation of the block above.
    out.write(QLatin1Char('\n'));
    encoder.writeNodes(node.children, out);
}

// Both styles write the text and one line feed, then part ways over the children: escaped puts
// them after an empty line at the same depth, raw puts them directly below with a tab in front. An
// empty paragraph in the raw style is just an empty line.
void encodeMarkdownParagraph(const DocumentNode &node, const MarkdownEncoder &encoder, MarkdownWriter &out) {
    QString text = standardMarkdownInline(node, encoder);
    if (standardMarkdownEscaped(encoder)) {
        // A blank line would end nothing and the paragraph would vanish on reading.
        if (text.isEmpty()) text = QStringLiteral("<br>");
        out.write(text + QLatin1Char('\n'));
        standardMarkdownFollowingChildren(node, encoder, out);
        return;
    }
    out.write(text + QLatin1Char('\n'));
    if (node.children.empty()) return;
    // The prefix goes on after the paragraph's own line is written, so only the children get the
    // tab. Deeper paragraphs push again, which gives a grandchild two tabs.
    out.push(QStringLiteral("\t"));
    encoder.writeNodes(node.children, out);
    out.pop();
}

namespace {

class StandardParagraphEncoder : public MarkdownBlockEncoder {
public:
    QString identifier() const override { return BlockTypes::paragraph; }
    void encode(const DocumentNode &node, const MarkdownEncoder &encoder, const MarkdownBlockContext &,
                MarkdownWriter &out) const override {
        encodeMarkdownParagraph(node, encoder, out);
    }
};

// A list item: marker, text (continuation lines indented to the text), then the children
// indented the same way after an empty line.
class StandardListItemEncoder : public MarkdownBlockEncoder {
public:
    explicit StandardListItemEncoder(QLatin1String type) : _type(type) {}
    QString identifier() const override { return _type; }
    void encode(const DocumentNode &node, const MarkdownEncoder &encoder, const MarkdownBlockContext &context,
                MarkdownWriter &out) const override {
        QString marker;
        QString box;
        if (_type == BlockTypes::numberedList) {
            int number = 1;
            // The number isn't stored in the node; it is counted back over the numbered items
            // directly before this one. With siblings paragraph, numbered, numbered, numbered and
            // index 3, the walk passes two numbered items and stops at the paragraph, giving 3.
            // Any other block type in between restarts the count at 1.
            for (size_t k = context.index; k > 0 && context.siblings[k - 1].type == BlockTypes::numberedList; --k) ++number;
            marker = QString::number(number) + QStringLiteral(". ");
        } else {
            marker = QStringLiteral("- ");
            if (_type == BlockTypes::todoList) {
                const QVariant checked = node.attributes.value(BlockAttributes::checked);
                // Only a real boolean true ticks the box. A missing value, a number or the text
                // "true" is written as an open box.
                box = checked.metaType().id() == QMetaType::Bool && checked.toBool() ? QStringLiteral("[x] ")
                                                                                      : QStringLiteral("[ ] ");
            }
        }
        QString text = standardMarkdownInline(node, encoder);
        // An empty item is written as an empty paragraph ("<br>"): a bare marker followed by a
        // blank line would end the lists around it. After a task box the box holds the place.
        if (text.isEmpty() && box.isEmpty() && standardMarkdownEscaped(encoder)) {
            text = QStringLiteral("<br>");
        }
        // Continuation lines and children stand under the text; empty lines stay empty.
        if (text.isEmpty()) {
            // With no text to follow, the space after the marker or box is cut off: "- " becomes
            // "-" and "- [ ] " becomes "- [ ]". The indent below still uses the untrimmed marker,
            // so children line up as they do under an item with text.
            out.write((marker + box).trimmed());
            out.push(QString(marker.size(), QLatin1Char(0x20)));
        } else {
            // The marker goes out before the push and the text after it. Pushed earlier, the
            // indent would land in front of the marker; pushed later, line breaks inside the text
            // would fall back to the margin.
            out.write(marker + box);
            // The width is that of the marker alone: 2 for "- ", 3 for "1. " and 4 for "10. ". The
            // task box isn't counted, because in Markdown it is part of the item's content, so
            // children of a to-do item stand under the box.
            out.push(QString(marker.size(), QLatin1Char(0x20)));
            out.write(text);
        }
        out.write(QLatin1Char('\n'));
        if (!node.children.empty()) {
            // The empty line separates the item's text from its first child, which would otherwise
            // run on as part of the same paragraph.
            out.write(QLatin1Char('\n'));
            encoder.writeNodes(node.children, out);
        }
        out.pop();
    }

private:
    // A QLatin1String only points at its characters and doesn't own them, so the type passed in
    // must outlive the encoder.
    QLatin1String _type;
};

class StandardQuoteEncoder : public MarkdownBlockEncoder {
public:
    QString identifier() const override { return BlockTypes::quote; }
    void encode(const DocumentNode &node, const MarkdownEncoder &encoder, const MarkdownBlockContext &,
                MarkdownWriter &out) const override {
        QString body = standardMarkdownInline(node, encoder);
        // Unlike a list marker, the quote mark belongs on the first line as well, so it is pushed
        // before anything is written. Children are written while it is still in force, which keeps
        // them inside the quote.
        out.push(QStringLiteral("> "), QStringLiteral(">"));
        if (node.children.empty()) {
            out.write(body + QLatin1Char('\n'));
            out.pop();
            return;
        }
        if (body.isEmpty() && standardMarkdownEscaped(encoder)) body = QStringLiteral("<br>");
        out.write(body + QStringLiteral("\n\n"));
        // The size is kept to detect children that wrote nothing, as a table without rows or
        // columns does. Looking at atLineStart() alone couldn't tell that case from a child that
        // ended its own line.
        const qsizetype before = out.size();
        encoder.writeNodes(node.children, out);
        // The quote's last line ends with one line feed, whether or not the children wrote one.
        if (out.size() == before || !out.atLineStart()) out.write(QLatin1Char('\n'));
        out.pop();
    }
};

class StandardCodeEncoder : public MarkdownBlockEncoder {
public:
    QString identifier() const override { return BlockTypes::code; }
    void encode(const DocumentNode &node, const MarkdownEncoder &encoder, const MarkdownBlockContext &,
                MarkdownWriter &out) const override {
        // Code is taken as plain text in both inline styles, since escapes inside a fence would
        // show up as literal characters.
        const QString text = node.plainText();
        const QString language = node.attributes.value(BlockAttributes::language).toString();
        // A backtick fence cannot carry a language holding a backtick; tildes can.
        const QChar mark = language.contains(QLatin1Char('`')) ? QLatin1Char('~') : QLatin1Char('`');
        // Finds the longest run of the fence character in the text, because a line holding a run
        // as long as the fence could close the block early. Text containing a run of three
        // backticks gets a fence of four; text with none, or with runs of one or two, gets the
        // minimum of three. With a tilde fence, tildes are counted and backticks are ignored.
        int longest = 0;
        int current = 0;
        for (const QChar c : text) {
            current = c == mark ? current + 1 : 0;
            longest = std::max(longest, current);
        }
        const QString fence(std::max(3, longest + 1), mark);
        // An empty block has no content line at all (a lone blank line there confuses lists).
        const QString body = text.isEmpty() ? QString() : text + QLatin1Char('\n');
        out.write(fence + language + QLatin1Char('\n') + body + fence + QLatin1Char('\n'));
        standardMarkdownFollowingChildren(node, encoder, out);
    }
};

class StandardHeadingEncoder : public MarkdownBlockEncoder {
public:
    QString identifier() const override { return BlockTypes::heading; }
    void encode(const DocumentNode &node, const MarkdownEncoder &encoder, const MarkdownBlockContext &,
                MarkdownWriter &out) const override {
        // Markdown has six heading levels, so the value is forced into that range: a missing level
        // gives 1, a value that isn't a number reads as 0 and becomes 1, and 9 becomes 6.
        const int level = std::clamp(node.attributes.value(BlockAttributes::level, 1).toInt(), 1, 6);
        out.write(QString(level, QLatin1Char('#')) + QLatin1Char(' ') +
                  standardMarkdownInline(node, encoder, MarkdownInlineEncoder::Scope::heading) + QLatin1Char('\n'));
        standardMarkdownFollowingChildren(node, encoder, out);
    }
};

class StandardImageEncoder : public MarkdownBlockEncoder {
public:
    QString identifier() const override { return BlockTypes::image; }
    // The encoder goes unused, so the alt text is escaped even when the inline style is raw.
    // Children of an image aren't written.
    void encode(const DocumentNode &node, const MarkdownEncoder &, const MarkdownBlockContext &,
                MarkdownWriter &out) const override {
        const QString url = node.attributes.value(BlockAttributes::url).toString();
        // One line, escaped as a cell's text is: it reads back as the same words.
        const QString alt = MarkdownInlineEncoder::escaped(
            TextDelta(node.attributes.value(BlockAttributes::alt).toString()), MarkdownInlineEncoder::Scope::tableCell);
        out.write(QStringLiteral("![") + alt + QStringLiteral("](") + MarkdownInlineEncoder::destination(url) +
                  QStringLiteral(")\n"));
    }
};

// Row 0 is the header row.
class StandardTableEncoder : public MarkdownBlockEncoder {
public:
    QString identifier() const override { return BlockTypes::table; }
    void encode(const DocumentNode &node, const MarkdownEncoder &encoder, const MarkdownBlockContext &,
                MarkdownWriter &out) const override {
        // The stored counts are a lower bound. A cell outside them widens the table instead of
        // being lost: with a column count of 2 and a cell at column 3, four columns are written.
        int columns = node.attributes.value(BlockAttributes::columnCount).toInt();
        int rows = node.attributes.value(BlockAttributes::rowCount).toInt();
        QHash<QPair<int, int>, const DocumentNode *> cells;
        for (const DocumentNode &cell : node.children) {
            const int column = cell.attributes.value(BlockAttributes::columnPosition).toInt();
            const int row = cell.attributes.value(BlockAttributes::rowPosition).toInt();
            // The map holds pointers into node.children, which stays unchanged for the whole call.
            // When two cells claim the same position, the later one in the list wins.
            cells.insert({column, row}, &cell);
            columns = std::max(columns, column + 1);
            rows = std::max(rows, row + 1);
        }
        if (columns <= 0 || rows <= 0) return;
        const auto inCell = MarkdownInlineEncoder::Scope::tableCell;
        // A cell holds one line: its paragraphs are joined with "<br>", read back as one
        // paragraph with line breaks.
        const auto cellText = [&](int column, int row) {
            // A position without a cell yields empty text, so each row still has the full number
            // of columns. A cell with text of its own uses just that; otherwise the text is
            // gathered from its descendants.
            const DocumentNode *cell = cells.value({column, row});
            if (!cell) return QString();
            if (cell->delta) return standardMarkdownInline(*cell, encoder, inCell);
            QStringList paragraphs;
            // A named std::function is used because the lambda has to call itself. The walk takes
            // a block before its children, so nested text appears in document order.
            const std::function<void(const DocumentNode &)> collect = [&](const DocumentNode &parent) {
                for (const DocumentNode &inner : parent.children) {
                    if (inner.delta) paragraphs.append(standardMarkdownInline(inner, encoder, inCell));
                    collect(inner);
                }
            };
            collect(*cell);
            return paragraphs.join(QStringLiteral("<br>"));
        };
        QString rowsText;
        for (int row = 0; row < rows; ++row) {
            rowsText += QLatin1Char('|');
            for (int column = 0; column < columns; ++column) rowsText += QLatin1Char(' ') + cellText(column, row) + QStringLiteral(" |");
            rowsText += QLatin1Char('\n');
            // The line of dashes is what makes Markdown see a table at all, so it is written even
            // when the header is the only row. A table of two rows and two columns comes out as
            // header, "| --- | --- |", then the second row.
            if (row == 0) {
                rowsText += QLatin1Char('|');
                for (int column = 0; column < columns; ++column) rowsText += QStringLiteral(" --- |");
                rowsText += QLatin1Char('\n');
            }
        }
        out.write(rowsText);
    }
};

class StandardDividerEncoder : public MarkdownBlockEncoder {
public:
    QString identifier() const override { return BlockTypes::divider; }
    void encode(const DocumentNode &, const MarkdownEncoder &, const MarkdownBlockContext &,
                MarkdownWriter &out) const override {
        // Markdown reads dashes directly under a line of text as a heading mark, so whatever
        // writes blocks in sequence has to leave an empty line before this one.
        out.write(QStringLiteral("---\n"));
    }
};

} // namespace

std::vector<std::shared_ptr<const MarkdownBlockEncoder>> standardMarkdownBlockEncoders() {
    // One list item class is registered three times, since an encoder answers to a single
    // identifier and takes its marker from it.
    return {std::make_shared<StandardParagraphEncoder>(),
            std::make_shared<StandardListItemEncoder>(BlockTypes::bulletedList),
            std::make_shared<StandardListItemEncoder>(BlockTypes::numberedList),
            std::make_shared<StandardListItemEncoder>(BlockTypes::todoList),
            std::make_shared<StandardQuoteEncoder>(),
            std::make_shared<StandardCodeEncoder>(),
            std::make_shared<StandardHeadingEncoder>(),
            std::make_shared<StandardImageEncoder>(),
            std::make_shared<StandardTableEncoder>(),
            std::make_shared<StandardDividerEncoder>()};
}

} // namespace inkvale
