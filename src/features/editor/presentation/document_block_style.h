#pragma once

#include "features/editor/presentation/editor_config.h"

#include <functional>

namespace inkvale {

// How the document profile lays out its standard blocks in the view: indents for list items,
// quotes and what they hold, heading sizes, monospace code, inline formatting of the runs.
// Markers, boxes, bars, rules and table lines are painted over the text by
// `DocumentBlockDecorations`; nothing here changes a character.
namespace DocumentBlockStyle {

// Room per level of nesting and in front of a list item's text, in logical pixels.
inline constexpr double nestingIndent = 28.0;
inline constexpr double quoteIndent = 22.0;
inline constexpr double tableCellIndent = 14.0;

// Size factor of a heading of level 1 to 6 (other levels as 6).
double headingScale(int level);

// The block format of the document blocks. `document` lets a block's indent follow its
// ancestors (a paragraph in a table cell or a quote); without it the indent follows the depth.
struct BlockFormat {
    double basePixelSize = 0;
    std::function<const EditorDocument *()> document;
    void operator()(const DocumentNode &node, const NodePath &path, QTextBlockFormat &format) const;
};
// The text formats of the document blocks (`textFormats`).
struct LayoutFormats {
    double basePixelSize = 0;
    QList<QTextLayout::FormatRange> operator()(const DocumentNode &node, const NodePath &path) const;
};

// The builders of "paragraph", "heading", "quote", the three list types, "code", "divider",
// "image", "table" and "table/cell". `basePixelSize` is the body text size (0 when unknown:
// headings are then only bold).
EditorBlockComponentBuilders builders(double basePixelSize = 0,
                                      std::function<const EditorDocument *()> document = {});
// A copy of `map` in which the builders made here are made again for the text size and the
// document shown; builders from elsewhere stay as they are.
EditorBlockComponentBuilders restyled(const EditorBlockComponentBuilders &map, double basePixelSize,
                                      std::function<const EditorDocument *()> document);

// The formats of a text block's runs (bold, italic, underline, strikethrough, code, links),
// with the block's own look (heading size, monospace code, a checked to-do item struck out).
QList<QTextLayout::FormatRange> textFormats(const DocumentNode &node, double basePixelSize);

// True for a paragraph (or other text block) directly inside a "table/cell".
bool isTableCellText(const EditorDocument &document, const NodePath &path);
// The same, for a cell of a table shown as a grid; `handed` is the format the projector hands
// a block formatter, which marks the blocks inside a grid.
bool isGridCellText(const EditorDocument &document, const NodePath &path, const QTextBlockFormat &handed);

} // namespace DocumentBlockStyle

} // namespace inkvale
