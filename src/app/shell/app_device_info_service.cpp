#include "app/shell/app_device_info_service.h"

#include "shared/domain/text_rules.h"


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
    // The last word of the name, cut at the script whitespace by hand: the start asks this, and a
    // pattern would compile a matcher for it.
    const QString name = TextRules::trim(_profile.deviceName);
    if (name.isEmpty()) return std::nullopt;
    qsizetype start = name.size();
    while (start > 0 && !TextRules::isWhitespace(name.at(start - 1).unicode())) --start;
    const QString last = name.mid(start);
    if (last.size() > 5 && last != QLatin1String("Device")) return last;
    return std::nullopt;
}

} // namespace inkvale
