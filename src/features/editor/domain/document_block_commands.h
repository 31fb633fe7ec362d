#pragma once

#include "features/editor/domain/editor_state.h"

#include <optional>

namespace inkvale {

// The block operations of the document profile's toolbars and menus: the block type toggle
// (quote item, text format menu), the list toggle (list menu) and table insertion (table
// menu). Each is one transaction carrying "selectionExtraInfoDoNotAttachTextService", applied
// at once; each returns whether the document changed (a read-only state changes nothing).
class DocumentBlockCommands {
public:
    // True when the state has a selection whose start equals its end.
    static bool _isCollapsedSelection(const EditorState &state);

    // Active when the block at the selection's start has `type` (and, with a level, that
    // "level"): every selected block becomes a paragraph, else a block of `type` ("level" =
    // `level` for a heading). The blocks keep their text, children and "bgColor"; every other
    // attribute is dropped. The selection stays.
    static bool _toggleBlockType(EditorState &state, const TextSelection &selection, const QString &type,
                                 std::optional<int> level = std::nullopt);

    // As the block type toggle, for "bulleted_list", "numbered_list" and "todo_list": the new
    // blocks keep only their text and children ("checked" = false for a to-do item).
    static bool _toggleListType(EditorState &state, const TextSelection &selection, const QString &type);

    // A table of `columns` x `rows` cells, each holding one empty paragraph, at a caret: it
    // replaces an empty text block, else goes right after the block; the caret moves to the
    // first cell. Nothing without a collapsed selection on an existing block.
    static bool _insertTableBlock(EditorState &state, int rows, int columns);

    // The table `_insertTableBlock` inserts: "colsLen", "rowsLen" and the cells column by
    // column, each with "colPosition", "rowPosition" and one empty paragraph.
    static DocumentNode tableBlock(int rows, int columns);
};

} // namespace inkvale
