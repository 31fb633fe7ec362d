#include "features/story/presentation/tree_outline_rows.h"

#include "shared/presentation/shared_text.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace inkvale {

QIcon treeOutlineArrowIcon(bool expanded, const QColor &color, int side, qreal stroke) {
    QPixmap pixmap(QSize(side, side) * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Drawn on a 22-unit grid and scaled to the side.
    painter.scale(side / 22.0, side / 22.0);
    if (expanded) painter.drawPolyline(QPolygonF({QPointF(6, 9), QPointF(11, 14), QPointF(16, 9)}));
    else painter.drawPolyline(QPolygonF({QPointF(9, 6), QPointF(14, 11), QPointF(9, 16)}));
    painter.end();
    return QIcon(pixmap);
}

QPixmap treeOutlineGlyph(const QColor &color, int side) {
    QPixmap pixmap(QSize(side, side) * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const qreal k = side / 16.0;
    painter.drawRect(QRectF(1.5 * k, 1.5 * k, 5 * k, 4 * k));
    painter.drawRect(QRectF(9.5 * k, 6 * k, 5 * k, 3.5 * k));
    painter.drawRect(QRectF(9.5 * k, 11.5 * k, 5 * k, 3.5 * k));
    painter.drawPolyline(QPolygonF({QPointF(4 * k, 5.5 * k), QPointF(4 * k, 13 * k), QPointF(9.5 * k, 13 * k)}));
    painter.drawLine(QPointF(4 * k, 8 * k), QPointF(9.5 * k, 8 * k));
    painter.end();
    return pixmap;
}

TreeOutlineRow::TreeOutlineRow(QString nodeId, QWidget *parent) : QWidget(parent), _nodeId(std::move(nodeId)) {
    setFocusPolicy(Qt::StrongFocus);
}

void TreeOutlineRow::setSelected(bool selected) {
    if (_selected == selected) return;
    _selected = selected;
    update();
}

int TreeOutlineRow::widthFor(int available) { return std::clamp(available - 22, 180, 420); }

int TreeOutlineRow::scaledHeight(int base, double textScale) {
    return base + int(std::lround(32 * std::clamp(textScale - 1, 0.0, 3.0)));
}

void TreeOutlineRow::_setArrow(bool shown, bool expanded, const ArrowStyle &style, const QRect &geometry) {
    const bool wasExpanded = _expanded;
    _expanded = expanded;
    if (!shown) {
        delete _arrow;
        _arrow = nullptr;
        return;
    }
    const bool fresh = !_arrow;
    if (fresh) {
        _arrow = new QToolButton(this);
        _arrow->setAutoRaise(true);
        _arrow->setIconSize(QSize(style.iconSide, style.iconSide));
        _arrow->setFocusPolicy(Qt::NoFocus);
        connect(_arrow, &QToolButton::clicked, this, [this] { _arrowClicked(); });
        _arrow->show();
    }
    if (fresh || wasExpanded != expanded || _arrowColor != style.color) {
        _arrowColor = style.color;
        _arrow->setIcon(treeOutlineArrowIcon(expanded, style.color, style.iconSide,
                                             style.stroke));
    }
    const QString &tip = expanded ? style.collapseTip : style.expandTip;
    if (_arrow->accessibleName() != tip) {
        _arrow->setToolTip(sharedPlainToolTip(tip));
        _arrow->setAccessibleName(tip);
    }
    if (!geometry.isNull() && _arrow->geometry() != geometry) _arrow->setGeometry(geometry);
}

void TreeOutlineRow::_paintSelection(QPainter &painter, const QColor &fill) const {
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()).adjusted(2, 1, -2, -1), 8, 8);
    painter.fillPath(box, fill);
}

TreeOutlineRowColumn::TreeOutlineRowColumn(QWidget *parent) : QWidget(parent) {}

void TreeOutlineRowColumn::beginRows() {
    _previous = std::move(_byId);
    _byId.clear();
    _order.clear();
    _nextY = 0;
}

void TreeOutlineRowColumn::_place(TreeOutlineRow *row) {
    if (row->pos() != QPoint(0, _nextY)) row->move(0, _nextY);
    _nextY += row->height();
    _byId.insert(row->nodeId(), row);
    _order.append(row);
}

void TreeOutlineRowColumn::finishRows(int width) {
    // A row may be gone while its own click is still being handled.
    for (TreeOutlineRow *gone : std::as_const(_previous)) {
        gone->hide();
        gone->deleteLater();
    }
    _previous.clear();
    const QSize size(width, _nextY);
    if (this->size() != size) resize(size);
    showBand(_bandTop, _bandBottom);
}

void TreeOutlineRowColumn::followViewport(QScrollArea *scroll) {
    const QPointer<QScrollArea> area(scroll);
    const auto follow = [this, area] {
        if (!area) return;
        const int top = area->verticalScrollBar()->value();
        showBand(top, top + area->viewport()->height());
    };
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, follow);
    connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, follow);
}

void TreeOutlineRowColumn::showBand(int top, int bottom) {
    _bandTop = top;
    _bandBottom = bottom;
    const int screen = std::max(bottom - top, 400);
    const int from = top - screen;
    const int to = bottom + screen;
    QWidget *focused = focusWidget();
    for (TreeOutlineRow *row : std::as_const(_order)) {
        const int y = row->y();
        const bool shown = (y + row->height() > from && y < to) || row == focused;
        if (shown == row->isHidden()) row->setVisible(shown);
    }
}

} // namespace inkvale
