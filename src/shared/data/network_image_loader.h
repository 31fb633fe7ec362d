#pragma once

#include "shared/data/http_transport.h"

#include <QByteArray>
#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>


namespace inkvale {

// The limits every picture fetched from the network is held to.
struct NetworkImagePolicy {
    // Plain http to 127.0.0.1 or ::1 (a local stand-in for a service); https otherwise.
    bool allowLoopbackHttp = false;
    qint64 maxBytes = 10LL * 1024 * 1024;
    // Neither side may be longer, checked from the header before any pixel is decoded.
    int maxDimension = 8192;
    // What the decoder may allocate for one picture.
    int allocationLimitMb = 256;
    // For the whole request, redirects included.
    int timeoutMs = 30000;
    int maxRedirects = 5;

    bool operator==(const NetworkImagePolicy &) const = default;
};

namespace detail {
// One load under way, shared by everyone who asks for the same address meanwhile.
class NetworkImageFlight : public QObject {
    Q_OBJECT
public:
    bool done = false;
    QImage image;

signals:
    void finished();
};
} // namespace detail

// Ends a fetch early; the fetch then fails with "network_image_cancelled".
class NetworkImageCancellation : public QObject {
    Q_OBJECT
public:
    void cancel();
    bool isCancelled() const { return _cancelled; }

signals:
    void cancelled();

private:
    bool _cancelled = false;
};

// The one way pictures come from the network (covers, avatars, photos of the photo
// services): only addresses that parse as https URLs with a host are fetched, redirects
// must stay on https, answers are capped in size and time, and a picture's dimensions are
// checked before it is decoded, off the UI thread. Decoded pictures are kept in one cache
// by address. Anything that is not such an address (a local path, "file:", "httpfoo") is
// refused without touching the disk.
class NetworkImageLoader : public QObject {
    Q_OBJECT
public:
    explicit NetworkImageLoader(QObject *parent = nullptr);
    ~NetworkImageLoader() override;

    // The process-wide loader and its cache.
    static NetworkImageLoader &shared();

    const NetworkImagePolicy &policy() const { return _policy; }
    // Tests point it at a loopback server; the cache is emptied.
    void setPolicy(const NetworkImagePolicy &policy);

    // The URL to fetch, or none when the address may not be fetched under the policy.
    static std::optional<QUrl> acceptedUrl(const QString &address, const NetworkImagePolicy &policy);

    // The answer's bytes. Fails with an AppException: "network_image_refused",
    // "network_image_status" (with the status), "network_image_too_large",
    // "network_image_timeout", "network_image_cancelled" or "network_image_network".
    QCoro::Task<QByteArray> fetch(QString address, NetworkImagePolicy policy,
                                  std::shared_ptr<NetworkImageCancellation> cancellation = nullptr);

    // The decoded picture under the loader's policy, from the cache when it is there; a null
    // image on any failure. Loads of one address at the same time share one request.
    QCoro::Task<QImage> load(QString address);
    // The cached picture of the address, without loading.
    std::optional<QImage> cached(const QString &address) const;
    void clearCache();
    // Requests sent so far; tests count them.
    int requestCount() const { return _requestCount; }

    // Decodes a picture, refusing unknown formats and pictures beyond the policy's limits
    // before reading their pixels. Safe on any thread; a null image when refused. `format`
    // receives the lower-case format name ("png", "jpeg", ...).
    static QImage decode(const QByteArray &bytes, const NetworkImagePolicy &policy, QByteArray *format = nullptr);
    // decode on a worker thread.
    static QCoro::Task<QImage> decodeOffThread(QByteArray bytes, NetworkImagePolicy policy);

    // The picture scaled smoothly to cover a box of `pixels` (aspect kept, the overflow left for
    // the caller to crop), as covers draw it.
    static QImage scaledToFill(const QImage &image, QSize pixels);
    // scaledToFill done on a worker, so a grid of large pictures never scales on the UI thread.
    // Kept by picture (its cache key) and box, and one scaling is shared by everyone asking
    // for the same meanwhile; a null image for a null picture or an empty box.
    QCoro::Task<QImage> scaled(QImage image, QSize pixels);
    // The scaled picture when one is kept, without scaling.
    std::optional<QImage> cachedScaled(const QImage &image, QSize pixels) const;

    // The picture of the address as scaledToFill gives it for a box of `pixels`, decoded
    // straight at that size on a worker: a grid of covers neither keeps nor scales their
    // full-size pictures. Kept by address and box (the full picture, when the cache holds it
    // already, is scaled instead of fetched again); loads of one address and box at the same
    // time share one request. A null image on any failure.
    QCoro::Task<QImage> loadFitted(QString address, QSize pixels);
    std::optional<QImage> cachedFitted(const QString &address, QSize pixels) const;
    // decode, read at the size that covers a box of `pixels` (aspect kept), in a format the
    // painter copies without converting.
    static QImage decodeFitted(const QByteArray &bytes, const NetworkImagePolicy &policy, QSize pixels);

private:
    QCoro::Task<> _fly(QString address, std::shared_ptr<detail::NetworkImageFlight> flight);
    QCoro::Task<> _scale(QString key, QImage image, QSize pixels, std::shared_ptr<detail::NetworkImageFlight> flight);
    QCoro::Task<> _flyFitted(QString key, QString address, QSize pixels, std::shared_ptr<detail::NetworkImageFlight> flight);

    HttpTransport _transport;
    NetworkImagePolicy _policy;
    QCache<QString, QImage> _cache;
    QHash<QString, std::shared_ptr<detail::NetworkImageFlight>> _flights;
    QCache<QString, QImage> _scaledCache;
    QHash<QString, std::shared_ptr<detail::NetworkImageFlight>> _scalings;
    int _requestCount = 0;
};

} // namespace inkvale
