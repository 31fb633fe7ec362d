#pragma once

#include "features/editor/presentation/editor_view.h"
#include "features/editor/application/chapter_editor_viewport.h"

#include <QObject>
#include <QPointer>

class QVariantAnimation;

namespace inkvale {

class EditorState;

// Scrolls the view that shows one editor state: the visible range of top-level blocks, jumps
// to a block, animated scrolling and where the laid-out blocks lie. Not ready until a view is
// attached; until then every query answers "unknown" and every jump does nothing.
class EditorScrollController : public QObject {
    Q_OBJECT

public:
    static constexpr int defaultAnimationMs = 250;

    explicit EditorScrollController(EditorState *state, QObject *parent = nullptr);
    ~EditorScrollController() override;

    EditorState *editorState() const { return _state; }
    void attach(EditorView *view);
    EditorView *view() const { return _widget ? _view : nullptr; }

    // -1 for both while no view is attached or nothing is laid out.
    EditorView::VisibleRange visibleRange() const;
    // False when not ready or there is nothing to jump to.
    bool jumpToLastItem();
    // Moves only when the block is outside the visible range, and then puts it at the top.
    void jumpToIndex(int index);
    // Puts the block's top at `alignment` (0 top, 1 bottom) of the viewport.
    void jumpTo(int index, double alignment);
    // Where each visible top-level block lies, as fractions of the viewport height.
    QList<ChapterEditorViewport::ItemPosition> itemPositions() const;

    // The vertical scroll offset in pixels; 0 when not ready.
    int offset() const;
    int maxOffset() const;
    void jumpToOffset(int offset);
    // Scrolls to `offset` along an ease-out cubic curve; a new call replaces a running one.
    void animateTo(int offset, int durationMs = defaultAnimationMs);
    bool isAnimating() const;
    const QVariantAnimation *animation() const { return _animation; }

private:
    ChapterEditorViewport *_viewport() const;

    QPointer<EditorState> _state;
    EditorView *_view = nullptr;
    QPointer<QWidget> _widget; // the view's widget, so a view that went away is not used
    QVariantAnimation *_animation = nullptr;
};

} // namespace inkvale
