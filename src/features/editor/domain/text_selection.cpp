/*
 * Orders text positions by block path, then by offset within the same block, and builds the flag
 * map for quiet selection changes.
 */
#include "features/editor/domain/text_selection.h"

namespace inkvale {

std::strong_ordering TextPosition::operator<=>(const TextPosition &other) const {
    if (path != other.path) return path < other.path ? std::strong_ordering::less : std::strong_ordering::greater;
    return offset <=> other.offset;
}

QVariantMap SelectionExtras::quiet() {
    return {{doNotAttachTextService, true}, {keepFloatingToolbarClosed, true}, {keepMobileToolbarClosed, true}};
}

} // namespace inkvale
