/*
 * Exposes the story graph canvas to assistive technology. One factory answers Qt's queries for the
 * canvas, a node card or the inspector's close button, and each scene item finds its canvas again
 * through its scene whenever it is asked. The canvas interface appends its scene items after the
 * children of the base widget interface, so child and indexOfChild must agree on that offset.
 * Pressing a card goes through the canvas's own selection method, so it takes the same path as any
 * other caller of that method.
 */
#include "features/story/graph/story_graph_canvas.h"

#include "features/story/graph/story_graph_node_overlay.h"
#include "features/story/presentation/tree_canvas_controls.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGraphicsScene>

namespace inkvale {

namespace {

// Null when the item is missing, outside a scene, in a scene without views, or when the first view
// is not a story graph canvas; the callers here rely on that null.
StoryGraphCanvas *canvasOf(const QGraphicsItem *item) {
    if (!item || !item->scene() || item->scene()->views().isEmpty()) return nullptr;
    return qobject_cast<StoryGraphCanvas *>(item->scene()->views().first());
}

// Maps scene to viewport with the canvas's own transformation, then viewport to screen. The
// aligned rectangle rounds outwards, so the reported area covers the whole item even at a
// fractional zoom.
QRect screenRectOf(const QGraphicsObject *item) {
    StoryGraphCanvas *canvas = canvasOf(item);
    if (!canvas) return {};
    const QRect local = canvas->transformation()->value().mapRect(item->sceneBoundingRect()).toAlignedRect();
    return QRect(canvas->viewport()->mapToGlobal(local.topLeft()), local.size());
}

// A scene item the canvas lists as its child: a node card (named by its label, its type as
// description; pressing selects it) or the inspector's close button.
class StoryGraphItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    explicit StoryGraphItemAccessible(QGraphicsObject *item) : _item(item) {}

    // An item that still exists but has left its scene counts as invalid too, since it has no
    // canvas to be a child of.
    bool isValid() const override { return _item && canvasOf(_item); }
    QObject *object() const override { return _item; }
    QWindow *window() const override {
        StoryGraphCanvas *canvas = canvasOf(_item);
        return canvas && canvas->window() ? canvas->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface *parent() const override {
        StoryGraphCanvas *canvas = canvasOf(_item);
        return canvas ? QAccessible::queryAccessibleInterface(canvas) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    QString text(QAccessible::Text kind) const override {
        if (auto *card = qobject_cast<StoryGraphNodeItem *>(_item)) {
            if (kind == QAccessible::Name) return card->node().label;
            if (kind == QAccessible::Description) return card->node().nodeType;
        }
        if (auto *close = qobject_cast<StoryGraphInspectorCloseItem *>(_item)) {
            if (kind == QAccessible::Name) return close->name();
        }
        return {};
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override { return _item ? screenRectOf(_item) : QRect(); }
    QAccessible::Role role() const override {
        return qobject_cast<StoryGraphNodeItem *>(_item) ? QAccessible::ListItem : QAccessible::Button;
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!_item) {
            state.invalid = true;
            return state;
        }
        if (auto *card = qobject_cast<StoryGraphNodeItem *>(_item)) {
            state.selectable = true;
            state.selected = card->isCardSelected();
        }
        return state;
    }
    // Qt reaches doAction only through this cast; without it the item would be announced but could
    // not be pressed.
    void *interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override {
        if (name != pressAction() || !_item) return;
        if (auto *close = qobject_cast<StoryGraphInspectorCloseItem *>(_item)) {
            close->press();
        } else if (auto *card = qobject_cast<StoryGraphNodeItem *>(_item)) {
            // The canvas is looked up at the moment of the press, as the card may have left its
            // scene since the interface was made.
            if (StoryGraphCanvas *canvas = canvasOf(card)) canvas->_selectNode(card->node());
        }
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    // Guarded, because an assistive client can hold the interface longer than the item lives; the
    // pointer turns null when the item is deleted, and the methods above test for that.
    QPointer<QGraphicsObject> _item;
};

// The canvas lists its own widgets (the tools), then its cards in bundle order, then the
// inspector's close button.
class StoryGraphCanvasAccessible : public QAccessibleWidget {
public:
    explicit StoryGraphCanvasAccessible(StoryGraphCanvas *canvas) : QAccessibleWidget(canvas, QAccessible::List) {}

    int childCount() const override { return QAccessibleWidget::childCount() + int(_items().size()); }
    QAccessibleInterface *child(int index) const override {
        // Own widgets come first: with 1 own child and 5 cards, index 3 is items[2], the third
        // card.
        const int own = QAccessibleWidget::childCount();
        if (index < own) return QAccessibleWidget::child(index);
        const QList<QGraphicsObject *> items = _items();
        if (index - own >= items.size()) return nullptr;
        return QAccessible::queryAccessibleInterface(items[index - own]);
    }
    int indexOfChild(const QAccessibleInterface *child) const override {
        if (!child) return -1;
        // A tool widget is no graphics object, so it casts to null, is not found among the items
        // and falls through to the base class's numbering.
        const int index = int(_items().indexOf(qobject_cast<QGraphicsObject *>(child->object())));
        return index >= 0 ? QAccessibleWidget::childCount() + index : QAccessibleWidget::indexOfChild(child);
    }

private:
    // Gathered anew on each call, so a rebuilt canvas never leaves deleted cards in a stored list.
    // The order here defines the child indexes.
    QList<QGraphicsObject *> _items() const {
        auto *canvas = static_cast<StoryGraphCanvas *>(widget());
        QList<QGraphicsObject *> items;
        for (StoryGraphNodeItem *card : canvas->cardList()) items << card;
        if (canvas->inspector()) items << canvas->inspector()->closeButton();
        return items;
    }
};

// Returning null for other objects lets Qt go on to the other installed factories.
QAccessibleInterface *storyGraphCanvasAccessibleFactory(const QString &, QObject *object) {
    if (auto *canvas = qobject_cast<StoryGraphCanvas *>(object)) return new StoryGraphCanvasAccessible(canvas);
    if (auto *card = qobject_cast<StoryGraphNodeItem *>(object)) return new StoryGraphItemAccessible(card);
    if (auto *close = qobject_cast<StoryGraphInspectorCloseItem *>(object)) return new StoryGraphItemAccessible(close);
    return nullptr;
}

} // namespace

void installStoryGraphCanvasAccessibility() {
    // The static initializer runs once per process, so repeated calls do not install the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(storyGraphCanvasAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace inkvale
