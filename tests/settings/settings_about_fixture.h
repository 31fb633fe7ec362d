/*
 * Runs the settings' about pages in a real router inside a plain host widget, with the services
 * they use kept as fields a test can drive or read. SetUp fills the registry and starts the update
 * notifier; open then builds the routes, shows the window and waits for the page, so optional
 * services go in between the two. The lookups ask the router for its current page on each call and
 * so follow navigation. TearDown closes a sheet left open before the registry is disposed.
 */
#pragma once

#include "app/desktop/desktop_utility_panel.h"
#include "app/modular/app_service_registry.h"
#include "app/navigation/app_route_page.h"
#include "app/navigation/app_route_stand_in_page.h"
#include "app/navigation/app_router.h"
#include "app/shell/app_device_info_service.h"
#include "app/shell/app_file_picker.h"
#include "app/shell/app_package_info.h"
#include "app/shell/app_secure_store.h"
#include "app/shell/app_sheet.h"
#include "features/settings/application/settings_app_update_notifier.h"
#include "features/settings/data/inkvale_settings_update_service.h"
#include "features/settings/presentation/app_settings_about_page.h"
#include "features/settings/settings_app_module.h"
#include "features/settings/presentation/app_update_dialog.h"
#include "manual_clock.h"
#include "recording_toasts.h"
#include "settings_test_support.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace inkvale::test {

// Hands back the picks the test queued, one per call; nothing (a cancelled pick) when none is left.
class ScriptedPicker final : public AppFilePicker {
public:
    // An entry may itself be empty, which scripts a cancelled pick between two real ones.
    QList<std::optional<FilePickResult>> picks;
    QCoro::Task<std::optional<FilePickResult>> pickSingleFile() override { co_return std::nullopt; }
    // The type, the multiple choice and the extensions are ignored; the queue alone decides. The
    // other pick methods never touch it.
    QCoro::Task<std::optional<FilePickResult>> pickFiles(FilePickType, bool, QStringList) override {
        if (picks.isEmpty()) co_return std::nullopt;
        co_return picks.takeFirst();
    }
    QCoro::Task<std::optional<FilePickResult>> pickFilePath(QStringList) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> pickDirectoryPath() override { co_return std::nullopt; }
    // The offer of a folder pick is there, though choosing one always counts as cancelled.
    bool supportsDirectoryPicker() const override { return true; }
};

// The about pages in a router of their own over the settings module's routes, as the desktop
// settings dialog holds them, against the fake back end.
class SettingsAboutHost : public ::testing::Test {
protected:
    // The notifier is given the update service, but the registry is not: pages find none until a
    // test calls withUpdateService.
    void SetUp() override {
        registry = std::make_shared<AppServiceRegistry>();
        // A fixed platform, so results do not depend on the machine running the tests.
        registry->registerSingleton<PlatformProfile>(std::make_shared<PlatformProfile>(settingsPlatform(QStringLiteral("linux"))));
        // Installed version 1.0.0, build 7. The notifier below must be told the same version,
        // since both decide what counts as newer or current.
        registry->registerSingleton<AppPackageInfo>(std::make_shared<AppPackageInfo>(
            AppPackageInfo{QStringLiteral("ai.app.inkvale"), QStringLiteral("1.0.0"), QStringLiteral("7"), std::nullopt}));
        registry->registerSingleton<AppToastService>(toasts);
        registry->registerSingleton<AppUrlLauncher>(launcher);
        registry->registerSingleton<AppDeviceInfoService>(AppDeviceInfoService::fallback(settingsPlatform(QStringLiteral("linux"))));
        registry->registerSingleton<AppFilePicker>(picker);
        registry->registerSingleton<AppUpdateNotifier>(notifier);
        blockingWait(notifier->init(QStringLiteral("1.0.0"), updateService, secureStore));
    }
    void TearDown() override {
        // A sheet lives in the host, so it is closed, and its closing handled by the event loop,
        // while the services it may use are still there.
        if (AppSheetFrame *open = AppSheetFrame::topmostIn(&host)) open->reject();
        QCoreApplication::processEvents();
        blockingWait(registry->dispose());
    }

    // Call it before open, so that the service is present when the pages are built.
    void withUpdateService() { registry->registerSingleton<SettingsUpdateService>(updateService); }

    // Shows the router at that location (the dialog's width), the page on top.
    AppRouter *open(const QString &location) {
        // Call this once per test: it sets the layout of the one host and replaces router.
        host.resize(420, 760);
        DesktopUtilityDialogScope::mark(&host);
        AppRouterConfig config;
        SettingsAppModule module;
        for (const AppRouteSpec &spec : module.buildRoutes(*registry)) config.rootRoutes << spec.toRouterRoute(registry, false);
        // The two routes below stand in for pages outside the settings module, so links leading
        // there have somewhere to arrive.
        config.rootRoutes << AppRouteSpec{QStringLiteral("invite-share"), QStringLiteral("/invite/share"),
                                          [](QWidget *, AppServiceRegistry &, const AppRouterState &) -> QWidget * {
                                              return new QLabel(QStringLiteral("share page"));
                                          }}
                                 .toRouterRoute(registry, false);
        config.rootRoutes << AppRouteSpec{QStringLiteral("user-login"), QStringLiteral("/login"),
                                          [](QWidget *, AppServiceRegistry &, const AppRouterState &) -> QWidget * {
                                              return new QLabel(QStringLiteral("sign in"));
                                          }}
                                 .toRouterRoute(registry, false);
        // The router always starts on the help page and the wanted page is pushed on top. Any
        // other page thus has one beneath it to go back to, while help itself has none.
        const QString initial = QStringLiteral("/settings/about/help");
        config.initialLocation = initial;
        config.services = registry;
        router = new AppRouter(std::move(config), &host);
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(router->view());
        host.show();
        if (location != initial) router->push(location);
        // An EXPECT, because the fatal GoogleTest checks can be used only in functions that return
        // void. After a failure the caller still gets the router.
        EXPECT_TRUE(waitUntil([&] { return router->currentLocation() == location && page(); }));
        return router;
    }
    QWidget *page() const {
        QWidget *current = router ? router->currentPage() : nullptr;
        if (!current) return nullptr;
        if (current->inherits("inkvale::AppSettingsAboutPage") || current->inherits("inkvale::AppRouteStandInPage")) return current;
        if (auto *about = current->findChild<AppSettingsAboutPage *>()) return about;
        if (auto *error = current->findChild<AppRouteErrorPage *>()) return error;
        return current->findChild<AppRouteStandInPage *>();
    }
    AppSettingsAboutPage *aboutPage() const { return qobject_cast<AppSettingsAboutPage *>(page()); }
    template <typename T = QWidget>
    T *named(const QString &name) const {
        // Finds hidden widgets too; a test that cares about visibility has to ask for it.
        return page() ? page()->findChild<T *>(name) : nullptr;
    }
    // Clicks a tile as the author does, once its page is laid out.
    static void tap(QWidget *tile) {
        // A failure here returns from tap only; the calling test goes on.
        ASSERT_TRUE(tile);
        QCoreApplication::processEvents();
        // The click lands at 12, 12, so a tile not yet laid out would be missed.
        ASSERT_GT(tile->height(), 12);
        QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(12, 12));
    }

    LocaleScope locale{QStringLiteral("en")};
    // The update service takes its address from this object in an initialiser further down, so the
    // back end must be declared first.
    FakeBackEnd backEnd;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<AppServiceRegistry> registry;
    std::shared_ptr<RecordingToasts> toasts = std::make_shared<RecordingToasts>();
    std::shared_ptr<RecordingLauncher> launcher = std::make_shared<RecordingLauncher>();
    std::shared_ptr<ScriptedPicker> picker = std::make_shared<ScriptedPicker>();
    std::shared_ptr<MemoryAppSecureStore> secureStore = std::make_shared<MemoryAppSecureStore>();
    std::shared_ptr<InkvaleSettingsUpdateService> updateService = std::make_shared<InkvaleSettingsUpdateService>(
        fakeBackEndConfig(backEnd), settingsPlatform(QStringLiteral("linux")), clock);
    std::shared_ptr<SettingsAppUpdateNotifier> notifier = std::make_shared<SettingsAppUpdateNotifier>(&showAppUpdateDialog);
    // Declared after the services and destroyed before them, together with the pages in it.
    QWidget host;
    AppRouter *router = nullptr;
};

} // namespace inkvale::test
