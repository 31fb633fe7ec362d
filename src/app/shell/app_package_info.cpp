/*
 * Fills the package record from the build's version macros, falling back to "0.0.0" and "0"; a
 * macro that is defined must be a string literal for QStringLiteral.
 */
#include "app/shell/app_package_info.h"

#ifndef INKVALE_VERSION
#define INKVALE_VERSION "0.0.0"
#endif
#ifndef INKVALE_BUILD_NUMBER
#define INKVALE_BUILD_NUMBER "0"
#endif

namespace inkvale {

AppPackageInfo AppPackageInfo::load() {
    return {QStringLiteral("ai.app.inkvale"), QStringLiteral(INKVALE_VERSION), QStringLiteral(INKVALE_BUILD_NUMBER),
            std::nullopt};
}

AppPackageInfo AppPackageInfo::testHarness() {
    return {QStringLiteral("ai.app.loom"), QStringLiteral("test"), QStringLiteral("0"), std::nullopt};
}

} // namespace inkvale
