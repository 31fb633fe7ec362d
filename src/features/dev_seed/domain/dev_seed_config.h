#pragma once

#include <QString>

namespace inkvale {

// Which developer seed data set a build shows besides the author's own works.
enum class DevSeedProfile { none, demo, full };

// The member's name ("none", "demo", "full").
QString toStorage(DevSeedProfile profile);
// The member whose name equals the text exactly; `none` for anything else.
DevSeedProfile devSeedProfileFromStorage(const QString &text);

// The developer seed configuration of the build. The profile is fixed when the application
// is built (the CMake setting INKVALE_DEV_SEED_PROFILE, "none" unless given).
struct DevSeedConfig {
    DevSeedProfile profile = DevSeedProfile::none;
    QString version = QStringLiteral("v1");

    static DevSeedConfig fromEnvironment();
    // The build's seed setting as written ("none" in a shipped build).
    static QString buildProfileSetting();

    bool operator==(const DevSeedConfig &) const = default;
};

} // namespace inkvale
