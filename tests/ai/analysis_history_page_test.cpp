/*
 * Tests the analysis history page through a real window, service and run store. The rig writes
 * runs of a chosen kind and status, opens the page and waits for it to load; tests then tap tiles
 * and buttons and read texts back from the widgets. Two tests need no page and check the time,
 * duration and item summary formatting directly. The page takes its rows when it opens, so runs
 * are created before that. Dialogs appear asynchronously, so the tests poll for them by object
 * name.
 */
#include "adoption_story_fixture.h"
#include "ai_test_support.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include "app/platform/app_tasks.h"
#include "features/ai/data/analysis_history_service.h"
#include "features/ai/presentation/analysis_history_page.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimeZone>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// The history of the fixture's work in a shown window, over the real runs and story.
struct HistoryRig : AdoptionStory {
    // The service works on the fixture's own run store, adopter and repository, so what a test
    // writes through them is what the page shows.
    HistoryRig() : service(std::make_shared<AnalysisHistoryService>(runs, adopter, story.repository)) {
        window.resize(900, 800);
        window.show();
    }

    // Returns only once the first load has ended, so callers can read tiles at once. The window
    // owns the page, and the reference holds only until the page is deleted.
    AnalysisHistoryPage &open(bool embedded = true) {
        page = new AnalysisHistoryPage(service, runs, work, embedded, &window);
        page->resize(window.size());
        page->show();
        EXPECT_TRUE(waitUntil([this] { return page->bodyState() != AnalysisHistoryPage::BodyState::loading; }));
        return *page;
    }
    // Moves the fake clock on first, so each run gets a later creation time and the order of the
    // list is well defined. The status is set directly, without any analysis being run.
    QString wholeBookRun(WholeBookAnalysisRunStatus status, std::optional<WholeBookAnalysisMetrics> metrics = {}) {
        clock->advance(1'000);
        const QString id = blockingWait(runs->createRun(WholeBookAnalysisPreflight{}, work)).id;
        blockingWait(runs->markStatus(id, status, std::nullopt, metrics));
        return id;
    }
    // An error text makes the run failed; without one it is completed.
    QString nodeRun(std::optional<QString> error = {}) {
        clock->advance(1'000);
        const QString id = blockingWait(runs->createNodeRun(QStringLiteral("stage"), QStringLiteral("n1"), Json::object(),
                                                            Json::object(), work))
                               .id;
        blockingWait(runs->markStatus(id, error ? WholeBookAnalysisRunStatus::failed : WholeBookAnalysisRunStatus::completed,
                                      error));
        return id;
    }
    // Takes the last label, since an earlier snack bar may still be among the window's children
    // when a new one is shown.
    QString snack() const {
        const auto labels = window.findChildren<QLabel *>(QStringLiteral("appSnackBar"));
        return labels.isEmpty() ? QString() : labels.last()->text();
    }
    // The run must be in the list, because the tile is used without a null check.
    void tap(const QString &runId) { page->tileFor(runId)->tap(); }
    // Rolls the selection back, confirming, and gives the result dialog's text.
    QString rollBack() {
        // Expects a selection to be in place already. If a dialog never comes, the failed
        // expectation is recorded and an empty string is returned, so the caller's comparison
        // fails too.
        QTest::mouseClick(page->rollbackButton(), Qt::LeftButton);
        QPushButton *yes = nullptr;
        // The predicate stores the button as it polls, so the pointer is set once the wait
        // succeeds.
        EXPECT_TRUE(waitUntil([&] { return (yes = window.findChild<QPushButton *>(QStringLiteral("analysis-history-confirm-accept"))); }));
        if (!yes) return {};
        QTest::mouseClick(yes, Qt::LeftButton);
        QLabel *text = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (text = window.findChild<QLabel *>(QStringLiteral("analysis-history-rollback-text"))); }));
        if (!text) return {};
        const QString result = text->text();
        QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("analysis-history-rollback-ok")), Qt::LeftButton);
        // Waits until the dialog is gone, so a second rollback in the same test can't find this
        // one's text.
        EXPECT_TRUE(waitUntil([&] { return !window.findChild<QLabel *>(QStringLiteral("analysis-history-rollback-text")); }));
        return result;
    }
    QString statusOf(const QString &runId) { return blockingWait(runs->getRunOrThrow(runId)).status; }

    // Declared before the window, so English is in force before any widget is built and until the
    // last is destroyed.
    LocaleScope locale{QStringLiteral("en")};
    std::shared_ptr<AnalysisHistoryService> service;
    QWidget window;
    // Becomes null by itself when the page is deleted, whether by a test or by the window.
    QPointer<AnalysisHistoryPage> page;
};

// The JSON is passed as raw text, so a test can also give a value that is not an object.
AiAnalysisRunItem historyItem(const char *kind, const char *action, const QString &after) {
    AiAnalysisRunItem item;
    item.kind = QString::fromLatin1(kind);
    item.action = QString::fromLatin1(action);
    item.afterJson = after;
    return item;
}

TEST(AnalysisHistoryPageTest, FormatsTimesAndDurations) {
    LocaleScope locale{QStringLiteral("en")};
    // A fixed zone eight hours east keeps the expected time independent of the machine's own zone.
    const QTimeZone zone = QTimeZone(8 * 3600);
    const qint64 ms = QDateTime(QDate(2024, 3, 7), QTime(9, 5, 42), zone).toMSecsSinceEpoch();
    EXPECT_EQ(AnalysisHistoryFormat::formatTime(ms, &zone), QStringLiteral("2024-03-07 09:05"));
    // Part seconds are cut off, not rounded: 59'999'999 microseconds give 59s. Minutes don't turn
    // into hours, so 3659 seconds read as 60m 59s.
    const std::pair<qint64, const char *> durations[] = {
        {0, "0s"}, {59'999'999, "59s"}, {60'000'000, "1m 0s"}, {61'000'000, "1m 1s"}, {3'659'000'000, "60m 59s"}};
    for (const auto &[micros, text] : durations) {
        EXPECT_EQ(AnalysisHistoryFormat::formatDuration(std::chrono::microseconds(micros)), QString::fromUtf8(text));
    }
}

TEST(AnalysisHistoryPageTest, DetailsCountWrittenItemsByKindAndSkippedOnesByNormalisedReason) {
    LocaleScope locale{QStringLiteral("en")};
    struct Case {
        const char *name;
        QList<AiAnalysisRunItem> items;
        QStringList lines;
    };
    // In the "reasons" case the two "failed: 超时" items become one group once their spacing is
    // evened out, and the example is the first title that isn't blank. An error key wins over a
    // reason even when it is empty, so that item joins the "[1,2]" one under the unknown reason.
    // That leaves one item for the chapter limit, whose reason is trimmed first. Reasons without a
    // label of their own, such as brand_new_reason, are printed as they are. The groups add up to
    // 2 + 2 + 1 + 1 + 1 = 7.
    const Case cases[] = {
        {"no items", {}, {QStringLiteral("This run wrote nothing and skipped nothing.")}},
        {"kinds in first-seen order",
         {historyItem("event", "create", "{}"), historyItem("character", "update", "{}"),
          historyItem("event", "create", "{}"), historyItem("early_graph_feedback", "snapshot", "{}"),
          historyItem("chapter_card", "update", "{}"), historyItem("foreshadowing", "create", "{}")},
         // The run's own bookkeeping is no write of the story.
         {QStringLiteral("Written:"), QStringLiteral("Events: 2"), QStringLiteral("Characters: 1"),
          QStringLiteral("Foreshadowing: 1")}},
        {"reasons",
         {historyItem("node_summary", "skip", R"({"error":"failed:  超时 ","title":"  "})"),
          historyItem("node_summary", "skip", R"({"error":"failed: 超时","title":"第一幕"})"),
          historyItem("event", "skip", R"({"error":"","reason":"chapter_quota"})"),
          historyItem("event", "skip", "[1,2]"),
          historyItem("world", "skip", R"({"reason":" chapter_quota ","title":" 铜铃 "})"),
          historyItem("world", "skip", R"({"reason":"brand_new_reason"})"),
          historyItem("world", "skip", R"({"error":"failed:x"})")},
         {QStringLiteral("Not written (7):"), QStringLiteral("Summary failed: 超时: 2 · e.g. 第一幕"),
          QStringLiteral("Unknown reason: 2"), QStringLiteral("Over the per-chapter limit: 1 · e.g. 铜铃"),
          QStringLiteral("brand_new_reason: 1"), QStringLiteral("failed:x: 1")}},
        {"both",
         {historyItem("faction", "create", "{}"), historyItem("faction", "skip", R"({"reason":"faction_region_missing"})")},
         {QStringLiteral("Written:"), QStringLiteral("Factions: 1"), QString(), QStringLiteral("Not written (1):"),
          QStringLiteral("Faction has no region: 1")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AnalysisRunItemSummary::of(c.items).lines(), c.lines);
    }
}

TEST(AnalysisHistoryPageTest, ListsRunsWithTheirStatusAndLetsOnlyFinishedWholeBookRunsBeSelected) {
    HistoryRig rig;
    // These numbers feed both the summary chips and the completed run's tile: 2 characters + 1
    // event make 3 facts, and 2 beat summaries + 1 book summary make 3 summaries.
    WholeBookAnalysisMetrics metrics;
    metrics.analyzedChapters = 3;
    metrics.charactersCreated = 2;
    metrics.eventsCreated = 1;
    metrics.beatSummariesWritten = 2;
    metrics.bookSummaryWritten = 1;
    metrics.cost = AiNumber(0.346);
    metrics.elapsed = std::chrono::seconds(61);
    struct Case {
        WholeBookAnalysisRunStatus status;
        const char *label;
        // Whether a tap in selection mode may pick the run. Failed and cancelled runs count as
        // finished, since they may have written something before they stopped.
        bool selectable;
        QString id;
    };
    Case cases[] = {
        {WholeBookAnalysisRunStatus::pending, "Pending", false, {}},
        {WholeBookAnalysisRunStatus::running, "Running", false, {}},
        {WholeBookAnalysisRunStatus::paused, "Paused", false, {}},
        {WholeBookAnalysisRunStatus::completed, "Completed", true, {}},
        {WholeBookAnalysisRunStatus::failed, "Failed", true, {}},
        {WholeBookAnalysisRunStatus::cancelled, "Cancelled", true, {}},
    };
    // By reference, because the new run's id is stored in the case for the checks below.
    for (Case &c : cases) {
        c.id = rig.wholeBookRun(c.status, c.status == WholeBookAnalysisRunStatus::completed
                                               ? std::optional<WholeBookAnalysisMetrics>(metrics)
                                               : std::nullopt);
    }
    // The fixture's own run, still "running" with no runner: left behind by a crash.
    const QString leftBehind = rig.runId;
    // The error contains markup on purpose: the tile must show it as literal text. As the newest
    // run it also has to head the list.
    const QString node = rig.nodeRun(QStringLiteral("<b>超时</b>"));
    // Puts text where the failed run's cost should be a number. The page must still load and list
    // the run.
    rig.story.exec(QStringLiteral("UPDATE ai_analysis_runs SET metrics_json = '{\"cost\":\"abc\"}' WHERE id = ?"),
                   {SqlValue(cases[4].id)});
    AnalysisHistoryPage &page = rig.open(false);
    EXPECT_EQ(page.title(), QStringLiteral("Analysis history"));
    // Six runs from the table, the fixture's own and the node run.
    ASSERT_EQ(page.tiles().size(), 8);
    EXPECT_EQ(page.tiles().front()->run().id, node);
    // The chips count whole-book runs only, so there are 7 runs and 1 failure even though the node
    // run failed too. The cancelled run is neither a success nor a failure. The cost of 0.346 is
    // rounded to 0.35.
    EXPECT_EQ(page.summaryChips(),
              (QList<std::pair<QString, QString>>{{"Runs", "7"},     {"Succeeded", "1"}, {"Failed", "1"},
                                                  {"Chapters", "3"}, {"Facts", "3"},     {"Summaries", "3"},
                                                  {"Total cost", "0.35"}}));
    const AnalysisRunTile *completed = page.tileFor(cases[3].id);
    EXPECT_TRUE(completed->titleText().startsWith(QStringLiteral("Whole-book analysis · Completed · ")));
    EXPECT_EQ(completed->subtitleText(),
              QStringLiteral("Chapters 3 · skipped 0 · failed 0 · characters 2 · events 1 · world facts 0 · "
                             "relationships 0 · summaries 3"));
    EXPECT_EQ(completed->trailingText(), QStringLiteral("1m 1s\n0.35"));
    // Unreadable metrics read as zeros.
    EXPECT_EQ(page.tileFor(cases[4].id)->trailingText(), QStringLiteral("0s"));
    EXPECT_EQ(page.tileFor(node)->subtitleText(), QStringLiteral("Summary run failed: <b>超时</b>"));

    QTest::mouseClick(page.selectionToggle(), Qt::LeftButton);
    EXPECT_EQ(page.selectionToggle()->accessibleName(), QStringLiteral("Cancel selection"));
    // Grows in tap order, which is the order the page's selection must keep.
    QStringList expected;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_TRUE(page.tileFor(c.id)->titleText().contains(QStringLiteral(" · %1 · ").arg(QString::fromLatin1(c.label))));
        rig.tap(c.id);
        if (c.selectable) expected << c.id;
        // Checked after every tap, so a refused run is seen to leave the earlier choices in place.
        EXPECT_EQ(page.selection(), expected);
        EXPECT_EQ(page.tileFor(c.id)->checkBox()->isChecked(), c.selectable);
    }
    // Neither can be picked: one still has the status running, and the other is a node run, which
    // can't be rolled back from here even though it has ended.
    for (const QString &refused : {leftBehind, node}) {
        rig.tap(refused);
        EXPECT_EQ(page.selection(), expected);
    }
    EXPECT_EQ(rig.snack(), QStringLiteral("Only finished whole-book runs can be rolled back"));
    EXPECT_EQ(page.title(), QStringLiteral("3 selected"));
    // A second tap takes a run out again, and the other two keep their order.
    rig.tap(cases[3].id);
    EXPECT_EQ(page.selection(), (QStringList{cases[4].id, cases[5].id}));
}

TEST(AnalysisHistoryPageTest, NodeSummaryRunsAloneCountNothingAndOpenTheirDetails) {
    HistoryRig rig;
    // Removes the run the fixture made, so that the node run is the only one left.
    rig.story.exec(QStringLiteral("DELETE FROM ai_analysis_runs"));
    const QString node = rig.nodeRun();
    AnalysisHistoryPage &page = rig.open();
    // Node runs stay out of the totals, so each chip shows zero; the cost keeps its two decimals.
    for (const auto &[label, value] : page.summaryChips()) EXPECT_EQ(value, label == "Total cost" ? "0.00" : "0") << label.toStdString();
    EXPECT_EQ(page.tileFor(node)->subtitleText(), QStringLiteral("Summaries for major rhythms and minor rhythms"));

    // Outside selection mode a tap opens the details instead of picking the run.
    rig.tap(node);
    AnalysisRunDetails *details = nullptr;
    // The dialog exists before its items have been read, so the wait also asks for the end of
    // loading.
    ASSERT_TRUE(waitUntil([&] { return (details = rig.window.findChild<AnalysisRunDetails *>()) && !details->loading(); }));
    const QStringList lines = details->lines();
    EXPECT_TRUE(lines.contains(QStringLiteral("Status: Completed")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Duration: 0s")));
    // This run has no metrics, so the cost line is left out rather than shown as zero.
    EXPECT_FALSE(std::any_of(lines.begin(), lines.end(), [](const QString &l) { return l.startsWith("Cost"); }));
    EXPECT_EQ(lines.last(), QStringLiteral("This run wrote nothing and skipped nothing."));
    QTest::mouseClick(details->findChild<QPushButton *>(QStringLiteral("analysis-run-details-close")), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !rig.window.findChild<AnalysisRunDetails *>(); }));
}

// Two runs, one with a world fact to undo and one with nothing: then the first again, now
// cancelled, beside a run a runner still drives.
TEST(AnalysisHistoryPageTest, RollsBackTheSelectedRunsOnceAndReportsWhatHappened) {
    HistoryRig rig;
    Json create{{"mode", "block_create"},  {"blockKind", "world_rule"},    {"title", "潮汐之律"},
                {"summary", "潮水必须按时回来"}, {"analysisImportance", "high"}, {"worldCategory", "rule"},
                {"evidence", rig.evidence()}};
    // Makes sure that exactly one fact was written; the "1 items" in the rollback message depends
    // on it.
    ASSERT_EQ(rig.adopt({rig.propose(create)}).worldFactsCreated, 1);
    // The fixture's run starts out as running and could not be selected until it is marked
    // finished.
    blockingWait(rig.runs->markStatus(rig.runId, WholeBookAnalysisRunStatus::completed));
    const QString written = rig.runId;
    const QString empty = rig.wholeBookRun(WholeBookAnalysisRunStatus::failed);
    const QString live = rig.wholeBookRun(WholeBookAnalysisRunStatus::completed);
    // The stored status is completed, so the page lets this run be picked. The live mark is what
    // makes its rollback fail, and the lease is held in a local variable so that it lasts until
    // the test ends.
    AnalysisLiveRuns::Lease lease = rig.story.repository->liveAnalysisRuns().markLive(live);

    AnalysisHistoryPage &page = rig.open();
    QTest::mouseClick(page.selectionToggle(), Qt::LeftButton);
    rig.tap(written);
    rig.tap(empty);
    // Declining keeps everything as it was.
    QTest::mouseClick(page.rollbackButton(), Qt::LeftButton);
    QPushButton *no = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (no = rig.window.findChild<QPushButton *>(QStringLiteral("analysis-history-confirm-cancel"))); }));
    QTest::mouseClick(no, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !rig.window.findChild<QPushButton *>(QStringLiteral("analysis-history-confirm-cancel")); }));
    // The selection and its order survive a refusal, so the same rollback can be started again
    // without new taps.
    EXPECT_EQ(page.selection(), (QStringList{written, empty}));
    EXPECT_EQ(rig.statusOf(written), QStringLiteral("completed"));

    // One run had an item to undo and the other had none, which is counted apart and is not a
    // failure.
    EXPECT_EQ(rig.rollBack(), QStringLiteral("Rolled back 1 runs (1 items). Nothing to undo: 1. Failed: 0."));
    // The rollback also leaves selection mode, so the toggle must be pressed again before the
    // second round.
    EXPECT_FALSE(page.selectionMode());
    EXPECT_TRUE(page.selection().isEmpty());
    EXPECT_FALSE(page.busy());
    EXPECT_EQ(rig.story.count(QStringLiteral("SELECT COUNT(*) FROM story_blocks WHERE title = '潮汐之律'")), 0);
    EXPECT_TRUE(page.tileFor(written)->titleText().contains(QStringLiteral(" · Rolled back · ")));
    // The run without items is marked as rolled back too, although nothing was undone for it.
    EXPECT_TRUE(page.tileFor(empty)->titleText().contains(QStringLiteral(" · Rolled back · ")));

    // Taken after the first rollback, to show that the second one changes nothing in the story.
    const QString story = rig.dumpStory();
    QTest::mouseClick(page.selectionToggle(), Qt::LeftButton);
    rig.tap(written);
    rig.tap(live);
    // A run already rolled back can be picked again but has nothing left to undo. The live run is
    // refused and keeps its status.
    EXPECT_EQ(rig.rollBack(), QStringLiteral("Rolled back 0 runs (0 items). Nothing to undo: 1. Failed: 1."));
    EXPECT_EQ(rig.dumpStory(), story);
    EXPECT_EQ(rig.statusOf(live), QStringLiteral("completed"));
}

TEST(AnalysisHistoryPageTest, ShowsAnEmptyStateAndSurvivesBeingClosedWhileLoading) {
    HistoryRig rig;
    rig.story.exec(QStringLiteral("DELETE FROM ai_analysis_runs"));
    AnalysisHistoryPage &page = rig.open();
    EXPECT_EQ(page.bodyState(), AnalysisHistoryPage::BodyState::empty);
    EXPECT_TRUE(page.bodyTexts().contains(QStringLiteral("No analysis runs yet")));
    // Deleting the page by hand also takes it out of the window's children, so the window won't
    // delete it a second time.
    delete rig.page;
    // Deleted before control returns to the event loop, so the load started by the constructor
    // can't have reported back yet.
    auto *loading = new AnalysisHistoryPage(rig.service, rig.runs, rig.work, false, &rig.window);
    delete loading;
    // Lets the event loop run so that the late result can arrive; if it still touched the deleted
    // page, the test would crash here.
    QTest::qWait(50);
}

} // namespace
