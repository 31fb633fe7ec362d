#include "app/shell/app_device_info_service.h"

#include "shared/domain/text_rules.h"

#include <QRegularExpression>

namespace inkvale {

AppDeviceProfile AppDeviceInfoService::fallbackProfile(const PlatformProfile &platform) {
    if (platform.isWeb) return {QStringLiteral("Web"), QStringLiteral("Browser")};
    if (platform.isAndroid) return {QStringLiteral("Android"), QStringLiteral("Android Device")};
    if (platform.isIOS) return {QStringLiteral("iOS"), QStringLiteral("iPhone or iPad")};
    if (platform.isMacOS) return {QStringLiteral("macOS"), QStringLiteral("Mac")};
    if (platform.isWindows) return {QStringLiteral("Windows"), QStringLiteral("Windows PC")};
    if (platform.isLinux) return {QStringLiteral("Linux"), QStringLiteral("Linux Device")};
    return {QStringLiteral("Web"), QStringLiteral("Browser")};
}

std::shared_ptr<AppDeviceInfoService> AppDeviceInfoService::fallback(const PlatformProfile &platform) {
    return std::make_shared<AppDeviceInfoService>(fallbackProfile(platform));
}

QCoro::Task<std::shared_ptr<AppDeviceInfoService>> AppDeviceInfoService::load(PlatformProfile platform) {
    // Only phones and macOS name their device; every other desktop keeps the fallback.
    co_return fallback(platform);
}

std::optional<QString> AppDeviceInfoService::modelHint() const {
    static const QRegularExpression runs(TextRules::scriptPattern(QStringLiteral("\\s+")));
    const QStringList parts = TextRules::trim(_profile.deviceName).split(runs, Qt::SkipEmptyParts);
    if (parts.isEmpty()) return std::nullopt;
    const QString last = parts.last();
    if (last.size() > 5 && last != QLatin1String("Device")) return last;
    return std::nullopt;
}

} // namespace inkvale
