/*
 * Presents the tree canvas and its cards to assistive tools through Qt's accessibility interfaces.
 * An installed factory wraps the view as a tree and each card as a tree item, and Qt asks it for
 * an interface when one is queried for such an object. Tree and item find each other by querying
 * again, not by holding pointers: a card goes through its scene to the view, and the view through
 * its card list to the card. Names, selection, focus and geometry are read live from card and view
 * on each call, so nothing here has to be updated when the graph changes.
 */
#include "features/story/presentation/tree_graph_view.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace inkvale {

namespace {

// One card as a tree item of the canvas.
class TreeCardAccessible : public QAccessibleInterface {
public:
    explicit TreeCardAccessible(TreeCardItem *card) : _card(card) {}

    // A card taken out of its scene counts as invalid even while the object lives, since name,
    // state and position all need the view.
    bool isValid() const override { return _card && _view(); }
    QObject *object() const override { return _card; }
    QWindow *window() const override {
        TreeGraphView *view = _view();
        // windowHandle() can still be null here, as a top-level widget has no native window until
        // one is created.
        return view && view->window() ? view->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface *parent() const override {
        TreeGraphView *view = _view();
        return view ? QAccessible::queryAccessibleInterface(view) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    // A hook set on the view wins even if it returns an empty string. Without a hook the name is
    // the card's title, and the description is the content's own accessible description or, if
    // that is empty, its summary.
    QString text(QAccessible::Text kind) const override {
        TreeGraphView *view = _view();
        if (!view || !_card) return {};
        const QString &id = _card->nodeId();
        if (kind == QAccessible::Name) {
            return view->hooks().accessibleName ? view->hooks().accessibleName(id) : _card->content().title;
        }
        if (kind == QAccessible::Description) {
            if (view->hooks().accessibleDescription) return view->hooks().accessibleDescription(id);
            const TreeCardContent &content = _card->content();
            return content.accessibleDescription.isEmpty() ? content.summary : content.accessibleDescription;
        }
        return {};
    }
    // The texts are derived from hooks and card content, so a write from an assistive tool is
    // dropped.
    void setText(QAccessible::Text, const QString &) override {}

    // Maps the card from scene to viewport and then to the screen, so pan and zoom are included.
    // toAlignedRect() rounds outwards: a span from 10.2 to 110.7 becomes 10 to 111, which keeps
    // the card's edges inside.
    QRect rect() const override {
        TreeGraphView *view = _view();
        if (!view || !_card) return {};
        const QRect local = view->transformation()->value().mapRect(_card->sceneBoundingRect()).toAlignedRect();
        return QRect(view->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::TreeItem; }

    QAccessible::State state() const override {
        QAccessible::State state;
        TreeGraphView *view = _view();
        if (!view || !_card) {
            state.invalid = true;
            return state;
        }
        state.focusable = true;
        state.selectable = true;
        // Selection and current node are separate: a card can be selected without being focused,
        // and focused needs the view itself to have keyboard focus.
        state.selected = view->selection()->value() == _card->nodeId();
        state.focused = view->hasFocus() && view->currentNodeId() == _card->nodeId();
        if (_card->content().hasToggle) {
            state.expandable = true;
            state.expanded = !_card->content().collapsed;
            state.collapsed = _card->content().collapsed;
        }
        return state;
    }

private:
    // Takes the scene's first view only. Null means no card, no scene, no view or a view of
    // another type, and callers must check for it.
    TreeGraphView *_view() const {
        if (!_card || !_card->scene() || _card->scene()->views().isEmpty()) return nullptr;
        return qobject_cast<TreeGraphView *>(_card->scene()->views().first());
    }

    // Becomes null by itself when the card is deleted, which is what lets an interface that
    // outlives its card answer as invalid.
    QPointer<TreeCardItem> _card;
};

// The canvas as a tree whose items are its cards, in graph order.
class TreeGraphViewAccessible : public QAccessibleWidget {
public:
    explicit TreeGraphViewAccessible(TreeGraphView *view) : QAccessibleWidget(view, QAccessible::Tree) {}

    int childCount() const override { return int(_view()->cardList().size()); }
    QAccessibleInterface *child(int index) const override {
        const QList<TreeCardItem *> &cards = _view()->cardList();
        if (index < 0 || index >= cards.size()) return nullptr;
        return QAccessible::queryAccessibleInterface(cards[index]);
    }
    // An object that is not a card casts to null, which is not found in a list of real cards and
    // so gives -1.
    int indexOfChild(const QAccessibleInterface *child) const override {
        if (!child) return -1;
        return int(_view()->cardList().indexOf(qobject_cast<TreeCardItem *>(child->object())));
    }
    QAccessibleInterface *focusChild() const override {
        TreeCardItem *card = _view()->card(_view()->currentNodeId());
        return card && _view()->hasFocus() ? QAccessible::queryAccessibleInterface(card) : nullptr;
    }
    // items() lists the topmost item first, so where cards overlap the one the user sees is
    // returned. Edges and other items are passed over.
    QAccessibleInterface *childAt(int x, int y) const override {
        TreeGraphView *view = _view();
        const QPoint local = view->viewport()->mapFromGlobal(QPoint(x, y));
        for (QGraphicsItem *item : view->items(local)) {
            if (auto *card = dynamic_cast<TreeCardItem *>(item)) return QAccessible::queryAccessibleInterface(card);
        }
        return nullptr;
    }

private:
    TreeGraphView *_view() const { return static_cast<TreeGraphView *>(widget()); }
};

// Null tells Qt that this factory does not handle the object, so other factories get their turn.
// Qt's accessibility cache owns the returned interface.
QAccessibleInterface *treeCanvasAccessibleFactory(const QString &, QObject *object) {
    if (auto *view = qobject_cast<TreeGraphView *>(object)) return new TreeGraphViewAccessible(view);
    if (auto *card = qobject_cast<TreeCardItem *>(object)) return new TreeCardAccessible(card);
    return nullptr;
}

} // namespace

void installTreeCanvasAccessibility() {
    // The static's initialiser runs once, so repeated calls install the factory a single time.
    static const bool installed = [] {
        QAccessible::installFactory(treeCanvasAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace inkvale
