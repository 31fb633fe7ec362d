/*
 * Draws the outline of a selected tree node in a widget laid over its card. A shared holder keeps
 * the selected id and signals its changes; the layer listens to it and repaints, and the painter
 * compares that id with its own on each paint. A new painter moves the listening only when its
 * holder is another one.
 */
#include "features/story/presentation/tree_selection_painter.h"

#include <QPainter>
#include <QPen>

namespace inkvale {

void TreeSelectionHolder::setValue(std::optional<QString> value) {
    if (value == _value) return;
    _value = std::move(value);
    emit changed();
}

TreeSelectionPainter::TreeSelectionPainter(std::shared_ptr<TreeSelectionHolder> selection, QString nodeId,
                                           QColor color, qreal radius)
    : _selection(std::move(selection)), _nodeId(std::move(nodeId)), _color(color), _radius(radius) {}

void TreeSelectionPainter::paint(QPainter &painter, const QSizeF &size) const {
    // An empty selection differs from every id, so without a holder or a selected node nothing is
    // drawn.
    if (!_selection || _selection->value() != _nodeId) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(_color, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(QPointF(0, 0), size), _radius, _radius);
    painter.restore();
}

bool TreeSelectionPainter::shouldRepaint(const TreeSelectionPainter &old) const {
    return _selection != old._selection || _nodeId != old._nodeId || _color != old._color || _radius != old._radius;
}

TreeSelectionLayer::TreeSelectionLayer(TreeSelectionPainter painter, QWidget *parent)
    : QWidget(parent), _painter(std::move(painter)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    _listen();
}

void TreeSelectionLayer::setPainter(TreeSelectionPainter painter) {
    const bool repaint = painter.shouldRepaint(_painter);
    const bool otherSelection = painter.selection() != _painter.selection();
    _painter = std::move(painter);
    // Must follow the move above, because _listen takes the holder from _painter.
    if (otherSelection) _listen();
    if (repaint) update();
}

void TreeSelectionLayer::_listen() {
    // Drops the link to the former holder, or its changes would still repaint this layer; on the
    // first call the handle is empty and nothing happens.
    disconnect(_listening);
    if (_painter.selection()) {
        _listening = connect(_painter.selection().get(), &TreeSelectionHolder::changed, this,
                             qOverload<>(&QWidget::update));
    }
}

void TreeSelectionLayer::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    _painter.paint(painter, QSizeF(size()));
}

} // namespace inkvale
