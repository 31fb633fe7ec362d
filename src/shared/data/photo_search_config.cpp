/*
 * Builds the photo search settings from environment variables and an optional ini file, and
 * decides which services and addresses may be used. fromSources reads each value with the
 * environment first, then derives whether plain http to this machine is permitted. That one flag
 * feeds downloadPolicy, on which both the address check and isUsable rest, so it covers both
 * services at once.
 */
#include "shared/data/photo_search_config.h"

#include "app/platform/app_paths.h"
#include "shared/data/network_image_loader.h"
#include "shared/data/photo_search_client.h"
#include "shared/domain/text_rules.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QSettings>

namespace inkvale {

namespace {
// Values are trimmed before the test, so a variable holding only spaces counts as unset and the
// file is asked. file may be null, which gives an empty string.
QString photoSearchSetting(const QProcessEnvironment &environment, const char *variable, const QSettings *file,
                           const char *key) {
    const QString fromEnvironment = TextRules::trim(environment.value(QString::fromLatin1(variable)));
    if (!fromEnvironment.isEmpty()) return fromEnvironment;
    return file ? TextRules::trim(file->value(QString::fromLatin1(key)).toString()) : QString();
}

// QHostAddress parses literal addresses and resolves no names, so a base on "localhost" does not
// count as loopback here.
bool photoSearchLoopbackHttpBase(const QUrl &base) {
    return base.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 && !base.host().isEmpty() &&
           QHostAddress(base.host()).isLoopback();
}
} // namespace

PhotoSearchConfig PhotoSearchConfig::load() {
    return fromSources(QProcessEnvironment::systemEnvironment(), AppPaths::preferencesDirectory() + QLatin1Char('/') + fileName);
}

PhotoSearchConfig PhotoSearchConfig::fromSources(const QProcessEnvironment &environment, const QString &filePath) {
    std::unique_ptr<QSettings> file;
    // Without the file the pointer stays null and only the environment is consulted.
    if (!filePath.isEmpty() && QFileInfo(filePath).isFile()) {
        file = std::make_unique<QSettings>(filePath, QSettings::IniFormat);
    }
    PhotoSearchConfig config;
    const QString unsplashBase = photoSearchSetting(environment, "INKVALE_UNSPLASH_API_BASE", file.get(), "unsplash/base_url");
    const QString pixabayBase = photoSearchSetting(environment, "INKVALE_PIXABAY_API_BASE", file.get(), "pixabay/base_url");
    // An empty setting keeps the default base address. StrictMode makes malformed text an invalid
    // URL instead of repairing it.
    if (!unsplashBase.isEmpty()) config.unsplash.baseUrl = QUrl(unsplashBase, QUrl::StrictMode);
    if (!pixabayBase.isEmpty()) config.pixabay.baseUrl = QUrl(pixabayBase, QUrl::StrictMode);
    config.unsplash.accessKey = photoSearchSetting(environment, "INKVALE_UNSPLASH_ACCESS_KEY", file.get(), "unsplash/access_key");
    config.pixabay.accessKey = photoSearchSetting(environment, "INKVALE_PIXABAY_API_KEY", file.get(), "pixabay/access_key");
    // A stand-in for the services on this machine speaks plain http; nothing else may.
    config.allowLoopbackHttp =
        photoSearchLoopbackHttpBase(config.unsplash.baseUrl) || photoSearchLoopbackHttpBase(config.pixabay.baseUrl);
    return config;
}

NetworkImagePolicy PhotoSearchConfig::downloadPolicy() const {
    NetworkImagePolicy policy;
    policy.allowLoopbackHttp = allowLoopbackHttp;
    policy.maxBytes = PhotoSearchClient::maxDownloadBytes;
    return policy;
}

bool PhotoSearchConfig::isAllowedAddress(const QUrl &url) const {
    return NetworkImageLoader::acceptedUrl(url.toString(QUrl::FullyEncoded), downloadPolicy()).has_value();
}

bool PhotoSearchConfig::isUsable(const PhotoSearchProviderConfig &provider) const {
    const QString &key = provider.accessKey;
    if (key.isEmpty()) return false;
    // Whitespace or a control character anywhere disables the service: "ab cd" is refused, while
    // blanks at the ends were already trimmed on loading.
    for (const QChar c : key) {
        if (c.isSpace() || c.category() == QChar::Other_Control) return false;
    }
    return isAllowedAddress(provider.baseUrl);
}

} // namespace inkvale
