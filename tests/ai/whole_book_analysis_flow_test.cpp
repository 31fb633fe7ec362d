/*
 * Drives the whole-book analysis through its real widgets, from the refusals and the preview to
 * the run, the result sheet, rollback and resuming, and checks the texts shown in English and
 * Chinese. Each flow test builds a book with makeBook(), calls open(), and then finds buttons by
 * object name and clicks them. The flag returned by open() turns true once the flow has ended, so
 * tests wait on it before reading the final state. The stored run row, read through the run
 * repository, is the evidence of what really happened, apart from what the sheets say.
 */
#include "shared_kit_test_support.h"
#include "whole_book_run_fixture.h"

#include "app/platform/platform_profile.h"
#include "features/ai/presentation/ai_generation_flow_support.h"
#include "features/ai/presentation/whole_book_analysis_flow.h"
#include "features/story/data/chapter_document_store_factory.h"
#include "features/story/data/analysis_live_holds.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/localization_runtime.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace inkvale::test {
namespace {

using namespace std::chrono_literals;

// The formatted texts of the flow, in both languages.
TEST(WholeBookStringsTest, FormatsEveryTextInBothLanguages) {
    // Stays in force for the whole test; the loop lays a Chinese scope over it for one check and
    // falls back to English when that scope ends.
    const LocaleScope english(QStringLiteral("en"));
    struct Row {
        // Takes the strings as an argument so that one row can be evaluated once per language.
        QString zh;
        QString en;
        std::function<QString(const WholeBookStrings &)> text;
    };
    // The counts feed the result summary row, where the character figure is a sum: 4 created and 2
    // updated read as "6 (updated 2)".
    WholeBookAnalysisMetrics metrics;
    metrics.analyzedChapters = 3;
    metrics.skippedChapters = 1;
    metrics.failedChapters = 2;
    metrics.charactersCreated = 4;
    metrics.charactersUpdated = 2;
    metrics.eventsCreated = 5;
    metrics.relationshipsChanged = 1;
    metrics.worldFactsCreated = 3;
    // Several rows pass different numbers for each argument because the order of parameters is not
    // the order of the text. progressCounts(1, 2, 3, 4) means done 1, facts written 2, failed 3,
    // skipped 4; summaryLadderLine(1, 2, 3, 4, 5) means minor 1, blocked 2, book 3, skipped 4,
    // major 5. Other rows pin singular and plural, and parts that vanish at zero, such as
    // uncovered chapters and structure notices. The message with "%2" in it must come through with
    // that text intact, and a message of unknown form is shown unchanged.
    const std::vector<Row> rows = {
        {QStringLiteral("42秒"), QStringLiteral("42s"), [](auto &s) { return s.duration(42s); }},
        {QStringLiteral("59秒"), QStringLiteral("59s"), [](auto &s) { return s.duration(59s); }},
        {QStringLiteral("1分00秒"), QStringLiteral("1m 00s"), [](auto &s) { return s.duration(60s); }},
        {QStringLiteral("2分05秒"), QStringLiteral("2m 05s"), [](auto &s) { return s.duration(125s); }},
        {QStringLiteral("约 0.13"), QStringLiteral("~0.13"), [](auto &s) { return s.costValue(0.125); }},
        {QStringLiteral("角色 3–8 · 事件 2–5 · 关系 1–3 · 世界 1–3"),
         QStringLiteral("cast 3–8 · events 2–5 · relations 1–3 · lore 1–3"), [](auto &) { return _quotaRange(); }},
        {QStringLiteral("小节奏 4 · 大节奏 2 · 书 1 · 未覆盖 3 章"),
         QStringLiteral("minor rhythms 4 · major rhythms 2 · book 1 · 3 chapters uncovered"),
         [](auto &s) { return s.summaryLadderScopeValue(4, true, 2, 3); }},
        {QStringLiteral("小节奏 4 · 大节奏 2"), QStringLiteral("minor rhythms 4 · major rhythms 2"),
         [](auto &s) { return s.summaryLadderScopeValue(4, false, 2, 0); }},
        {QStringLiteral("完成 1 · 跳过 4 · 失败 3 · 已写入 2 条事实"),
         QStringLiteral("Done 1 · Skipped 4 · Failed 3 · 2 facts written"),
         [](auto &s) { return s.progressCounts(1, 2, 3, 4); }},
        {QStringLiteral("第 7 章 "), QStringLiteral("Chapter 7 "), [](auto &s) { return s.chapterWithIndex(7); }},
        {QStringLiteral("分析 3 章，跳过 1 章，失败 2 章。\n角色 6（更新 2） · 事件 5 · 关系变化 1 · 世界事实 3。"),
         QStringLiteral("Analyzed 3, skipped 1, failed 2.\nCharacters 6 (updated 2) · Events 5 · Relationships 1 · "
                        "World facts 3."),
         [metrics](auto &s) { return s.resultSummary(metrics).join(QLatin1Char('\n')); }},
        {QStringLiteral("逐级摘要：小节奏 1 · 大节奏 5 · 书 3；跳过 4，阻塞 2"),
         QStringLiteral("Ladder summaries: minor rhythms 1 · major rhythms 5 · book 3; skipped 4, blocked 2"),
         [](auto &s) { return s.summaryLadderLine(1, 2, 3, 4, 5); }},
        {QStringLiteral("小节奏 1 · 大节奏 1 · 未覆盖 1 章"),
         QStringLiteral("minor rhythms 1 · major rhythms 1 · 1 chapter uncovered"),
         [](auto &s) { return s.summaryLadderScopeValue(1, false, 1, 1); }},
        {QStringLiteral("完成 1 · 跳过 0 · 失败 0 · 已写入 1 条事实"),
         QStringLiteral("Done 1 · Skipped 0 · Failed 0 · 1 fact written"),
         [](auto &s) { return s.progressCounts(1, 1, 0, 0); }},
        {QStringLiteral("有 1 条事实未能写入（见下方原因）"),
         QStringLiteral("1 fact was not written (see the reason below)"), [](auto &s) { return s.factsFailedLine(1); }},
        {QStringLiteral("势力 1 · 境界 2"), QStringLiteral("Factions 1 · Power stages 2"),
         [](auto &s) { return s.structureFactsLine(1, 2); }},
        {QStringLiteral("伏笔 3 条（含回收）"), QStringLiteral("Foreshadowing 3 (incl. payoffs)"),
         [](auto &s) { return s.foreshadowingFactsLine(3); }},
        {QStringLiteral("有 2 条事实未能写入（见下方原因）"),
         QStringLiteral("2 facts were not written (see reasons below)"), [](auto &s) { return s.factsFailedLine(2); }},
        {QStringLiteral("章节 1 · 事实写入 2 · 逐级摘要 4"), QStringLiteral("Chapters 1 · Facts 2 · Summaries 4"),
         [](auto &s) { return s.failuresByKindLine(1, 2, 0, 4); }},
        {QStringLiteral("章节 1 · 事实写入 2 · 逐级摘要 4 · 结构提醒 3"),
         QStringLiteral("Chapters 1 · Facts 2 · Summaries 4 · Structure notices 3"),
         [](auto &s) { return s.failuresByKindLine(1, 2, 3, 4); }},
        {QStringLiteral("… 共 9 条，完整列表见「分析历史」。"),
         QStringLiteral("… 9 in total; see Analysis history for the full list."),
         [](auto &s) { return s.failuresOverflow(9); }},
        {QStringLiteral("第 3 章失败（%2 超时），1/3 次重试将于 2s 后开始"),
         QStringLiteral("Chapter 3 failed (%2 超时); retry 1/3 starts in 2s"),
         [](auto &s) { return s.progressMessage(QStringLiteral("第 3 章失败（%2 超时），1/3 次重试将于 2s 后开始")); }},
        {QStringLiteral("正在分析第 21/30 章"), QStringLiteral("Analyzing chapter 21/30"),
         [](auto &s) { return s.progressMessage(QStringLiteral("正在分析第 21/30 章")); }},
        {QStringLiteral("某个新说法"), QStringLiteral("某个新说法"),
         [](auto &s) { return s.progressMessage(QStringLiteral("某个新说法")); }},
        {QStringLiteral("3 章因连续性窗口被一并重跑。"), QStringLiteral("Chapters rerun with them for continuity: 3."),
         [](auto &s) { return s.warning(QStringLiteral("3 章因连续性窗口被一并重跑。")); }},
    };
    for (const Row &row : rows) {
        {
            // The inner block ends this scope before the English check below; without it both
            // checks would run in Chinese.
            const LocaleScope chinese(QStringLiteral("zh"));
            EXPECT_EQ(row.text(WholeBookStrings::of()), row.zh);
        }
        EXPECT_EQ(row.text(WholeBookStrings::of()), row.en);
    }
}

using WholeBookFlowTest = WholeBookFlowFixture;

// The three refusals also pin the order of the checks. The book stays empty throughout, yet the
// second start reports the missing backend and the third the running analysis, so both of those
// come before the look at the chapters.
TEST_F(WholeBookFlowTest, RefusalsComeBeforeAnySheet) {
    makeBook(0);
    auto done = open();
    ASSERT_TRUE(waitUntil([&] { return *done; }));
    EXPECT_EQ(snack(), QStringLiteral("No chapter data yet"));
    EXPECT_FALSE(window.findChild<QWidget *>(QStringLiteral("whole-book-preflight-sheet")));

    // An address of blanks counts as not configured.
    AiPromptConfigStore::installBackendUrlResolver([] { return QStringLiteral("  "); });
    done = open();
    ASSERT_TRUE(waitUntil([&] { return *done; }));
    EXPECT_EQ(snack(), appText(QStringLiteral("aiErrorBackendNotConfigured")));

    // A second start while the work is busy, from another window or a runner.
    AiPromptConfigStore::installBackendUrlResolver([url = backEnd.baseUrl()] { return url; });
    // Must stay a named variable: the hold lasts as long as the lease does.
    const AnalysisLiveRuns::Lease held = analysis_live_holds::holdWork(story.repository->liveAnalysisRuns(), work);
    done = open();
    // Checked without waiting, since a busy work is refused before open() returns.
    ASSERT_TRUE(*done);
    EXPECT_EQ(snack(), QStringLiteral("A book analysis is already running"));
}

TEST_F(WholeBookFlowTest, PreviewRunAndResult) {
    makeBook(9);
    auto done = open();
    QPushButton *start = waitFor(QStringLiteral("whole-book-preflight-start"));
    ASSERT_TRUE(start);
    // The work is already held while the preview is on screen, so a second start cannot slip in
    // between preview and run.
    EXPECT_TRUE(analysis_live_holds::isWorkBusy(story.repository->liveAnalysisRuns(), work));
    EXPECT_EQ(labelText(QStringLiteral("whole-book-preflight-total-value")), QStringLiteral("9"));
    // With nine chapters the titles are cut short, and the line ends in an ellipsis.
    EXPECT_TRUE(labelText(QStringLiteral("whole-book-preflight-titles")).endsWith(QStringLiteral("…")));
    EXPECT_TRUE(labelText(QStringLiteral("whole-book-preflight-titles"))
                    .startsWith(QStringLiteral("Chapters to analyze: Chapter 1 第1章, Chapter 2 第2章, ")))
        << labelText(QStringLiteral("whole-book-preflight-titles")).toStdString();
    EXPECT_EQ(labelText(QStringLiteral("whole-book-preflight-quota-value")),
              QStringLiteral("cast 3–8 · events 2–5 · relations 1–3 · lore 1–3"));
    ASSERT_TRUE(start->isEnabled());
    start->click();
    QPushButton *close = waitFor(QStringLiteral("whole-book-result-close"));
    ASSERT_TRUE(close);
    // A run without failures offers nothing to retry.
    EXPECT_FALSE(window.findChild<QPushButton *>(QStringLiteral("whole-book-result-retry")));
    close->click();
    ASSERT_TRUE(waitUntil([&] { return *done; }));
    // The hold must be gone once the flow ends, or the next start on this work would be refused as
    // busy.
    EXPECT_FALSE(analysis_live_holds::isWorkBusy(story.repository->liveAnalysisRuns(), work));
    const QList<AiAnalysisRun> stored = blockingWait(runs->listRuns(work));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().status, QStringLiteral("completed"));
}

// What the preview and the result say is what the run did: factions that are off are not
// written, and a note of the run (a book without an outline has nothing to summarise upward)
// is a notice, not a failed summary; the failure figures are the run's own counters.
TEST_F(WholeBookFlowTest, ThePreviewsSwitchesHoldAndTheRunsNotesAreNoFailures) {
    makeBook(3);
    auto done = open();
    QPushButton *start = waitFor(QStringLiteral("whole-book-preflight-start"));
    ASSERT_TRUE(start);
    QStringList preview;
    // Collects the warning lines while the preview is open, because the click on start moves on to
    // the result sheet.
    for (QLabel *label : window.findChild<QWidget *>(QStringLiteral("whole-book-preflight-warnings"))->findChildren<QLabel *>()) {
        preview << label->text();
    }
    // Each warning is shown with a bullet in front, so the expected text needs it too.
    const QString factionsOff = QStringLiteral("• ") + appText(QStringLiteral("aiRunNoticeFactionsOff"));
    ASSERT_TRUE(preview.contains(factionsOff)) << preview.join(QLatin1Char('\n')).toStdString();
    start->click();
    QPushButton *close = waitFor(QStringLiteral("whole-book-result-close"));
    ASSERT_TRUE(close);
    // Read while the result sheet is still open: the row and its metrics are already stored before
    // the user closes it.
    const AiAnalysisRun run = blockingWait(runs->listRuns(work)).first();
    const WholeBookAnalysisMetrics metrics =
        WholeBookAnalysisMetrics::fromJson(WholeBookAnalysisRepository::decodeJson(run.metricsJson));
    EXPECT_EQ(metrics.factionsWritten, 0);
    // Asks the database as well as the metrics, so a faction written but not counted would be
    // noticed.
    EXPECT_EQ(story.count(QStringLiteral("SELECT COUNT(*) FROM story_blocks WHERE kind = 'faction_faction'")), 0);
    EXPECT_EQ(metrics.nodeSummariesFailed, 0);
    // Neither the line of failures by kind nor a first failure entry may appear; the run's remark
    // has to show up as the first notice instead.
    EXPECT_FALSE(window.findChild<QLabel *>(QStringLiteral("whole-book-result-failures-by-kind")));
    EXPECT_FALSE(window.findChild<QWidget *>(QStringLiteral("whole-book-result-failure-0")));
    EXPECT_TRUE(window.findChild<QWidget *>(QStringLiteral("whole-book-result-notice-0")));
    screenshot(window, QStringLiteral("whole_book_result_notices"));
    close->click();
    ASSERT_TRUE(waitUntil([&] { return *done; }));
}

TEST_F(WholeBookFlowTest, ARunIsStampedOnTheStorysClock) {
    makeBook(2);
    // The same book through a repository on the test's clock, far from the machine's time.
    clock->advance(qint64(86'400'000) * 400);
    const auto timed = std::make_shared<StoryRepository>(story.database, createPlatformChapterDocumentStore(), clock);
    // Replaced before open(), so that the flow works with the repository on the test's clock. Both
    // repositories share one database, which is why the book made above is still found.
    workspace = std::make_shared<StoryWorkspaceRepository>(story.database, timed);
    auto done = open();
    QPushButton *start = waitFor(QStringLiteral("whole-book-preflight-start"));
    ASSERT_TRUE(start);
    start->click();
    QPushButton *close = waitFor(QStringLiteral("whole-book-result-close"));
    ASSERT_TRUE(close);
    close->click();
    ASSERT_TRUE(waitUntil([&] { return *done; }));
    const QList<AiAnalysisRun> stored = blockingWait(runs->listRuns(work));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().status, QStringLiteral("completed"));
    // Exact equality works because the clock is not advanced again after the jump; a stamp from
    // the machine's time would be far off.
    EXPECT_EQ(stored.first().startedAt, clock->nowMs());
    EXPECT_EQ(stored.first().finishedAt, clock->nowMs());
}

// Leaving the question with Escape is no decision, so the paused run can still be resumed.
// Starting afresh gives it up for good.
TEST_F(WholeBookFlowTest, UnfinishedRunIsKeptOnEscapeAndDiscardedOnlyByItsButton) {
    makeBook(3);
    const AiAnalysisRun run = pausedRun();
    auto done = open();
    QPushButton *fresh = waitFor(QStringLiteral("whole-book-unfinished-fresh"));
    ASSERT_TRUE(fresh);
    // Sent to a button inside the sheet, as a key press by the user would be.
    QTest::keyClick(fresh, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return *done; }));
    EXPECT_EQ(row(run.id).status, QStringLiteral("paused"));

    done = open();
    fresh = waitFor(QStringLiteral("whole-book-unfinished-fresh"));
    ASSERT_TRUE(fresh);
    fresh->click();
    QPushButton *cancel = waitFor(QStringLiteral("whole-book-preflight-cancel"));
    ASSERT_TRUE(cancel);
    // The old run is already cancelled when the new preview appears, before anything is started.
    // Leaving that preview with its cancel button does not bring it back.
    EXPECT_EQ(row(run.id).status, QStringLiteral("cancelled"));
    // The stored reason is Chinese even though the interface is in English here: it is data of the
    // run, not a text picked by language.
    EXPECT_EQ(row(run.id).error.value_or(QString()), QStringLiteral("用户放弃续跑并重新预检"));
    cancel->click();
    ASSERT_TRUE(waitUntil([&] { return *done; }));
}

TEST_F(WholeBookFlowTest, ContinueSkipsThePreviewAndFinishesTheStoredRun) {
    makeBook(3);
    const AiAnalysisRun run = pausedRun();
    auto done = open();
    QPushButton *resume = waitFor(QStringLiteral("whole-book-unfinished-resume"));
    ASSERT_TRUE(resume);
    resume->click();
    QPushButton *close = waitFor(QStringLiteral("whole-book-result-close"));
    ASSERT_TRUE(close);
    // Resuming leads straight to the result, so no preview sheet may exist at this point.
    EXPECT_FALSE(window.findChild<QWidget *>(QStringLiteral("whole-book-preflight-sheet")));
    close->click();
    ASSERT_TRUE(waitUntil([&] { return *done; }));
    // The same row as the paused run is completed; resuming does not open a second run in its
    // place.
    EXPECT_EQ(row(run.id).status, QStringLiteral("completed"));
}

TEST_F(WholeBookFlowTest, ARefusedRollbackSaysSoAndKeepsTheSheetForAnotherTry) {
    makeBook(3);
    auto done = open();
    QPushButton *start = waitFor(QStringLiteral("whole-book-preflight-start"));
    ASSERT_TRUE(start);
    start->click();
    QPushButton *rollback = waitFor(QStringLiteral("whole-book-result-rollback"));
    ASSERT_TRUE(rollback);
    const QList<AiAnalysisRun> stored = blockingWait(runs->listRuns(work));
    ASSERT_EQ(stored.size(), 1);
    // A run another window still drives may not be undone under it.
    std::optional<AnalysisLiveRuns::Lease> live = story.repository->liveAnalysisRuns().markLive(stored.first().id);
    rollback->click();
    ASSERT_TRUE(waitUntil([&] { return snack().startsWith(QStringLiteral("Rollback failed: ")); })) << snack().toStdString();
    // The message has to name a reason. The prefix ends in a colon and a space, so a snack with
    // that ending would have nothing behind it.
    EXPECT_FALSE(snack().endsWith(QStringLiteral(": "))) << snack().toStdString();
    // A refusal leaves the flow running and the run's status as it was.
    EXPECT_FALSE(*done);
    EXPECT_EQ(row(stored.first().id).status, QStringLiteral("completed"));
    // The button has to be usable again before the second try, since a click on a disabled button
    // has no effect.
    ASSERT_TRUE(waitUntil([&] { return rollback->isVisible() && rollback->isEnabled(); }));

    // Gives up the live mark, after which the same button succeeds.
    live.reset();
    rollback->click();
    // A successful rollback ends the flow by itself, without a click on close.
    ASSERT_TRUE(waitUntil([&] { return *done; }));
    EXPECT_TRUE(snack().contains(QStringLiteral("items rolled back"))) << snack().toStdString();
    EXPECT_EQ(row(stored.first().id).status, QStringLiteral("rolledBack"));
}

// The window closes while chapters are being analysed: the run stops after the current one
// and is offered again, and finished, from the next window.
TEST_F(WholeBookFlowTest, ARunWhoseWindowClosedIsResumedFromTheNextOne) {
    makeBook(4);
    // Slows each answer down so that the window can be closed while the first chapter is still
    // being analysed; with instant answers the run might finish first.
    backEnd.ai().analysisDelayMs = 150;
    auto done = open();
    QPushButton *start = waitFor(QStringLiteral("whole-book-preflight-start"));
    ASSERT_TRUE(start);
    start->click();
    // The first request has arrived at the backend, so the run is in the middle of a chapter when
    // the widget goes away.
    ASSERT_TRUE(waitUntil([&] { return analysisRequests().size() == 1; }));
    // Stands for the closing window. The outer window survives, and the flow still has to end and
    // set its flag, although the widget it was opened on is gone.
    delete context;
    ASSERT_TRUE(waitUntil([&] { return *done; }, 10000));
    const QList<AiAnalysisRun> stored = blockingWait(runs->listRuns(work));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().status, QStringLiteral("paused"));
    // Fewer than the four chapters were asked for, which shows that the run stopped early rather
    // than finishing unseen.
    const qsizetype asked = analysisRequests().size();
    EXPECT_LT(asked, 4);
    // A hold left behind by the closed window would make the next open() refuse the work as busy.
    EXPECT_FALSE(analysis_live_holds::isWorkBusy(story.repository->liveAnalysisRuns(), work));

    // The old pointer dangles after the delete, so a new widget takes its place before open() is
    // called again. The window owns it as its parent.
    context = new QWidget(&window);
    context->show();
    done = open();
    QPushButton *resume = waitFor(QStringLiteral("whole-book-unfinished-resume"));
    ASSERT_TRUE(resume);
    resume->click();
    QPushButton *close = waitFor(QStringLiteral("whole-book-result-close"));
    ASSERT_TRUE(close);
    close->click();
    ASSERT_TRUE(waitUntil([&] { return *done; }));
    EXPECT_EQ(row(stored.first().id).status, QStringLiteral("completed"));
    // Chapters finished before the window closed are not asked again.
    EXPECT_EQ(analysisRequests().size(), 4);
}

// Stored preview lines and range labels read in the interface's language.
TEST(AiFlowChapterLabelsTest, StoredChapterNumbersFollowTheLanguage) {
    // A title that already begins with its own chapter number, in upper or lower case, is not
    // given a second one: "第3章 Chapter 3" becomes "Chapter 3". The number must match as a whole,
    // so "Chapter 30" under chapter 3 keeps the prefix. An empty title leaves no trailing space, a
    // range gets a plural and an en dash, and a line without a chapter number stays as it is.
    const struct {
        QString stored;
        QString english;
    } cases[] = {
        {QStringLiteral("第12章 风起"), QStringLiteral("Chapter 12 风起")},
        {QStringLiteral("第3章 Chapter 3"), QStringLiteral("Chapter 3")},
        {QStringLiteral("第3章 chapter 3: The Gate"), QStringLiteral("chapter 3: The Gate")},
        {QStringLiteral("第3章 Chapter 30"), QStringLiteral("Chapter 3 Chapter 30")},
        {QStringLiteral("第7章 "), QStringLiteral("Chapter 7")},
        {QStringLiteral("第3-7章"), QStringLiteral("Chapters 3–7")},
        {QStringLiteral("序章 开端"), QStringLiteral("序章 开端")},
    };
    for (const auto &c : cases) {
        {
            const LocaleScope english(QStringLiteral("en"));
            EXPECT_EQ(aiFlowLocalizedChapterLine(c.stored), c.english);
        }
        const LocaleScope chinese(QStringLiteral("zh"));
        // In Chinese the stored line is returned unchanged, including the trailing space of "第7章
        // ".
        EXPECT_EQ(aiFlowLocalizedChapterLine(c.stored), c.stored);
    }
}

} // namespace
} // namespace inkvale::test
