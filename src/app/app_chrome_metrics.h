#pragma once

namespace inkvale {

struct PlatformProfile;

// Heights of the shell's top toolbar and bottom bar.
struct AppChromeMetrics {
    double toolbarHeight = 52;
    double bottomBarHeight = 48;

    static AppChromeMetrics forPlatform(const PlatformProfile &platform);
    // The desktop (macOS) value, whatever platform runs.
    static AppChromeMetrics current() { return {52, 48}; }

    bool operator==(const AppChromeMetrics &) const = default;
};

} // namespace inkvale
