#include "app_delegate.h"
#include "e2e_window_driver.h"
#include "fake_back_end.h"
#include "main_loom_window.h"

#include "app/app_loom.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/startup/app_engine.h"
#include "features/user/application/inkvale_user_session_controller.h"
#include "test_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QUrl>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

using namespace inkvale;

namespace {

// Whether a visible label or button under a shown window reads exactly this.
bool noServerShows(const QString &text) {
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        for (QLabel *label : top->findChildren<QLabel *>()) {
            if (label->isVisible() && label->text().trimmed() == text) return true;
        }
        for (QPushButton *button : top->findChildren<QPushButton *>()) {
            if (button->isVisible() && button->text().trimmed() == text) return true;
        }
    }
    return false;
}

struct NoServerPage {
    const char *name;
    const char *location;
    // Clicked once the page is shown (the update check's tile), when set.
    const char *action;
    // What the page says signed out with no server set, and signed in with the server's port closed.
    const char *withoutSetting;
    const char *closedPort;
};

enum class NoServer { noSetting, closedPort };

class WithoutServerTest : public ::testing::TestWithParam<NoServer> {};

TEST_P(WithoutServerTest, EveryServerBackedPageSaysSoInOneMessageAndNothingHangs) {
    test::TempDataRoot root;
    AppPreferences::shared()->setValue(QStringLiteral("locale"), QStringLiteral("en"));
    auto backEnd = std::make_unique<test::FakeBackEnd>();
    backEnd->accounts().seedDemo();
    if (GetParam() == NoServer::closedPort) qputenv("INKVALE_API_BASE_URL", backEnd->baseUrl().toUtf8());
    AppDelegate delegate;
    std::unique_ptr<MainLoomWindow> window = e2e::startMainWindow(delegate);
    ASSERT_TRUE(window);
    if (GetParam() == NoServer::closedPort) {
        const AppServiceRegistry &services = window->engine()->rootView()->runtime()->services();
        auto session = std::dynamic_pointer_cast<InkvaleUserSessionController>(services.get<UserSessionController>());
        ASSERT_TRUE(session && blockingWait(session->signInWithPassword(QStringLiteral("writer@example.org"),
                                                                        QStringLiteral("inkvale-demo"))));
    }
    // The server goes; its port stays closed.
    backEnd.reset();
    AppRouter *router = window->engine()->rootView()->router();

    // Signed out, the pages that need an account ask for one (invites, wallet and growth lead to
    // the sign-in page); signed in, each says it could not load, the messages, invitations and
    // wallet in the one text for a server out of reach.
    const char *unreachable = "Can't reach the server. Check your connection and try again.";
    const QList<NoServerPage> pages = {
        {"cloud space", "/cloud-space", nullptr, "Sign in to use cloud backup",
         "Couldn't load your cloud space. Check your connection and try again."},
        {"messages", "/messages", nullptr, "Sign in to see your messages", unreachable},
        {"invites", "/invite", nullptr, "Sign in to back up your works and join the community.", unreachable},
        {"wallet", "/wallet", nullptr, "Sign in to back up your works and join the community.", unreachable},
        {"growth", "/growth", nullptr, "Sign in to back up your works and join the community.",
         "Couldn't load your growth. Try again."},
        {"feedback", "/settings/about/feedback", nullptr, "Couldn't load feedback. Try again later.",
         "Couldn't load feedback. Try again later."},
        {"update check", "/settings/about/about-us", "settings-about-update-tile", "Couldn't check for updates",
         "Couldn't check for updates"},
    };
    for (const NoServerPage &page : pages) {
        SCOPED_TRACE(page.name);
        const char *expected = GetParam() == NoServer::noSetting ? page.withoutSetting : page.closedPort;
        if (!expected) continue;
        router->go(QString::fromLatin1(page.location));
        if (page.action) e2e::click(e2e::waitObject(window.get(), QString::fromLatin1(page.action)));
        // Nothing hangs: the message comes well before any request's own time limit.
        QElapsedTimer clock;
        clock.start();
        EXPECT_TRUE(test::waitUntil([&] { return noServerShows(QString::fromUtf8(expected)); }, 15000))
            << "at " << router->currentLocation().toStdString();
        std::fprintf(stderr, "without a server: %s said so after %lld ms\n", page.name, static_cast<long long>(clock.elapsed()));
        if (QString::fromUtf8(expected).startsWith(QLatin1String("Sign in to back up"))) {
            EXPECT_EQ(router->currentLocation(),
                      QStringLiteral("/login?from=") + QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(page.location))));
        }
    }
    qunsetenv("INKVALE_API_BASE_URL");
    blockingWait(window->engine()->shutdown());
}

INSTANTIATE_TEST_SUITE_P(Servers, WithoutServerTest, ::testing::Values(NoServer::noSetting, NoServer::closedPort),
                         [](const auto &info) {
                             return std::string(info.param == NoServer::noSetting ? "NoSetting" : "ClosedPort");
                         });

} // namespace
