#pragma once

#include "features/editor/domain/editor_state.h"

namespace inkvale {

// Transactions that several screens share, built from the current state.
class EditorCommands {
public:
    // Types `text` over the selection of one block (a caret or a range inside it): the text
    // takes the attributes found there plus the toggled style, joins the typing burst for
    // undo and leaves the caret after it. False without such a selection.
    static bool typeText(EditorState &state, const QString &text);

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
