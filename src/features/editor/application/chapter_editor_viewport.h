#pragma once

#include "features/editor/domain/node_path.h"

#include <QList>

#include <functional>
#include <optional>

namespace inkvale {

// What the chapter content needs of the view that shows its editor: the scroll position of
// the top-level blocks, jumps, whether the editor is the surface the author works in, and a
// call after the next frame. The editor view implements it; headless runs have none.
class ChapterEditorViewport {
public:
    // Where one laid-out top-level block lies, as fractions of the viewport height.
    struct ItemPosition {
        int index = 0;
        double leadingEdge = 0.0;
        double trailingEdge = 0.0;
    };

    virtual ~ChapterEditorViewport() = default;

    // The first index of the visible range of top-level blocks; none without a scroll
    // controller.
    virtual std::optional<int> firstVisibleIndex() const = 0;
    virtual QList<ItemPosition> itemPositions() const = 0;
    // True when the block list is laid out and can jump with an alignment.
    virtual bool isListAttached() const = 0;
    // Scrolls so that block `index` starts at `alignment` (0 top .. 1 bottom) of the viewport.
    virtual void jumpTo(int index, double alignment) = 0;
    // Moves only when block `index` is outside the visible range, then puts it at the top.
    virtual void jumpToIndex(int index) = 0;
    // Scrolls so that the block at `path` starts at `alignment` of the viewport, animated over
    // `durationMs` with an ease-out cubic curve; nothing when it is not laid out.
    virtual void scrollBlockIntoView(const NodePath &path, double alignment, int durationMs) {
        Q_UNUSED(path);
        Q_UNUSED(alignment);
        Q_UNUSED(durationMs);
    }
    // The editor's page is the current one and may take focus.
    virtual bool isActiveSurface() const = 0;
    // Runs `callback` once after the next frame has been laid out.
    virtual void afterNextFrame(std::function<void()> callback) = 0;
};

} // namespace inkvale
