#include "app/desktop/app_hotkey_registry.h"
#include "app/desktop/desktop_app_module.h"
#include "app/desktop/desktop_platform_bootstrap.h"
#include "app/diagnostics/app_diagnostics.h"
#include "app/modular/app_service_registry.h"
#include "app/platform/app_host.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/platform/platform_profile.h"
#include "app/platform/runtime_environment.h"
#include "key_press_count.h"
#include "test_support.h"

#include <QEvent>
#include <QMainWindow>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Preferences whose every read fails, as the window's stored place does here.
class UnreadablePreferences final : public AppPreferences {
public:
    std::optional<QVariant> value(const QString &) const override {
        throw StateError(QStringLiteral("window state unreadable"));
    }
    void setValue(const QString &, const QVariant &) override {}
    void remove(const QString &) override {}
    QStringList keys() const override { return {}; }
};

QStringList diagnosticsLog(const test::TempDataRoot &root) {
    return QString::fromUtf8(test::readFile(root.file(QStringLiteral("logs/app.log"))))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Restoring the desktop window fails half-way: the start goes on with the window as it is,
// the services are registered, and the failure is in the log.
TEST(DesktopWindowRestoreTest, AFailureWhileRestoringDoesNotFailTheStart) {
    test::TempDataRoot root;
    AppDiagnostics::resetForTesting();
    blockingWait(AppDiagnostics::install());
    QMainWindow window;
    AppHost::setWindow(&window);
    AppPreferences::setShared(std::make_shared<UnreadablePreferences>());
    RuntimeEnvironment::setTestHarness(false);
    AppServiceRegistry registry;
    PlatformProfile desktop;
    desktop.isLinux = true;
    registry.registerSingleton<PlatformProfile>(std::make_shared<PlatformProfile>(desktop));

    DesktopAppModule module;
    std::exception_ptr failure;
    try {
        blockingWait(module.registerServices(registry));
    } catch (...) {
        failure = std::current_exception();
    }
    RuntimeEnvironment::setTestHarness(true);
    AppPreferences::setShared(nullptr);
    AppHost::setWindow(nullptr);

    EXPECT_FALSE(failure) << describeException(failure).toStdString();
    ASSERT_TRUE(registry.contains<AppDesktopWindowService>());
    EXPECT_TRUE(registry.contains<AppHotkeyRegistry>());
    EXPECT_FALSE(registry.get<AppDesktopWindowService>()->state().supported);
    EXPECT_FALSE(diagnosticsLog(root).filter(QStringLiteral("[E] [platform] window state unreadable")).isEmpty());
    blockingWait(registry.dispose());
    AppDiagnostics::resetForTesting();
}

// The window service gives the window its hidden title bar once the start is under way. A
// window shown with the system's frame loses it then by being hidden and shown again (a flash
// of the frame and a second full paint); one given the style before its first show is not.
TEST(DesktopWindowRestoreTest, AWindowGivenItsTitleBarBeforeItsFirstShowIsNotShownAgain) {
    test::TempDataRoot root;
    for (const bool prepared : {false, true}) {
        QMainWindow window;
        window.resize(1280, 820);
        AppHost::setWindow(&window);
        AppPreferences::setShared(std::make_shared<MemoryAppPreferences>());
        RuntimeEnvironment::setTestHarness(false);
        if (prepared) prepareDesktopWindowBeforeFirstShow(&window);
        window.show();
        test::EventCount hides(QEvent::Hide);
        window.installEventFilter(&hides);
        AppServiceRegistry registry;
        DesktopAppModule module;
        blockingWait(module.registerServices(registry));
        RuntimeEnvironment::setTestHarness(true);
        AppPreferences::setShared(nullptr);
        AppHost::setWindow(nullptr);

        EXPECT_TRUE(registry.get<AppDesktopWindowService>()->state().supported) << prepared;
        EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint)) << prepared;
        EXPECT_TRUE(window.isVisible()) << prepared;
        EXPECT_EQ(hides.count, prepared ? 0 : 1) << prepared;
        window.removeEventFilter(&hides);
        blockingWait(registry.dispose());
    }
    // Under the test harness the window is left as it is.
    QMainWindow harnessed;
    prepareDesktopWindowBeforeFirstShow(&harnessed);
    EXPECT_FALSE(harnessed.windowFlags().testFlag(Qt::FramelessWindowHint));
}

} // namespace
