#include "shared/presentation/cover_resolved_image.h"
#include "shared/presentation/cover_picture_prefetch.h"

#include "app/platform/app_asset_bundle.h"
#include "app/platform/ui_task.h"
#include "shared/data/cover_session_image_cache.h"
#include "shared/data/file_task.h"
#include "shared/data/network_image_loader.h"
#include "shared/domain/cover_asset_resolver.h"

#include <QHash>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace inkvale {

namespace {
// Pictures that arrive later anyway are decoded on a worker, off the window's thread.
QCoro::Task<QImage> coverDecodeOffThread(QByteArray bytes) {
    if (bytes.isEmpty()) co_return QImage();
    const auto decode = [bytes] { return QImage::fromData(bytes); };
    const QImage image = co_await runFileTask(decode);
    co_return image;
}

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
    const QImage image = QImage::fromData(bundle->load(asset));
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
    coverKeepBundledPicture(pictures, *asset, QtConcurrent::run([bytes] { return QImage::fromData(bytes); }));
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

QCoro::Task<QImage> resolveCoverImage(QString source) {
    QImage image;
    if (source.isEmpty()) co_return image;
    if (const auto asset = CoverAssetResolver::resolveBundledPath(source)) {
        try {
            QFuture<QImage> picture = coverBundledPicture(*asset);
            if (!picture.isFinished()) co_await picture;
            image = picture.result();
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

UiTask<> CoverResolvedImage::_resolve(QPointer<CoverResolvedImage> self, QString source, quint64 generation) {
    const QImage image = co_await resolveCoverImage(source);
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

void CoverResolvedImage::paintEvent(QPaintEvent *) {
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
        painter.drawImage(QRectF(origin, drawn), _picture);
        return;
    }
    if (_scaled.isNull()) {
        _scaled = QPixmap::fromImage(_picture.scaled(target, mode, Qt::SmoothTransformation));
        _scaled.setDevicePixelRatio(ratio);
    }
    painter.drawPixmap(origin, _scaled);
}

} // namespace inkvale
