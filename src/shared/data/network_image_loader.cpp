/*
 * Fetches pictures over the network, decodes them within a policy's limits and keeps them in two
 * caches, one by address at full size and one for pictures scaled to a box. load, scaled and
 * loadFitted follow one path: look in the cache, join a flight already under way for the same key,
 * or register a new flight and start a detached task that fills it. That task does the slow work
 * on a worker, stores the result, removes its flight and then wakes the waiters. Failures inside
 * these tasks become null images, while fetch called directly throws.
 */
#include "shared/data/network_image_loader.h"

#include "app/platform/app_tasks.h"
#include "shared/data/file_task.h"
#include "shared/domain/app_exception.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QHostAddress>
#include <QImageReader>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorosignal.h>

namespace inkvale {

namespace {

// Decoded pictures kept by address, in KiB.
constexpr int networkImageCacheKiB = 64 * 1024;
// Pictures scaled to their boxes, in KiB: a few screens of covers.
constexpr int networkImageScaledCacheKiB = 16 * 1024;
// Vector pictures are drawn into a raster of at most this side.
constexpr int networkImageVectorSide = 512;

// An error without its own wording keeps its number, so UnknownNetworkError reads "network error
// 99".
QString networkImageErrorText(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::ConnectionRefusedError: return QStringLiteral("connection refused");
    case QNetworkReply::RemoteHostClosedError: return QStringLiteral("connection closed by the server");
    case QNetworkReply::HostNotFoundError: return QStringLiteral("host not found");
    case QNetworkReply::TimeoutError: return QStringLiteral("timed out");
    case QNetworkReply::SslHandshakeFailedError: return QStringLiteral("secure connection failed");
    case QNetworkReply::TooManyRedirectsError: return QStringLiteral("too many redirects");
    default: return QStringLiteral("network error %1").arg(int(error));
    }
}

} // namespace

// The flag is set before the signal, so a slot that asks isCancelled already sees true. Further
// calls do nothing, so listeners hear of it once.
void NetworkImageCancellation::cancel() {
    if (_cancelled) return;
    _cancelled = true;
    emit cancelled();
}

NetworkImageLoader::NetworkImageLoader(QObject *parent)
    : QObject(parent), _cache(networkImageCacheKiB), _scaledCache(networkImageScaledCacheKiB) {}

NetworkImageLoader::~NetworkImageLoader() = default;

// The application object owns the loader. When it is destroyed with the application the QPointer
// turns null, and the next call builds a new loader instead of returning a dangling one.
NetworkImageLoader &NetworkImageLoader::shared() {
    static QPointer<NetworkImageLoader> loader;
    if (!loader) loader = new NetworkImageLoader(QCoreApplication::instance());
    return *loader;
}

// load answers from the cache before it checks the address, so pictures admitted under the old
// policy have to go. Loads still under way compare their own copy of the policy when they end and
// then skip the cache.
void NetworkImageLoader::setPolicy(const NetworkImagePolicy &policy) {
    _policy = policy;
    clearCache();
}

std::optional<QUrl> NetworkImageLoader::acceptedUrl(const QString &address, const NetworkImagePolicy &policy) {
    const QUrl url(address, QUrl::StrictMode);
    // A relative address ("httpfoo", a file path) or one without a host is never fetched,
    // nor one that carries credentials.
    if (!url.isValid() || url.isRelative() || url.host().isEmpty() || !url.userInfo().isEmpty()) {
        return std::nullopt;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return url;
    if (scheme != QLatin1String("http") || !policy.allowLoopbackHttp) return std::nullopt;
    // Only a literal loopback IP passes. The host is parsed and not looked up, so the name
    // "localhost" gives a null address and is refused.
    const QHostAddress host(url.host());
    if (host.isNull() || !host.isLoopback()) return std::nullopt;
    return url;
}

QCoro::Task<QByteArray> NetworkImageLoader::fetch(QString address, NetworkImagePolicy policy,
                                                  std::shared_ptr<NetworkImageCancellation> cancellation) {
    const std::optional<QUrl> url = acceptedUrl(address, policy);
    if (!url) {
        throw AppException(QStringLiteral("network_image_refused"), QStringLiteral("only https addresses are fetched"));
    }
    // A cancel that came before the fetch has already emitted its signal, and the connection made
    // in onStart would never hear it. The flag catches that case.
    if (cancellation && cancellation->isCancelled()) {
        throw AppException(QStringLiteral("network_image_cancelled"), QStringLiteral("cancelled"));
    }
    HttpExchange exchange;
    exchange.request = QNetworkRequest(*url);
    exchange.request.setMaximumRedirectsAllowed(policy.maxRedirects);
    // Every hop must be an address the first request could have been.
    exchange.allowRedirect = [policy](const QUrl &target) {
        // The target is judged in its encoded form because acceptedUrl parses strictly. Plain http
        // to a loopback address stays allowed here when the policy allows it.
        return acceptedUrl(target.toString(QUrl::FullyEncoded), policy).has_value();
    };
    exchange.maxBytes = policy.maxBytes;
    exchange.timeoutMs = policy.timeoutMs;
    // The connection is made later, inside onStart, but ended here after the answer, so both sides
    // share the handle. Without a cancellation it stays empty, and disconnecting it does nothing.
    const auto watching = std::make_shared<QMetaObject::Connection>();
    if (cancellation) {
        exchange.onStart = [cancellation, watching](std::function<void()> cancel) {
            *watching = QObject::connect(cancellation.get(), &NetworkImageCancellation::cancelled, cancellation.get(),
                                         std::move(cancel));
        };
    }
    // Refused and already cancelled fetches have left by now and are not counted. A fetch counts
    // once, however many redirects it follows.
    ++_requestCount;
    const HttpAnswer answer = co_await _transport.send(std::move(exchange));
    // One cancellation may serve many fetches: this one stops listening.
    QObject::disconnect(*watching);
    switch (answer.failure) {
    case HttpAnswer::Failure::none: break;
    case HttpAnswer::Failure::tooLarge:
        throw AppException(QStringLiteral("network_image_too_large"), QStringLiteral("the picture is too large"));
    case HttpAnswer::Failure::timedOut:
        throw AppException(QStringLiteral("network_image_timeout"), QStringLiteral("timed out"));
    case HttpAnswer::Failure::cancelled:
        throw AppException(QStringLiteral("network_image_cancelled"), QStringLiteral("cancelled"));
    case HttpAnswer::Failure::refusedRedirect:
        throw AppException(QStringLiteral("network_image_refused"), QStringLiteral("redirected off https"));
    case HttpAnswer::Failure::noAnswer:
        throw AppException(QStringLiteral("network_image_network"), networkImageErrorText(answer.error));
    }
    // Only 200 counts as a picture: an empty 204 or a partial 206 fails just like a 404, and the
    // exception carries the status.
    if (answer.status != 200) {
        throw AppException(QStringLiteral("network_image_status"),
                           QStringLiteral("the picture answered with status %1").arg(answer.status), answer.status);
    }
    co_return answer.body;
}

namespace {

// Reads the picture once its header passed the policy; `fill`, when valid, is the box in pixels
// the picture is read to cover (aspect kept), so a large picture is never decoded whole.
QImage networkImageRead(const QByteArray &bytes, const NetworkImagePolicy &policy, QSize fill, QByteArray *format) {
    if (bytes.isEmpty()) return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(policy.allocationLimitMb);
    const QByteArray kind = reader.format().toLower();
    QSize size = reader.size();
    // A picture whose format is not recognised, or whose size the reader cannot tell without
    // decoding, is refused, since the limits below could not be checked.
    if (kind.isEmpty() || !size.isValid() || size.isEmpty()) return {};
    if (kind == "svg" || kind == "svgz") {
        // The size a vector picture declares is only a proportion here: 100x50 becomes 512x256,
        // and so does 10000x5000. The limit below therefore tests the raster to be drawn.
        size = size.scaled(networkImageVectorSide, networkImageVectorSide, Qt::KeepAspectRatio);
        reader.setScaledSize(size);
    }
    // The header's dimensions, before a single pixel is allocated.
    if (size.width() > policy.maxDimension || size.height() > policy.maxDimension) return {};
    // For a 4000x3000 picture and a 300x300 box this gives 400x300, the smallest size that leaves
    // no gap. An empty box leaves it invalid, and the picture is read at its own size.
    const QSize covering = fill.isEmpty() ? QSize() : size.scaled(fill, Qt::KeepAspectRatioByExpanding);
    // Only ever read smaller: a small picture is read whole and scaled up below.
    if (covering.isValid() && covering.width() < size.width()) {
        reader.setScaledSize(covering);
        // Smooth scaling in the decoder (JPEG shrinks in its transform first).
        reader.setQuality(100);
    }
    QImage image;
    if (!reader.read(&image)) return {};
    if (format) *format = kind;
    return image;
}

} // namespace

QImage NetworkImageLoader::decode(const QByteArray &bytes, const NetworkImagePolicy &policy, QByteArray *format) {
    return networkImageRead(bytes, policy, QSize(), format);
}

// Usually the reader has already delivered the covering size and only the format is converted. A
// 100x100 picture for a 300x200 box is read whole, compared with 300x300 and scaled up by
// scaledToFill.
QImage NetworkImageLoader::decodeFitted(const QByteArray &bytes, const NetworkImagePolicy &policy, QSize pixels) {
    if (pixels.isEmpty()) return {};
    const QImage image = networkImageRead(bytes, policy, pixels, nullptr);
    if (image.isNull()) return {};
    const QSize covering = image.size().scaled(pixels, Qt::KeepAspectRatioByExpanding);
    if (image.size() != covering) return scaledToFill(image, pixels);
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

// The lambda holds its own copies of the bytes and the policy, so the worker reads nothing that
// belongs to a loader.
QCoro::Task<QImage> NetworkImageLoader::decodeOffThread(QByteArray bytes, NetworkImagePolicy policy) {
    if (bytes.isEmpty()) co_return QImage();
    const auto work = [bytes, policy] { return decode(bytes, policy); };
    const QImage image = co_await runFileTask(work);
    co_return image;
}

QCoro::Task<QImage> NetworkImageLoader::load(QString address) {
    // The cache owns the object and may drop it at the next insert, so the caller gets a QImage of
    // its own.
    if (const QImage *hit = _cache.object(address)) co_return QImage(*hit);
    if (!acceptedUrl(address, _policy)) co_return QImage();
    std::shared_ptr<detail::NetworkImageFlight> flight = _flights.value(address);
    if (!flight) {
        flight = std::make_shared<detail::NetworkImageFlight>();
        // The flight is registered before its task starts, because the task runs at once and may
        // even end before detachTask returns. Registered afterwards, a finished flight would stay
        // in the table and answer all later loads of the address.
        _flights.insert(address, flight);
        detachTask(_fly(address, flight), QStringLiteral("platform"));
    }
    // finished is emitted once. Waiting for it on a flight that is already done would never end,
    // hence the test.
    if (!flight->done) co_await qCoro(flight.get(), &detail::NetworkImageFlight::finished);
    // A copy: a returned lvalue would be moved out of the flight, and the next one to wait on
    // it would get nothing.
    co_return QImage(flight->image);
}

QCoro::Task<> NetworkImageLoader::_fly(QString address, std::shared_ptr<detail::NetworkImageFlight> flight) {
    // The loader may be destroyed while the task is suspended, so after the awaits its members are
    // reached only through this pointer. The flight is held by shared pointer and still reaches
    // its waiters.
    QPointer<NetworkImageLoader> self(this);
    const NetworkImagePolicy policy = _policy;
    QImage image;
    try {
        const QByteArray bytes = co_await fetch(address, policy);
        image = co_await decodeOffThread(bytes, policy);
    } catch (const std::exception &) {
        // A failure is not cached, only handed to those waiting now, so the next load of the
        // address tries again.
        image = QImage();
    }
    if (self) {
        if (!image.isNull() && self->_policy == policy) {
            // The cost is in KiB: a 1000x1500 picture of 4 bytes a pixel takes 5859, so about 11
            // fit into 65536. The minimum of 1 keeps tiny pictures from counting as free. The
            // cache takes ownership and may delete the copy at once if it is too big.
            self->_cache.insert(address, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
        }
        if (self->_flights.value(address) == flight) self->_flights.remove(address);
    }
    // Waiters resume from the signal and read the image straight away, so image and done must be
    // set before it is emitted.
    flight->image = image;
    flight->done = true;
    emit flight->finished();
}

// A hit also counts as a use and makes the picture one of the last to be evicted.
std::optional<QImage> NetworkImageLoader::cached(const QString &address) const {
    if (const QImage *hit = _cache.object(address)) return *hit;
    return std::nullopt;
}

void NetworkImageLoader::clearCache() {
    _cache.clear();
    _scaledCache.clear();
}

namespace {

// Copies of a QImage share their cache key until one is changed, so a changed picture gets a new
// entry. Key 42 and a 300x200 box give "42@300x200".
QString networkImageScaledKey(const QImage &image, QSize pixels) {
    return QStringLiteral("%1@%2x%3").arg(image.cacheKey()).arg(pixels.width()).arg(pixels.height());
}

} // namespace

QImage NetworkImageLoader::scaledToFill(const QImage &image, QSize pixels) {
    if (image.isNull() || pixels.isEmpty()) return {};
    // A 600x400 picture for a 300x300 box becomes 450x300, leaving 150 columns for the caller to
    // crop.
    const QImage scaled = image.scaled(pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    // The formats the painter copies without converting.
    return scaled.convertToFormat(scaled.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

std::optional<QImage> NetworkImageLoader::cachedScaled(const QImage &image, QSize pixels) const {
    if (image.isNull() || pixels.isEmpty()) return std::nullopt;
    if (const QImage *hit = _scaledCache.object(networkImageScaledKey(image, pixels))) return *hit;
    return std::nullopt;
}

QCoro::Task<QImage> NetworkImageLoader::scaled(QImage image, QSize pixels) {
    if (image.isNull() || pixels.isEmpty()) co_return QImage();
    const QString key = networkImageScaledKey(image, pixels);
    if (const QImage *hit = _scaledCache.object(key)) co_return QImage(*hit);
    // _scalings also holds the flights of loadFitted; the two kinds of key keep them apart.
    std::shared_ptr<detail::NetworkImageFlight> flight = _scalings.value(key);
    if (!flight) {
        flight = std::make_shared<detail::NetworkImageFlight>();
        _scalings.insert(key, flight);
        detachTask(_scale(key, image, pixels, flight), QStringLiteral("platform"));
    }
    if (!flight->done) co_await qCoro(flight.get(), &detail::NetworkImageFlight::finished);
    co_return QImage(flight->image);
}

namespace {

// The "fit:" prefix keeps these keys distinct from those of networkImageScaledKey, which start
// with a number, as both kinds live in _scaledCache and _scalings.
QString networkImageFittedKey(const QString &address, QSize pixels) {
    return QStringLiteral("fit:%1x%2:").arg(pixels.width()).arg(pixels.height()) + address;
}

} // namespace

// Finds only what loadFitted stored for exactly this box; a full picture in _cache does not count.
std::optional<QImage> NetworkImageLoader::cachedFitted(const QString &address, QSize pixels) const {
    if (pixels.isEmpty()) return std::nullopt;
    if (const QImage *hit = _scaledCache.object(networkImageFittedKey(address, pixels))) return *hit;
    return std::nullopt;
}

// Unlike load, the address is checked before the cache is asked.
QCoro::Task<QImage> NetworkImageLoader::loadFitted(QString address, QSize pixels) {
    if (pixels.isEmpty() || !acceptedUrl(address, _policy)) co_return QImage();
    const QString key = networkImageFittedKey(address, pixels);
    if (const QImage *hit = _scaledCache.object(key)) co_return QImage(*hit);
    std::shared_ptr<detail::NetworkImageFlight> flight = _scalings.value(key);
    if (!flight) {
        flight = std::make_shared<detail::NetworkImageFlight>();
        _scalings.insert(key, flight);
        detachTask(_flyFitted(key, address, pixels, flight), QStringLiteral("platform"));
    }
    if (!flight->done) co_await qCoro(flight.get(), &detail::NetworkImageFlight::finished);
    co_return QImage(flight->image);
}

QCoro::Task<> NetworkImageLoader::_flyFitted(QString key, QString address, QSize pixels,
                                             std::shared_ptr<detail::NetworkImageFlight> flight) {
    QPointer<NetworkImageLoader> self(this);
    const NetworkImagePolicy policy = _policy;
    QImage result;
    try {
        if (const QImage *full = _cache.object(address)) {
            // The copy keeps the pixels alive while the worker scales them, even if the cache
            // evicts the entry meanwhile.
            const QImage image = *full;
            const auto work = [image, pixels] { return scaledToFill(image, pixels); };
            result = co_await runComputeTask(work);
        } else {
            const QByteArray bytes = co_await fetch(address, policy);
            // The full picture never enters _cache on this path, so another box size for the same
            // address means another request.
            const auto work = [bytes, policy, pixels] { return decodeFitted(bytes, policy, pixels); };
            result = co_await runFileTask(work);
        }
    } catch (const std::exception &) {
        result = QImage();
    }
    if (self) {
        // Kept only under the policy it was fetched by: a new policy emptied the cache meanwhile.
        if (!result.isNull() && self->_policy == policy) {
            // A 400x300 result of 4 bytes a pixel costs 468 KiB, so about 35 of them fit.
            self->_scaledCache.insert(key, new QImage(result), std::max<qsizetype>(1, result.sizeInBytes() / 1024));
        }
        if (self->_scalings.value(key) == flight) self->_scalings.remove(key);
    }
    flight->image = result;
    flight->done = true;
    emit flight->finished();
}

// No policy is compared here, since the result depends only on the picture handed in and the box.
QCoro::Task<> NetworkImageLoader::_scale(QString key, QImage image, QSize pixels,
                                         std::shared_ptr<detail::NetworkImageFlight> flight) {
    QPointer<NetworkImageLoader> self(this);
    const auto work = [image, pixels] { return scaledToFill(image, pixels); };
    QImage result;
    try {
        result = co_await runComputeTask(work);
    } catch (const std::exception &) {
        result = QImage();
    }
    if (self) {
        if (!result.isNull()) {
            self->_scaledCache.insert(key, new QImage(result), std::max<qsizetype>(1, result.sizeInBytes() / 1024));
        }
        // Only the task's own flight is removed, never another one registered under the same key.
        if (self->_scalings.value(key) == flight) self->_scalings.remove(key);
    }
    flight->image = result;
    flight->done = true;
    emit flight->finished();
}

} // namespace inkvale
