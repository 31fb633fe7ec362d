#include "shared/presentation/cover_resolved_image.h"
#include "shared/presentation/cover_picture_prefetch.h"

#include "app/platform/app_asset_bundle.h"
#include "app/platform/ui_task.h"
#include "shared/data/cover_session_image_cache.h"
#include "shared/data/file_task.h"
#include "shared/data/network_image_loader.h"
#include "shared/domain/cover_asset_resolver.h"

#include <QHash>
#include <QPaintEvent>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <array>
#include <cmath>

namespace inkvale {

namespace {
// Pictures that arrive later anyway are decoded on a worker, off the window's thread.
QCoro::Task<QImage> coverDecodeOffThread(QByteArray bytes) {
    if (bytes.isEmpty()) co_return QImage();
    const auto decode = [bytes] { return QImage::fromData(bytes); };
    const QImage image = co_await runFileTask(decode);
    co_return image;
}

// A bundled picture of at most 256 colours (the grey textures drawn behind the pages) is kept
// as 8-bit indices into its own colours: the same pixels in a quarter of the memory, which a
// background holds for as long as the process runs. Any other picture is kept as decoded.
QImage coverCompactBundledPicture(const QImage &image) {
    if (image.format() != QImage::Format_RGB32 || image.isNull()) return image;
    QImage compact(image.size(), QImage::Format_Indexed8);
    if (compact.isNull()) return image;
    // Open addressing over four times as many slots as colours allowed; 0 marks a free slot,
    // which no opaque pixel is.
    constexpr quint32 slotMask = 1023;
    std::array<QRgb, slotMask + 1> taken{};
    std::array<uchar, slotMask + 1> slotIndex{};
    QList<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        uchar *out = compact.scanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            const QRgb colour = in[x] | 0xff000000u;
            quint32 slot = (colour * 2654435761u) >> 22;
            while (taken[slot] != 0 && taken[slot] != colour) slot = (slot + 1) & slotMask;
            if (taken[slot] == 0) {
                if (colours.size() == 256) return image;
                taken[slot] = colour;
                slotIndex[slot] = uchar(colours.size());
                colours.append(colour);
            }
            out[x] = slotIndex[slot];
        }
    }
    compact.setColorTable(colours);
    compact.setDevicePixelRatio(image.devicePixelRatio());
    return compact;
}

QImage coverDecodeBundledPicture(const QByteArray &bytes) { return coverCompactBundledPicture(QImage::fromData(bytes)); }

// Bundled pictures (the page and editor backgrounds) are decoded once: every chapter page and
// route page built again shows the same few, and decoding one took tens of milliseconds. An
// entry may still be decoding on a worker when it was started ahead at start-up.
QHash<QString, QFuture<QImage>> &coverBundledPictures(const std::shared_ptr<AppAssetBundle> &bundle) {
    static QHash<QString, QFuture<QImage>> pictures;
    static std::weak_ptr<AppAssetBundle> decodedFrom;
    if (decodedFrom.lock() != bundle) {
        pictures.clear();
        decodedFrom = bundle;
    }
    return pictures;
}

void coverKeepBundledPicture(QHash<QString, QFuture<QImage>> &pictures, const QString &asset, QFuture<QImage> picture) {
    if (pictures.size() >= 8) pictures.clear();
    pictures.insert(asset, std::move(picture));
}

// The kept picture, else one decoded here; throws what loading the asset throws.
QFuture<QImage> coverBundledPicture(const QString &asset) {
    const std::shared_ptr<AppAssetBundle> bundle = AppAssetBundle::shared();
    QHash<QString, QFuture<QImage>> &pictures = coverBundledPictures(bundle);
    if (const auto it = pictures.constFind(asset); it != pictures.constEnd()) return *it;
    const QImage image = coverDecodeBundledPicture(bundle->load(asset));
    QFuture<QImage> picture = QtFuture::makeReadyFuture(image);
    if (!image.isNull()) coverKeepBundledPicture(pictures, asset, picture);
    return picture;
}
} // namespace

void prefetchBundledCoverPicture(const QString &source) {
    const auto asset = CoverAssetResolver::resolveBundledPath(source);
    if (!asset) return;
    const std::shared_ptr<AppAssetBundle> bundle = AppAssetBundle::shared();
    QHash<QString, QFuture<QImage>> &pictures = coverBundledPictures(bundle);
    if (pictures.contains(*asset)) return;
    QByteArray bytes;
    try {
        bytes = bundle->load(*asset);
    } catch (const AppException &) {
        return;
    }
    coverKeepBundledPicture(pictures, *asset, QtConcurrent::run([bytes] { return coverDecodeBundledPicture(bytes); }));
}

CoverResolvedImage::CoverResolvedImage(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CoverResolvedImage::setSource(const QString &source) {
    if (source == _source && (hasPicture() || _generation > 0)) {
        return;
    }
    _source = source;
    const quint64 generation = ++_generation;
    _setPicture(QImage(), generation, false);
    if (!source.isEmpty()) {
        detachTask(this, _resolve(QPointer<CoverResolvedImage>(this), source, generation), QStringLiteral("platform"));
    }
}

void CoverResolvedImage::setFit(Fit fit) {
    _fit = fit;
    _scaled = QPixmap();
    update();
}

void CoverResolvedImage::setFallback(QWidget *fallback) {
    if (_fallback) {
        _fallback->deleteLater();
    }
    _fallback = fallback;
    if (fallback) {
        fallback->setParent(this);
        _layoutFallback();
        fallback->setVisible(!hasPicture());
    }
}

void CoverResolvedImage::setOpacity(double opacity) {
    _opacity = qBound(0.0, std::isfinite(opacity) ? opacity : 0.0, 1.0);
    update();
}

namespace {
// A view here draws a bundled picture in its compact form; any other caller gets its pixels
// in the 32-bit form the decoder gave.
QCoro::Task<QImage> coverResolveImage(QString source, bool expandCompact) {
    QImage image;
    if (source.isEmpty()) co_return image;
    if (const auto asset = CoverAssetResolver::resolveBundledPath(source)) {
        try {
            QFuture<QImage> picture = coverBundledPicture(*asset);
            if (!picture.isFinished()) co_await picture;
            image = picture.result();
            if (expandCompact && image.format() == QImage::Format_Indexed8) {
                image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
            }
        } catch (const AppException &) {
            image = QImage();
        }
    } else if (const auto cached = CoverSessionImageCache::get(source)) {
        image = QImage::fromData(*cached);
    } else if (!source.startsWith(QLatin1String("http://")) && !source.startsWith(QLatin1String("https://"))) {
        const auto bytes = co_await readPlatformCoverBinaryAsset(source);
        if (bytes && !bytes->isEmpty()) {
            CoverSessionImageCache::put(source, *bytes);
            image = co_await coverDecodeOffThread(*bytes);
        }
    } else {
        image = co_await NetworkImageLoader::shared().load(source);
    }
    co_return image;
}
} // namespace

QCoro::Task<QImage> resolveCoverImage(QString source) { return coverResolveImage(std::move(source), true); }

UiTask<> CoverResolvedImage::_resolve(QPointer<CoverResolvedImage> self, QString source, quint64 generation) {
    QCoro::Task<QImage> resolving = coverResolveImage(source, false);
    const QImage image = co_await std::move(resolving);
    self->_setPicture(image, generation, true);
}

void CoverResolvedImage::_setPicture(const QImage &picture, quint64 generation, bool finished) {
    if (generation != _generation) {
        return;
    }
    const bool changed = !(picture.isNull() && _picture.isNull());
    _picture = picture;
    _scaled = QPixmap();
    if (_fallback) {
        _fallback->setVisible(_picture.isNull());
    }
    update();
    if (changed) {
        emit pictureChanged();
    }
    if (finished) {
        emit loadFinished(!_picture.isNull());
    }
}

void CoverResolvedImage::_layoutFallback() {
    if (_fallback) {
        _fallback->setGeometry(rect());
    }
}

void CoverResolvedImage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    _scaled = QPixmap();
    _layoutFallback();
}

namespace {
// A compact picture is drawn through a 32-bit strip of a few of its rows at a time: the raster
// engine scales 32-bit pixels several times faster than indexed ones, and a whole 32-bit copy
// would hold again what the compact form saves. A strip holds two rows more on each side than
// the rows it draws, and each strip draws only the device rows whose samples fall on its own
// rows, with the transform of the whole picture, so the drawn pixels are those of the whole.
void coverDrawEnlargedCompact(QPainter &painter, const QRectF &target, const QImage &picture, const QRect &exposed,
                              qreal ratio) {
    const int width = picture.width();
    const int height = picture.height();
    const qreal scaleX = target.width() / width;
    const qreal scaleY = target.height() / height;
    constexpr int margin = 2;
    const int step = std::max(4, 16384 / std::max(1, width));
    QImage strip(width, step + 2 * margin, QImage::Format_RGB32);
    if (strip.isNull()) return;
    const QList<QRgb> table = picture.colorTable();
    // Where a picture row begins in the widget, on the device's pixel grid, so that one strip
    // ends exactly where the next begins.
    const auto rowTop = [&](int row) { return std::round((target.top() + row * scaleY) * ratio) / ratio; };
    const QRectF shown = QRectF(exposed) & target;
    for (int first = 0; first < height; first += step) {
        const int last = std::min(height, first + step);
        const qreal top = first == 0 ? shown.top() : rowTop(first);
        const qreal bottom = last == height ? shown.bottom() : rowTop(last);
        const QRectF band = QRectF(shown.left(), top, shown.width(), bottom - top) & shown;
        if (band.isEmpty()) continue;
        const int from = std::max(0, first - margin);
        const int rows = std::min(height, last + margin) - from;
        for (int y = 0; y < rows; ++y) {
            const uchar *in = picture.constScanLine(from + y);
            auto *out = reinterpret_cast<QRgb *>(strip.scanLine(y));
            for (int x = 0; x < width; ++x) out[x] = table.value(in[x]);
        }
        painter.save();
        painter.setClipRect(band, Qt::IntersectClip);
        painter.translate(target.topLeft());
        painter.scale(scaleX, scaleY);
        painter.translate(0, from);
        painter.drawImage(QRectF(0, 0, width, rows), strip, QRectF(0, 0, width, rows));
        painter.restore();
    }
}
} // namespace

void CoverResolvedImage::paintEvent(QPaintEvent *event) {
    if (_picture.isNull() || _opacity <= 0.0 || width() <= 0 || height() <= 0) {
        return;
    }
    const qreal ratio = devicePixelRatioF();
    const QSize target = (QSizeF(size()) * ratio).toSize();
    const auto mode = _fit == Fit::cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio;
    const QSize shown = _picture.size().scaled(target, mode);
    QPainter painter(this);
    painter.setOpacity(_opacity);
    const QSizeF drawn = QSizeF(shown) / ratio;
    const QPointF origin((width() - drawn.width()) / 2.0, (height() - drawn.height()) / 2.0);
    // An enlarged copy would hold more pixels than the picture without adding any (a window
    // background is several megabytes), so an enlarged picture is scaled as it is drawn;
    // only a reduced one is kept, being smaller and drawn often in lists.
    if (shown.width() >= _picture.width()) {
        _scaled = QPixmap();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (_picture.format() == QImage::Format_Indexed8 && !_picture.hasAlphaChannel()) {
            coverDrawEnlargedCompact(painter, QRectF(origin, drawn), _picture, event->rect(), ratio);
        } else {
            painter.drawImage(QRectF(origin, drawn), _picture);
        }
        return;
    }
    if (_scaled.isNull()) {
        // Indexed pixels scale by another path, with other results: a compact picture is
        // reduced from its 32-bit form.
        const QImage full = _picture.format() == QImage::Format_Indexed8 && !_picture.hasAlphaChannel()
                                ? _picture.convertToFormat(QImage::Format_RGB32)
                                : _picture;
        _scaled = QPixmap::fromImage(full.scaled(target, mode, Qt::SmoothTransformation));
        _scaled.setDevicePixelRatio(ratio);
    }
    painter.drawPixmap(origin, _scaled);
}

} // namespace inkvale
