/*
 * Makes sound players through a function looked up by name in a library module, and feeds them to
 * the one pool that serves the whole application.
 */
#include "app/desktop/desktop_typing_sound_engine.h"

#include "app/desktop/desktop_typing_sound_pool.h"
#include "app/platform/app_asset_bundle.h"
#include "app/platform/app_library_module.h"

namespace inkvale {

DesktopTypingSoundPlayerFactory desktopSoundEffectPlayerFactory(const QString &moduleName) {
    return [moduleName]() -> std::unique_ptr<DesktopTypingSoundPlayer> {
        using Create = DesktopTypingSoundPlayer *(*)();
        const auto create =
            reinterpret_cast<Create>(AppLibraryModule::resolve(moduleName, "inkvale_create_sound_effect_player"));
        // A failed lookup gives a null player, which the pool reports as a load error. Otherwise
        // the unique_ptr takes ownership of what create() returns.
        return create ? std::unique_ptr<DesktopTypingSoundPlayer>(create()) : nullptr;
    };
}

DesktopTypingSoundEngine &DesktopTypingSoundEngine::instance() {
    // Never released: a key may still sound while the application quits.
    static auto *engine = new DesktopTypingSoundPool(
        desktopSoundEffectPlayerFactory(),
        [](const QString &assetPath) { return AppAssetBundle::shared()->load(assetPath); });
    return *engine;
}

} // namespace inkvale
