#pragma once

#include "app_delegate.h"
#include "e2e_window_driver.h"
#include "fake_back_end.h"
#include "main_loom_window.h"

#include "app/app_appearance.h"
#include "app/app_loom.h"
#include "app/platform/app_preferences.h"
#include "app/startup/app_engine.h"
#include "features/settings/application/app_settings_notifier.h"
#include "features/user/application/inkvale_user_session_controller.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace inkvale::e2e {

// The program on the fake back end, in English, signed in as its demo writer and on the work
// the bookshelf offers to continue. When it goes the settings are light and English again.
struct DemoSession {
    explicit DemoSession(test::FakeBackEnd &backEnd) {
        backEnd.accounts().seedDemo();
        backEnd.calls().seedDemo(backEnd.accounts());
        qputenv("INKVALE_API_BASE_URL", backEnd.baseUrl().toUtf8());
        AppPreferences::shared()->setValue(QStringLiteral("locale"), QStringLiteral("en"));
    }
    ~DemoSession() {
        if (settings) {
            blockingWait(settings->updateLocaleSetting(AppLocaleSetting::en));
            blockingWait(settings->updateAppearance(AppAppearanceState::defaults()));
        }
        if (window) blockingWait(window->engine()->shutdown());
        window.reset();
        qunsetenv("INKVALE_API_BASE_URL");
    }

    // False (after a test failure) when a step fails.
    bool start() {
        if (!_startSignedIn()) return false;
        click(waitNamed(window.get(), QStringLiteral("Continue writing")));
        return true;
    }
    // The same, left on the bookshelf where the program starts.
    bool startOnTheBookshelf() { return _startSignedIn() && waitNamed(window.get(), QStringLiteral("New work")); }

    bool _startSignedIn() {
        window = startMainWindow(delegate);
        if (!window) return false;
        window->resize(1440, 900);
        const AppServiceRegistry &services = window->engine()->rootView()->runtime()->services();
        session = std::dynamic_pointer_cast<InkvaleUserSessionController>(services.get<UserSessionController>());
        EXPECT_TRUE(session);
        if (!session || !blockingWait(session->signInWithPassword(QStringLiteral("writer@example.org"),
                                                                  QStringLiteral("inkvale-demo")))) {
            ADD_FAILURE() << "the demo writer could not sign in";
            return false;
        }
        settings = services.get<AppSettingsNotifier>();
        return true;
    }

    // The theme preset and the language, as the settings page sets them.
    void applyLook(const char *preset, bool chinese) {
        e2e::applyLook(*settings, preset, chinese);
    }

    AppDelegate delegate;
    std::unique_ptr<MainLoomWindow> window;
    std::shared_ptr<AppSettingsNotifier> settings;
    std::shared_ptr<InkvaleUserSessionController> session;
};

} // namespace inkvale::e2e
