/*
 * Moves the attached view by pixels or by blocks. Pixel scrolling goes through the scroll bar
 * found from the view's widget, block jumps through the view itself. Both routes depend on the
 * guarded _widget, since _view is a plain pointer that does not notice when its view is destroyed.
 * All animateTo calls share one animation, which attach stops before switching views.
 */
#include "features/editor/presentation/editor_scroll_controller.h"

#include "features/editor/domain/editor_state.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>

namespace inkvale {

namespace {

QScrollBar *scrollControllerBar(QWidget *widget) {
    auto *area = qobject_cast<QAbstractScrollArea *>(widget);
    return area ? area->verticalScrollBar() : nullptr;
}

} // namespace

EditorScrollController::EditorScrollController(EditorState *state, QObject *parent) : QObject(parent), _state(state) {
    _animation = new QVariantAnimation(this);
    _animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        if (QScrollBar *bar = _widget ? scrollControllerBar(_widget) : nullptr) bar->setValue(value.toInt());
    });
}

EditorScrollController::~EditorScrollController() { _animation->stop(); }

void EditorScrollController::attach(EditorView *view) {
    _animation->stop();
    _view = view;
    _widget = view ? view->widget() : nullptr;
}

// Null also when the attached view does not implement ChapterEditorViewport; jumps to a block then
// do nothing and itemPositions is empty.
ChapterEditorViewport *EditorScrollController::_viewport() const {
    return view() ? dynamic_cast<ChapterEditorViewport *>(_view) : nullptr;
}

EditorView::VisibleRange EditorScrollController::visibleRange() const {
    return view() ? _view->visibleRange() : EditorView::VisibleRange{};
}

bool EditorScrollController::jumpToLastItem() { return view() && _view->jumpToLastItem(); }

void EditorScrollController::jumpToIndex(int index) {
    if (ChapterEditorViewport *viewport = _viewport()) {
        // A running animation would otherwise move the bar away from the block at its next step.
        _animation->stop();
        viewport->jumpToIndex(index);
    }
}

void EditorScrollController::jumpTo(int index, double alignment) {
    if (ChapterEditorViewport *viewport = _viewport()) {
        _animation->stop();
        viewport->jumpTo(index, std::clamp(alignment, 0.0, 1.0));
    }
}

QList<ChapterEditorViewport::ItemPosition> EditorScrollController::itemPositions() const {
    const ChapterEditorViewport *viewport = _viewport();
    return viewport ? viewport->itemPositions() : QList<ChapterEditorViewport::ItemPosition>();
}

int EditorScrollController::offset() const {
    const QScrollBar *bar = _widget ? scrollControllerBar(_widget) : nullptr;
    return bar ? bar->value() : 0;
}

int EditorScrollController::maxOffset() const {
    const QScrollBar *bar = _widget ? scrollControllerBar(_widget) : nullptr;
    return bar ? bar->maximum() : 0;
}

void EditorScrollController::jumpToOffset(int offset) {
    _animation->stop();
    if (QScrollBar *bar = _widget ? scrollControllerBar(_widget) : nullptr) bar->setValue(offset);
}

void EditorScrollController::animateTo(int offset, int durationMs) {
    QScrollBar *bar = _widget ? scrollControllerBar(_widget) : nullptr;
    if (!bar) return;
    _animation->stop();
    // Clamped first so that the curve ends where the bar can really go: with a maximum of 1200, a
    // request for 5000 eases to 1200 instead of hitting the end early.
    const int target = std::clamp(offset, bar->minimum(), bar->maximum());
    if (durationMs <= 0 || target == bar->value()) {
        bar->setValue(target);
        return;
    }
    // A replaced run goes on from the bar's current position. From 0 to 400 in 250 ms, the cubic
    // ease-out stands at 350 after 125 ms (1 - 0.5^3 = 0.875).
    _animation->setStartValue(bar->value());
    _animation->setEndValue(target);
    _animation->setDuration(durationMs);
    _animation->start();
}

bool EditorScrollController::isAnimating() const { return _animation->state() == QAbstractAnimation::Running; }

} // namespace inkvale
