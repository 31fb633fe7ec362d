/*
 * Turns document nodes into the margins, line heights and character formats the editor view lays
 * them out with. builders() registers one pair of functors for the block types it lists:
 * BlockFormat for the paragraph level and LayoutFormats, which calls textFormats, for the
 * characters. Indents add up along the ancestors of a path, which needs the document; it is
 * fetched through a callback on each call and may be absent. Font sizes follow from basePixelSize,
 * and zero or less leaves them unset. The indents also make the room that DocumentBlockDecorations
 * paints markers, bars and frames in, so the two must change together.
 */
#include "features/editor/presentation/document_block_style.h"

#include "features/editor/domain/editor_keys.h"
#include "features/editor/presentation/document_image_block_view.h"
#include "features/editor/presentation/document_projector.h"

#include <QFontDatabase>

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

QStringList documentMonospaceFamilies() {
    return {QFontDatabase::systemFont(QFontDatabase::FixedFont).family(), QStringLiteral("monospace")};
}

bool documentIsListType(const QString &type) {
    return type == BlockTypes::bulletedList || type == BlockTypes::numberedList || type == BlockTypes::todoList;
}

// Room the ancestors of `path` take on the left; `inGrid` when the block is inside a table
// shown as a grid.
double documentAncestorIndent(const EditorDocument *document, const NodePath &path, bool inGrid) {
    // Without a document the ancestor types are unknown, and each ancestor counts as one nesting
    // step: a path of three has two. The maximum covers the empty path, where the size less one is
    // negative.
    if (!document) return std::max<qsizetype>(0, path.size() - 1) * DocumentBlockStyle::nestingIndent;
    double indent = 0;
    NodePath ancestor;
    for (qsizetype k = 0; k + 1 < path.size(); ++k) {
        ancestor.append(path[k]);
        const DocumentNode *node = document->nodeAt(ancestor);
        if (!node) break;
        if (documentIsListType(node->type)) {
            indent += DocumentBlockStyle::nestingIndent;
        } else if (node->type == BlockTypes::quote) {
            indent += DocumentBlockStyle::quoteIndent;
        } else if (node->type == BlockTypes::tableCell) {
            // A grid cell is a column of its own: its blocks start at its left edge. A grid
            // holds no tables, so this cell is the grid's.
            indent = inGrid ? 0 : indent + DocumentBlockStyle::tableCellIndent;
        } else if (node->type != BlockTypes::table) {
            indent += DocumentBlockStyle::nestingIndent;
        }
    }
    return indent;
}

// Empty runs and formats without a property are dropped, so plain text adds no range.
void documentMergeRange(QList<QTextLayout::FormatRange> &ranges, int start, int length, const QTextCharFormat &format) {
    if (length <= 0 || format.properties().isEmpty()) return;
    ranges.append({start, length, format});
}

} // namespace

// Levels outside 1 to 6 are clamped before the lookup: 0 reads as level 1 and gives 1.6, 9 reads
// as level 6 and gives 1.0.
double DocumentBlockStyle::headingScale(int level) {
    static const double scales[] = {1.6, 1.4, 1.25, 1.12, 1.05, 1.0};
    return scales[std::clamp(level, 1, 6) - 1];
}

// Only the direct parent counts, so a paragraph nested under a list item in a cell is not cell
// text. A path shorter than two has no parent block that could be a cell.
bool DocumentBlockStyle::isTableCellText(const EditorDocument &document, const NodePath &path) {
    if (path.size() < 2) return false;
    const DocumentNode *parent = document.nodeAt(NodePaths::parent(path));
    return parent && parent->type == BlockTypes::tableCell;
}

// Being in a grid is read from the block format the caller was handed, being cell text from the
// document; both must hold.
bool DocumentBlockStyle::isGridCellText(const EditorDocument &document, const NodePath &path,
                                        const QTextBlockFormat &handed) {
    return DocumentProjector::isInGrid(handed) && isTableCellText(document, path);
}

// The range for the whole block comes first and the ranges of the runs after it. They overlap, and
// QTextLayout merges them in that order, so an italic run in a heading is bold, large and italic.
QList<QTextLayout::FormatRange> DocumentBlockStyle::textFormats(const DocumentNode &node, double basePixelSize) {
    QList<QTextLayout::FormatRange> ranges;
    if (!node.delta) return ranges;
    const int length = int(node.delta->length());
    QTextCharFormat block;
    if (node.type == BlockTypes::heading) {
        block.setFontWeight(QFont::Bold);
        if (basePixelSize > 0) {
            const double scale = headingScale(node.attributes.value(BlockAttributes::level, 1).toInt());
            // A heading without a level counts as level 1. At a base of 16, level 1 gives 25.6 and
            // so 26 pixels, level 2 gives 22.4 and so 22. The lower bound of 1 is there because Qt
            // needs a pixel size above zero.
            block.setProperty(QTextFormat::FontPixelSize, std::max(1, int(std::lround(basePixelSize * scale))));
        }
    } else if (node.type == BlockTypes::code) {
        block.setFontFamilies(documentMonospaceFamilies());
        block.setFontFixedPitch(true);
        if (basePixelSize > 0) {
            block.setProperty(QTextFormat::FontPixelSize, std::max(1, int(std::lround(basePixelSize * 0.85))));
        }
    } else if (node.type == BlockTypes::todoList && node.attributes.value(BlockAttributes::checked).toBool()) {
        block.setFontStrikeOut(true);
    }
    documentMergeRange(ranges, 0, length, block);
    // Code blocks end here, so inline attributes inside them have no effect on how they look.
    if (node.type == BlockTypes::code) return ranges;
    int at = 0;
    for (const TextInsert &run : node.delta->inserts()) {
        const int size = int(run.text.size());
        const QVariantMap &attributes = run.attributes;
        QTextCharFormat format;
        if (attributes.value(InlineAttributes::bold).toBool()) format.setFontWeight(QFont::Bold);
        if (attributes.value(InlineAttributes::italic).toBool()) format.setFontItalic(true);
        if (attributes.value(InlineAttributes::underline).toBool()) format.setFontUnderline(true);
        if (attributes.value(InlineAttributes::strikethrough).toBool()) format.setFontStrikeOut(true);
        if (attributes.value(InlineAttributes::code).toBool()) {
            format.setFontFamilies(documentMonospaceFamilies());
            format.setFontFixedPitch(true);
            format.setBackground(QColor(127, 127, 127, 40));
        }
        if (!attributes.value(InlineAttributes::href).toString().isEmpty()) {
            format.setFontUnderline(true);
            format.setForeground(QColor(0x3f, 0x7f, 0xd0));
        }
        documentMergeRange(ranges, at, size, format);
        // Moves on even when the run added no range. For a plain "Hi" followed by a bold " you",
        // the one range starts at 2 and is 4 long.
        at += size;
    }
    return ranges;
}

// Works on the format the caller hands in, which also carries the grid mark, and leaves alone what
// the node's type does not call for.
void DocumentBlockStyle::BlockFormat::operator()(const DocumentNode &node, const NodePath &path,
                                                QTextBlockFormat &format) const {
    const EditorDocument *model = document ? document() : nullptr;
    double left = documentAncestorIndent(model, path, DocumentProjector::isInGrid(format));
    const QString &type = node.type;
    // The block's own step comes on top of its ancestors'. A list item inside a list item starts
    // two steps in, and its marker is drawn in the second.
    if (documentIsListType(type)) {
        left += nestingIndent;
    } else if (type == BlockTypes::quote) {
        left += quoteIndent;
    } else if (type == BlockTypes::code) {
        left += 12;
        format.setRightMargin(12);
    } else if (type == BlockTypes::heading) {
        format.setTopMargin(basePixelSize > 0 ? basePixelSize * 0.5 : 8);
    } else if (type == BlockTypes::divider || type == BlockTypes::image) {
        format.setTopMargin(6);
        format.setBottomMargin(6);
        // The fixed line height reserves the room the picture is shown in, whatever the font.
        if (type == BlockTypes::image) format.setLineHeight(DocumentImageBlockView::boxHeight, QTextBlockFormat::FixedHeight);
    } else if (type == BlockTypes::table || type == BlockTypes::tableCell) {
        // Holders without text of their own: a sliver, so the cells stand together.
        format.setLineHeight(type == BlockTypes::table ? 6 : 1, QTextBlockFormat::FixedHeight);
        format.setTopMargin(0);
        format.setBottomMargin(0);
    }
    // A zero indent leaves the left margin as it was handed in.
    if (left > 0) format.setLeftMargin(left);
    // Text in a grid cell keeps close lines, so a row is as tall as its text.
    if (model && node.delta && isGridCellText(*model, path, format)) {
        format.setLineHeight(125, QTextBlockFormat::ProportionalHeight);
    }
}

QList<QTextLayout::FormatRange> DocumentBlockStyle::LayoutFormats::operator()(const DocumentNode &node,
                                                                             const NodePath &) const {
    return textFormats(node, basePixelSize);
}

// All the listed types share the same builder, since the functors tell the types apart themselves.
// A type missing from the list gets no entry.
EditorBlockComponentBuilders DocumentBlockStyle::builders(double basePixelSize,
                                                         std::function<const EditorDocument *()> document) {
    const EditorBlockComponentBuilder builder{BlockFormat{basePixelSize, std::move(document)},
                                              LayoutFormats{basePixelSize}};
    EditorBlockComponentBuilders map;
    for (const QLatin1String type :
         {BlockTypes::page, BlockTypes::paragraph, BlockTypes::todoList, BlockTypes::bulletedList,
          BlockTypes::numberedList, BlockTypes::quote, BlockTypes::heading, BlockTypes::image, BlockTypes::divider,
          BlockTypes::table, BlockTypes::tableCell, BlockTypes::code}) {
        map.insert(QString(type), builder);
    }
    return map;
}

// Works on a copy of the map. target() finds a functor only if it has exactly the named type, so a
// builder with other callables keeps them, and the two halves of a builder are checked separately.
EditorBlockComponentBuilders DocumentBlockStyle::restyled(const EditorBlockComponentBuilders &map,
                                                         double basePixelSize,
                                                         std::function<const EditorDocument *()> document) {
    EditorBlockComponentBuilders result = map;
    for (auto it = result.begin(); it != result.end(); ++it) {
        if (it->blockFormat.target<BlockFormat>()) it->blockFormat = BlockFormat{basePixelSize, document};
        if (it->layoutFormats.target<LayoutFormats>()) it->layoutFormats = LayoutFormats{basePixelSize};
    }
    return result;
}

} // namespace inkvale
