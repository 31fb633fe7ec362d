#include "features/story/presentation/tree_canvas_controls.h"

#include "shared/presentation/canvas_node_item.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QCache>
#include <QGraphicsSceneMouseEvent>
#include <QImage>
#include <QStyleOptionGraphicsItem>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace inkvale {

TreeNodeCollapseToggle::TreeNodeCollapseToggle(bool collapsed, Style style, QString toolTip,
                                               std::function<void()> onTap, CanvasTransformation *transformation,
                                               Scaling scaling, QGraphicsItem *parent)
    : QGraphicsObject(parent), _collapsed(collapsed), _style(style), _onTap(std::move(onTap)),
      _transformation(transformation), _scaling(scaling) {
    setToolTip(sharedPlainToolTip(toolTip));
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptHoverEvents(true);
    setCursor(Qt::PointingHandCursor);
    // Scaled by hand rather than ignoring the canvas's transformation: a map holds thousands of
    // toggles, and the scene index leaves items that ignore it out, to test each on every frame.
    // A toggle scaled whole tells the index its box only when the zoom leaves the octave it was
    // indexed at, boxing twice its hit area: a zoom step then moves no toggle in the index.
    if (_transformation) {
        _indexedScale = _screenScale();
        connect(_transformation, &CanvasTransformation::changed, this, [this] {
            const qreal scale = _screenScale();
            if (scale == _indexedScale) return;
            if (_scaling == Scaling::whole && scale >= _indexedScale / 2 && scale <= _indexedScale * 2) return;
            prepareGeometryChange();
            _indexedScale = scale;
        });
    }
}

void TreeNodeCollapseToggle::setCollapsed(bool collapsed) {
    if (collapsed == _collapsed) return;
    _collapsed = collapsed;
    update();
}

qreal TreeNodeCollapseToggle::_screenScale() const {
    const qreal scale = _transformation ? _transformation->largestScale() : 1.0;
    return scale > 0 ? scale : 1.0;
}

qreal TreeNodeCollapseToggle::side() const { return _transformation ? hitSide / _screenScale() : hitSide; }

QRectF TreeNodeCollapseToggle::boundingRect() const {
    // From the zoom the index was told of: the box may change only after prepareGeometryChange.
    const qreal s = !_transformation ? hitSide : (_scaling == Scaling::whole ? 2 : 1) * hitSide / _indexedScale;
    return QRectF(-s / 2, -s / 2, s, s);
}

QPainterPath TreeNodeCollapseToggle::shape() const {
    const qreal s = side();
    QPainterPath square;
    square.addRect(QRectF(-s / 2, -s / 2, s, s));
    return square;
}

namespace {

// Thousands of toggles share a handful of looks, each drawn once at a zoom into a small image.
struct ToggleLookKey {
    QRgb fill;
    QRgb icon;
    QRgb border;
    bool collapsed;
    int scale;
    bool operator==(const ToggleLookKey &) const = default;
};

size_t qHash(const ToggleLookKey &key, size_t seed = 0) {
    return qHashMulti(seed, key.fill, key.icon, key.border, key.collapsed, key.scale);
}

void paintToggleLook(QPainter &painter, const TreeNodeCollapseToggle::Style &style, bool collapsed) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(style.borderColor, 1));
    painter.setBrush(style.fillColor);
    painter.drawEllipse(QPointF(0, 0), TreeNodeCollapseToggle::circleSide / 2, TreeNodeCollapseToggle::circleSide / 2);
    // The sign: a rounded minus, with a bar across for the plus.
    const qreal arm = TreeNodeCollapseToggle::signSide / 2 - 1.5;
    painter.setPen(QPen(style.iconColor, 1.8, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(-arm, 0), QPointF(arm, 0));
    if (collapsed) painter.drawLine(QPointF(0, -arm), QPointF(0, arm));
}

} // namespace

void TreeNodeCollapseToggle::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *) {
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    qreal exact = (option ? option->levelOfDetailFromTransform(painter->worldTransform()) : 1.0) * ratio;
    // Scaled whole, the circle keeps its screen size: it is drawn at the inverse of the zoom.
    const qreal unscale = _scaling == Scaling::whole ? 1 / _screenScale() : 1.0;
    exact *= unscale;
    // The circle and a pixel round it for the smoothed rim.
    constexpr qreal reach = circleSide / 2 + 1;
    if (!option || exact <= 0 || exact > 16 || painter->worldTransform().isRotating()) {
        painter->save();
        painter->scale(unscale, unscale);
        paintToggleLook(*painter, _style, _collapsed);
        painter->restore();
        return;
    }
    static QCache<ToggleLookKey, QImage> looks(4 * 1024);
    const ToggleLookKey key{_style.fillColor.rgba(), _style.iconColor.rgba(), _style.borderColor.rgba(), _collapsed,
                            qRound(exact * 64)};
    QImage *look = looks.object(key);
    if (!look) {
        const int side = int(std::ceil(2 * reach * exact));
        auto *made = new QImage(side, side, QImage::Format_ARGB32_Premultiplied);
        made->fill(Qt::transparent);
        QPainter imagePainter(made);
        imagePainter.scale(exact, exact);
        imagePainter.translate(reach, reach);
        paintToggleLook(imagePainter, _style, _collapsed);
        imagePainter.end();
        looks.insert(key, made, std::max<qsizetype>(1, qsizetype(made->sizeInBytes() / 1024)));
        look = looks.object(key);
        if (!look) return;
    }
    const qreal extent = reach * unscale;
    drawCanvasImage(*painter, QRectF(-extent, -extent, look->width() / exact * unscale, look->height() / exact * unscale),
                    *look, QRectF(look->rect()), false);
}

void TreeNodeCollapseToggle::mousePressEvent(QGraphicsSceneMouseEvent *event) { event->accept(); }

void TreeNodeCollapseToggle::mouseReleaseEvent(QGraphicsSceneMouseEvent *event) {
    if (!shape().contains(event->pos()) || !_onTap) return;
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
