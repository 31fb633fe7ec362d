#pragma once

#include <QString>

#include <optional>

namespace inkvale {

struct AppPackageInfo {
    QString packageName;
    QString version;
    QString buildNumber;
    std::optional<QString> installerStore;

    // From the build: the package is named after the program, versioned by the build.
    static AppPackageInfo load();
    // What the test harness reports.
    static AppPackageInfo testHarness();

    bool operator==(const AppPackageInfo &) const = default;
};

} // namespace inkvale
