#pragma once

#include <QString>

namespace inkvale {

enum class AppLocaleSetting { system, zh, en };

// The application settings the root view follows.
struct AppSettingsState {
    AppLocaleSetting localeSetting = AppLocaleSetting::system;
    QString penName;
    QString accountDisplayName;
    double editorFontScale = 1.0; // "settings.editor.font_scale"

    bool operator==(const AppSettingsState &) const = default;
};

} // namespace inkvale
