#pragma once

#include "shared/data/http_transport.h"
#include "shared/data/json_support.h"
#include "shared/data/network_image_loader.h"
#include "shared/data/photo_search_config.h"
#include "shared/domain/app_exception.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <optional>

class QNetworkReply;

namespace inkvale {

// One search hit, ready to show: never without a full-size address in a result list.
struct SharedOnlinePicture {
    QString imageUrl;
    // May be empty; the grid then shows imageUrl.
    QString thumbnailUrl;
    // Already localized.
    QString credit;
    std::optional<QString> creditUrl;

    bool operator==(const SharedOnlinePicture &) const = default;
};

enum class PhotoSearchProvider { unsplash, pixabay };

struct PhotoSearchPage {
    // Hits without a full-size address are left out.
    QList<SharedOnlinePicture> pictures;
    // The service's total ("totalHits" before "total" for Pixabay); 0 when it names none.
    qint64 total = 0;
};

// A service answered with another status than 200: "Unsplash 401".
class PhotoSearchStatusError : public AppException {
public:
    PhotoSearchStatusError(PhotoSearchProvider provider, int status);
    PhotoSearchProvider provider() const { return _provider; }

private:
    PhotoSearchProvider _provider;
};

// A downloaded photo, decoded once to prove it is a picture.
struct PhotoDownload {
    QByteArray bytes;
    // "image/jpeg", "image/png", "image/webp" or "image/gif".
    QString mimeType;
};

// Requests of the two photo services and downloads of the photos their answers name. Error
// texts never hold a request address or a key. Abandoned requests are aborted by abortAll()
// and when the client goes away.
class PhotoSearchClient : public QObject {
    Q_OBJECT
public:
    // Photos larger than this are refused.
    static constexpr qint64 maxDownloadBytes = 15LL * 1024 * 1024;
    static constexpr int timeoutMs = 30000;

    explicit PhotoSearchClient(PhotoSearchConfig config, QObject *parent = nullptr);
    ~PhotoSearchClient() override;

    const PhotoSearchConfig &config() const { return _config; }

    // The image picker sheet asks for 28 photos a page, the document image menu for 18.
    QUrl unsplashRequestUrl(const QString &query, int page, int perPage = 28) const;
    QUrl pixabayRequestUrl(const QString &query, int page) const;

    QCoro::Task<PhotoSearchPage> searchUnsplash(QString query, int page);
    QCoro::Task<PhotoSearchPage> searchPixabay(QString query, int page);
    // The document image menu's search: the first page of 18, read by parseUnsplashEditorPage.
    QCoro::Task<PhotoSearchPage> searchUnsplashForEditor(QString query);
    // The cover picker's online photos: 18 a request, the search's popular ones for a query,
    // else random landscape ones. The query is used as given; an empty one asks for random
    // photos (Unsplash) or leaves "q" out (Pixabay).
    QUrl coverUnsplashUrl(const QString &query) const;
    QUrl coverPixabayUrl(const QString &query) const;
    QCoro::Task<QList<SharedOnlinePicture>> searchCoverPhotos(PhotoSearchProvider provider, QString query);
    // Their answer rules: the credit is "Unsplash · <name>" (or "Unsplash" alone), members that
    // are not strings are read in their text form, hits without a full-size address are left
    // out; a root or a hit of the wrong shape fails.
    static QList<SharedOnlinePicture> parseCoverUnsplash(const Json &answer);
    static QList<SharedOnlinePicture> parseCoverPixabay(const Json &answer);

    // Through the network image loader, under the configuration's download policy (https, at
    // most 15 MiB); the bytes must decode as a raster picture.
    QCoro::Task<PhotoDownload> download(QString imageUrl);
    // A grid picture under the same rules, decoded off the UI thread; a null image on any failure.
    QCoro::Task<QImage> thumbnail(QString imageUrl);
    // The text with the access keys blotted out, for anything logged.
    QString scrub(QString text) const { return _scrub(std::move(text)); }
    // Downloads under way fail with "network_image_cancelled"; searches fail with "cancelled".
    void abortDownloads();
    void abortAll();

    // The answer rules, for one decoded page.
    static PhotoSearchPage parseUnsplashPage(const Json &answer);
    static PhotoSearchPage parsePixabayPage(const Json &answer);
    // The document image menu reads a hit differently: the thumbnail is "small", else "thumb"
    // (trimmed); the credit is the photographer's bare name, "Unsplash" without "user".
    static PhotoSearchPage parseUnsplashEditorPage(const Json &answer);

private:
    struct Answer {
        int status = 0;
        QByteArray body;
    };
    QCoro::Task<Answer> _get(QUrl url, qint64 maxBytes, QString secret);
    // The answer of a search call decoded, or the call's failure.
    QCoro::Task<Json> _getJson(QUrl url, PhotoSearchProvider provider);
    QString _scrub(QString text) const;

    PhotoSearchConfig _config;
    HttpTransport _transport;
    // The cancellation of the downloads under way; replaced on each abort.
    std::shared_ptr<NetworkImageCancellation> _downloads;
    // The grid pictures', ended only with everything else.
    std::shared_ptr<NetworkImageCancellation> _thumbnails;
};

} // namespace inkvale
