/*
 * Turns a rounded box into a surface that answers taps and long presses, and supplies a graphics
 * effect that cuts a widget's picture to rounded corners. Mouse, keyboard and accessibility input
 * all end in the same tapped signal, while a held button or a context menu request ends in
 * longPressed. The press, hover and focus state changed by the event handlers is read back in
 * paintEvent, so each change is followed by update(). The clip effect works separately: it takes
 * the rendered source, masks it with an outline that may have four different radii, and paints the
 * result.
 */
#include "shared/presentation/shared_ink_box.h"

#include "app/app_theme_tokens.h"
#include "shared/presentation/shared_pressable_accessible.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QContextMenuEvent>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace inkvale {

SharedInkBox::SharedInkBox(QWidget *parent) : SharedRoundedBox(parent) {
    _longPress.setSingleShot(true);
    _longPress.setInterval(500);
    // Fires while the button is still held. Clearing _pressed removes the tint at once and makes
    // the later release find no press, so one gesture never gives both a long press and a tap.
    connect(&_longPress, &QTimer::timeout, this, [this] {
        if (_pressed && _longPressable) {
            _longPressFired = true;
            _pressed = false;
            update();
            emit longPressed();
        }
    });
}

void SharedInkBox::setTappable(bool tappable) {
    _tappable = tappable;
    setCursor(tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setAttribute(Qt::WA_Hover, tappable);
    // A card that answers a click is a button a screen reader can press, unless its class
    // already says what it is (a radio card, a row that folds).
    if (tappable && !sharedIsExposed(this)) {
        sharedExposeAsButton(this, [this] { emit tapped(); });
        // Remembers that the button role came from here, so that switching tapping off withdraws
        // only this role and leaves one set up elsewhere in place.
        _exposedByTap = true;
    } else if (!tappable && _exposedByTap) {
        sharedExposeAsButton(this, {});
        _exposedByTap = false;
    }
}

void SharedInkBox::setLongPressable(bool longPressable) { _longPressable = longPressable; }

void SharedInkBox::setShadow(bool shadow) {
    if (!shadow) {
        setGraphicsEffect(nullptr);
        return;
    }
    // A widget holds a single graphics effect: setting this one deletes whichever was installed
    // before, and passing null above removes it.
    auto *effect = new QGraphicsDropShadowEffect(this);
    effect->setBlurRadius(10);
    effect->setOffset(0, 4);
    effect->setColor(QColor(0, 0, 0, qRound(0.05 * 255)));
    setGraphicsEffect(effect);
}

void SharedInkBox::paintEvent(QPaintEvent *event) {
    SharedRoundedBox::paintEvent(event);
    if (!_tappable && !_longPressable) return;
    if (hasFocus()) {
        QPainter ring(this);
        ring.setRenderHint(QPainter::Antialiasing);
        ring.setPen(QPen(SharedSchemeColors::current().primary, 2));
        ring.setBrush(Qt::NoBrush);
        // The two pixel pen is centred on a rectangle moved in by one, which keeps the whole
        // stroke inside the widget. The radius shrinks by the same one, so 12 becomes 11, and
        // stops at zero for square boxes.
        const qreal inner = std::max<qreal>(0, radius() - 1);
        ring.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), inner, inner);
    }
    // Pressed wins over hovered; with neither, nothing is drawn over the base box.
    const double alpha = _pressed ? 0.10 : _hovered ? 0.04 : 0.0;
    if (alpha <= 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColors::atAlpha(SharedSchemeColors::current().onSurface, alpha));
    painter.drawRoundedRect(QRectF(rect()), radius(), radius());
}

void SharedInkBox::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || (!_tappable && !_longPressable)) {
        SharedRoundedBox::mousePressEvent(event);
        return;
    }
    _pressed = true;
    _longPressFired = false;
    // The timer runs only when long presses are wanted; otherwise holding the button for any time
    // still ends in a tap.
    if (_longPressable) _longPress.start();
    update();
    event->accept();
}

void SharedInkBox::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || (!_tappable && !_longPressable)) {
        SharedRoundedBox::mouseReleaseEvent(event);
        return;
    }
    _longPress.stop();
    const bool wasPressed = _pressed;
    _pressed = false;
    update();
    event->accept();
    // A tap needs a press that began here, no long press in between, and a release inside the box,
    // so dragging off before letting go cancels it. State is settled before the signal, so slots
    // see the box already released.
    if (wasPressed && !_longPressFired && _tappable && rect().contains(event->position().toPoint())) {
        emit tapped();
    }
}

void SharedInkBox::enterEvent(QEnterEvent *event) {
    _hovered = true;
    update();
    SharedRoundedBox::enterEvent(event);
}

void SharedInkBox::leaveEvent(QEvent *event) {
    _hovered = false;
    update();
    SharedRoundedBox::leaveEvent(event);
}

void SharedInkBox::keyPressEvent(QKeyEvent *event) {
    const bool choose = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space;
    // The Enter key of the number pad carries KeypadModifier, so that one is ignored; any other
    // modifier passes the key on to the base class.
    if (_tappable && choose && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        emit tapped();
        return;
    }
    SharedRoundedBox::keyPressEvent(event);
}

void SharedInkBox::contextMenuEvent(QContextMenuEvent *event) {
    if (!_longPressable) {
        SharedRoundedBox::contextMenuEvent(event);
        return;
    }
    // A context menu request counts as a long press without the wait.
    event->accept();
    emit longPressed();
}

void SharedInkBox::focusInEvent(QFocusEvent *event) {
    SharedRoundedBox::focusInEvent(event);
    update();
}

void SharedInkBox::focusOutEvent(QFocusEvent *event) {
    SharedRoundedBox::focusOutEvent(event);
    update();
}

SharedRoundedClipEffect::SharedRoundedClipEffect(qreal radius, QObject *parent)
    : QGraphicsEffect(parent), _topLeft(radius), _topRight(radius), _bottomRight(radius), _bottomLeft(radius) {}

void SharedRoundedClipEffect::setRadii(qreal topLeft, qreal topRight, qreal bottomRight, qreal bottomLeft) {
    _topLeft = topLeft;
    _topRight = topRight;
    _bottomRight = bottomRight;
    _bottomLeft = bottomLeft;
    update();
}

QPainterPath SharedRoundedClipEffect::outline(const QSizeF &size, qreal topLeft, qreal topRight, qreal bottomRight,
                                              qreal bottomLeft) {
    // Each radius is held to half the shorter side so that neighbouring corners cannot overlap: in
    // a 100 by 40 box a radius of 30 becomes 20.
    const qreal limit = std::min(size.width(), size.height()) / 2.0;
    const qreal tl = std::clamp(topLeft, 0.0, limit);
    const qreal tr = std::clamp(topRight, 0.0, limit);
    const qreal br = std::clamp(bottomRight, 0.0, limit);
    const qreal bl = std::clamp(bottomLeft, 0.0, limit);
    const qreal w = size.width();
    const qreal h = size.height();
    QPainterPath path;
    path.moveTo(tl, 0);
    path.lineTo(w - tr, 0);
    // Arc angles run counterclockwise from three o'clock, so the negative sweep follows the corner
    // clockwise, here from the top (90) to the right (0).
    path.arcTo(QRectF(w - 2 * tr, 0, 2 * tr, 2 * tr), 90, -90);
    path.lineTo(w, h - br);
    path.arcTo(QRectF(w - 2 * br, h - 2 * br, 2 * br, 2 * br), 0, -90);
    path.lineTo(bl, h);
    path.arcTo(QRectF(0, h - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    path.lineTo(0, tl);
    path.arcTo(QRectF(0, 0, 2 * tl, 2 * tl), 180, -90);
    path.closeSubpath();
    return path;
}

void SharedRoundedClipEffect::draw(QPainter *painter) {
    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (source.isNull()) return;
    const qreal ratio = source.devicePixelRatio();
    // The pixmap counts device pixels while the outline is in logical units: 200 by 100 pixels at
    // ratio 2 give a 100 by 50 outline.
    const QSizeF size = QSizeF(source.size()) / ratio;
    QImage frame(source.size(), QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(ratio);
    frame.fill(Qt::transparent);
    {
        // Clip paths are not antialiased; a mask drawn with DestinationIn is.
        QPainter p(&frame);
        p.drawPixmap(0, 0, source);
        QImage mask(frame.size(), QImage::Format_ARGB32_Premultiplied);
        mask.setDevicePixelRatio(ratio);
        mask.fill(Qt::transparent);
        {
            // The inner scope ends this painter before the mask is read below.
            QPainter m(&mask);
            m.setRenderHint(QPainter::Antialiasing);
            m.fillPath(outline(size, _topLeft, _topRight, _bottomRight, _bottomLeft), Qt::black);
        }
        // DestinationIn keeps the picture only in proportion to the mask's alpha, so partly
        // covered edge pixels fade smoothly.
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(0, 0, mask);
    }
    painter->drawImage(QPointF(offset), frame);
}

} // namespace inkvale
