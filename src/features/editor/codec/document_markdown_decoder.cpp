#include "features/editor/codec/document_markdown_decoder.h"

#include "features/editor/codec/md4c_line_offsets.h"

#include "features/editor/domain/editor_keys.h"
#include "shared/domain/text_rules.h"

#include <QRegularExpression>

#include <md4c.h>

namespace inkvale {

namespace {

struct DocumentMarkdownSegment {
    TextDelta delta;
    QString imageUrl;
    QString imageAlt;
    bool isImage = false;
};

// An image block; its alternative text on one line, blanks collapsed.
DocumentNode documentMarkdownImage(const DocumentMarkdownSegment &segment) {
    DocumentNode image(BlockTypes::image);
    image.attributes.insert(BlockAttributes::url, segment.imageUrl);
    QString alt;
    bool blank = false;
    for (const QChar c : segment.imageAlt) {
        if (TextRules::isWhitespace(c.unicode())) {
            blank = !alt.isEmpty();
            continue;
        }
        if (blank) alt += QLatin1Char(' ');
        blank = false;
        alt += c;
    }
    if (!alt.isEmpty()) image.attributes.insert(BlockAttributes::alt, alt);
    return image;
}

// The text being read for one leaf block.
struct DocumentMarkdownCollector {
    enum class Kind { paragraph, heading, code, html, cell, itemText };
    Kind kind = Kind::paragraph;
    TextDelta delta;
    std::vector<DocumentMarkdownSegment> segments;
    int level = 1;
    QString language;
    QString raw;
};

struct DocumentMarkdownFrame {
    enum class Kind { root, quote, list, item, table };
    Kind kind = Kind::root;
    DocumentNode node;
    bool ownText = false;
    bool ordered = false;
    std::vector<std::vector<TextDelta>> rows;
    // Images found in the table's cells: a cell holds text only, so they follow the table.
    std::vector<DocumentNode> images;
};

QString documentMarkdownEntity(const QString &entity) {
    static const QHash<QString, QString> named{
        {QStringLiteral("&amp;"), QStringLiteral("&")},   {QStringLiteral("&lt;"), QStringLiteral("<")},
        {QStringLiteral("&gt;"), QStringLiteral(">")},    {QStringLiteral("&quot;"), QStringLiteral("\"")},
        {QStringLiteral("&apos;"), QStringLiteral("'")},  {QStringLiteral("&nbsp;"), QString(QChar(0x00A0))},
    };
    if (entity.startsWith(QLatin1String("&#")) && entity.endsWith(QLatin1Char(';'))) {
        const bool hex = entity.size() > 3 && (entity.at(2) == u'x' || entity.at(2) == u'X');
        bool ok = false;
        const uint code = entity.mid(hex ? 3 : 2, entity.size() - (hex ? 4 : 3)).toUInt(&ok, hex ? 16 : 10);
        if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return QString(QChar(0xFFFD));
        const char32_t point = code;
        return QString::fromUcs4(&point, 1);
    }
    return named.value(entity, entity);
}

QString documentMarkdownAttribute(const MD_ATTRIBUTE &attribute) {
    QString out;
    if (!attribute.text) return out;
    for (int i = 0; attribute.substr_offsets[i] < attribute.size; ++i) {
        const MD_OFFSET from = attribute.substr_offsets[i];
        const MD_OFFSET to = attribute.substr_offsets[i + 1];
        const QString chunk = QString::fromUtf8(attribute.text + from, static_cast<qsizetype>(to - from));
        switch (attribute.substr_types[i]) {
        case MD_TEXT_ENTITY: out += documentMarkdownEntity(chunk); break;
        case MD_TEXT_NULLCHAR: out += QChar(0xFFFD); break;
        default: out += chunk; break;
        }
    }
    return out;
}

class DocumentMarkdownBuilder {
public:
    EditorDocument finish() {
        if (_frames.empty()) return EditorDocument();
        return EditorDocument(std::move(_frames.front().node));
    }

    int enterBlock(MD_BLOCKTYPE type, void *detail) {
        _closeItemText();
        switch (type) {
        case MD_BLOCK_DOC: _push(DocumentMarkdownFrame::Kind::root, DocumentNode(BlockTypes::page)); break;
        case MD_BLOCK_QUOTE:
        case MD_BLOCK_UL:
        case MD_BLOCK_OL:
        case MD_BLOCK_LI:
            // Past the deepest nesting kept, containers are left out and what they hold joins
            // the deepest one kept: text stays, nesting no real text has is flattened.
            _opened.push_back(_containerDepth < DocumentMarkdownDecoder::maxNesting);
            if (!_opened.back()) break;
            _openContainer(type, detail);
            break;
        case MD_BLOCK_HR: _deliver(DocumentNode(BlockTypes::divider), false); break;
        case MD_BLOCK_H:
            _open(DocumentMarkdownCollector::Kind::heading);
            _collector->level = static_cast<int>(static_cast<const MD_BLOCK_H_DETAIL *>(detail)->level);
            break;
        case MD_BLOCK_CODE:
            _open(DocumentMarkdownCollector::Kind::code);
            _collector->language = documentMarkdownAttribute(static_cast<const MD_BLOCK_CODE_DETAIL *>(detail)->lang);
            break;
        case MD_BLOCK_HTML: _open(DocumentMarkdownCollector::Kind::html); break;
        case MD_BLOCK_P: _open(DocumentMarkdownCollector::Kind::paragraph); break;
        case MD_BLOCK_TABLE: _push(DocumentMarkdownFrame::Kind::table, DocumentNode(BlockTypes::table)); break;
        case MD_BLOCK_TR:
            if (_frames.back().kind == DocumentMarkdownFrame::Kind::table) _frames.back().rows.emplace_back();
            break;
        case MD_BLOCK_TH:
        case MD_BLOCK_TD: _open(DocumentMarkdownCollector::Kind::cell); break;
        default: break;
        }
        return 0;
    }

    int leaveBlock(MD_BLOCKTYPE type) {
        switch (type) {
        case MD_BLOCK_QUOTE:
        case MD_BLOCK_LI: {
            _closeItemText();
            if (!_leaveContainer()) break;
            --_containerDepth;
            DocumentNode node = std::move(_frames.back().node);
            _frames.pop_back();
            _deliver(std::move(node), false);
            break;
        }
        case MD_BLOCK_UL:
        case MD_BLOCK_OL:
            if (_leaveContainer()) _frames.pop_back();
            break;
        case MD_BLOCK_H:
        case MD_BLOCK_CODE:
        case MD_BLOCK_HTML:
        case MD_BLOCK_P: _closeLeaf(); break;
        case MD_BLOCK_TH:
        case MD_BLOCK_TD: {
            TextDelta cell;
            std::vector<DocumentNode> images;
            if (_collector) _joinAroundImages(std::move(*_collector), cell, images);
            _collector.reset();
            _resetInline();
            if (_frames.back().kind == DocumentMarkdownFrame::Kind::table && !_frames.back().rows.empty()) {
                _frames.back().rows.back().push_back(std::move(cell));
                for (DocumentNode &image : images) _frames.back().images.push_back(std::move(image));
            }
            break;
        }
        case MD_BLOCK_TABLE: {
            DocumentMarkdownFrame frame = std::move(_frames.back());
            _frames.pop_back();
            _deliver(_table(frame), false);
            for (DocumentNode &image : frame.images) _deliver(std::move(image), false);
            break;
        }
        default: break;
        }
        return 0;
    }

    int enterSpan(MD_SPANTYPE type, void *detail) {
        switch (type) {
        case MD_SPAN_EM: ++_italic; break;
        case MD_SPAN_STRONG: ++_bold; break;
        case MD_SPAN_DEL: ++_strike; break;
        case MD_SPAN_U: ++_underline; break;
        case MD_SPAN_CODE: ++_code; break;
        case MD_SPAN_A: _links.append(documentMarkdownAttribute(static_cast<const MD_SPAN_A_DETAIL *>(detail)->href)); break;
        case MD_SPAN_LATEXMATH:
        case MD_SPAN_LATEXMATH_DISPLAY:
            ++_math;
            _mathText.clear();
            break;
        case MD_SPAN_IMG:
            if (_image++ == 0) {
                _ensureCollector();
                DocumentMarkdownSegment text;
                text.delta = std::move(_collector->delta);
                _collector->delta = TextDelta();
                _collector->segments.push_back(std::move(text));
                DocumentMarkdownSegment image;
                image.isImage = true;
                image.imageUrl = documentMarkdownAttribute(static_cast<const MD_SPAN_IMG_DETAIL *>(detail)->src);
                _collector->segments.push_back(std::move(image));
            }
            break;
        default: break;
        }
        return 0;
    }

    int leaveSpan(MD_SPANTYPE type) {
        switch (type) {
        case MD_SPAN_EM: _italic = std::max(0, _italic - 1); break;
        case MD_SPAN_STRONG: _bold = std::max(0, _bold - 1); break;
        case MD_SPAN_DEL: _strike = std::max(0, _strike - 1); break;
        case MD_SPAN_U: _underline = std::max(0, _underline - 1); break;
        case MD_SPAN_CODE: _code = std::max(0, _code - 1); break;
        case MD_SPAN_A:
            if (!_links.isEmpty()) _links.removeLast();
            break;
        case MD_SPAN_LATEXMATH:
        case MD_SPAN_LATEXMATH_DISPLAY:
            if (_math > 0 && --_math == 0 && !_mathText.isEmpty()) {
                QVariantMap attributes = _attributes();
                attributes.insert(InlineAttributes::formula, _mathText);
                _append(_mathText, attributes);
            }
            break;
        case MD_SPAN_IMG: _image = std::max(0, _image - 1); break;
        default: break;
        }
        return 0;
    }

    int text(MD_TEXTTYPE type, const MD_CHAR *data, MD_SIZE size) {
        QString chunk = QString::fromUtf8(data, static_cast<qsizetype>(size));
        // Every "\r" of the parsed text belongs to a line ending (see Md4cLineOffsets).
        chunk.remove(QLatin1Char('\r'));
        if (_collector && _collector->kind == DocumentMarkdownCollector::Kind::html) {
            _collector->raw += chunk;
            return 0;
        }
        switch (type) {
        case MD_TEXT_NULLCHAR: _add(QString(QChar(0xFFFD))); break;
        case MD_TEXT_BR:
        case MD_TEXT_SOFTBR: _add(QStringLiteral("\n")); break;
        case MD_TEXT_ENTITY: _add(documentMarkdownEntity(chunk)); break;
        case MD_TEXT_HTML:
            if (!_inlineTag(chunk)) _add(chunk);
            break;
        default: _add(chunk); break;
        }
        return 0;
    }

private:
    void _openContainer(MD_BLOCKTYPE type, void *detail) {
        switch (type) {
        case MD_BLOCK_QUOTE:
            ++_containerDepth;
            _push(DocumentMarkdownFrame::Kind::quote, DocumentNode::textBlock(BlockTypes::quote));
            break;
        case MD_BLOCK_UL:
        case MD_BLOCK_OL:
            _push(DocumentMarkdownFrame::Kind::list, DocumentNode());
            _frames.back().ordered = type == MD_BLOCK_OL;
            break;
        case MD_BLOCK_LI: {
            ++_containerDepth;
            const auto *li = static_cast<const MD_BLOCK_LI_DETAIL *>(detail);
            const bool ordered = _frames.back().kind == DocumentMarkdownFrame::Kind::list && _frames.back().ordered;
            DocumentNode item;
            if (li && li->is_task) {
                item = DocumentNode::textBlock(BlockTypes::todoList);
                item.attributes.insert(BlockAttributes::checked, li->task_mark == 'x' || li->task_mark == 'X');
            } else {
                item = DocumentNode::textBlock(ordered ? BlockTypes::numberedList : BlockTypes::bulletedList);
            }
            _push(DocumentMarkdownFrame::Kind::item, std::move(item));
            break;
        }
        default: break;
        }
    }

    // Whether the container being left was opened (not left out for its depth).
    bool _leaveContainer() {
        if (_opened.empty()) return false;
        const bool opened = _opened.back();
        _opened.pop_back();
        return opened;
    }

    // The text of a block that holds no images, in order; the images it held, as blocks.
    static void _joinAroundImages(DocumentMarkdownCollector collector, TextDelta &text, std::vector<DocumentNode> &images) {
        for (DocumentMarkdownSegment &segment : collector.segments) {
            if (segment.isImage) {
                images.push_back(documentMarkdownImage(segment));
            } else {
                text.append(segment.delta);
            }
        }
        text.append(collector.delta);
    }

    void _push(DocumentMarkdownFrame::Kind kind, DocumentNode node) {
        DocumentMarkdownFrame frame;
        frame.kind = kind;
        frame.node = std::move(node);
        _frames.push_back(std::move(frame));
    }

    void _open(DocumentMarkdownCollector::Kind kind) {
        _collector.emplace();
        _collector->kind = kind;
        _resetInline();
    }

    void _resetInline() {
        _bold = _italic = _strike = _underline = _code = _math = _image = 0;
        _links.clear();
    }

    // Text outside any leaf block: the text of a tight list item. Spans may already be open.
    void _ensureCollector() {
        if (_collector) return;
        _collector.emplace();
        _collector->kind = DocumentMarkdownCollector::Kind::itemText;
    }

    void _closeItemText() {
        if (_collector && _collector->kind == DocumentMarkdownCollector::Kind::itemText) _closeLeaf();
    }

    QVariantMap _attributes() const {
        QVariantMap attributes;
        if (_bold > 0) attributes.insert(InlineAttributes::bold, true);
        if (_italic > 0) attributes.insert(InlineAttributes::italic, true);
        if (_strike > 0) attributes.insert(InlineAttributes::strikethrough, true);
        if (_underline > 0) attributes.insert(InlineAttributes::underline, true);
        if (_code > 0) attributes.insert(InlineAttributes::code, true);
        if (!_links.isEmpty()) attributes.insert(InlineAttributes::href, _links.last());
        return attributes;
    }

    void _append(const QString &text, const QVariantMap &attributes) {
        _ensureCollector();
        _collector->delta.append(text, attributes);
    }

    void _add(const QString &text) {
        if (_image > 0) {
            // The alternative text of the image being read: plain text, whatever marks it.
            if (_collector && !_collector->segments.empty()) _collector->segments.back().imageAlt += text;
            return;
        }
        if (_math > 0) {
            _mathText += text;
            return;
        }
        _append(text, _attributes());
    }

    // Inline HTML the encoder writes for formatting that delimiters cannot express.
    bool _inlineTag(const QString &chunk) {
        static const QRegularExpression tag(QStringLiteral("^<(/?)([A-Za-z]+)[ \\t]*(/?)>$"));
        const QRegularExpressionMatch match = tag.match(chunk);
        if (!match.hasMatch()) return false;
        const bool closing = !match.captured(1).isEmpty();
        const QString name = match.captured(2).toLower();
        if (name == QLatin1String("br") && !closing) {
            _add(QStringLiteral("\n"));
            return true;
        }
        int *counter = nullptr;
        if (name == QLatin1String("b") || name == QLatin1String("strong")) counter = &_bold;
        if (name == QLatin1String("i") || name == QLatin1String("em")) counter = &_italic;
        if (name == QLatin1String("u") || name == QLatin1String("ins")) counter = &_underline;
        if (name == QLatin1String("s") || name == QLatin1String("del") || name == QLatin1String("strike")) counter = &_strike;
        if (name == QLatin1String("code")) counter = &_code;
        if (!counter || !match.captured(3).isEmpty()) return false;
        if (closing) {
            if (*counter == 0) return false;
            --*counter;
        } else {
            ++*counter;
        }
        return true;
    }

    void _closeLeaf() {
        if (!_collector) return;
        DocumentMarkdownCollector collector = std::move(*_collector);
        _collector.reset();
        _resetInline();
        switch (collector.kind) {
        case DocumentMarkdownCollector::Kind::heading: {
            // A heading holds text only: its images follow it as blocks of their own.
            const int level = collector.level;
            TextDelta text;
            std::vector<DocumentNode> images;
            _joinAroundImages(std::move(collector), text, images);
            DocumentNode heading = DocumentNode::textBlock(BlockTypes::heading, text);
            heading.attributes.insert(BlockAttributes::level, level);
            _deliver(std::move(heading), false);
            for (DocumentNode &image : images) _deliver(std::move(image), false);
            return;
        }
        case DocumentMarkdownCollector::Kind::code: {
            QString text = collector.delta.toPlainText();
            if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
            DocumentNode code = DocumentNode::textBlock(BlockTypes::code, text);
            if (!collector.language.isEmpty()) code.attributes.insert(BlockAttributes::language, collector.language);
            _deliver(std::move(code), false);
            return;
        }
        case DocumentMarkdownCollector::Kind::html: {
            QString raw = collector.raw;
            while (raw.endsWith(QLatin1Char('\n'))) raw.chop(1);
            static const QRegularExpression lineBreak(QStringLiteral("^<br[ \\t]*/?>$"),
                                                      QRegularExpression::CaseInsensitiveOption);
            _deliver(DocumentNode::paragraph(lineBreak.match(raw.trimmed()).hasMatch() ? QString() : raw), true);
            return;
        }
        default: break;
        }
        // Paragraph text, split around the images it holds.
        if (collector.segments.empty()) {
            _deliver(DocumentNode::textBlock(BlockTypes::paragraph, collector.delta), true);
            return;
        }
        DocumentMarkdownSegment tail;
        tail.delta = std::move(collector.delta);
        collector.segments.push_back(std::move(tail));
        for (DocumentMarkdownSegment &segment : collector.segments) {
            if (segment.isImage) {
                _deliver(documentMarkdownImage(segment), false);
            } else if (!TextRules::isBlank(segment.delta.toPlainText())) {
                _deliver(DocumentNode::textBlock(BlockTypes::paragraph, segment.delta), true);
            }
        }
    }

    // Hands a finished block to the innermost container (lists pass their items through). The
    // first paragraph of a list item or quote is its own text; later blocks are its children.
    void _deliver(DocumentNode node, bool paragraph) {
        for (auto it = _frames.rbegin(); it != _frames.rend(); ++it) {
            if (it->kind == DocumentMarkdownFrame::Kind::list) continue;
            const bool textHolder = it->kind == DocumentMarkdownFrame::Kind::item || it->kind == DocumentMarkdownFrame::Kind::quote;
            if (textHolder && paragraph && !it->ownText && it->node.children.empty()) {
                it->node.delta = node.delta ? *node.delta : TextDelta();
                it->ownText = true;
            } else {
                it->node.children.push_back(std::move(node));
            }
            return;
        }
    }

    static DocumentNode _table(DocumentMarkdownFrame &frame) {
        const int rows = static_cast<int>(frame.rows.size());
        int columns = 0;
        for (const auto &row : frame.rows) columns = std::max(columns, static_cast<int>(row.size()));
        DocumentNode table(BlockTypes::table);
        table.attributes.insert(BlockAttributes::columnCount, columns);
        table.attributes.insert(BlockAttributes::rowCount, rows);
        for (int column = 0; column < columns; ++column) {
            for (int row = 0; row < rows; ++row) {
                DocumentNode cell(BlockTypes::tableCell);
                cell.attributes.insert(BlockAttributes::columnPosition, column);
                cell.attributes.insert(BlockAttributes::rowPosition, row);
                const auto &cells = frame.rows[static_cast<size_t>(row)];
                cell.children.push_back(DocumentNode::textBlock(
                    BlockTypes::paragraph, static_cast<size_t>(column) < cells.size() ? cells[static_cast<size_t>(column)] : TextDelta()));
                table.children.push_back(std::move(cell));
            }
        }
        return table;
    }

    std::vector<DocumentMarkdownFrame> _frames;
    std::optional<DocumentMarkdownCollector> _collector;
    // Quotes and list items open now, and for every container entered whether it was opened.
    int _containerDepth = 0;
    std::vector<bool> _opened;
    int _bold = 0;
    int _italic = 0;
    int _strike = 0;
    int _underline = 0;
    int _code = 0;
    int _math = 0;
    int _image = 0;
    QString _mathText;
    QStringList _links;
};

int documentMarkdownEnterBlock(MD_BLOCKTYPE type, void *detail, void *builder) {
    return static_cast<DocumentMarkdownBuilder *>(builder)->enterBlock(type, detail);
}
int documentMarkdownLeaveBlock(MD_BLOCKTYPE type, void *, void *builder) {
    return static_cast<DocumentMarkdownBuilder *>(builder)->leaveBlock(type);
}
int documentMarkdownEnterSpan(MD_SPANTYPE type, void *detail, void *builder) {
    return static_cast<DocumentMarkdownBuilder *>(builder)->enterSpan(type, detail);
}
int documentMarkdownLeaveSpan(MD_SPANTYPE type, void *, void *builder) {
    return static_cast<DocumentMarkdownBuilder *>(builder)->leaveSpan(type);
}
int documentMarkdownText(MD_TEXTTYPE type, const MD_CHAR *text, MD_SIZE size, void *builder) {
    return static_cast<DocumentMarkdownBuilder *>(builder)->text(type, text, size);
}

} // namespace

EditorDocument DocumentMarkdownDecoder::decode(const QString &markdown) {
    const QByteArray bytes = Md4cLineOffsets::prepare(TextRules::encodeUtf8(markdown));
    MD_PARSER parser{};
    parser.abi_version = 0;
    parser.flags = MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH | MD_FLAG_TASKLISTS | MD_FLAG_LATEXMATHSPANS;
    parser.enter_block = documentMarkdownEnterBlock;
    parser.leave_block = documentMarkdownLeaveBlock;
    parser.enter_span = documentMarkdownEnterSpan;
    parser.leave_span = documentMarkdownLeaveSpan;
    parser.text = documentMarkdownText;
    DocumentMarkdownBuilder builder;
    md_parse(bytes.constData(), static_cast<MD_SIZE>(bytes.size()), &parser, &builder);
    return builder.finish();
}

} // namespace inkvale
