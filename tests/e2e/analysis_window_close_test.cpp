#include "app_delegate.h"
#include "context_story_fixture.h"
#include "e2e_window_driver.h"
#include "fake_back_end.h"
#include "host_quit_sources.h"
#include "main_loom_window.h"

#include "app/platform/app_paths.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/startup/app_engine.h"
#include "app/app_loom.h"
#include "features/user/application/inkvale_user_session_controller.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// A book whose chapters the fake gateway answers slowly, so a chapter is under analysis when
// the window closes.
struct SlowBook {
    SlowBook() {
        backEnd.accounts().seedDemo();
        work = story.newWork(QStringLiteral("雾港夜航"));
        for (int n = 1; n <= 4; ++n) {
            QString body = QStringLiteral("林舟推开第%1间木门。沈雁站在第%1条巷口。夜里有人敲了三下门。\n\n").arg(n);
            for (int i = 0; i < 8; ++i) body += QStringLiteral("风从檐下吹过，灯笼轻轻摇晃，街上没有别的声音。");
            story.addChapter(work, QStringLiteral("第%1章").arg(n), body, QStringLiteral("第%1章的概要。").arg(n));
        }
        analysed = std::make_shared<int>(0);
        backEnd.ai().beforeJson = [seen = analysed](const test::HttpRequestRecord &request)
            -> std::optional<test::LoopbackHttpServer::Reply> {
            if (request.json && request.json->value("action", std::string()) == "analyzeChapter") ++*seen;
            return std::nullopt;
        };
        auto preferences = std::make_shared<MemoryAppPreferences>();
        test::markIntroductionDone(*preferences);
        AppPreferences::setShared(preferences);
        AppPaths::setDataRoot(story.root.path());
        qputenv("INKVALE_API_BASE_URL", backEnd.baseUrl().toUtf8());
    }
    ~SlowBook() { qunsetenv("INKVALE_API_BASE_URL"); }

    QString runStatus() {
        const SqlRows rows = blockingWait(story.database->select(
            QStringLiteral("SELECT status FROM ai_analysis_runs WHERE work_id = ?"), {SqlValue(work)}));
        return rows.isEmpty() ? QString() : rows.at(0, 0).text();
    }

    test::ContextStory story;
    test::FakeBackEnd backEnd;
    QString work;
    std::shared_ptr<int> analysed;
};

bool signIn(MainLoomWindow &window) {
    const AppServiceRegistry &services = window.engine()->rootView()->runtime()->services();
    auto session = std::dynamic_pointer_cast<InkvaleUserSessionController>(services.get<UserSessionController>());
    if (!session) return false;
    if (session->state().isAuthenticated()) return true;
    return blockingWait(session->signInWithPassword(QStringLiteral("writer@example.org"), QStringLiteral("inkvale-demo")));
}

// Closing the window while a chapter is under analysis, with the caption's close button above
// the progress sheet, neither waits for the chapter nor is refused: the run is paused where it
// stands, the program quits, and the next start offers to continue.
TEST(AnalysisWindowCloseTest, ClosingTheWindowDuringARunPausesItAndQuits) {
    SlowBook book;
    book.backEnd.ai().analysisDelayMs = 15000;
    {
        AppDelegate delegate;
        HostQuitSources quitSources(&delegate);
        std::unique_ptr<MainLoomWindow> window = e2e::startMainWindow(delegate);
        ASSERT_TRUE(window);
        ASSERT_TRUE(signIn(*window));
        e2e::click(e2e::waitNamed(window.get(), QStringLiteral("Continue writing")));
        e2e::click(e2e::waitNamed(window.get(), QStringLiteral("Book analysis")));
        e2e::click(e2e::waitNamed(window.get(), QStringLiteral("Start analysis")));
        e2e::click(e2e::waitNamed(window.get(), QStringLiteral("Start")));
        ASSERT_TRUE(test::waitUntil([&] { return *book.analysed >= 1; }));

        // As in the program: the close comes inside the application's own loop, and the quit
        // it leads to ends that loop. A watchdog ends it with another code.
        QElapsedTimer clock;
        clock.start();
        // The caption's close button, pressed where it shows above the progress sheet: the
        // press lands on whatever is topmost there, as a pointer's does.
        QWidget *closeButton = e2e::waitObject(window.get(), QStringLiteral("desktop-window-close"));
        ASSERT_TRUE(closeButton);
        const QPoint at = closeButton->mapTo(window.get(), closeButton->rect().center());
        QWidget *topmost = window->childAt(at);
        ASSERT_TRUE(topmost);
        EXPECT_NE(topmost, closeButton) << "no sheet covers the window";
        QTimer::singleShot(0, window.get(), [&] {
            QTest::mouseClick(topmost, Qt::LeftButton, {}, topmost->mapFrom(window.get(), at));
        });
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(7); });
        watchdog.start(10000);
        const int code = QCoreApplication::exec();
        watchdog.stop();
        ASSERT_EQ(code, 0) << "closing the window did not quit";
        // The chapter under analysis is not waited for.
        EXPECT_LT(clock.elapsed(), 10000);
        blockingWait(window->engine()->shutdown());
        EXPECT_EQ(book.runStatus(), QStringLiteral("paused"));
    }

    book.backEnd.ai().analysisDelayMs = 0;
    AppDelegate delegate;
    std::unique_ptr<MainLoomWindow> window = e2e::startMainWindow(delegate);
    ASSERT_TRUE(window);
    ASSERT_TRUE(signIn(*window));
    // The work's tab comes back open.
    e2e::click(e2e::waitNamed(window.get(), QStringLiteral("Book analysis")));
    e2e::click(e2e::waitNamed(window.get(), QStringLiteral("Start analysis")));
    e2e::click(e2e::waitNamed(window.get(), QStringLiteral("Continue")));
    ASSERT_TRUE(e2e::waitNamed(window.get(), QStringLiteral("Book Analysis Complete"), 60000));
    EXPECT_EQ(book.runStatus(), QStringLiteral("completed"));
}

} // namespace
