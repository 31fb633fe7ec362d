#pragma once

#include "shared/data/network_image_loader.h"

#include <QProcessEnvironment>
#include <QString>
#include <QUrl>

namespace inkvale {

// One photo service: where its API lives and the access key the service issued.
struct PhotoSearchProviderConfig {
    QUrl baseUrl;
    QString accessKey;

    bool operator==(const PhotoSearchProviderConfig &) const = default;
};

// The two photo services of the image picker. Base addresses and access keys are settings of
// the installation, never part of the application: each comes from the environment
// (INKVALE_UNSPLASH_API_BASE, INKVALE_UNSPLASH_ACCESS_KEY, INKVALE_PIXABAY_API_BASE,
// INKVALE_PIXABAY_API_KEY) or else from "photo_search.ini" in the configuration folder
// (groups "unsplash" and "pixabay", keys "base_url" and "access_key"). A service without a key
// is switched off. Keys are never logged, shown or put into error texts.
struct PhotoSearchConfig {
    static constexpr QLatin1StringView fileName{"photo_search.ini"};

    PhotoSearchProviderConfig unsplash{QUrl(QStringLiteral("https://api.unsplash.com")), {}};
    PhotoSearchProviderConfig pixabay{QUrl(QStringLiteral("https://pixabay.com")), {}};
    // Plain http to 127.0.0.1 and ::1 (a local stand-in for the services); https otherwise.
    // Set by the settings only when a configured base itself is plain http on such a host.
    bool allowLoopbackHttp = false;

    // The settings of this installation.
    static PhotoSearchConfig load();
    static PhotoSearchConfig fromSources(const QProcessEnvironment &environment, const QString &filePath);

    bool isUnsplashEnabled() const { return isUsable(unsplash); }
    bool isPixabayEnabled() const { return isUsable(pixabay); }
    bool isUsable(const PhotoSearchProviderConfig &provider) const;
    // Whether an address named by a service's answer may be fetched: https, or plain http
    // to the loopback address when that is allowed.
    bool isAllowedAddress(const QUrl &url) const;
    // The limits of a photo download: the network image rules with room for full-size photos.
    NetworkImagePolicy downloadPolicy() const;

    bool operator==(const PhotoSearchConfig &) const = default;
};

} // namespace inkvale
