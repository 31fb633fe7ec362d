/*
 * Maps the channel text to a variant, ignoring case and surrounding blanks, so " Google-Play "
 * gives googlePlay. A recognised text is decided before the platform fallback is reached:
 * "desktop" gives desktop even for an Android target, while an unknown "beta" there gives
 * directAndroid.
 */
#include "features/settings/data/app_publish_variant.h"

#include "shared/domain/text_rules.h"

namespace inkvale {

AppPublishVariant resolveAppPublishVariant(const PlatformProfile &target, const QString &channel) {
    const QString text = TextRules::trim(channel).toLower();
    const auto is = [&text](std::initializer_list<const char *> names) {
        for (const char *name : names) {
            if (text == QLatin1String(name)) return true;
        }
        return false;
    };
    if (is({"ios"})) return AppPublishVariant::ios;
    // These spellings count only on a macOS target; elsewhere they end as desktop instead of
    // falling through to the platform checks.
    if (is({"macappstore", "mac-app-store", "mas"})) {
        return target.isMacOS ? AppPublishVariant::macAppStore : AppPublishVariant::desktop;
    }
    if (is({"googleplay", "google-play"})) return AppPublishVariant::googlePlay;
    if (is({"direct", "android"})) return AppPublishVariant::directAndroid;
    if (is({"microsoft_store"})) return AppPublishVariant::microsoftStore;
    if (is({"mac_app_store"})) return AppPublishVariant::macAppStore;
    if (is({"web", "browser"})) return AppPublishVariant::web;
    if (is({"desktop", "electron"})) return AppPublishVariant::desktop;
    if (target.isIOS) return AppPublishVariant::ios;
    if (target.isAndroid) return AppPublishVariant::directAndroid;
    return AppPublishVariant::desktop;
}

} // namespace inkvale
