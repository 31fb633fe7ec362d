#include "app_delegate.h"
#include "context_story_fixture.h"
#include "e2e_window_driver.h"
#include "fake_back_end.h"
#include "main_loom_window.h"

#include "app/app_loom.h"
#include "app/platform/app_paths.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/startup/app_engine.h"
#include "features/ai/presentation/analysis_history_page.h"
#include "features/user/application/inkvale_user_session_controller.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <random>

using namespace inkvale;

namespace {

const char *analysisChildVariable = "INKVALE_ANALYSIS_KILL_CHILD";
const QString analysisWorkTitle = QStringLiteral("雾港夜航");

// A line the parent reads from the child's standard output.
void report(const QString &line) {
    std::printf("analysis-kill %s\n", qPrintable(line));
    std::fflush(stdout);
}

// Says the child is ready, then waits for the parent's word: the parent looks at the story
// before the click it will kill.
void awaitGo() {
    report(QStringLiteral("ready"));
    std::string line;
    std::getline(std::cin, line);
}

// The child: the program on the parent's data folder, signed in against the parent's fake back
// end, starts the work's book analysis from its rail panel, taking up an unfinished run when
// one is offered, and waits to be killed. In the "finish" mode it first finds the run in the
// analysis history, then lets the resumed run end and rolls it back from its result.
TEST(AnalysisKillChild, DrivesTheBookAnalysisFromItsPage) {
    const QStringList spec = QString::fromUtf8(qgetenv(analysisChildVariable)).split(QLatin1Char('\n'));
    if (spec.size() != 3) GTEST_SKIP() << "started by the analysis kill test only";
    const QString mode = spec.at(2);
    auto preferences = std::make_shared<MemoryAppPreferences>();
    test::markIntroductionDone(*preferences);
    AppPreferences::setShared(preferences);
    AppPaths::setDataRoot(spec.at(0));
    qputenv("INKVALE_API_BASE_URL", spec.at(1).toUtf8());

    AppDelegate delegate;
    std::unique_ptr<MainLoomWindow> window = e2e::startMainWindow(delegate);
    ASSERT_TRUE(window);
    const AppServiceRegistry &services = window->engine()->rootView()->runtime()->services();
    auto session = std::dynamic_pointer_cast<InkvaleUserSessionController>(services.get<UserSessionController>());
    ASSERT_TRUE(session);
    if (!session->state().isAuthenticated()) {
        ASSERT_TRUE(blockingWait(session->signInWithPassword(QStringLiteral("writer@example.org"),
                                                             QStringLiteral("inkvale-demo"))));
    }
    e2e::click(e2e::waitNamed(window.get(), QStringLiteral("Continue writing")));
    QWidget *bookAnalysis = e2e::waitNamed(window.get(), QStringLiteral("Book analysis"));
    ASSERT_TRUE(bookAnalysis);

    if (mode == QLatin1String("rollback-history")) {
        // A finished run rolled back from the workbench's history, killed once it is asked.
        // The workbench may come back open from the last start.
        if (!e2e::waitObject(window.get(), QStringLiteral("analysis-history-selection-toggle"), 2000)) {
            e2e::click(e2e::waitNamed(window.get(), QStringLiteral("AI workbench")));
        }
        e2e::click(e2e::waitObject(window.get(), QStringLiteral("analysis-history-selection-toggle")));
        QWidget *check = nullptr;
        ASSERT_TRUE(test::waitUntil([&] {
            for (QWidget *each : window->findChildren<QWidget *>(QStringLiteral("analysis-run-check"))) {
                if (each->isVisible() && e2e::accessibleName(each).startsWith(QStringLiteral("Whole-book analysis · Completed")))
                    check = each;
            }
            return check != nullptr;
        })) << (e2e::waitNamed(window.get(), QStringLiteral("(a completed run)"), 0), "the history lists no completed run");
        e2e::click(check);
        e2e::click(e2e::waitNamed(window.get(), QStringLiteral("Roll back selected")));
        QWidget *confirm = e2e::waitObject(window.get(), QStringLiteral("analysis-history-confirm-accept"));
        ASSERT_TRUE(confirm);
        awaitGo();
        e2e::click(confirm);
        test::waitUntil([] { return false; }, 120000);
        return;
    }

    if (mode == QLatin1String("finish")) {
        e2e::click(e2e::waitNamed(window.get(), QStringLiteral("AI workbench")));
        AnalysisRunTile *shown = nullptr;
        ASSERT_TRUE(test::waitUntil([&] {
            for (AnalysisRunTile *tile : window->findChildren<AnalysisRunTile *>()) {
                if (tile->isVisible() && tile->run().status == QLatin1String("running")) shown = tile;
            }
            return shown != nullptr;
        })) << "the analysis history does not show the unfinished run";
        report(QStringLiteral("history ") + shown->run().id);
    }

    e2e::click(e2e::waitNamed(window.get(), QStringLiteral("Book analysis")));
    e2e::click(e2e::waitNamed(window.get(), QStringLiteral("Start analysis")));
    QWidget *go = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        go = e2e::named(window.get(), QStringLiteral("Continue"));
        if (!go) go = e2e::named(window.get(), QStringLiteral("Start"));
        return go != nullptr;
    })) << "neither the unfinished run nor the preview was offered";
    report((e2e::accessibleName(go) == QLatin1String("Continue") ? QStringLiteral("resumed") : QStringLiteral("started")));
    e2e::click(go);

    if (mode == QLatin1String("rollback-sheet")) {
        // The run ends; its rollback from the result sheet is killed once it is asked.
        QWidget *rollback = e2e::waitNamed(window.get(), QStringLiteral("Roll back this run"), 120000);
        ASSERT_TRUE(rollback);
        awaitGo();
        e2e::click(rollback);
        test::waitUntil([] { return false; }, 120000);
        return;
    }
    if (mode != QLatin1String("finish")) {
        // Killed in here; a run that ends first shows its result and waits all the same.
        test::waitUntil([] { return false; }, 120000);
        return;
    }
    QWidget *rollback = e2e::waitNamed(window.get(), QStringLiteral("Roll back this run"), 120000);
    ASSERT_TRUE(rollback);
    e2e::click(rollback);
    ASSERT_TRUE(test::waitUntil([&] { return !e2e::named(window.get(), QStringLiteral("Roll back this run")); }, 30000))
        << "the rollback did not finish";
    report(QStringLiteral("rolled-back"));
}

// Chapters the fake gateway can quote from: six sentences, then enough plain text to be analysed.
QString analysisChapterBody(int number) {
    QString body = QStringLiteral("林舟推开第%1间木门。沈雁站在第%1条巷口。夜里有人敲了三下门。雾港的钟声响了%1下。"
                                  "青帮的人守在第%1号码头。门外传来一阵急促的脚步声。\n\n")
                       .arg(number);
    for (int i = 0; i < 6; ++i) body += QStringLiteral("风从檐下吹过，灯笼轻轻摇晃，街上没有别的声音。");
    return body;
}

// The number of kills a test makes (from `countVariable`, else `fallback`) and the seed of its
// moments (INKVALE_KILL_SEED, else a random one), both told on the error output.
std::pair<int, quint32> killPlan(const char *countVariable, int fallback, const char *what) {
    const int count = qEnvironmentVariableIsSet(countVariable) ? qEnvironmentVariableIntValue(countVariable) : fallback;
    const quint32 seed = qEnvironmentVariableIsSet("INKVALE_KILL_SEED")
                             ? quint32(qEnvironmentVariable("INKVALE_KILL_SEED").toUInt())
                             : QRandomGenerator::global()->generate();
    std::fprintf(stderr, "%s: INKVALE_KILL_SEED=%u, %d kills\n", what, seed, count);
    return {count, seed};
}

// This program again, as the child of the given mode on the parent's data folder and back end.
bool startAnalysisChild(QProcess &child, const QString &root, const QString &baseUrl, const QString &mode) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(analysisChildVariable), QStringList{root, baseUrl, mode}.join(QLatin1Char('\n')));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=AnalysisKillChild.DrivesTheBookAnalysisFromItsPage")});
    return child.waitForStarted();
}

struct AnalysisChild {
    QByteArray out;
    QStringList lines;
    QStringList failures; // what the child's test reported, shown when a round goes wrong

    void read(QProcess &child) {
        out += child.readAllStandardOutput();
        qsizetype end;
        while ((end = out.indexOf('\n')) >= 0) {
            const QByteArray line = out.left(end).trimmed();
            out.remove(0, end + 1);
            if (line.startsWith("analysis-kill ")) lines << QString::fromUtf8(line.mid(14));
            else if (line.contains("Failure") || line.startsWith("Expected") || line.startsWith("Value of") ||
                     line.startsWith("Actual") || line.contains("[  FAILED  ]"))
                failures << QString::fromUtf8(line);
        }
    }
    bool has(const QString &prefix) const {
        return std::any_of(lines.begin(), lines.end(), [&](const QString &l) { return l.startsWith(prefix); });
    }
};

// The program starts the book analysis from its page and is killed at random moments while
// chapters are analysed; every next start finds the run unfinished and takes it up from the
// page. At last the history shows the run, it ends, and its rollback leaves the outline,
// characters, relationships and summaries as they were before it.
// INKVALE_ANALYSIS_KILL_COUNT sets the number of kills, INKVALE_KILL_SEED repeats a run.
TEST(AnalysisKillTest, AKilledBookAnalysisIsTakenUpFromItsPageAndRollsBackToTheStoryBefore) {
    const auto [count, seed] = killPlan("INKVALE_ANALYSIS_KILL_COUNT", 10, "analysis kill test");
    SCOPED_TRACE(QStringLiteral("INKVALE_KILL_SEED=%1").arg(seed).toStdString());
    std::mt19937 random(seed);

    test::ContextStory story;
    test::FakeBackEnd backEnd;
    backEnd.accounts().seedDemo();
    backEnd.ai().analysisDelayMs = 120;
    auto analysed = std::make_shared<int>(0);
    backEnd.ai().beforeJson = [analysed](const test::HttpRequestRecord &request) -> std::optional<test::LoopbackHttpServer::Reply> {
        if (request.json && request.json->value("action", std::string()) == "analyzeChapter") ++*analysed;
        return std::nullopt;
    };

    // The book: chapters, some without a summary for the run to fill, two characters, a
    // relationship lane with an event, and an outline whose beat covers the first chapters.
    const QString work = story.newWork(analysisWorkTitle);
    QStringList chapters;
    for (int n = 1; n <= 60; ++n) {
        const QString summary = n % 4 == 2 ? QString() : QStringLiteral("第%1章的既有概要。").arg(n);
        chapters << story.addChapter(work, QStringLiteral("第%1章").arg(n), analysisChapterBody(n), summary);
    }
    const QString linZhou = story.addBlock(work, QStringLiteral("character"), QStringLiteral("林舟"), QStringLiteral("船医"),
                                           Json{{"roleTier", "lead"}});
    story.addBlock(work, QStringLiteral("character"), QStringLiteral("沈雁"), QStringLiteral("旧友"),
                   Json{{"roleTier", "supporting"}});
    const QString bond = story.addGraph(work, QStringLiteral("bond"));
    const QString lane = story.addNode(bond, QStringLiteral("bond_character"), QStringLiteral("林舟"),
                                       Json{{"characterBlockId", json::toStd(linZhou)}, {"relationshipType", "旧友"}}, 1,
                                       linZhou);
    story.addNode(bond, QStringLiteral("bond_event"), QStringLiteral("赠石"),
                  Json{{"characterGraphNodeId", json::toStd(lane)},
                       {"sourceChapterId", json::toStd(chapters.at(2))},
                       {"description", "沈雁把灵石交给林舟"}},
                  2);
    const QString tree = story.addGraph(work, QStringLiteral("rhythm_tree"));
    const QString bookBlock = story.addBlock(work, QStringLiteral("rhythm_book"), QStringLiteral("全书"),
                                             QStringLiteral("全书概要"), Json{{"startChapter", 1}, {"endChapter", 60}});
    story.addNode(tree, QStringLiteral("rhythm_book"), QStringLiteral("全书"), Json::object(), 0, bookBlock);
    const QString beatBlock = story.addBlock(work, QStringLiteral("rhythm_minor"), QStringLiteral("夜航篇"),
                                             QStringLiteral("林舟夜航"), Json{{"startChapter", 1}, {"endChapter", 8}});
    story.addNode(tree, QStringLiteral("rhythm_minor"), QStringLiteral("夜航篇"), Json::object(), 1, beatBlock);
    const QString before = story.rollbackRows();

    const auto startChild = [&](QProcess &child, const QString &mode) {
        return startAnalysisChild(child, story.root.path(), backEnd.baseUrl(), mode);
    };
    const auto unfinishedRuns = [&] {
        return blockingWait(story.database->select(
            QStringLiteral("SELECT id FROM ai_analysis_runs WHERE work_id = ? AND status = 'running'"), {SqlValue(work)}));
    };

    QString runId;
    for (int round = 0; round < count; ++round) {
        SCOPED_TRACE(QStringLiteral("kill %1").arg(round + 1).toStdString());
        QProcess child;
        AnalysisChild lines;
        ASSERT_TRUE(startChild(child, QStringLiteral("run")));
        const bool offered = test::waitUntil([&] {
            lines.read(child);
            return lines.has(QStringLiteral("started")) || lines.has(QStringLiteral("resumed")) ||
                   child.state() == QProcess::NotRunning;
        }, 90000);
        ASSERT_TRUE(offered && child.state() == QProcess::Running) << "the child ended or hung before the analysis:\n"
                                                           << lines.failures.join(QLatin1Char('\n')).toStdString();
        // The first start previews a fresh run; every later one is offered the killed run.
        EXPECT_TRUE(lines.has(round == 0 ? QStringLiteral("started") : QStringLiteral("resumed")));

        const int from = *analysed;
        const int requests = std::uniform_int_distribution<int>(1, 2)(random);
        ASSERT_TRUE(test::waitUntil([&] { return *analysed >= from + requests || child.state() == QProcess::NotRunning; },
                                    60000));
        ASSERT_EQ(child.state(), QProcess::Running) << "the child ended before it was killed";
        const int delay = std::uniform_int_distribution<int>(0, 300)(random);
        test::waitUntil([] { return false; }, delay);
        ::kill(pid_t(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished(30000));

        const SqlRows left = unfinishedRuns();
        ASSERT_EQ(left.size(), 1) << "the killed run is not left resumable";
        if (round == 0) runId = left.at(0, 0).text();
        EXPECT_EQ(left.at(0, 0).text(), runId) << "a later start began another run instead of taking this one up";
    }

    // Otherwise the comparison after the rollback would prove nothing.
    ASSERT_NE(story.rollbackRows(), before) << "the killed runs wrote nothing into the story";

    // The rest of the book needs no more waiting answers.
    backEnd.ai().analysisDelayMs = 0;
    QProcess finish;
    AnalysisChild lines;
    ASSERT_TRUE(startChild(finish, QStringLiteral("finish")));
    ASSERT_TRUE(test::waitUntil([&] {
        lines.read(finish);
        return finish.state() == QProcess::NotRunning;
    }, 180000)) << "the finishing child hung";
    lines.read(finish);
    EXPECT_EQ(finish.exitCode(), 0);
    EXPECT_TRUE(lines.has(QStringLiteral("history ") + runId)) << lines.lines.join(QLatin1Char(';')).toStdString();
    EXPECT_TRUE(lines.has(QStringLiteral("resumed")));
    ASSERT_TRUE(lines.has(QStringLiteral("rolled-back")));
    EXPECT_TRUE(unfinishedRuns().isEmpty());
    EXPECT_EQ(story.rollbackRows(), before);
}

// A rollback started from the result sheet or from the history is killed at a random moment,
// again and again: afterwards the run is either still completed, with everything it wrote in
// place, or rolled back, with the story as before it; never half of each.
// INKVALE_ROLLBACK_KILL_COUNT sets the number of kills, INKVALE_KILL_SEED repeats a run.
TEST(AnalysisKillTest, AKilledRollbackHasEitherNotBegunOrFinished) {
    const auto [count, seed] = killPlan("INKVALE_ROLLBACK_KILL_COUNT", 6, "rollback kill test");
    SCOPED_TRACE(QStringLiteral("INKVALE_KILL_SEED=%1").arg(seed).toStdString());
    std::mt19937 random(seed);

    test::ContextStory story;
    test::FakeBackEnd backEnd;
    backEnd.accounts().seedDemo();
    const QString work = story.newWork(analysisWorkTitle);
    for (int n = 1; n <= 8; ++n) {
        const QString summary = n % 3 == 1 ? QString() : QStringLiteral("第%1章的既有概要。").arg(n);
        story.addChapter(work, QStringLiteral("第%1章").arg(n), analysisChapterBody(n), summary);
    }
    story.addBlock(work, QStringLiteral("character"), QStringLiteral("林舟"), QStringLiteral("船医"), Json{{"roleTier", "lead"}});
    const QString before = story.rollbackRows();
    const auto latestRun = [&]() -> std::optional<std::pair<QString, QString>> {
        const SqlRows rows = blockingWait(story.database->select(
            QStringLiteral("SELECT id, status FROM ai_analysis_runs WHERE work_id = ? ORDER BY started_at DESC, rowid DESC"),
            {SqlValue(work)}));
        if (rows.isEmpty()) return std::nullopt;
        return std::make_pair(rows.at(0, 0).text(), rows.at(0, 1).text());
    };

    int undone = 0, untouched = 0;
    for (int round = 0; round < count; ++round) {
        SCOPED_TRACE(QStringLiteral("kill %1").arg(round + 1).toStdString());
        // A completed run is rolled back from the history; without one, a run is made and
        // rolled back from its result.
        const std::optional<std::pair<QString, QString>> last = latestRun();
        const bool fromHistory = last && last->second == QLatin1String("completed");
        QProcess child;
        AnalysisChild lines;
        const QString mode = fromHistory ? QStringLiteral("rollback-history") : QStringLiteral("rollback-sheet");
        ASSERT_TRUE(startAnalysisChild(child, story.root.path(), backEnd.baseUrl(), mode));
        ASSERT_TRUE(test::waitUntil([&] {
            lines.read(child);
            return lines.has(QStringLiteral("ready")) || child.state() == QProcess::NotRunning;
        }, 180000));
        ASSERT_EQ(child.state(), QProcess::Running) << "the child ended before its rollback:\n"
                                                    << lines.failures.join(QLatin1Char('\n')).toStdString();
        const std::optional<std::pair<QString, QString>> run = latestRun();
        ASSERT_TRUE(run && run->second == QLatin1String("completed"));
        const QString written = story.rollbackRows();
        ASSERT_NE(written, before) << "the run wrote nothing the rollback could undo";

        child.write("go\n");
        child.waitForBytesWritten(5000);
        // Before, during and after the one transaction of the rollback.
        const int delay = std::uniform_int_distribution<int>(0, 2500)(random);
        test::waitUntil([] { return false; }, delay);
        ::kill(pid_t(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished(30000));

        const QString status = latestRun()->second;
        if (status == QLatin1String("rolledBack")) {
            ++undone;
            EXPECT_EQ(story.rollbackRows(), before) << test::storyRowsDiff(before, story.rollbackRows());
        } else {
            ++untouched;
            EXPECT_EQ(status, QStringLiteral("completed"));
            EXPECT_EQ(story.rollbackRows(), written) << test::storyRowsDiff(written, story.rollbackRows());
        }
    }
    std::fprintf(stderr, "rollback kill test: %d finished, %d not begun\n", undone, untouched);
}

} // namespace
