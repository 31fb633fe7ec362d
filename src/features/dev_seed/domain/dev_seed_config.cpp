/*
 * Turns the build's profile text, a macro fixed at compile time, into a DevSeedProfile by
 * comparing it with the names toStorage gives.
 */
#include "features/dev_seed/domain/dev_seed_config.h"

#ifndef INKVALE_DEV_SEED_PROFILE
// Must be a string literal, because QStringLiteral takes it at compile time.
#define INKVALE_DEV_SEED_PROFILE "none"
#endif

namespace inkvale {

QString toStorage(DevSeedProfile profile) {
    switch (profile) {
    case DevSeedProfile::none:
        return QStringLiteral("none");
    case DevSeedProfile::demo:
        return QStringLiteral("demo");
    case DevSeedProfile::full:
        return QStringLiteral("full");
    }
    return QStringLiteral("none");
}

DevSeedProfile devSeedProfileFromStorage(const QString &text) {
    // A new member must join this list too, or its name reads back as none.
    for (const DevSeedProfile profile : {DevSeedProfile::none, DevSeedProfile::demo, DevSeedProfile::full}) {
        if (toStorage(profile) == text) return profile;
    }
    return DevSeedProfile::none;
}

QString DevSeedConfig::buildProfileSetting() { return QStringLiteral(INKVALE_DEV_SEED_PROFILE); }

DevSeedConfig DevSeedConfig::fromEnvironment() {
    DevSeedConfig config;
    config.profile = devSeedProfileFromStorage(buildProfileSetting());
    return config;
}

} // namespace inkvale
