/*
 * Draws and runs two small controls of the editor frame: a grip that reports horizontal drags and
 * a tab that shows or hides a side element. Neither moves anything itself; each tells its owner
 * through callbacks, and the tab's state changes when setExpanded is called, not on the tap. The
 * grip keeps hover, drag and fade state apart, and painting combines the last two.
 */
#include "app/desktop/desktop_editor_layout.h"
#include "l10n/localization_runtime.h"

#include "app/theme_service.h"
#include "l10n/retranslate.h"
#include "shared/presentation/shared_line_icons.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace inkvale {

// ---------------------------------------------------------------- resize grip

DesktopEditorResizeHandle::DesktopEditorResizeHandle(QWidget *parent) : QWidget(parent) {
    setCursor(Qt::SplitHCursor);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    _fade = new QVariantAnimation(this);
    _fade->setDuration(120);
    connect(_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _opacity = value.toDouble();
        update();
    });
}

void DesktopEditorResizeHandle::_setHovered(bool hovered) {
    if (_hovered == hovered) return;
    _hovered = hovered;
    _fade->stop();
    _fade->setStartValue(_opacity);
    _fade->setEndValue(hovered ? 1.0 : 0.0);
    _fade->start();
}

void DesktopEditorResizeHandle::enterEvent(QEnterEvent *event) {
    QWidget::enterEvent(event);
    _setHovered(true);
}

void DesktopEditorResizeHandle::leaveEvent(QEvent *event) {
    QWidget::leaveEvent(event);
    // A drag keeps the line when the pointer slips off the grip; _endDrag clears it.
    if (!_dragging) _setHovered(false);
}

void DesktopEditorResizeHandle::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    _dragging = true;
    _setHovered(true);
    // Global: the grip moves under the pointer as the frame follows each update.
    _lastX = event->globalPosition().x();
    update();
}

void DesktopEditorResizeHandle::mouseMoveEvent(QMouseEvent *event) {
    if (!_dragging) return;
    const double x = event->globalPosition().x();
    // Reported as steps since the last event, not as a distance from the press: positions 100,
    // 104, 101 give +4 and -3, which the receiver adds up. A purely vertical move gives 0 and is
    // not reported.
    const double movement = x - _lastX;
    _lastX = x;
    if (movement != 0 && onDrag) onDrag(movement);
}

void DesktopEditorResizeHandle::mouseReleaseEvent(QMouseEvent *event) {
    // A release with no drag running is ignored, as after a hide that already ended it, so
    // onDragEnd runs once per drag.
    if (event->button() != Qt::LeftButton || !_dragging) return;
    _endDrag();
}

void DesktopEditorResizeHandle::mouseDoubleClickEvent(QMouseEvent *event) {
    // Qt sends press, release, double click, release: the first press has already begun and ended
    // a drag, so onDragEnd has run before onDoubleTap.
    if (event->button() == Qt::LeftButton && onDoubleTap) {
        onDoubleTap();
        return;
    }
    // The base class treats this as another press, so without onDoubleTap a drag can start here.
    QWidget::mouseDoubleClickEvent(event);
}

// A grip hidden mid-drag (immersion, the chapter closed) cancels the drag.
void DesktopEditorResizeHandle::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    if (_dragging) _endDrag();
}

// The line vanishes at once, even with the pointer still over the grip; it returns on the next
// enter or press. The state is cleared before the callback, so a callback that hides the grip does
// not end the drag twice.
void DesktopEditorResizeHandle::_endDrag() {
    _dragging = false;
    _hovered = false;
    _fade->stop();
    _opacity = 0;
    update();
    if (onDragEnd) onDragEnd();
}

void DesktopEditorResizeHandle::paintEvent(QPaintEvent *) {
    // A drag ignores the fade. Otherwise the two factors multiply: half faded gives 0.34 x 0.5 =
    // 0.17.
    const double opacity = _dragging ? 1.0 : _opacity;
    if (opacity <= 0) return;
    QPainter painter(this);
    QColor color = ThemeService::instance()->theme().scheme.primary;
    color.setAlphaF((_dragging ? 0.72 : 0.34) * opacity);
    const double lineWidth = _dragging ? 2 : 1;
    painter.fillRect(QRectF((width() - lineWidth) / 2, 0, lineWidth, height()), color);
}

// ---------------------------------------------------------------- rail handle

DesktopRailHandle::DesktopRailHandle(DesktopRailSide side, QWidget *parent) : QWidget(parent), _side(side) {
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    _retranslate();
    connectRetranslate(this, [this] { _retranslate(); });
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] { update(); });
}

void DesktopRailHandle::setExpanded(bool expanded) {
    if (_expanded == expanded) return;
    _expanded = expanded;
    _retranslate();
    update();
}

void DesktopRailHandle::_retranslate() {
    QString tip;
    if (_side == DesktopRailSide::left) {
        tip = _expanded ? appText(QStringLiteral("desktopHideChapterNavigation"))
                        : appText(QStringLiteral("desktopShowChapterNavigation"));
    } else {
        tip = _expanded ? appText(QStringLiteral("desktopHideToolRail"))
                        : appText(QStringLiteral("desktopShowToolRail"));
    }
    setToolTip(tip);
    setAccessibleName(tip);
}

void DesktopRailHandle::mousePressEvent(QMouseEvent *event) {
    // Taken, so the release comes here rather than to the canvas below.
    if (event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void DesktopRailHandle::mouseReleaseEvent(QMouseEvent *event) {
    // A release outside the handle does not count, so a press can be dropped by moving away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap) {
        onTap();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void DesktopRailHandle::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
    const QColor fill = scheme.surfaceContainerLow.isValid() ? scheme.surfaceContainerLow : scheme.surface;
    const bool left = _side == DesktopRailSide::left;
    // The strip sits against the element; the tab's far corners are rounded.
    const QRectF strip = left ? QRectF(0, 0, stripWidth, handleHeight) : QRectF(tabWidth, 0, stripWidth, handleHeight);
    const QRectF tab = left ? QRectF(stripWidth, 0, tabWidth, handleHeight) : QRectF(0, 0, tabWidth, handleHeight);
    const double r = 8;
    QPainterPath shape;
    if (left) {
        shape.moveTo(tab.left(), tab.top());
        shape.lineTo(tab.right() - r, tab.top());
        shape.quadTo(tab.right(), tab.top(), tab.right(), tab.top() + r);
        shape.lineTo(tab.right(), tab.bottom() - r);
        shape.quadTo(tab.right(), tab.bottom(), tab.right() - r, tab.bottom());
        shape.lineTo(tab.left(), tab.bottom());
    } else {
        shape.moveTo(tab.right(), tab.top());
        shape.lineTo(tab.left() + r, tab.top());
        shape.quadTo(tab.left(), tab.top(), tab.left(), tab.top() + r);
        shape.lineTo(tab.left(), tab.bottom() - r);
        shape.quadTo(tab.left(), tab.bottom(), tab.left() + r, tab.bottom());
        shape.lineTo(tab.right(), tab.bottom());
    }
    // The outline stays open on the strip's side, so the stroke leaves that edge free; this closed
    // copy is for the fill.
    QPainterPath filled = shape;
    filled.closeSubpath();
    painter.fillPath(filled, fill);
    painter.fillRect(strip, fill);
    // The border runs along the free sides only.
    painter.setPen(QPen(scheme.outlineVariant, 1));
    painter.drawPath(shape);
    // The left tab points left when expanded and the right tab when collapsed, since false ==
    // false is true as well.
    const bool pointsLeft = left == _expanded;
    const QIcon chevron = sharedLineIcon(pointsLeft ? QStringLiteral("chevronLeft") : QStringLiteral("chevronRight"),
                                         scheme.onSurfaceVariant, 12);
    // On the left the tab spans x 2 to 16, so its centre is 9, 28 and the icon starts at 3, 22.
    chevron.paint(&painter, QRect(int(tab.center().x()) - 6, int(tab.center().y()) - 6, 12, 12));
}

} // namespace inkvale
