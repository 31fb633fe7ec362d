#pragma once

#include "shared/data/json_support.h"

#include <QString>

namespace inkvale {

// Where a snapshot came from: the legacy app on an Android phone, on an iPhone, or a single
// legacy cloud document.
enum class LegacyBackupSourcePlatform { android, ios, cloudFile };

// "android", "ios", "cloud_file": written as a source's "platform" and read back by this
// system alone.
QString legacyBackupSourcePlatformWire(LegacyBackupSourcePlatform platform);
// The member with that wire string; LegacyBackupContractException
// "Unsupported legacy source platform: <value>" for any other text.
LegacyBackupSourcePlatform parseLegacyBackupSourcePlatform(const QString &wire);

// The origin of legacy data as the portable payload and the archive manifest record it.
class LegacyBackupSource {
public:
    static QString productName() { return QStringLiteral("dav_odure"); }
    static QString legacyPackageName() { return QStringLiteral("com.quorle.penmoor"); }
    static QString androidOrigin() { return QStringLiteral("file:///android_asset/www/index.html"); }
    static QString cloudFileOrigin() { return QStringLiteral("file:///legacy-cloud-import.ikvx"); }

    LegacyBackupSource(QString product, LegacyBackupSourcePlatform platform, QString packageName, QString appVersion,
                       QString origin);

    const QString &product() const { return _product; }
    LegacyBackupSourcePlatform platform() const { return _platform; }
    const QString &packageName() const { return _packageName; }
    const QString &appVersion() const { return _appVersion; }
    const QString &origin() const { return _origin; }

    // "product", "platform", "packageName", "appVersion", "origin", in this order.
    Json toJson() const;
    // The five members as non-blank strings ("Missing or invalid string: <key>"), the platform
    // parsed, then validated.
    static LegacyBackupSource fromJson(const Json &object);
    // Throws LegacyBackupContractException at the first rule broken.
    void validate() const;

    bool operator==(const LegacyBackupSource &other) const = default;

private:
    QString _product;
    LegacyBackupSourcePlatform _platform;
    QString _packageName;
    QString _appVersion;
    QString _origin;
};

} // namespace inkvale
