/*
 * Serves assets through one replaceable process-wide bundle, which by default reads from Qt's
 * resource system. The first load registers the external resource file, and each load then opens
 * its path below the ":/" prefix.
 */
#include "app/platform/app_asset_bundle.h"

#include "shared/domain/app_exception.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QResource>

namespace inkvale {

namespace {
std::shared_ptr<AppAssetBundle> &sharedBundle() {
    static std::shared_ptr<AppAssetBundle> bundle;
    return bundle;
}
} // namespace

std::shared_ptr<AppAssetBundle> AppAssetBundle::shared() {
    auto &bundle = sharedBundle();
    // Built on first use; after setShared(nullptr) the next call makes a new default bundle.
    if (!bundle) {
        bundle = std::make_shared<ResourceAssetBundle>();
    }
    return bundle;
}

void AppAssetBundle::setShared(std::shared_ptr<AppAssetBundle> bundle) { sharedBundle() = std::move(bundle); }

bool ResourceAssetBundle::ensureRegistered() {
    // The static keeps a failure as well as a success, so a file that appears later is not picked
    // up until the program restarts.
    static const bool registered = [] {
        const QString name = QStringLiteral("inkvale_assets.rcc");
        const QStringList candidates = {
            QCoreApplication::applicationDirPath() + QLatin1Char('/') + name,
            QCoreApplication::applicationDirPath() + QStringLiteral("/../share/inkvale/") + name,
        };
        for (const QString &candidate : candidates) {
            // A candidate that exists but cannot be registered does not end the search; the next
            // folder is still tried.
            if (QFileInfo::exists(candidate) && QResource::registerResource(candidate)) {
                return true;
            }
        }
        return false;
    }();
    return registered;
}

QByteArray ResourceAssetBundle::load(const QString &path) const {
    ensureRegistered();
    QFile file(QStringLiteral(":/") + path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw AppException(QStringLiteral("asset_missing"), QStringLiteral("Unable to load asset: ") + path);
    }
    return file.readAll();
}

} // namespace inkvale
