/*
 * Sets up the desktop part of the app: it picks a window service and a hotkey registry, publishes
 * both in the service registry, and describes them in a settings section. registerServices has to
 * run first, because buildSettingsContributions looks both services up and returns nothing when
 * either is absent. The window configuration given to the module feeds both steps, once to build
 * the window service and once to word the settings text.
 */
#include "app/desktop/desktop_app_module.h"

#include "app/desktop/app_hotkey_registry.h"
#include "app/desktop/desktop_platform_bootstrap.h"
#include "app/diagnostics/app_diagnostics.h"
#include "app/modular/app_service_registry.h"
#include "app/platform/app_host.h"
#include "app/platform/app_preferences.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"

namespace inkvale {

AppManifest DesktopAppModule::manifest() const {
    return {QStringLiteral("desktop"), QStringLiteral("Desktop"), QStringLiteral("/desktop"),
            QStringLiteral("Desktop window adapter and hotkey registry.")};
}

QCoro::Task<> DesktopAppModule::registerServices(AppServiceRegistry &registry) {
    // A profile already in the registry wins over the detected one, so whoever fills the registry
    // first decides which platform this module sees.
    const PlatformProfile platform =
        registry.contains<PlatformProfile>() ? *registry.get<PlatformProfile>() : PlatformProfile::current();
    // Both conditions are needed: the platform must want a real window, and the host must already
    // have one, since both backends below are built on that window pointer. Otherwise the pair of
    // no-op services is used, so callers find the same two interfaces either way.
    const bool real = usesRealDesktopWindow(platform) && AppHost::window();

    std::shared_ptr<AppDesktopWindowService> window;
    std::shared_ptr<AppHotkeyRegistry> hotkeys;
    if (real) {
        window = std::make_shared<WindowManagerDesktopWindowService>(
            platform, _config, std::make_shared<QtDesktopWindowBackend>(AppHost::window()), AppPreferences::of(registry));
        hotkeys = std::make_shared<HotkeyManagerRegistry>(platform,
                                                          std::make_shared<ShortcutHotkeyBackend>(AppHost::window()));
    } else {
        window = std::make_shared<NoopDesktopWindowService>(_config);
        hotkeys = std::make_shared<NoopHotkeyRegistry>();
    }

    // Restoring the window is cosmetic: a window-manager failure must not stop the start.
    try {
        co_await window->initialize();
    } catch (...) {
        // The failure is logged and swallowed, and the window service is still registered below.
        AppDiagnostics::logError(std::current_exception(), std::nullopt, QStringLiteral("platform"));
    }
    co_await hotkeys->initialize();
    if (hotkeys->supported()) {
        AppHotkeyDefinition openSettings;
        openSettings.id = openSettingsHotkeyId;
        openSettings.label = appText(MessageKeys::desktopOpenSettings);
        openSettings.key = Qt::Key_Comma;
        openSettings.modifiers = {AppHotkeyModifier::control};
        openSettings.scope = AppHotkeyScope::inApp;
        const std::function<void()> nothing = [] {};
        co_await hotkeys->registerHotkey(openSettings, nothing);
    }
    // Registration comes after both initialize calls have been awaited, so code that finds a
    // service in the registry does not meet it before its setup has run.
    registry.registerSingleton<AppDesktopWindowService>(window);
    registry.registerSingleton<AppHotkeyRegistry>(hotkeys);
}

QList<AppSettingsContribution> DesktopAppModule::buildSettingsContributions(AppServiceRegistry &registry) {
    if (!registry.contains<AppDesktopWindowService>() || !registry.contains<AppHotkeyRegistry>()) return {};
    // The state is copied once here, so the window and title bar rows describe the moment the
    // section was built. The hotkey row holds the shared registry instead and counts its hotkeys
    // whenever the subtitle is built.
    const AppDesktopWindowState state = registry.get<AppDesktopWindowService>()->state();
    const std::shared_ptr<AppHotkeyRegistry> hotkeys = registry.get<AppHotkeyRegistry>();
    const bool web = registry.contains<PlatformProfile>() && registry.get<PlatformProfile>()->isWeb;
    // A local copy lets the subtitle builder own its configuration rather than capture this
    // module, which the builder could outlive.
    const AppDesktopWindowConfig config = _config;

    AppSettingsContribution section;
    section.id = QStringLiteral("desktop.runtime");
    section.group = AppSettingsGroup::desktop;
    section.order = 90;
    section.titleBuilder = [](const AppLocalizations &l10n) { return l10n.desktopSettingsSection(); };

    AppSettingsContributionItem windowItem;
    windowItem.id = QStringLiteral("desktop.window");
    windowItem.titleBuilder = [](const AppLocalizations &l10n) { return l10n.desktopWindowTitle(); };
    windowItem.subtitleBuilder = [state, config](const AppLocalizations &l10n) {
        if (!state.supported) return l10n.desktopUnsupportedDescription();
        return l10n.desktopWindowDescription(config.title, config.initialSize.width(), config.initialSize.height(),
                                             config.minimumSize.width(), config.minimumSize.height());
    };
    windowItem.icon = state.supported ? QStringLiteral("desktop_windows_outlined") : QStringLiteral("devices_outlined");

    AppSettingsContributionItem titleBarItem;
    titleBarItem.id = QStringLiteral("desktop.titlebar");
    titleBarItem.titleBuilder = [](const AppLocalizations &l10n) { return l10n.desktopTitleBarTitle(); };
    titleBarItem.subtitleBuilder = [state](const AppLocalizations &l10n) {
        return state.titleBarStyle == AppDesktopTitleBarStyle::hidden ? l10n.desktopTitleBarHidden()
                                                                      : l10n.desktopTitleBarSystem();
    };
    titleBarItem.icon = QStringLiteral("web_asset_outlined");

    AppSettingsContributionItem hotkeyItem;
    hotkeyItem.id = QStringLiteral("desktop.hotkeys");
    hotkeyItem.titleBuilder = [](const AppLocalizations &l10n) { return l10n.desktopHotkeyTitle(); };
    hotkeyItem.subtitleBuilder = [hotkeys, web](const AppLocalizations &l10n) {
        if (hotkeys->supported()) {
            return l10n.desktopHotkeyDescription(hotkeys->registeredHotkeys().size());
        }
        // The web gets its own wording; other platforms without hotkey support share the general
        // one.
        return web ? l10n.desktopHotkeyWebDescription() : l10n.desktopHotkeyUnsupportedDescription();
    };
    hotkeyItem.icon = QStringLiteral("keyboard_command_key_outlined");

    section.items = {windowItem, titleBarItem, hotkeyItem};
    return {section};
}

} // namespace inkvale
