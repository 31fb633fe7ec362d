#include "features/editor/presentation/editor_scroll_controller.h"

#include "features/editor/domain/editor_state.h"

#include <QWidget>

namespace inkvale {

EditorScrollController::EditorScrollController(EditorState *state, QObject *parent) : QObject(parent), _state(state) {}

void EditorScrollController::attach(EditorView *view) {
    _view = view;
    _widget = view ? view->widget() : nullptr;
}

EditorView::VisibleRange EditorScrollController::visibleRange() const {
    return view() ? _view->visibleRange() : EditorView::VisibleRange{};
}

bool EditorScrollController::jumpToLastItem() { return view() && _view->jumpToLastItem(); }

} // namespace inkvale
