/*
 * Keeps one source picture and one scaled copy of it, and paints the copy centred over a box.
 * Painting drives the work: paint() compares the box's device pixels with those of the copy and,
 * when they differ, asks for a new scaling. That scaling comes at once from the loader's cache or
 * later from a detached task, which then repaints the owner. A generation counter shared by
 * setImage(), _request() and the task's callback decides whether a late result still counts.
 */
#include "shared/presentation/shared_fill_picture.h"

#include "app/platform/app_tasks.h"
#include "shared/data/network_image_loader.h"

#include <QPainter>

namespace inkvale {

namespace {

// The guarded pointer lets the picture be destroyed while the scaling runs; the result is then
// dropped.
QCoro::Task<> sharedFillPictureScale(QPointer<SharedFillPicture> picture, QImage image, QSize pixels,
                                     std::function<void(SharedFillPicture *, const QImage &)> arrived) {
    const QImage scaled = co_await NetworkImageLoader::shared().scaled(image, pixels);
    if (picture) arrived(picture, scaled);
}

} // namespace

SharedFillPicture::SharedFillPicture(QWidget *owner) : QObject(owner), _owner(owner) {}

void SharedFillPicture::setImage(const QImage &image) {
    if (image.cacheKey() == _image.cacheKey()) return;
    _image = image;
    // A scaling still under way is for the old picture.
    ++_generation;
    _scaled = QImage();
    _scaledFor = QSize();
    _asked = QSize();
    if (_owner) _owner->update();
}

QSize SharedFillPicture::_pixelsFor(QSize box) const {
    // A box of 100 by 50 at a ratio of 1.5 needs 150 by 75 pixels.
    const qreal ratio = _owner ? _owner->devicePixelRatioF() : 1.0;
    return (QSizeF(box) * ratio).toSize();
}

bool SharedFillPicture::isScaledFor(QSize box) const {
    return !_scaled.isNull() && _scaledFor == _pixelsFor(box);
}

void SharedFillPicture::_request(QSize pixels) {
    // _asked stops repeated paints from starting the same scaling again while the first is still
    // running.
    if (_image.isNull() || pixels.isEmpty() || pixels == _asked) return;
    _asked = pixels;
    if (const std::optional<QImage> kept = NetworkImageLoader::shared().cachedScaled(_image, pixels)) {
        _scaled = *kept;
        _scaledFor = pixels;
        return;
    }
    const quint64 generation = ++_generation;
    const auto arrived = [generation, pixels](SharedFillPicture *self, const QImage &scaled) {
        // A newer picture or box asked meanwhile.
        if (self->_generation != generation || scaled.isNull()) return;
        self->_scaled = scaled;
        self->_scaledFor = pixels;
        if (self->_owner) self->_owner->update();
        emit self->scaled();
    };
    detachTask(sharedFillPictureScale(QPointer<SharedFillPicture>(this), _image, pixels, arrived), QStringLiteral("platform"));
}

bool SharedFillPicture::paint(QPainter &painter, const QRectF &box) {
    if (_image.isNull() || box.isEmpty()) return false;
    const QSize pixels = _pixelsFor(box.size().toSize());
    if (pixels != _scaledFor) _request(pixels);
    if (_scaled.isNull()) return false;
    // Dividing by the ratio turns device pixels back into the logical units the painter uses.
    QSizeF drawn = QSizeF(_scaled.size()) / (_owner ? _owner->devicePixelRatioF() : 1.0);
    painter.save();
    if (_scaledFor != pixels) {
        // The last picture stretched over a box that changed, until it is scaled again.
        drawn = QSizeF(_scaled.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    }
    painter.drawImage(QRectF(QPointF(box.center().x() - drawn.width() / 2.0, box.center().y() - drawn.height() / 2.0), drawn),
                      _scaled);
    painter.restore();
    return true;
}

} // namespace inkvale
