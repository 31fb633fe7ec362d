/*
 * Presents a canvas to screen readers as a container of widgets, nodes and controls, although the
 * last two are scene items and not widgets. A factory picks the wrapper for each object Qt asks
 * about. The container translates between child numbers and objects in one fixed order, which the
 * view's focus events rely on too. An item's wrapper stores only the item: it finds the view
 * through the scene on each call and places the item with the canvas matrix.
 */
#include "shared/presentation/canvas_node_item.h"
#include "shared/presentation/canvas_view.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGraphicsScene>

namespace inkvale {

namespace {

// Only the scene's first view counts. The result is null for a deleted item, an item outside a
// scene, or a scene whose first view is of another class, so callers have to check it.
CanvasView *canvasViewOf(const QGraphicsItem *item) {
    if (!item || !item->scene() || item->scene()->views().isEmpty()) return nullptr;
    return qobject_cast<CanvasView *>(item->scene()->views().first());
}

// A node of a canvas (named and described by the node, pressing it does what a tap does), or a
// control on it (a button).
class CanvasItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    explicit CanvasItemAccessible(QGraphicsObject *item) : _item(item) {}

    // An item taken out of its scene is reported as invalid too, even while the object still
    // exists.
    bool isValid() const override { return _item && canvasViewOf(_item); }
    QObject *object() const override { return _item; }
    QWindow *window() const override {
        CanvasView *view = canvasViewOf(_item);
        return view && view->window() ? view->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface *parent() const override {
        CanvasView *view = canvasViewOf(_item);
        return view ? QAccessible::queryAccessibleInterface(view) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    QString text(QAccessible::Text kind) const override {
        // A control has only a name; other kinds of text come back empty.
        if (auto *node = qobject_cast<CanvasNodeItem *>(_item)) {
            if (kind == QAccessible::Name) return node->accessibleName();
            if (kind == QAccessible::Description) return node->accessibleDescription();
        } else if (auto *control = qobject_cast<CanvasControlItem *>(_item)) {
            if (kind == QAccessible::Name) return control->accessibleName();
        }
        return {};
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override {
        CanvasView *view = canvasViewOf(_item);
        if (!view || !_item) return {};
        // The matrix maps scene to viewport coordinates. toAlignedRect() rounds outwards, so an
        // edge pair of 10.4 and 20.6 becomes 10 and 21 and the whole item stays covered.
        const QRect local = view->transformation()->value().mapRect(_item->sceneBoundingRect()).toAlignedRect();
        return QRect(view->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override {
        CanvasView *view = canvasViewOf(_item);
        return view && qobject_cast<CanvasNodeItem *>(_item) ? view->nodeRole() : QAccessible::Button;
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        CanvasView *view = canvasViewOf(_item);
        if (!view || !_item) {
            // Returning here lets the rest of the method use the view and the item without further
            // checks.
            state.invalid = true;
            return state;
        }
        // A canvas behind another tab, or a node scrolled away, is not on screen.
        if (!view->isVisible() || !_item->isVisible()) {
            state.invisible = true;
        } else {
            const QRect local = view->transformation()->value().mapRect(_item->sceneBoundingRect()).toAlignedRect();
            if (!view->viewport()->rect().intersects(local)) state.offscreen = true;
        }
        if (auto *node = qobject_cast<CanvasNodeItem *>(_item)) {
            state.focusable = true;
            state.selectable = true;
            state.selected = node->isNodeSelected();
            // The widget focus sits on the canvas, so a node counts as focused only while the
            // canvas has it and the node is the current one.
            state.focused = view->hasFocus() && view->currentNodeId() == node->nodeId();
            // Called last, so the node can add to or change the flags set above.
            node->addAccessibleState(state);
        }
        return state;
    }
    void *interface_cast(QAccessible::InterfaceType type) override {
        // The cast is needed because the result is a void pointer: the action interface is the
        // second base and lies at another address than the object's first.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override {
        if (name != pressAction() || !_item) return;
        if (auto *control = qobject_cast<CanvasControlItem *>(_item)) {
            control->press();
        } else if (auto *node = qobject_cast<CanvasNodeItem *>(_item)) {
            // Goes through the view's virtual pressNode(), so a subclass decides what the press
            // does.
            if (CanvasView *view = canvasViewOf(node)) view->pressNode(node->nodeId());
        }
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    // Clears itself when the item is deleted, since a screen reader's request can still reach this
    // interface afterwards.
    QPointer<QGraphicsObject> _item;
};

// The canvas lists the widgets it names, then its nodes in reading order, then its controls.
class CanvasViewAccessible : public QAccessibleWidget {
public:
    explicit CanvasViewAccessible(CanvasView *view) : QAccessibleWidget(view, view->canvasRole()) {}

    int childCount() const override {
        CanvasView *view = _view();
        // This count, _childAt() and indexOfChild() must agree on the same three groups in the
        // same order.
        return int(view->accessibleWidgets().size() + view->nodeItems().size() + view->accessibleControls().size());
    }
    QAccessibleInterface *child(int index) const override {
        QObject *object = _childAt(index);
        return object ? QAccessible::queryAccessibleInterface(object) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override {
        if (!child) return -1;
        CanvasView *view = _view();
        QObject *object = child->object();
        const QList<QWidget *> widgets = view->accessibleWidgets();
        // An object that is no widget casts to null, which the list of widgets is not expected to
        // hold, so the search moves on to the nodes.
        if (const qsizetype index = widgets.indexOf(qobject_cast<QWidget *>(object)); index >= 0) return int(index);
        const qsizetype nodes = view->nodeItems().size();
        if (auto *node = qobject_cast<CanvasNodeItem *>(object)) {
            // A node that the view does not hold under its id gets -1 without a search of the
            // list.
            const qsizetype index = view->nodeItem(node->nodeId()) == node ? view->nodeItems().indexOf(node) : -1;
            return index >= 0 ? int(widgets.size() + index) : -1;
        }
        const qsizetype index = view->accessibleControls().indexOf(qobject_cast<CanvasControlItem *>(object));
        // With 1 widget and 4 nodes, the second control is child 1 + 4 + 1 = 6.
        return index >= 0 ? int(widgets.size() + nodes + index) : -1;
    }
    QAccessibleInterface *focusChild() const override {
        CanvasView *view = _view();
        CanvasNodeItem *node = view->nodeItem(view->currentNodeId());
        return node && view->hasFocus() ? QAccessible::queryAccessibleInterface(node) : nullptr;
    }
    QAccessibleInterface *childAt(int x, int y) const override {
        CanvasView *view = _view();
        // The point arrives in screen coordinates, while nodeAt() expects viewport ones.
        CanvasNodeItem *node = view->nodeAt(view->viewport()->mapFromGlobal(QPoint(x, y)));
        return node ? QAccessible::queryAccessibleInterface(node) : nullptr;
    }

private:
    CanvasView *_view() const { return static_cast<CanvasView *>(widget()); }
    QObject *_childAt(int index) const {
        CanvasView *view = _view();
        const QList<QWidget *> widgets = view->accessibleWidgets();
        if (index < 0) return nullptr;
        if (index < widgets.size()) return widgets[index];
        // Each group's size is taken off before the next is tried: with 1 widget and 4 nodes,
        // child 6 becomes 5, then 1, the second control. A number past the end gives null.
        index -= int(widgets.size());
        const QList<CanvasNodeItem *> &nodes = view->nodeItems();
        if (index < nodes.size()) return nodes[index];
        index -= int(nodes.size());
        const QList<CanvasControlItem *> controls = view->accessibleControls();
        return index < controls.size() ? controls[index] : nullptr;
    }
};

// Returning null for other classes leaves them to Qt's remaining factories.
QAccessibleInterface *canvasAccessibleFactory(const QString &, QObject *object) {
    if (auto *view = qobject_cast<CanvasView *>(object)) return new CanvasViewAccessible(view);
    if (auto *node = qobject_cast<CanvasNodeItem *>(object)) return new CanvasItemAccessible(node);
    if (auto *control = qobject_cast<CanvasControlItem *>(object)) return new CanvasItemAccessible(control);
    return nullptr;
}

} // namespace

void installCanvasAccessibility() {
    // Every canvas calls this from its constructor; the static runs its initialiser on the first
    // call alone.
    static const bool installed = [] {
        QAccessible::installFactory(canvasAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace inkvale
