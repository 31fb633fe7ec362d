#pragma once

#include "app/platform/platform_profile.h"

#include <QString>

namespace inkvale {

// How this build was distributed.
enum class AppPublishVariant { ios, macAppStore, googlePlay, directAndroid, microsoftStore, web, desktop };

// The build's publish channel text, fixed when the application is built.
inline constexpr QLatin1StringView appPublishChannel{"desktop"};

// The variant the channel text names for that target platform; a text that names none falls
// back to the platform (iOS, Android, else desktop).
AppPublishVariant resolveAppPublishVariant(const PlatformProfile &target, const QString &channel = appPublishChannel);

} // namespace inkvale
