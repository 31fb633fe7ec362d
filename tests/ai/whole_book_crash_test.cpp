/*
 * The crash test starts its own executable again as a child process, lets it analyse a book, and
 * kills it at a varying moment. Both processes use the same data folder and the fake back end that
 * lives in the parent. After each kill the parent checks the database the child left, and the next
 * child resumes the same run. At the end the parent finishes the run itself and rolls it back,
 * which must restore the rows of the start.
 */
#include "whole_book_run_fixture.h"

#include "app/platform/app_paths.h"
#include "app/platform/app_tasks.h"
#include "data/database/app_schema_migrator.h"
#include "data/database/database_worker.h"
#include "features/ai/data/backend_ai_service.h"
#include "features/ai/data/book_analysis_auto_adopter.h"
#include "features/ai/data/whole_book_analysis_preflight_service.h"
#include "features/story/data/chapter_document_store_factory.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QProcess>
#include <QSet>
#include <QTimer>

#include <gtest/gtest.h>

#include <random>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// Carries four lines in a fixed order: data folder, back end address, token and work id. The child
// reads them by position, so both ends must change together.
const char *childVariable = "INKVALE_WHOLE_BOOK_CHILD";

// The child: the book's run (or its resumption) in a process of its own on the parent's data
// folder and fake back end, until the parent kills it.
TEST(WholeBookCrashChild, RunsTheBookUntilKilled) {
    const QStringList spec = QString::fromUtf8(qgetenv(childVariable)).split(QLatin1Char('\n'));
    // In an ordinary test run the variable is unset, the split gives fewer than four parts, and
    // the test skips itself.
    if (spec.size() != 4) GTEST_SKIP() << "started by the crash test only";
    const QString root = spec.at(0);
    const QString base = spec.at(1);
    const QString token = spec.at(2);
    const QString work = spec.at(3);
    // Comes before the stores are built, as the chapter document store below is given no path.
    AppPaths::setDataRoot(root);
    auto database = std::make_shared<AppDatabase>(std::make_unique<DatabaseWorker>(
        root + QStringLiteral("/app_loom.sqlite"), &AppSchemaMigrator::ensureSchema));
    blockingWait(database->ensureOpen());
    auto repository = std::make_shared<StoryRepository>(database, createPlatformChapterDocumentStore());
    auto runs = std::make_shared<WholeBookAnalysisRepository>(database);
    auto config = std::make_shared<AiPromptConfigStore>(database);
    auto ai = std::make_shared<BackendAiService>(
        base, [token]() -> QCoro::Task<std::optional<QString>> { co_return std::optional<QString>(token); },
        [](const AiBillingResult &) {});
    WholeBookAnalysisRunner runner(repository, runs, config, ai);
    WholeBookAnalysisPreflightService service(repository, runs);
    const WholeBookAnalysisPreflight preflight = blockingWait(service.build(work));
    // The first child finds no run and starts one. Each later child finds the run its predecessor
    // left and continues it.
    const std::optional<AiAnalysisRun> left = blockingWait(runs->latestResumableRun(work));
    if (left) {
        blockingWait(runner.resume({}, preflight, *left));
    } else {
        blockingWait(runner.run(preflight, {}));
    }
}

class WholeBookCrashTest : public WholeBookRunFixture {
protected:
    // Matches the payload as text, so it relies on JSON written without a space after the colon.
    static inline const QString notSeeded = QStringLiteral("payload_json NOT LIKE '%\"sourceType\":\"system\"%'");

    // Collects the first column as a set, so rows can be compared by subtraction whatever their
    // order.
    QSet<QString> ids(const QString &sql, const SqlArgs &args = {}) {
        QSet<QString> out;
        const SqlRows result = blockingWait(story.database->select(sql, args));
        for (qsizetype i = 0; i < result.size(); ++i) out.insert(result.at(i, 0).toDisplayString());
        return out;
    }

    // Runs the child until it has asked for `requests` more chapter analyses, then kills it a
    // seeded moment later: before its answer, or while it maps and adopts one.
    void killChildAfter(int requests, std::mt19937 &random) {
        // Shared with the hook, which the back end keeps. The count stays valid even if a failed
        // ASSERT leaves this function before the hook is cleared.
        auto seen = std::make_shared<int>(0);
        auto killAt = std::make_shared<std::optional<int>>();
        std::uniform_int_distribution<int> moment(0, 400);
        // Milliseconds. The test delays answers by 150, so a draw of 60 tends to kill before the
        // answer and one of 350 while the result is being stored.
        const int delay = moment(random);
        // Only counts. Returning nothing lets the back end give its usual answer.
        backEnd.ai().beforeJson = [seen](const HttpRequestRecord &request) -> std::optional<LoopbackHttpServer::Reply> {
            if (request.json && request.json->value("action", std::string()) == "analyzeChapter") ++*seen;
            return std::nullopt;
        };
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(childVariable),
                           QStringList{story.root.path(), backEnd.baseUrl(), token, work}.join(QLatin1Char('\n')));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=WholeBookCrashChild.RunsTheBookUntilKilled")});
        ASSERT_TRUE(child.waitForStarted());
        // Also stops when the child exits early, so a child that fails at its start does not cost
        // the full two minutes. The next line tells the two endings apart.
        ASSERT_TRUE(waitUntil([&] { return *seen >= requests || child.state() == QProcess::NotRunning; }, 120000));
        ASSERT_EQ(child.state(), QProcess::Running) << "the child ended before it was killed";
        // The child gets no chance to close the database or write a last status. With the child as
        // context, the timer is dropped if the process object goes first.
        QTimer::singleShot(delay, &child, [&child] { child.kill(); });
        ASSERT_TRUE(waitUntil([&] { return child.state() == QProcess::NotRunning; }, 20000));
        backEnd.ai().beforeJson = {};
    }
};

TEST_F(WholeBookCrashTest, AKilledRunIsResumableKeepsEveryChangeWithItsItemAndRollsBack) {
    // Blank summaries are filled by the analysis: changes a crash must not leave unrecorded.
    makeBook(25, {2, 3, 6, 7, 11, 12, 15});
    // Taken before any child runs, as the state the final rollback has to reach.
    const QString before = story.rollbackRows();
    const QSet<QString> initialBlocks = ids(QStringLiteral("SELECT id FROM story_blocks WHERE ") + notSeeded);
    backEnd.ai().analysisDelayMs = 150;
    std::mt19937 random(86);

    // Each child counts from zero, so the three ask for about nine analyses of the 25 chapters and
    // leave work for the resume at the end.
    for (const int requests : {2, 3, 4}) {
        SCOPED_TRACE(requests);
        killChildAfter(requests, random);
        const std::optional<AiAnalysisRun> left = blockingWait(runs->latestResumableRun(work));
        ASSERT_TRUE(left) << "the killed run is not resumable";
        // A killed process cannot record that it stopped, so the run still reads as running and
        // must count as resumable in that state.
        EXPECT_EQ(left->status, QStringLiteral("running"));
        const QString runId = left->id;

        // Every block and every chapter summary the run changed has an item of the run.
        const QSet<QString> targets =
            ids(QStringLiteral("SELECT target_id FROM ai_analysis_run_items WHERE run_id = ? AND target_id IS NOT NULL"),
                {SqlValue(runId)});
        // The starting set dates from before the first child, so blocks of earlier children are
        // checked again. They pass only if every resumption keeps the same run id.
        for (const QString &block : ids(QStringLiteral("SELECT id FROM story_blocks WHERE ") + notSeeded) - initialBlocks) {
            EXPECT_TRUE(targets.contains(block)) << block.toStdString();
        }
        const QSet<QString> summaryItems = ids(
            QStringLiteral("SELECT chapter_id FROM ai_analysis_run_items WHERE run_id = ? AND kind = 'chapter_summary'"),
            {SqlValue(runId)});
        // A summary without its item would mean that the change was committed apart from its
        // record, and a rollback would miss it.
        for (const QString &chapter : ids(QStringLiteral("SELECT id FROM story_chapters WHERE summary_source = 'ai'"))) {
            EXPECT_TRUE(summaryItems.contains(chapter)) << chapter.toStdString();
        }
    }

    const AiAnalysisRun left = *blockingWait(runs->latestResumableRun(work));
    // The children wrote on the real clock; the resume comes after them on the same one, or
    // its items would sort before theirs and be undone out of order.
    clock->shiftWallClock(QDateTime::currentMSecsSinceEpoch() + 1000 - clock->nowMs());
    runner = makeRunner(false);
    const auto resumed = drive(runner->resume(recorder(), preflight(), left));
    ASSERT_FALSE(resumed->error) << describeException(resumed->error).toStdString();
    EXPECT_EQ(resumed->value->status, WholeBookAnalysisRunStatus::completed);
    EXPECT_EQ(story.count(QStringLiteral("SELECT COUNT(*) FROM story_chapters WHERE summary = ''")), 0);

    // No chapter version was analysed into two sets of suggestions.
    EXPECT_EQ(story.count(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM story_suggestions "
                                         "WHERE kind = 'ai_analyzeChapter' GROUP BY chapter_id, context_hash, "
                                         "payload_json HAVING COUNT(*) > 1)")),
              0);

    BookAnalysisAutoAdopter adopter(story.repository, runs);
    // One call undoes the items of all three children and of the resume, since they share the run
    // id.
    const auto rolledBack = drive(adopter.rollbackRun(left.id));
    ASSERT_FALSE(rolledBack->error) << describeException(rolledBack->error).toStdString();
    EXPECT_EQ(story.rollbackRows(), before) << storyRowsDiff(before, story.rollbackRows());
}

} // namespace
