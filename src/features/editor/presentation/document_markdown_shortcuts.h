#pragma once

#include "features/editor/domain/editor_state.h"

namespace inkvale {

// The Markdown-style typing shortcuts of documents. Each runs before the typed character is
// inserted, answers true when it consumed it, and changes the document in one undoable step.
namespace DocumentMarkdownShortcuts {

// A space after "-", "*", "+", "1.", "[]", "[ ]", "[x]", ">" or one to six "#" at the start of
// a paragraph turns it into that list item, quote or heading (the prefix goes).
bool linePrefix(EditorState &state);
// A third "-" in a paragraph holding only "--": a divider in its place, caret in a new
// paragraph after it.
bool divider(EditorState &state);
// The closing delimiter of "**bold**", "*italic*", "_italic_", "~~struck~~" or "`code`":
// the delimiters go and the text between takes the format.
bool inlineSyntax(EditorState &state, const QString &typed);
// "=" after ">" gives "≥".
bool greaterOrEqual(EditorState &state);

// Enter in a list item: an empty nested item moves out one level (as `outdentListItem`), an
// empty top-level item becomes a paragraph; otherwise the text after the
// caret moves into a new item of the same type (unchecked) after it.
bool enterInListItem(EditorState &state);
// Tab in a list item: it (with its children) becomes the last child of the list item
// before it. Shift+Tab in a nested item: it becomes the next sibling of its parent item,
// taking the items after it in that list as its children. Both keep the selection; false
// outside list items, true (nothing changed) where the item cannot move.
bool indentListItem(EditorState &state);
bool outdentListItem(EditorState &state);
// Backspace at the start of a block: a list item, quote or heading becomes a paragraph; a
// paragraph right after a table removes the table (undo brings it back). False otherwise, so
// the usual deletion runs.
bool backspaceAtBlockStart(EditorState &state);
// Tab (or Shift+Tab) in a table cell: the caret goes to the start of the next (previous)
// cell in reading order (along the row, then the next row); at the last (first) it stays.
// False outside tables.
bool moveToTableCell(EditorState &state, int step);

} // namespace DocumentMarkdownShortcuts

} // namespace inkvale
