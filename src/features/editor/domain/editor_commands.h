#pragma once

#include "features/editor/domain/editor_state.h"

namespace inkvale {

// Transactions that several screens share, built from the current state.
class EditorCommands {
public:
    // Types `text` over the selection of one block (a caret or a range inside it): the text
    // takes the attributes found there plus the toggled style, joins the typing burst for
    // undo (unless `history` says otherwise) and leaves the caret after it. False without
    // such a selection.
    static bool typeText(EditorState &state, const QString &text,
                         EditorTransaction::History history = EditorTransaction::History::typing);

    // Types `text` over any selection: across blocks the range goes first (as `deleteRange`)
    // and the text lands where it began, in one step for undo.
    static bool replaceSelection(EditorState &state, const QString &text,
                                 EditorTransaction::History history = EditorTransaction::History::typing);

    // Removes the selected text. Within one block it is a plain deletion. Across blocks of one
    // parent the first block keeps its head and takes the tail of the last one, the blocks
    // between go, and the last block's children move to the first. Blocks at different depths
    // only lose their selected text. Leaves the caret where the range began.
    static EditorTransaction deleteRange(const EditorDocument &document, const TextSelection &selection);
    // `deleteRange` over the selection as a deletion burst; false for a caret.
    static bool deleteSelection(EditorState &state);

    // Enter: ends the block at the caret (after removing a selected range); the text after the
    // caret moves into a new "paragraph" after it, where the caret goes.
    static bool splitBlock(EditorState &state);
    // Backspace: removes the selection, else the code point before the caret; at a block start
    // the block joins the text block before it, or a block without text before it goes.
    static bool deleteBackward(EditorState &state);
    // Delete: removes the selection, else the character (grapheme) after the caret; at a block
    // end the next block joins it, or a block without text after it goes.
    static bool deleteForward(EditorState &state);

    // The toggle behind the bold/italic/underline/strikethrough buttons: at a caret it flips
    // the toggled style for `key`; over a range it sets `key` to true on the whole range,
    // unless every run already has it true, then to false. One transaction with `extras`.
    static bool toggleInlineAttribute(EditorState &state, const QString &key, const QVariantMap &extras = {});

    // Formats the selected part of every selected block with `attributes` (an invalid value
    // removes the key). Nothing for a collapsed selection.
    static EditorTransaction formatRange(const EditorDocument &document, const TextSelection &selection,
                                         const QVariantMap &attributes);

    // True when the selection is not collapsed and every text run inside it, in every
    // selected block, has `key` equal to true.
    static bool rangeHasAttribute(const EditorDocument &document, const TextSelection &selection, const QString &key);

    // The value of `key` that typed text takes at a collapsed selection: the toggled style
    // when it names the key, else the attribute of the text before the caret.
    static QVariant effectiveAttributeAtCaret(const EditorState &state, const QString &key);
};

} // namespace inkvale
