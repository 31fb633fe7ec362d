/*
 * Drives a book analysis through the real window against a fake back end and changes theme and
 * language halfway through. A counter raised in the back end's request hook tells the test how far
 * the run has got: at least one chapter request must arrive before the switch, and fewer than
 * eight may have arrived just after it. The panel's identity, button text and hint colour are then
 * compared across the switch, and the result sheet and the stored run row show how the run ended.
 */
#include "e2e_demo_session.h"
#include "context_story_fixture.h"
#include "e2e_window_driver.h"
#include "fake_back_end.h"
#include "main_loom_window.h"

#include "app/app_appearance.h"
#include "app/app_loom.h"
#include "app/desktop/desktop_overlay_panels.h"
#include "app/platform/app_preferences.h"
#include "app/startup/app_engine.h"
#include "app/theme_service.h"
#include "features/settings/application/app_settings_notifier.h"
#include "features/user/application/inkvale_user_session_controller.h"
#include "test_support.h"

#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// A book analysis started from its rail panel runs on while the settings switch to the night
// theme and to Chinese: the panel that started it stays, takes the new language and colours
// in place, and the run ends with every chapter analysed.
TEST(AnalysisThemeLanguageTest, ARunningBookAnalysisOutlivesAThemeAndLanguageChange) {
    test::ContextStory story;
    test::FakeBackEnd backEnd;
    backEnd.ai().analysisDelayMs = 150;
    // The hook captures this pointer by value, so test and hook share one count.
    auto analysed = std::make_shared<int>(0);
    backEnd.ai().beforeJson = [analysed](const test::HttpRequestRecord &request) -> std::optional<test::LoopbackHttpServer::Reply> {
        if (request.json && request.json->value("action", std::string()) == "analyzeChapter") ++*analysed;
        // An empty reply leaves the answer to the fake back end; the hook only counts.
        return std::nullopt;
    };
    const QString work = story.newWork(QStringLiteral("雾港夜航"));
    constexpr int chapterCount = 8;
    for (int n = 1; n <= chapterCount; ++n) {
        QString body = QStringLiteral("林舟推开第%1间木门。沈雁站在巷口。夜里有人敲了三下门。\n\n").arg(n);
        for (int i = 0; i < 8; ++i) body += QStringLiteral("风从檐下吹过，灯笼轻轻摇晃，街上没有别的声音。");
        story.addChapter(work, QStringLiteral("第%1章").arg(n), body);
    }
    e2e::DemoSession demo(backEnd);
    ASSERT_TRUE(demo.start());
    MainLoomWindow *window = demo.window.get();
    const std::shared_ptr<AppSettingsNotifier> settings = demo.settings;
    e2e::click(e2e::waitNamed(window, QStringLiteral("Book analysis")));
    e2e::click(e2e::waitNamed(window, QStringLiteral("Start analysis")));
    e2e::click(e2e::waitNamed(window, QStringLiteral("Start")));
    // QPointer turns null when the panel is destroyed, which is how the check after the switch
    // notices a rebuilt panel.
    QPointer<DesktopBookAnalysisPanel> panel = window->findChild<DesktopBookAnalysisPanel *>();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(test::waitUntil([&] { return *analysed >= 1; }, 30000)) << "the run never asked for a chapter";
    const QColor lightHint = panel->findChild<QWidget *>(QStringLiteral("desktop-book-analysis-hint"))
                                 ->palette().color(QPalette::WindowText);

    e2e::applyLook(*settings, "night_voyage", true);
    // The condition never holds, so this wait lasts its full 50 ms.
    test::waitUntil([] { return false; }, 50);
    ASSERT_TRUE(panel) << "the panel that started the run was built again";
    EXPECT_LT(*analysed, chapterCount) << "the run ended before the change; slow the fake gateway down";
    EXPECT_EQ(panel->runButton()->text(), QStringLiteral("开始分析"));
    const QColor nightHint = panel->findChild<QWidget *>(QStringLiteral("desktop-book-analysis-hint"))
                                 ->palette().color(QPalette::WindowText);
    EXPECT_EQ(nightHint, ThemeService::instance()->theme().scheme.onSurfaceVariant);
    // Without this, a hint colour that is equal in both themes would let the previous check pass
    // with nothing repainted.
    EXPECT_NE(nightHint, lightHint);

    EXPECT_TRUE(e2e::waitObject(window, QStringLiteral("whole-book-result-sheet"), 60000))
        << "the run did not reach its result";
    // The counter counts requests, not distinct chapters, so a chapter asked for twice may push it
    // past eight.
    EXPECT_GE(*analysed, chapterCount);
    EXPECT_EQ(story.count(QStringLiteral("SELECT COUNT(*) FROM ai_analysis_runs WHERE work_id = ? AND status = 'completed'"),
                          {SqlValue(work)}),
              1);

}

} // namespace
