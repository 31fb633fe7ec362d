#include "shared/presentation/canvas_node_item.h"

#include <QCache>
#include <QImage>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

// Rendered looks, shared by every canvas and held by cost in KiB: a map of thousands of cards
// zoomed in must not keep thousands of large images alive.
struct CanvasNodeImage {
    QImage image;
    qreal scale = 0;
    quint64 version = 0;
};

QCache<quint64, CanvasNodeImage> &canvasNodeImages() {
    static QCache<quint64, CanvasNodeImage> cache(64 * 1024);
    return cache;
}

quint64 nextCanvasNodeSerial() {
    static quint64 serial = 0;
    return ++serial;
}

// Beyond this a look is painted straight onto the view: a huge card at a high zoom.
constexpr qint64 canvasNodeImageBytesLimit = 8 * 1024 * 1024;

} // namespace

qreal canvasZoomStepScale(qreal deviceScale) { return std::exp2(std::ceil(std::log2(deviceScale) * 4 - 0.01) / 4); }

bool canvasZoomStepFits(qreal renderedScale, qreal deviceScale) {
    // Half an octave either way: a zoom that goes back and forth by a step reuses what it drew,
    // a little soft until the zoom rests.
    return renderedScale >= deviceScale / 1.5 && renderedScale <= deviceScale * 1.5;
}

void drawCanvasImage(QPainter &painter, const QRectF &target, const QImage &image, const QRectF &source, bool scaled) {
    // The image's rim is transparent, so smoothing its outline adds nothing; without it the
    // raster engine fills one span a row, and thousands of images a frame stay cheap.
    const QPainter::RenderHints hints = painter.renderHints();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, scaled);
    painter.drawImage(target, image, source);
    painter.setRenderHint(QPainter::Antialiasing, hints.testFlag(QPainter::Antialiasing));
    painter.setRenderHint(QPainter::SmoothPixmapTransform, hints.testFlag(QPainter::SmoothPixmapTransform));
}

CanvasNodeItem::CanvasNodeItem(QString nodeId, QGraphicsItem *parent)
    : QGraphicsObject(parent), _nodeId(std::move(nodeId)), _serial(nextCanvasNodeSerial()) {
    // The canvas reads the pointer; a node's own controls take their presses themselves.
    setAcceptedMouseButtons(Qt::NoButton);
}

CanvasNodeItem::~CanvasNodeItem() { canvasNodeImages().remove(_serial); }

void CanvasNodeItem::refreshLook() {
    ++_version;
    update();
}

void CanvasNodeItem::setExactRendering(bool exact) {
    if (exact == _exactRendering) return;
    _exactRendering = exact;
    if (exact) update();
}

void CanvasNodeItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *) {
    // Without a view (a picture of the card) the look is painted straight.
    if (!option) {
        paintNode(*painter, 1.0);
        return;
    }
    const qreal detail = option->levelOfDetailFromTransform(painter->worldTransform());
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const qreal exact = detail * ratio;
    const QRectF bounds = boundingRect();
    if (exact <= 0 || bounds.isEmpty() || paintsLive() || painter->worldTransform().isRotating()) {
        paintNode(*painter, detail);
        return;
    }
    QCache<quint64, CanvasNodeImage> &images = canvasNodeImages();
    CanvasNodeImage *cached = images.object(_serial);
    const bool fits = cached && cached->version == _version &&
                      (_exactRendering ? std::abs(cached->scale / exact - 1) < 1e-3
                                       : canvasZoomStepFits(cached->scale, exact));
    if (!fits) {
        const qreal scale = _exactRendering ? exact : canvasZoomStepScale(exact);
        const QSize pixels(int(std::ceil(bounds.width() * scale)), int(std::ceil(bounds.height() * scale)));
        const qint64 bytes = qint64(pixels.width()) * pixels.height() * 4;
        if (bytes > canvasNodeImageBytesLimit || pixels.isEmpty()) {
            paintNode(*painter, detail);
            return;
        }
        auto *made = new CanvasNodeImage{QImage(pixels, QImage::Format_ARGB32_Premultiplied), scale, _version};
        made->image.fill(Qt::transparent);
        QPainter imagePainter(&made->image);
        imagePainter.setRenderHints(painter->renderHints());
        imagePainter.scale(scale, scale);
        imagePainter.translate(-bounds.topLeft());
        paintNode(imagePainter, scale / ratio);
        imagePainter.end();
        // A refused image is deleted by the cache; the look is then painted straight.
        if (!images.insert(_serial, made, std::max<qint64>(1, bytes / 1024)) || !(cached = images.object(_serial))) {
            paintNode(*painter, detail);
            return;
        }
    }
    const QRectF target(bounds.topLeft(), QSizeF(cached->image.size()) / cached->scale);
    drawCanvasImage(*painter, target, cached->image, QRectF(QPointF(0, 0), cached->image.size()),
                    std::abs(cached->scale / exact - 1) >= 1e-3);
}

} // namespace inkvale
