#pragma once

#include "features/editor/presentation/editor_view.h"

#include <QObject>
#include <QPointer>

namespace inkvale {

class EditorState;

// Scrolls the view that shows one editor state: the visible range of top-level blocks and the
// jump to the last one. Not ready until a view is attached.
class EditorScrollController : public QObject {
    Q_OBJECT

public:
    explicit EditorScrollController(EditorState *state, QObject *parent = nullptr);

    EditorState *editorState() const { return _state; }
    void attach(EditorView *view);
    EditorView *view() const { return _widget ? _view : nullptr; }

    // -1 for both while no view is attached or nothing is laid out.
    EditorView::VisibleRange visibleRange() const;
    // False when not ready or there is nothing to jump to.
    bool jumpToLastItem();

private:
    QPointer<EditorState> _state;
    EditorView *_view = nullptr;
    QPointer<QWidget> _widget; // the view's widget, so a view that went away is not used
};

} // namespace inkvale
