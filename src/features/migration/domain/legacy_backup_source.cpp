#include "features/migration/domain/legacy_backup_source.h"

#include "features/migration/domain/legacy_contract_fields.h"
#include "features/migration/domain/legacy_migration_exceptions.h"
#include "shared/domain/text_rules.h"

#include <QUrl>

namespace inkvale {

QString legacyBackupSourcePlatformWire(LegacyBackupSourcePlatform platform) {
    switch (platform) {
    case LegacyBackupSourcePlatform::android: return QStringLiteral("android");
    case LegacyBackupSourcePlatform::ios: return QStringLiteral("ios");
    case LegacyBackupSourcePlatform::cloudFile: return QStringLiteral("cloud_file");
    }
    return {};
}

LegacyBackupSourcePlatform parseLegacyBackupSourcePlatform(const QString &wire) {
    for (const auto platform : {LegacyBackupSourcePlatform::android, LegacyBackupSourcePlatform::ios,
                                LegacyBackupSourcePlatform::cloudFile}) {
        if (legacyBackupSourcePlatformWire(platform) == wire) return platform;
    }
    throw LegacyBackupContractException(QStringLiteral("Unsupported legacy source platform: ") + wire);
}

LegacyBackupSource::LegacyBackupSource(QString product, LegacyBackupSourcePlatform platform, QString packageName,
                                       QString appVersion, QString origin)
    : _product(std::move(product)), _platform(platform), _packageName(std::move(packageName)),
      _appVersion(std::move(appVersion)), _origin(std::move(origin)) {}

Json LegacyBackupSource::toJson() const {
    Json object = Json::object();
    object["product"] = json::toStd(_product);
    object["platform"] = json::toStd(legacyBackupSourcePlatformWire(_platform));
    object["packageName"] = json::toStd(_packageName);
    object["appVersion"] = json::toStd(_appVersion);
    object["origin"] = json::toStd(_origin);
    return object;
}

LegacyBackupSource LegacyBackupSource::fromJson(const Json &object) {
    const QString product = LegacyContractFields::string(object, "product");
    const QString platform = LegacyContractFields::string(object, "platform");
    const QString packageName = LegacyContractFields::string(object, "packageName");
    const QString appVersion = LegacyContractFields::string(object, "appVersion");
    const QString origin = LegacyContractFields::string(object, "origin");
    LegacyBackupSource source(product, parseLegacyBackupSourcePlatform(platform), packageName, appVersion, origin);
    source.validate();
    return source;
}

void LegacyBackupSource::validate() const {
    if (_product != productName()) throw LegacyBackupContractException(QStringLiteral("Unsupported legacy source product: ") + _product);
    if (_packageName != legacyPackageName()) {
        throw LegacyBackupContractException(QStringLiteral("Unexpected legacy package name: ") + _packageName);
    }
    if (TextRules::isBlank(_appVersion)) throw LegacyBackupContractException(QStringLiteral("Legacy app version must not be empty."));
    const QUrl url(_origin, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("file") && scheme != QLatin1String("ionic"))) {
        throw LegacyBackupContractException(QStringLiteral("Unsupported legacy WebView origin: ") + _origin);
    }
    if (_platform == LegacyBackupSourcePlatform::android && _origin != androidOrigin()) {
        throw LegacyBackupContractException(QStringLiteral("Unexpected Android legacy origin: ") + _origin);
    }
    if (_platform == LegacyBackupSourcePlatform::cloudFile && _origin != cloudFileOrigin()) {
        throw LegacyBackupContractException(QStringLiteral("Unexpected legacy cloud-file origin: ") + _origin);
    }
}

} // namespace inkvale
