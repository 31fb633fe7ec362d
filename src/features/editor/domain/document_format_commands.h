#pragma once

#include "features/editor/domain/editor_state.h"

#include <QColor>
#include <QStringList>

#include <optional>

namespace inkvale {

// The text format menu's operations on a selection: inline flags, alignment, colours and
// links. Each change is one transaction carrying "selectionExtraInfoDoNotAttachTextService";
// a read-only state changes nothing.
class DocumentFormatCommands {
public:
    // The swatches of the two colour rows, as stored.
    static QStringList textColorSwatches();
    static QStringList backgroundColorSwatches();
    // "#1F2329" shows as opaque 0xFF1F2329.
    static QColor swatchColor(const QString &swatch);

    static bool _toggleInlineAttribute(EditorState &state, const QString &key);
    // Removes "align" from every selected block when all of them already have `align`,
    // else sets it on all of them.
    static bool _toggleAlignment(EditorState &state, const TextSelection &selection, const QString &align);
    // Formats the selected text with `key` = `value`; no value removes the key. Nothing at a caret.
    static bool _applyColorAttribute(EditorState &state, const TextSelection &selection, const QString &key,
                                     const std::optional<QString> &value);
    static bool _applyHref(EditorState &state, const TextSelection &selection, const std::optional<QString> &address);

    // The trimmed string value of `key` on the first run that overlaps the selection and has
    // one; only for a selection within one block, and never blank.
    static std::optional<QString> currentAttributeValue(const EditorDocument &document, const TextSelection &selection,
                                                        const QString &key);
    static std::optional<QString> _currentHref(const EditorState &state, const TextSelection &selection);

    // Whether the format button of an inline flag shows selected: the toggled style at a
    // caret, else every run of the selection has it.
    static bool isInlineSelected(const EditorState &state, const TextSelection &selection, const QString &key);
    static bool isAlignmentSelected(const EditorDocument &document, const TextSelection &selection, const QString &align);
};

} // namespace inkvale
