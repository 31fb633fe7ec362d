#pragma once

#include "features/editor/domain/node_path.h"

#include <QLatin1String>
#include <QVariantMap>

#include <compare>

namespace inkvale {

// A place in the text of a block: its path and a UTF-16 offset into its plain text.
struct TextPosition {
    NodePath path;
    int offset = 0;

    bool operator==(const TextPosition &) const = default;
    std::strong_ordering operator<=>(const TextPosition &other) const;
};

// A selection. `start` is where it began (the anchor), `end` where it is now (the caret side),
// so a selection made backwards has `end` before `start`.
struct TextSelection {
    TextPosition start;
    TextPosition end;

    static TextSelection collapsed(const TextPosition &position) { return {position, position}; }
    static TextSelection caret(const NodePath &path, int offset) { return collapsed({path, offset}); }
    static TextSelection inBlock(const NodePath &path, int startOffset, int endOffset) {
        return {{path, startOffset}, {path, endOffset}};
    }

    bool isCollapsed() const { return start == end; }
    bool isBackward() const { return end < start; }
    bool isSingleBlock() const { return start.path == end.path; }
    // The same selection with `start` first.
    TextSelection normalized() const { return isBackward() ? TextSelection{end, start} : *this; }

    bool operator==(const TextSelection &) const = default;
};

// Why the selection changed: the user (or a command acting for them), a transaction that moved
// it, or a search hit being shown.
enum class SelectionUpdateReason { uiEvent, transaction, searchHighlight };

// Extra information that travels with a selection change or a transaction.
namespace SelectionExtras {
// Applying the change must not attach the text input again (a menu is open over the editor).
inline constexpr QLatin1String doNotAttachTextService{"selectionExtraInfoDoNotAttachTextService"};
inline constexpr QLatin1String keepFloatingToolbarClosed{"selectionExtraInfoKeepFloatingToolbarClosed"};
inline constexpr QLatin1String keepMobileToolbarClosed{"selectionExtraInfoKeepMobileToolbarClosed"};
// A programmatic selection that opens no toolbar and attaches no text input (reveal, search
// highlight, writing-position restore).
QVariantMap quiet();
} // namespace SelectionExtras

} // namespace inkvale
