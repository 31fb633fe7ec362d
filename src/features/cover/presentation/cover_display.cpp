#include "features/cover/presentation/cover_display.h"

#include "app/platform/app_preferences.h"
#include "shared/presentation/shared_ink_box.h"

#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace inkvale {

void CoverDisplayEffect::setPreferences(const CoverDisplayPreferences &preferences) {
    if (preferences == _preferences) return;
    _preferences = preferences;
    update();
}

bool CoverDisplayEffect::_sourceUnchanged(const QPainter *painter) const {
    // The source's last picture is kept in the pixmap cache until anything under the frame
    // asks for a repaint (a picture arriving, a theme change, a resize), which drops it there.
    // While the cache still shares it with the copy kept here, what the frame holds is current.
    // An entry the cache evicted only means composing once more.
    if (_source.isNull() || _frame.isNull() || _source.isDetached() || _framePreferences != _preferences) return false;
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : _frame.devicePixelRatio();
    return ratio == _frame.devicePixelRatio() &&
           sourceBoundingRect(Qt::LogicalCoordinates).toAlignedRect().size() == _frame.deviceIndependentSize().toSize();
}

QPainterPath CoverDisplayEffect::outline(const QSizeF &size, const CoverDisplayPreferences &preferences) {
    // The left corners share one radius and the right corners another.
    const qreal left = size.width() * preferences.leftCornerRatio;
    const qreal right = size.width() * preferences.rightCornerRatio;
    return SharedRoundedClipEffect::outline(size, left, right, right, left);
}

QTransform CoverDisplayEffect::perspective(const QSizeF &size) {
    // A 4x4 perspective (w = 1 + 0.001 z) after a -0.05 rad turn about the vertical axis,
    // projected onto the page, about the left-centre point.
    const double angle = -0.05;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const QTransform turn(c, 0, -0.001 * s, 0, 1, 0, 0, 0, 1);
    return QTransform::fromTranslate(0, -size.height() / 2.0) * turn * QTransform::fromTranslate(0, size.height() / 2.0);
}

void CoverDisplayEffect::draw(QPainter *painter) {
    // Framing a cover costs a pass over every pixel: a grid repaints each cover for every
    // picture that arrives, so the framed cover is kept until its source changes.
    if (_sourceUnchanged(painter)) {
        painter->save();
        painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter->drawImage(QPointF(_sourceOffset), _frame);
        painter->restore();
        return;
    }
    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (source.isNull()) {
        _source = QPixmap();
        _frame = QImage();
        return;
    }
    ++_composes;
    const qreal ratio = source.devicePixelRatio();
    const QSizeF size = QSizeF(source.size()) / ratio;
    QImage frame(source.size(), QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(ratio);
    frame.fill(Qt::transparent);
    {
        QPainter p(&frame);
        p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        if (_preferences.spineMode == CoverSpineMode::perspective) {
            p.setTransform(perspective(size));
        }
        p.drawPixmap(0, 0, source);
        p.resetTransform();
        if (_preferences.spineMode == CoverSpineMode::gradient) {
            const qreal strip = size.width() * 0.02;
            QLinearGradient gradient(0, 0, strip, 0);
            gradient.setColorAt(0.0, QColor(0, 0, 0, 0x42));
            gradient.setColorAt(0.5, QColor(0, 0, 0, 0x1F));
            gradient.setColorAt(1.0, QColor(0, 0, 0, 0));
            p.fillRect(QRectF(0, 0, strip, size.height()), gradient);
        } else if (_preferences.spineMode == CoverSpineMode::solid) {
            p.fillRect(QRectF(0, 0, 4, size.height()), QColor(0, 0, 0, 0x61));
        }
        // Keep only what lies inside the outline (DestinationIn with a full-size mask, since
        // composition touches only the pixels a draw covers). The mask is kept for its size.
        if (_mask.size() != frame.size() || _mask.devicePixelRatio() != ratio || _maskPreferences != _preferences) {
            _mask = QImage(frame.size(), QImage::Format_ARGB32_Premultiplied);
            _mask.setDevicePixelRatio(ratio);
            _mask.fill(Qt::transparent);
            QPainter m(&_mask);
            m.setRenderHint(QPainter::Antialiasing);
            m.fillPath(outline(size, _preferences), Qt::black);
            _maskPreferences = _preferences;
        }
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(0, 0, _mask);
    }
    painter->save();
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->drawImage(QPointF(offset), frame);
    painter->restore();
    _source = source;
    _sourceOffset = offset;
    _frame = frame;
    _framePreferences = _preferences;
}

CoverDisplay::CoverDisplay(QWidget *child, QWidget *parent)
    : QWidget(parent), _child(child), _effect(new CoverDisplayEffect(this)) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child) {
        // Qt paints nothing under an opaque child, so the rounded corners would show garbage:
        // the frame paints the child's background itself instead.
        if (child->autoFillBackground()) {
            _childBackground = child->palette().brush(child->backgroundRole());
            child->setAutoFillBackground(false);
        }
        layout->addWidget(child);
    }
    setGraphicsEffect(_effect);
    reloadPreferences();
}

void CoverDisplay::reloadPreferences() {
    const auto preferences = AppPreferences::shared();
    _effect->setPreferences(preferences ? CoverDisplayPreferences::read(*preferences) : CoverDisplayPreferences());
}

void CoverDisplay::paintEvent(QPaintEvent *) {
    if (_childBackground.style() != Qt::NoBrush) {
        QPainter painter(this);
        painter.fillRect(rect(), _childBackground);
    }
}

void CoverDisplay::showEvent(QShowEvent *event) {
    reloadPreferences();
    QWidget::showEvent(event);
}

} // namespace inkvale
