#include "features/story/presentation/tree_canvas_controls.h"

#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QScrollBar>
#include <QGraphicsView>
#include <QGraphicsSceneMouseEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace inkvale {

void TreeTransformationHolder::setValue(const QTransform &value) {
    if (value == _value) return;
    _value = value;
    emit changed();
}

qreal TreeTransformationHolder::largestScaleOf(const QTransform &value) {
    return std::max(std::hypot(value.m11(), value.m12()), std::hypot(value.m21(), value.m22()));
}

void TreeTransformationHolder::applyTo(QGraphicsView *view) const {
    const qreal scale = largestScaleOf(_value);
    const QTransform scaling = QTransform::fromScale(scale, scale);
    if (view->transform() != scaling) view->setTransform(scaling);
    view->horizontalScrollBar()->setValue(qRound(-_value.dx()));
    view->verticalScrollBar()->setValue(qRound(-_value.dy()));
}

void TreeTransformationHolder::followScroll(const QGraphicsView *view) {
    const qreal scale = largestScale();
    setValue(QTransform(scale, 0, 0, scale, -view->horizontalScrollBar()->value(), -view->verticalScrollBar()->value()));
}

qreal TreeTransformationHolder::largestScale() const { return largestScaleOf(_value); }

TreeNodeCollapseToggle::TreeNodeCollapseToggle(bool collapsed, Style style, QString toolTip,
                                               std::function<void()> onTap, TreeTransformationHolder *transformation,
                                               Scaling scaling, QGraphicsItem *parent)
    : QGraphicsObject(parent), _collapsed(collapsed), _style(style), _onTap(std::move(onTap)),
      _transformation(transformation), _scaling(scaling) {
    setToolTip(sharedPlainToolTip(toolTip));
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptHoverEvents(true);
    setCursor(Qt::PointingHandCursor);
    if (_scaling == Scaling::whole) setFlag(ItemIgnoresTransformations);
    if (_transformation && _scaling == Scaling::hitAreaOnly) {
        connect(_transformation, &TreeTransformationHolder::changed, this, [this] { prepareGeometryChange(); });
    }
}

void TreeNodeCollapseToggle::setCollapsed(bool collapsed) {
    if (collapsed == _collapsed) return;
    _collapsed = collapsed;
    update();
}

qreal TreeNodeCollapseToggle::side() const {
    if (_scaling == Scaling::whole || !_transformation) return hitSide;
    const qreal scale = _transformation->largestScale();
    return scale > 0 ? hitSide / scale : hitSide;
}

QRectF TreeNodeCollapseToggle::boundingRect() const {
    const qreal s = side();
    return QRectF(-s / 2, -s / 2, s, s);
}

void TreeNodeCollapseToggle::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(_style.borderColor, 1));
    painter->setBrush(_style.fillColor);
    painter->drawEllipse(QPointF(0, 0), circleSide / 2, circleSide / 2);
    // The sign: a rounded minus, with a bar across for the plus.
    const qreal arm = signSide / 2 - 1.5;
    painter->setPen(QPen(_style.iconColor, 1.8, Qt::SolidLine, Qt::RoundCap));
    painter->drawLine(QPointF(-arm, 0), QPointF(arm, 0));
    if (_collapsed) painter->drawLine(QPointF(0, -arm), QPointF(0, arm));
    painter->restore();
}

void TreeNodeCollapseToggle::mousePressEvent(QGraphicsSceneMouseEvent *event) { event->accept(); }

void TreeNodeCollapseToggle::mouseReleaseEvent(QGraphicsSceneMouseEvent *event) {
    if (!boundingRect().contains(event->pos()) || !_onTap) return;
    // The tap may rebuild the canvas and delete this toggle.
    const auto onTap = _onTap;
    onTap();
}

TreeCanvasControlButton::TreeCanvasControlButton(const QIcon &icon, const QString &toolTip,
                                                 std::function<void()> onPressed, QWidget *parent)
    : QToolButton(parent) {
    setIcon(icon);
    setIconSize(QSize(20, 20));
    setAutoRaise(true);
    setToolTip(sharedPlainToolTip(toolTip));
    setAccessibleName(toolTip);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(36, 36);
    connect(this, &QToolButton::clicked, this, [onPressed = std::move(onPressed)] {
        if (onPressed) onPressed();
    });
}

TreeSettingsRow::TreeSettingsRow(const QString &label, QWidget *child, QWidget *parent) : QWidget(parent) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    _label = new QLabel(label, this);
    _label->setTextFormat(Qt::PlainText);
    _label->setFont(sharedTextFont(SharedTextRole::labelMedium));
    QPalette palette = _label->palette();
    palette.setColor(QPalette::WindowText, SharedSchemeColors::current().onSurfaceVariant);
    _label->setPalette(palette);
    column->addWidget(_label, 0, Qt::AlignLeft);
    if (child) column->addWidget(child, 0, Qt::AlignLeft | Qt::AlignVCenter);
}

} // namespace inkvale
