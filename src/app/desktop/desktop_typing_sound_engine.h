#pragma once

#include "features/settings/domain/app_settings_state.h"

#include <QString>

namespace inkvale {

// Key sounds of the desktop editor. Both calls start the work and return at once; a failure
// is logged by the engine and never reaches the caller.
class DesktopTypingSoundEngine {
public:
    virtual ~DesktopTypingSoundEngine() = default;

    // Loads the players of a style ahead of the first key.
    virtual void prepare(EditorKeySoundStyle style) = 0;
    // Plays the style's next player at the volume clamped to 0..1.
    virtual void play(EditorKeySoundStyle style, double volume) = 0;

    // The application's engine, playing through the system's audio output; made on first use
    // and kept for the whole run.
    static DesktopTypingSoundEngine &instance();
};

// "sounds/typing/<style>.wav", read from the assets under "assets/".
QString desktopTypingSoundAssetPath(EditorKeySoundStyle style);

} // namespace inkvale
