// A whole-book analysis of a thirty-chapter work as an author runs it from the rail of the
// running program, signed in against the fake back end with its answers slowed down: the
// preview with its warnings, the progress, a pause, the paused result, the unfinished run
// offered on reopening, and the result after one chapter's timeout was retried.
#include "e2e_demo_session.h"
#include "context_story_fixture.h"
#include "e2e_window_driver.h"
#include "fake_back_end.h"
#include "main_loom_window.h"

#include "app/app_appearance.h"
#include "app/shell/app_sheet.h"
#include "features/settings/application/app_settings_notifier.h"
#include "test_support.h"

#include <QAbstractButton>
#include <QLabel>

#include <gtest/gtest.h>

using namespace inkvale;

namespace whole_book_rail_look_test {

using e2e::Look;

// Runs one whole-book analysis from preview to finished result, pausing it halfway and resuming it
// from a reopened sheet. A hook in the fake back end counts the chapter requests, and that count
// shows when the run may be paused, that the pause took hold and that the resumed run did not
// start over. The delay on the answers must be set before the run starts, or the pause might come
// too late. Each stage is pictured, and its buttons are checked for accessible names.
class WholeBookRailLookTest : public ::testing::TestWithParam<Look> {};

// Reads what is on screen now, without waiting. Hidden widgets of the same name are passed over. A
// label gives its own text, and any other widget gives the texts of the labels inside it, one per
// line, so two labels "A" and "B" come back as "A", a line break and "B". With nothing visible the
// result is empty.
QString textOf(QWidget *window, const QString &objectName) {
    for (QWidget *widget : window->findChildren<QWidget *>(objectName)) {
        if (!widget->isVisible()) continue;
        if (auto *label = qobject_cast<QLabel *>(widget)) return label->text();
        QStringList texts;
        for (QLabel *label : widget->findChildren<QLabel *>()) texts << label->text();
        return texts.join(QLatin1Char('\n'));
    }
    return {};
}

TEST_P(WholeBookRailLookTest, PreviewPauseReopenAndResult) {
    const Look look = GetParam();
    const QString tag = e2e::lookTag(look);
    const auto t = [&](const char *en, const char *zh) { return e2e::inLookLanguage(look, en, zh); };
    test::ContextStory story;
    test::FakeBackEnd backEnd;
    backEnd.ai().analysisDelayMs = 300;
    // Shared between the test and the hook, which holds its own reference, so the counter lives as
    // long as either of them does.
    auto analysed = std::make_shared<int>(0);
    // The hook only counts. Returning nullopt supplies no reply, which leaves the answer to the
    // fake back end. A chapter asked again after its timeout is counted again.
    backEnd.ai().beforeJson = [analysed](const test::HttpRequestRecord &request) -> std::optional<test::LoopbackHttpServer::Reply> {
        if (request.json && request.json->value("action", std::string()) == "analyzeChapter") ++*analysed;
        return std::nullopt;
    };
    const QString work = story.newWork(t("Lantern Harbour", "雾港夜航"));
    constexpr int chapterCount = 30;
    // Counts from 1, so the numbers in titles and bodies match the chapters' places and each body
    // differs from the others.
    for (int n = 1; n <= chapterCount; ++n) {
        QString body = QStringLiteral("林舟推开第%1间木门。沈雁站在巷口。夜里有人敲了三下门。\n\n").arg(n);
        for (int i = 0; i < 6; ++i) body += QStringLiteral("风从檐下吹过，灯笼轻轻摇晃，街上没有别的声音。");
        // The fourth chapter times out once; the seventh has no summary of its own.
        const QString title = n == 4 ? QStringLiteral("[timeout] 雾港夜雨") : t("Harbour %1", "雾港 %1").arg(n);
        story.addChapter(work, title, body, n == 7 ? QString() : QStringLiteral("林舟推开第%1间木门。").arg(n));
    }

    e2e::DemoSession demo(backEnd);
    ASSERT_TRUE(demo.start());
    MainLoomWindow *window = demo.window.get();
    demo.applyLook(look.preset, look.chinese);
    // The wait's condition is never true, which makes it a fixed pause for the window to settle
    // before the picture. Then each button showing in a visible sheet must have a name a screen
    // reader can speak, at every stage pictured.
    const auto shot = [&](const QString &name) {
        test::waitUntil([] { return false; }, 200);
        e2e::windowPicture(*window, QStringLiteral("app-book-run-") + tag + QLatin1Char('-') + name);
        for (auto *frame : window->findChildren<AppSheetFrame *>()) {
            if (!frame->isVisible()) continue;
            for (QAbstractButton *button : frame->findChildren<QAbstractButton *>()) {
                if (button->isVisibleTo(frame)) {
                    EXPECT_FALSE(e2e::accessibleName(button).trimmed().isEmpty()) << name.toStdString();
                }
            }
        }
    };

    e2e::click(e2e::waitObject(window, QStringLiteral("desktop-rail-bookAnalysis")));
    e2e::click(e2e::waitEnabled(window, QStringLiteral("desktop-book-analysis-run")));
    QWidget *start = e2e::waitEnabled(window, QStringLiteral("whole-book-preflight-start"));
    ASSERT_TRUE(start) << "no preview";
    // The ellipsis shows that the preview shortens the list of titles instead of giving all
    // thirty.
    EXPECT_TRUE(textOf(window, QStringLiteral("whole-book-preflight-titles")).contains(QStringLiteral("…")));
    EXPECT_FALSE(textOf(window, QStringLiteral("whole-book-preflight-warnings")).isEmpty());
    // Opening the preview must not send a single chapter for analysis; that begins with the start
    // button.
    EXPECT_EQ(*analysed, 0) << "asked before the start";
    shot(QStringLiteral("01-preview"));
    e2e::click(start);

    QWidget *pause = e2e::waitEnabled(window, QStringLiteral("whole-book-progress-pause"));
    ASSERT_TRUE(pause) << "no progress";
    // Pausing after at least 5 of the 30 requests puts the pause inside the run, with work done
    // behind it and work left ahead.
    ASSERT_TRUE(test::waitUntil([&] { return *analysed >= 5; }, 30000));
    shot(QStringLiteral("02-progress"));
    e2e::click(pause);
    QWidget *close = e2e::waitEnabled(window, QStringLiteral("whole-book-result-close"), 60000);
    ASSERT_TRUE(close) << "the pause reached no result";
    // Fewer than 30 requests prove that the run stopped early. If it paused at 8, the resumed run
    // may add at most 23 to stay within the final limit of 31.
    const int pausedAt = *analysed;
    EXPECT_LT(pausedAt, chapterCount);
    shot(QStringLiteral("03-paused"));
    e2e::click(close);
    // The sheet must be gone before the rail's button is used again.
    ASSERT_TRUE(test::waitUntil([&] { return !AppSheetFrame::topmostIn(window); }));

    // Reopened: the paused run is offered, and taken up where it stopped.
    backEnd.ai().analysisDelayMs = 0;
    e2e::click(e2e::waitEnabled(window, QStringLiteral("desktop-book-analysis-run")));
    QWidget *resume = e2e::waitEnabled(window, QStringLiteral("whole-book-unfinished-resume"));
    ASSERT_TRUE(resume) << "the unfinished run was not offered";
    shot(QStringLiteral("04-unfinished"));
    e2e::click(resume);
    // Looked up afresh, since the earlier pointer belongs to the result sheet that was closed.
    close = e2e::waitEnabled(window, QStringLiteral("whole-book-result-close"), 90000);
    ASSERT_TRUE(close) << "the resumed run reached no result";
    shot(QStringLiteral("05-result"));
    // Read from the database and not the screen: the pause and the resume together must leave one
    // completed run for this work, not two.
    EXPECT_EQ(story.count(QStringLiteral("SELECT COUNT(*) FROM ai_analysis_runs WHERE work_id = ? AND status = 'completed'"),
                          {SqlValue(work)}),
              1);
    // Nothing analysed twice but the chapter that timed out, asked again.
    EXPECT_LE(*analysed, chapterCount + 1);
    e2e::click(close);
    ASSERT_TRUE(test::waitUntil([&] { return !AppSheetFrame::topmostIn(window); }));
}

// Two looks only, one in Chinese and one not, so both languages and two presets are covered
// without repeating this long run for every look.
INSTANTIATE_TEST_SUITE_P(Looks, WholeBookRailLookTest,
                         ::testing::Values(Look{"night_voyage", true}, Look{"warm_paper", false}),
                         e2e::lookTestName);

} // namespace whole_book_rail_look_test
