// The AI pages of a work after a finished book analysis, walked as an author sees them in the
// running program, light and night, English and Chinese: the analysis preview and result, the
// AI workbench's history (list and run details) and inbox, the chapter analysis review, and the
// story pages the run filled (characters, relationships, outline, world).
// On the English interface no visible text may carry Chinese but the story's own words.
#include "e2e_demo_session.h"
#include "context_story_fixture.h"
#include "e2e_window_driver.h"
#include "fake_back_end.h"
#include "main_loom_window.h"

#include "app/platform/app_tasks.h"
#include "app/shell/app_sheet.h"
#include "features/ai/data/arc_segmentation_proposal_service.h"
#include "features/ai/presentation/ai_inbox_page.h"
#include "features/ai/presentation/analysis_history_page.h"
#include "features/ai/presentation/chapter_analysis_review_sheet.h"
#include "test_support.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTextEdit>

#include <gtest/gtest.h>

using namespace inkvale;

namespace ai_pages_language_look_test {

using e2e::Look;

// Holds no state: the parameter brings the preset and the language, and the test body builds its
// own story, back end and window for each look.
class AiPagesLanguageLookTest : public ::testing::TestWithParam<Look> {};

// Han characters, CJK punctuation and full-width forms.
const QRegularExpression &cjkRun() {
    // Compiled once and shared. The closing plus makes each match a whole run, so 第3章 yields two
    // runs, 第 and 章, split by the digit.
    static const QRegularExpression pattern(
        QStringLiteral("[\\x{3000}-\\x{303F}\\x{3400}-\\x{4DBF}\\x{4E00}-\\x{9FFF}\\x{F900}-\\x{FAFF}\\x{FF00}-\\x{FFEF}]+"));
    return pattern;
}

// Label text may be HTML. Reading it through a document drops the tags and decodes character
// entities, which the pattern would otherwise miss; plain text comes back unchanged.
QString plainOf(const QString &text) {
    if (!Qt::mightBeRichText(text)) return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

// What a visible widget shows or a screen reader reads of it.
QStringList textsOf(QWidget *widget) {
    // Empty strings may stay in the list, since the pattern finds nothing in them. QPlainTextEdit
    // and QTextEdit are not related by inheritance, so each needs its own branch below.
    QStringList texts{widget->accessibleName(), widget->toolTip()};
    if (auto *label = qobject_cast<QLabel *>(widget)) texts << plainOf(label->text());
    if (auto *button = qobject_cast<QAbstractButton *>(widget)) texts << button->text();
    if (auto *line = qobject_cast<QLineEdit *>(widget)) texts << line->text() << line->placeholderText();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(widget)) texts << plain->toPlainText() << plain->placeholderText();
    if (auto *rich = qobject_cast<QTextEdit *>(widget)) texts << rich->toPlainText() << rich->placeholderText();
    return texts;
}

// Every visible text of the window holding Chinese that the story's own words do not hold, as
// "Class#objectName: text".
QStringList chineseOutsideTheStory(QWidget *window, const QString &story) {
    QStringList found;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (!widget->isVisible()) continue;
        for (const QString &text : textsOf(widget)) {
            for (const QRegularExpressionMatch &match : cjkRun().globalMatch(text)) {
                // The whole run has to occur in the story. With 雾港 in a title, a label 雾港 passes,
                // but 雾港： is reported if the story never has that colon after the name.
                if (story.contains(match.captured())) continue;
                found << QStringLiteral("%1#%2: %3")
                             .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName(), text);
                // One foreign run is enough to report the text, so a text appears once per widget
                // however many it holds.
                break;
            }
        }
    }
    found.removeDuplicates();
    return found;
}

// One long walk whose order matters: the analysis started from the preview provides the run and
// the suggestions that the history and review steps then read from the database.
TEST_P(AiPagesLanguageLookTest, AFinishedRunReadsInTheInterfaceLanguage) {
    const Look look = GetParam();
    const QString tag = e2e::lookTag(look);
    test::ContextStory story;
    test::FakeBackEnd backEnd;
    const QString work = story.newWork(QStringLiteral("雾港夜航"));
    QString bodies;
    for (int n = 1; n <= 4; ++n) {
        // Chapters differ only in their number. Each has a 27-character opening, two line breaks
        // and six times the 23-character filler, 167 characters in all.
        QString body = QStringLiteral("林舟推开第%1间木门。沈雁站在巷口。夜里有人敲了三下门。\n\n").arg(n);
        for (int i = 0; i < 6; ++i) body += QStringLiteral("风从檐下吹过，灯笼轻轻摇晃，街上没有别的声音。");
        story.addChapter(work, QStringLiteral("第%1章 雾港").arg(n), body);
        bodies += body;
    }

    // Declared after the story and the back end, so it is destroyed before them.
    e2e::DemoSession demo(backEnd);
    ASSERT_TRUE(demo.start());
    MainLoomWindow *window = demo.window.get();
    demo.applyLook(look.preset, look.chinese);
    // The story's words: its rows (works, chapters, blocks, graphs) and what the model proposed
    // about it. The outline drafts are left out: their titles and summaries are the program's own.
    const auto storyWords = [&] {
        // Read from the database again at each check, because the run adds rows and a list taken
        // at the start would lack the words they bring.
        return bodies + test::storyRollbackRows(*story.database) +
               test::storyRows(*story.database, {QStringLiteral("SELECT payload_json FROM story_suggestions WHERE kind <> '%1'")
                                                     .arg(ArcSegmentationProposalService::kind)});
    };
    const auto look_at = [&](const QString &name) {
        // A condition that never holds turns the wait into a 200 ms pause before the picture is
        // taken.
        test::waitUntil([] { return false; }, 200);
        e2e::windowPicture(*window, QStringLiteral("app-ai-pages-") + tag + QLatin1Char('-') + name);
        // Chinese looks only take the pictures, as Chinese may stand anywhere there. EXPECT lets
        // the walk go on, so one run can report several pages.
        if (!look.chinese) {
            EXPECT_EQ(chineseOutsideTheStory(window, storyWords()), QStringList()) << name.toStdString();
        }
    };

    e2e::click(e2e::waitObject(window, QStringLiteral("desktop-rail-bookAnalysis")));
    e2e::click(e2e::waitEnabled(window, QStringLiteral("desktop-book-analysis-run")));
    QWidget *start = e2e::waitEnabled(window, QStringLiteral("whole-book-preflight-start"));
    ASSERT_TRUE(start) << "no preview";
    look_at(QStringLiteral("01-preview"));
    e2e::click(start);
    // The whole analysis runs between the two clicks, hence the limit of 90 seconds.
    QWidget *close = e2e::waitEnabled(window, QStringLiteral("whole-book-result-close"), 90000);
    ASSERT_TRUE(close) << "the run reached no result";
    look_at(QStringLiteral("02-result"));
    e2e::click(close);
    // A sheet still lying over the window could catch the next click, which is meant for the rail.
    ASSERT_TRUE(test::waitUntil([&] { return !AppSheetFrame::topmostIn(window); }));

    e2e::click(e2e::waitObject(window, QStringLiteral("desktop-rail-aiWorkbench")));
    e2e::click(e2e::waitObject(window, QStringLiteral("library-ai-workbench-tab-history")));
    AnalysisHistoryPage *history = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        // The page may not exist yet right after the click, so it is looked up at each poll, and
        // the picture waits until the list is showing.
        history = window->findChild<AnalysisHistoryPage *>();
        return history && history->isVisible() && history->bodyState() == AnalysisHistoryPage::BodyState::list;
    }));
    look_at(QStringLiteral("03-history"));
    // Relies on the database holding a single run. With two, the string would contain both ids and
    // match no tile.
    const QString runId = test::storyRows(*story.database, {QStringLiteral("SELECT id FROM ai_analysis_runs")}).trimmed();
    ASSERT_TRUE(history->tileFor(runId));
    history->tileFor(runId)->tap();
    AnalysisRunDetails *details = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (details = window->findChild<AnalysisRunDetails *>()) && !details->loading(); }));
    look_at(QStringLiteral("04-run-details"));
    e2e::click(details->findChild<QWidget *>(QStringLiteral("analysis-run-details-close")));
    // Waits until the details are deleted and not just hidden, since findChild finds hidden
    // widgets too.
    ASSERT_TRUE(test::waitUntil([&] { return !window->findChild<AnalysisRunDetails *>(); }));

    e2e::click(e2e::waitObject(window, QStringLiteral("library-ai-workbench-tab-inbox")));
    AiInboxPage *inbox = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        inbox = window->findChild<AiInboxPage *>();
        // Any state but loading will do, so an empty inbox passes here, while the history had to
        // show its list.
        return inbox && inbox->isVisible() && inbox->bodyState() != AiInboxPage::BodyState::loading;
    }));
    look_at(QStringLiteral("05-inbox"));
    // The toggle is optional. Without it picture 06 is not taken and the numbers go from 05 to 07.
    if (inbox->referenceToggle() && inbox->referenceToggle()->isVisible()) {
        e2e::click(inbox->referenceToggle());
        look_at(QStringLiteral("06-inbox-reference"));
    }

    // One id per line, oldest first. Skipping empty parts matters when there are no rows:
    // splitting an empty string would otherwise give one empty id, and the check below would pass.
    const QStringList suggestions =
        test::storyRows(*story.database, {QStringLiteral("SELECT id FROM story_suggestions ORDER BY created_at")})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(suggestions.isEmpty()) << "the run proposed nothing to review";
    // Detached, because the test has to go on and close the sheet itself. At most the first 12
    // suggestions are shown, or all of them if there are fewer.
    detachTask(showChapterAnalysisReviewDialog(window, {}, story.repository, suggestions.mid(0, 12)),
               QStringLiteral("ai_pages_look"));
    ASSERT_TRUE(e2e::waitObject(window, QStringLiteral("reviewDone")));
    look_at(QStringLiteral("07-review"));
    ASSERT_TRUE(e2e::closeTopSheet(window));

    // The story pages the run filled: characters, relationships, outline and world.
    int page = 8;
    // The same word completes both object names: "outline" gives the button desktop-rail-outline
    // and the panel desktop-work-panel-outline.
    for (const char *rail : {"characters", "relations", "outline", "world"}) {
        const QString name = QStringLiteral("desktop-rail-") + QLatin1String(rail);
        e2e::click(e2e::waitObject(window, name));
        ASSERT_TRUE(test::waitUntil([&] {
            const QWidget *shown = window->findChild<QWidget *>(QStringLiteral("desktop-work-panel-") + QLatin1String(rail));
            return shown && shown->isVisible();
        })) << rail;
        // A visible panel may still be filling, so it gets 1200 ms here on top of the 200 ms in
        // `look_at`.
        test::waitUntil([] { return false; }, 1200);
        // The number is padded to two digits, from 08-characters to 11-world, which keeps the
        // pictures in walking order when sorted by name.
        look_at(QStringLiteral("%1-%2").arg(page++, 2, 10, QLatin1Char('0')).arg(QLatin1String(rail)));
    }
}

// Two presets in two languages make four runs, and only the two with false check for stray
// Chinese.
INSTANTIATE_TEST_SUITE_P(Looks, AiPagesLanguageLookTest,
                         ::testing::Values(Look{"warm_paper", false}, Look{"night_voyage", false},
                                           Look{"warm_paper", true}, Look{"night_voyage", true}),
                         e2e::lookTestName);

} // namespace ai_pages_language_look_test
