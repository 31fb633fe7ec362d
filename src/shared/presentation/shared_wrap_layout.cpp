/*
 * Flows layout items left to right and starts a new run when the next one would pass the right
 * edge. Measuring and placing share _arrange: heightForWidth runs it from the origin without
 * moving anything, and setGeometry runs it again with placing on, so both break runs by the same
 * rule. The layout owns its items until takeAt hands one out.
 */
#include "shared/presentation/shared_wrap_layout.h"

#include <QWidget>

namespace inkvale {

SharedWrapLayout::SharedWrapLayout(int spacing, int runSpacing, QWidget *parent)
    : QLayout(parent), _spacing(spacing), _runSpacing(runSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

SharedWrapLayout::~SharedWrapLayout() {
    while (QLayoutItem *item = takeAt(0)) delete item;
}

void SharedWrapLayout::addItem(QLayoutItem *item) { _items.append(item); }

QLayoutItem *SharedWrapLayout::takeAt(int index) {
    return index >= 0 && index < _items.size() ? _items.takeAt(index) : nullptr;
}

int SharedWrapLayout::heightForWidth(int width) const { return _arrange(QRect(0, 0, width, 0), false); }

QSize SharedWrapLayout::sizeHint() const {
    int width = 0;
    int height = 0;
    for (const QLayoutItem *item : _items) {
        const QSize hint = item->sizeHint();
        width += hint.width() + (width > 0 ? _spacing : 0);
        height = std::max(height, hint.height());
    }
    return {width, height};
}

QSize SharedWrapLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem *item : _items) size = size.expandedTo(item->minimumSize());
    return size;
}

void SharedWrapLayout::setGeometry(const QRect &rect) {
    QLayout::setGeometry(rect);
    _arrange(rect, true);
}

int SharedWrapLayout::_arrange(const QRect &rect, bool apply) const {
    int x = rect.x();
    int y = rect.y();
    int runHeight = 0;
    for (QLayoutItem *item : _items) {
        // A hidden widget takes neither width nor spacing.
        if (item->widget() && item->widget()->isHidden()) continue;
        QSize hint = item->sizeHint();
        hint.setWidth(std::min(hint.width(), std::max(0, rect.width())));
        // The first item of a run never wraps, so an over-wide one leaves no empty run above it.
        // In width 100 with spacing 8, items of 60 and 40 need 68 + 40 = 108, so the second wraps.
        if (x > rect.x() && x + hint.width() > rect.x() + rect.width()) {
            x = rect.x();
            y += runHeight + _runSpacing;
            runHeight = 0;
        }
        if (apply) item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + _spacing;
        runHeight = std::max(runHeight, hint.height());
    }
    return y + runHeight - rect.y();
}

} // namespace inkvale
