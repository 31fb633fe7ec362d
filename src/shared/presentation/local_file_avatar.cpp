/*
 * Loads an avatar in the background, crops it to a square box and paints it plain or as a circle.
 * The constructor places the fallback and starts _load, which takes a decoded image from the
 * network loader or bytes from a local file and does the scaling on a worker. Both branches end in
 * _settle, which stores the result, shows or hides the fallback, asks for a repaint and then emits
 * settled. A null image stands for every kind of failure along this path.
 */
#include "shared/presentation/local_file_avatar.h"

#include "app/platform/ui_task.h"
#include "shared/data/cover_session_image_cache.h"
#include "shared/data/file_task.h"
#include "shared/data/network_image_loader.h"

#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

namespace inkvale {

namespace {

// The picture at the box's size, scaled to cover it and centred.
QImage avatarCovering(const QImage &image, int size) {
    if (image.isNull()) return {};
    // Expanding makes the shorter side equal to the box, and the copy cuts the surplus evenly. A
    // 200x100 picture for a box of 40 becomes 80x40, then loses 20 pixels on the left and 20 on
    // the right.
    const QImage scaled = image.scaled(size, size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return scaled.copy((scaled.width() - size) / 2, (scaled.height() - size) / 2, size, size);
}

QImage avatarDecode(const QByteArray &bytes, bool isSvg, int size) {
    if (bytes.isEmpty()) return {};
    if (!isSvg) return avatarCovering(QImage::fromData(bytes), size);
    QSvgRenderer renderer(bytes);
    if (!renderer.isValid()) return {};
    QSizeF natural = renderer.defaultSize();
    // A drawing without a usable size of its own is treated as a square, since an empty size has
    // no proportions to scale by.
    if (natural.isEmpty()) natural = QSizeF(size, size);
    const QSizeF scaled = natural.scaled(size, size, Qt::KeepAspectRatioByExpanding);
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before a drawing with transparent
    // parts goes over it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The offsets turn negative on the longer side: a 24x12 drawing for a box of 40 scales to
    // 80x40 and starts at x = -20, with the image's edges cutting off the rest.
    renderer.render(&painter, QRectF((size - scaled.width()) / 2.0, (size - scaled.height()) / 2.0, scaled.width(),
                                     scaled.height()));
    return image;
}

} // namespace

SharedAvatarImage::SharedAvatarImage(Origin origin, const QString &source, bool isSvg, int size, QWidget *fallback,
                                     QWidget *parent)
    : QWidget(parent), _fallback(fallback) {
    setFixedSize(size, size);
    // Clicks pass through to the widget beneath, so an avatar can sit inside a button or a row.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (fallback) {
        // The new parent owns the fallback from here on. setParent also hides a widget, hence the
        // explicit show.
        fallback->setParent(this);
        fallback->setGeometry(rect());
        fallback->show();
    }
    detachTask(this, _load(QPointer<SharedAvatarImage>(this), origin, source, isSvg, size), QStringLiteral("platform"));
}

UiTask<> SharedAvatarImage::_load(QPointer<SharedAvatarImage> self, Origin origin, QString source, bool isSvg,
                                       int size) {
    // isSvg plays no part for a network picture, which arrives already decoded.
    if (origin == Origin::network) {
        // The loader decodes off the window's thread; the crop to the box too.
        const QImage image = co_await NetworkImageLoader::shared().load(source);
        const auto crop = [image, size] { return avatarCovering(image, size); };
        const QImage picture = co_await runFileTask(crop);
        self->_settle(picture);
        co_return;
    }
    const auto read = co_await readPlatformCoverBinaryAsset(source);
    // A failed read becomes empty bytes, which avatarDecode turns into a null image, so the
    // fallback stays.
    const QByteArray bytes = read.value_or(QByteArray());
    // Decoding (and drawing a vector picture) runs on a worker, off the window's thread.
    const auto decode = [bytes, isSvg, size] { return avatarDecode(bytes, isSvg, size); };
    const QImage picture = co_await runFileTask(decode);
    self->_settle(picture);
}

void SharedAvatarImage::_settle(const QImage &picture) {
    _picture = picture;
    if (_fallback) _fallback->setVisible(_picture.isNull());
    update();
    emit settled();
}

void SharedAvatarImage::setCircular(bool circular) {
    _circular = circular;
    update();
}

void SharedAvatarImage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (_fallback) _fallback->setGeometry(rect());
}

void SharedAvatarImage::paintEvent(QPaintEvent *) {
    if (_picture.isNull()) return;
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // The stored picture normally has the box's size already; another size is cropped again for
    // this paint only.
    const QImage shown = _picture.size() == size() ? _picture : avatarCovering(_picture, width());
    if (!_circular) {
        painter.drawImage(0, 0, shown);
        return;
    }
    painter.setPen(Qt::NoPen);
    // The picture serves as the brush of an ellipse because the outline is then antialiased, which
    // a clip path would not give.
    painter.setBrush(QBrush(shown));
    painter.drawEllipse(QRectF(rect()));
}

// A directory counts as no file. On nullptr the fallback has not been given a new parent and still
// belongs to the caller.
QWidget *buildLocalFileAvatar(const QString &path, QWidget *fallback, bool isSvg, int size) {
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        return nullptr;
    }
    return new SharedAvatarImage(SharedAvatarImage::Origin::localFile, path, isSvg, size, fallback);
}

} // namespace inkvale
