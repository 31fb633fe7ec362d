#include "shared/presentation/cover_display.h"

#include "app/platform/app_preferences.h"
#include "shared/presentation/shared_ink_box.h"

#include <QBackingStore>
#include <QChildEvent>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cstring>
#include <vector>

#include <cmath>

namespace inkvale {

QPainterPath CoverFrame::outline(const QSizeF &size, const CoverDisplayPreferences &preferences) {
    // The left corners share one radius and the right corners another.
    const qreal left = size.width() * preferences.leftCornerRatio;
    const qreal right = size.width() * preferences.rightCornerRatio;
    return SharedRoundedClipEffect::outline(size, left, right, right, left);
}

QTransform CoverFrame::perspective(const QSizeF &size) {
    // A 4x4 perspective (w = 1 + 0.001 z) after a -0.05 rad turn about the vertical axis,
    // projected onto the page, about the left-centre point.
    const double angle = -0.05;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const QTransform turn(c, 0, -0.001 * s, 0, 1, 0, 0, 0, 1);
    return QTransform::fromTranslate(0, -size.height() / 2.0) * turn * QTransform::fromTranslate(0, size.height() / 2.0);
}

QImage CoverFrame::mask(QSize pixels, qreal ratio, const CoverDisplayPreferences &preferences) {
    QImage mask(pixels, QImage::Format_ARGB32_Premultiplied);
    mask.setDevicePixelRatio(ratio);
    mask.fill(Qt::transparent);
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(outline(QSizeF(pixels) / ratio, preferences), Qt::black);
    return mask;
}

QImage CoverFrame::framed(const QImage &content, const QImage &mask, const CoverDisplayPreferences &preferences) {
    const qreal ratio = content.devicePixelRatio();
    const QSizeF size = QSizeF(content.size()) / ratio;
    QImage frame;
    if (preferences.spineMode == CoverSpineMode::perspective) {
        frame = QImage(content.size(), QImage::Format_ARGB32_Premultiplied);
        frame.setDevicePixelRatio(ratio);
        frame.fill(Qt::transparent);
    } else {
        // Drawn over a copy of the content itself: the content stays as it was drawn.
        frame = content.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    QPainter p(&frame);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    if (preferences.spineMode == CoverSpineMode::perspective) {
        p.setTransform(perspective(size));
        p.drawImage(0, 0, content);
        p.resetTransform();
    } else if (preferences.spineMode == CoverSpineMode::gradient) {
        const qreal strip = size.width() * 0.02;
        QLinearGradient gradient(0, 0, strip, 0);
        gradient.setColorAt(0.0, QColor(0, 0, 0, 0x42));
        gradient.setColorAt(0.5, QColor(0, 0, 0, 0x1F));
        gradient.setColorAt(1.0, QColor(0, 0, 0, 0));
        p.fillRect(QRectF(0, 0, strip, size.height()), gradient);
    } else if (preferences.spineMode == CoverSpineMode::solid) {
        p.fillRect(QRectF(0, 0, 4, size.height()), QColor(0, 0, 0, 0x61));
    }
    // Keep only what lies inside the outline (DestinationIn with a full-size mask, since
    // composition touches only the pixels a draw covers).
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.drawImage(0, 0, mask);
    return frame;
}

CoverDisplay::CoverDisplay(QWidget *child, QWidget *parent) : QWidget(parent), _child(child) {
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
        _watch(child);
    }
    reloadPreferences();
}

void CoverDisplay::_watch(QWidget *widget) {
    widget->installEventFilter(this);
    for (QObject *inner : widget->children()) {
        if (inner->isWidgetType()) _watch(static_cast<QWidget *>(inner));
    }
}

void CoverDisplay::reloadPreferences() {
    const auto preferences = AppPreferences::shared();
    setPreferences(preferences ? CoverDisplayPreferences::read(*preferences) : CoverDisplayPreferences());
}

void CoverDisplay::setPreferences(const CoverDisplayPreferences &preferences) {
    if (preferences == _preferences) return;
    _preferences = preferences;
    update();
}

bool CoverDisplay::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::ChildAdded: {
        QObject *added = static_cast<QChildEvent *>(event)->child();
        if (added->isWidgetType()) _watch(static_cast<QWidget *>(added));
        break;
    }
    case QEvent::ChildRemoved: {
        // A widget taken elsewhere draws for itself again.
        QObject *removed = static_cast<QChildEvent *>(event)->child();
        if (removed->isWidgetType()) {
            removed->removeEventFilter(this);
            // Read as the object it still is: a widget being destroyed is no longer one.
            for (QWidget *inner : removed->findChildren<QWidget *>()) inner->removeEventFilter(this);
        }
        break;
    }
    case QEvent::Paint: {
        // While the child draws into the content its paint events go through; on screen the
        // frame has drawn what it shows.
        if (_rendering || !watched->isWidgetType()) break;
        auto *painted = static_cast<QWidget *>(watched);
        // Only what goes to the screen: a widget inside grabbed or rendered on its own draws itself.
        QBackingStore *store = painted->window()->backingStore();
        QPaintDevice *(QWidget::*redirected)(QPoint *) const = &CoverDisplay::redirected;
        if (!store || (painted->*redirected)(nullptr) != store->paintDevice()) break;
        if (painted->autoFillBackground() || painted->testAttribute(Qt::WA_OpaquePaintEvent)) _drawOver(painted);
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

namespace {

// One picture the covers draw into before comparing it with what they drew last: covers paint
// one after another on this thread, so a single buffer serves them all and a repaint
// allocates nothing.
QImage &coverScratch(QSize pixels, qreal ratio) {
    static QImage scratch;
    if (scratch.size() != pixels || scratch.devicePixelRatio() != ratio) {
        scratch = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        scratch.setDevicePixelRatio(ratio);
    }
    return scratch;
}

// A grid's covers share a size and a framing, so they share the few masks in use.
QImage coverMask(QSize pixels, qreal ratio, const CoverDisplayPreferences &preferences) {
    struct Kept {
        QSize pixels;
        qreal ratio;
        CoverDisplayPreferences preferences;
        QImage mask;
    };
    static std::vector<Kept> kept;
    for (const Kept &entry : kept) {
        if (entry.pixels == pixels && entry.ratio == ratio && entry.preferences == preferences) return entry.mask;
    }
    if (kept.size() >= 4) kept.erase(kept.begin());
    kept.push_back({pixels, ratio, preferences, CoverFrame::mask(pixels, ratio, preferences)});
    return kept.back().mask;
}

} // namespace

void CoverDisplay::_refresh() {
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (!_child || pixels.isEmpty()) {
        _content = QImage();
        _framed = QImage();
        return;
    }
    QImage &content = coverScratch(pixels, ratio);
    content.fill(Qt::transparent);
    if (_childBackground.style() != Qt::NoBrush) {
        QPainter background(&content);
        background.fillRect(QRectF(QPointF(0, 0), QSizeF(size())), _childBackground);
    }
    _rendering = true;
    _child->render(&content, _child->pos(), QRegion(), QWidget::DrawChildren);
    _rendering = false;
    // A repaint of the window around an unchanged cover draws the kept frame.
    if (!_framed.isNull() && _framedPreferences == _preferences && content.devicePixelRatio() == _content.devicePixelRatio() &&
        content == _content) {
        return;
    }
    ++_composes;
    _framed = CoverFrame::framed(content, coverMask(pixels, ratio, _preferences), _preferences);
    // Kept in a picture of its own: the buffer is drawn into by the next cover.
    if (_content.size() == pixels && _content.devicePixelRatio() == ratio && _content.isDetached()) {
        std::memcpy(_content.bits(), content.constBits(), size_t(content.sizeInBytes()));
    } else {
        _content = content.copy();
    }
    _framedPreferences = _preferences;
}

void CoverDisplay::releaseKeptFrame() {
    _content = QImage();
    _framed = QImage();
}

void CoverDisplay::paintEvent(QPaintEvent *) {
    // Painted before the widgets inside it in every round of painting that reaches any of them.
    _refresh();
    if (_framed.isNull()) return;
    QPainter(this).drawImage(QPointF(0, 0), _framed);
}

void CoverDisplay::_drawOver(QWidget *painted) {
    // Qt paints nothing under an opaque widget, this frame included: it shows the framed
    // cover over its own area.
    if (_framed.isNull()) return;
    QPainter(painted).drawImage(QPointF(-painted->mapTo(this, QPoint(0, 0))), _framed);
}

void CoverDisplay::showEvent(QShowEvent *event) {
    reloadPreferences();
    QWidget::showEvent(event);
}

} // namespace inkvale
