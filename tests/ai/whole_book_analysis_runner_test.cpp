#include "whole_book_run_fixture.h"

#include "app/platform/app_tasks.h"
#include "features/ai/data/book_analysis_auto_adopter.h"
#include "features/story/data/analysis_live_holds.h"

#include <QFile>

#include <algorithm>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// The golden text, rewritten from the run when INKVALE_UPDATE_GOLDEN=1.
void expectGolden(const QString &name, const QString &actual) {
    QFile file(QStringLiteral(INKVALE_AI_GOLDEN_DIR "/") + name);
    // In update mode the file is replaced and nothing is compared, so such a run proves nothing
    // about the text itself.
    if (qEnvironmentVariableIntValue("INKVALE_UPDATE_GOLDEN") == 1) {
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(actual.toUtf8());
        return;
    }
    // A fatal assertion leaves only this helper; the calling test goes on with its other checks.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    EXPECT_EQ(QString::fromUtf8(file.readAll()), actual);
}

// Both ends are included: 9 to 25 gives 17 numbers, as many as the chapters left in the resume
// tests.
QList<qint64> numbers(int from, int to) {
    QList<qint64> out;
    for (int n = from; n <= to; ++n) out << n;
    return out;
}

class WholeBookAnalysisRunnerTest : public WholeBookRunFixture {
protected:
    // Without a preflight of its own a test gets one built from the book as it stands now. A test
    // that needs an outdated selection has to take it earlier and pass it in.
    std::shared_ptr<Driven<WholeBookAnalysisRunResult>> runAll(std::optional<WholeBookAnalysisPreflight> given = std::nullopt) {
        const WholeBookAnalysisPreflight p = given ? *given : preflight();
        return drive(runner->run(p, recorder()));
    }
    qint64 countKind(const QString &runId, const char *kind) const {
        return itemKinds(runId).count(QString::fromLatin1(kind));
    }
    // Region navigation shares its request path with other JSON calls, so the path alone is not
    // enough and each request is examined.
    qint64 regionRequests() const {
        qint64 n = 0;
        for (const FakeRequest &request : aiRequests(fakeai::jsonPath)) n += fakeai::isRegionNavigation(request) ? 1 : 0;
        return n;
    }
};

TEST_F(WholeBookAnalysisRunnerTest, ABookOf25ChaptersRunsThroughItsMessagesItemsAndMetrics) {
    makeBook(25);
    runner = makeRunner();
    const auto done = runAll();
    ASSERT_FALSE(done->error) << describeException(done->error).toStdString();
    const WholeBookAnalysisRunResult &result = *done->value;

    // The messages are joined one to a line with a final line break, so the golden file ends like
    // an ordinary text file.
    expectGolden(QStringLiteral("whole_book_run_messages.txt"), messages().join(QLatin1Char('\n')) + QLatin1Char('\n'));
    EXPECT_EQ(records.last().phase, WholeBookAnalysisPhase::completed);
    EXPECT_EQ(records.last().currentIndex, 25);
    EXPECT_EQ(records.last().totalChapters, 25);

    EXPECT_EQ(result.status, WholeBookAnalysisRunStatus::completed);
    EXPECT_EQ(analysisRequests().size(), 25);
    // The ladder is called once, after the chapters, with the numbers of all chapters analysed in
    // this execution.
    EXPECT_EQ(ladderCalls, QList<QList<qint64>>{numbers(1, 25)});
    // Graph feedback is given for the first 20 chapters only, so chapters 21 to 25 add no such
    // item.
    EXPECT_EQ(countKind(result.runId, "early_graph_feedback"), 20);
    EXPECT_EQ(countKind(result.runId, "region_navigation"), regionRequests());
    // A window takes at most 20 chapters, so 25 chapters need two requests, and each request
    // leaves one item.
    EXPECT_EQ(regionRequests(), 2);
    EXPECT_EQ(countKind(result.runId, "chapter_failure"), 0);

    const WholeBookAnalysisMetrics &m = result.metrics;
    EXPECT_EQ(m.analyzedChapters, 25);
    EXPECT_EQ(m.skippedChapters, 0);
    // Each fact written here rests on one valid piece of evidence, so the two sides must agree.
    // The check after it keeps the equality from passing as 0 = 0.
    EXPECT_EQ(m.evidenceValid, m.charactersCreated + m.eventsCreated + m.relationshipsChanged + m.worldFactsCreated);
    EXPECT_GT(m.evidenceValid, 0);
    // Each chapter analysis reports 812 input tokens, and the total holds nothing beyond those 25.
    EXPECT_EQ(m.inputTokens, 25 * 812);
    EXPECT_EQ(m.beatSummariesWritten, 2);
    EXPECT_EQ(m.nodeSummariesSkipped, 2);
    // Ladder calls, chapters and region windows.
    EXPECT_EQ(m.modelCalls, 2 + 25 + 2);
    // 37.5 for the chapters plus 3 and 3 for the other work gives 43.5.
    EXPECT_DOUBLE_EQ(m.cost.toDouble(), 25 * 1.5 + 2 * 1.5 + 3);
    EXPECT_TRUE(result.failures.contains(
        WholeBookAnalysisFailure{QStringLiteral("逐级摘要"), QStringLiteral("书节点缺少摘要载体"), WholeBookAnalysisFailureKind::summary, true}));

    const AiAnalysisRun stored = row(result.runId);
    EXPECT_EQ(stored.status, QStringLiteral("completed"));
    EXPECT_EQ(stored.completedChapters, 25);
    // Sort orders start at 0, so the last of 25 chapters has 24.
    EXPECT_EQ(stored.lastChapterSortOrder, 24);
    EXPECT_EQ(WholeBookAnalysisMetrics::fromJson(WholeBookAnalysisRepository::decodeJson(stored.metricsJson)).modelCalls, 29);
    EXPECT_EQ(WholeBookAnalysisRepository::decodeJson(stored.lastStateJson)["previousChapterId"],
              json::toStd(chapters.last()));
    // The hold on the work must be gone once the run has ended; while it lasts, further runs and
    // rollbacks are refused.
    EXPECT_FALSE(analysis_live_holds::isWorkHeld(story.repository->liveAnalysisRuns(), work));
}

TEST_F(WholeBookAnalysisRunnerTest, AResumePassesOverFinishedChaptersAndCarriesTheCounts) {
    makeBook(25);
    runner = makeRunner();
    const WholeBookAnalysisPreflight p = preflight();
    AiAnalysisRun stored = blockingWait(runs->createRun(p, work));
    WholeBookAnalysisMetrics earlier;
    // No items back up this 7, so it must not turn up in the final count. The skipped chapter and
    // the 100 tokens have no such source and are carried over.
    earlier.charactersCreated = 7;
    earlier.skippedChapters = 1;
    earlier.inputTokens = 100;
    blockingWait(runs->markStatus(stored.id, WholeBookAnalysisRunStatus::paused, QStringLiteral("运行已暂停"), earlier));
    // Six completed, one failed and one skipped make eight chapters, which matches the last sort
    // order of 7. The resume therefore begins with chapter 9.
    blockingWait(runs->updateProgress(stored.id, WholeBookAnalysisProgress{}, 6, 1, 7));
    // The row returned at creation still says that nothing was done. It has to be read again, or
    // the resume would be handed the old position and counts.
    stored = row(stored.id);

    const auto done = drive(runner->resume(recorder(), p, stored));
    ASSERT_FALSE(done->error) << describeException(done->error).toStdString();
    EXPECT_EQ(analysisRequests().size(), 17);
    EXPECT_EQ(ladderCalls, QList<QList<qint64>>{numbers(9, 25)});
    // The six come from the row's own column, since the stored metrics hold no analysed chapters.
    EXPECT_EQ(done->value->metrics.analyzedChapters, 6 + 17);
    EXPECT_EQ(done->value->metrics.failedChapters, 1);
    EXPECT_EQ(done->value->metrics.skippedChapters, 1);
    // 17 x 812 gives 13,804, and the carried 100 makes 13,904.
    EXPECT_EQ(done->value->metrics.inputTokens, 100 + 17 * 812);
    // What was written is counted from the run's items, not carried as a bare number.
    const qint64 characterItems = blockingWait(story.database->select(
        QStringLiteral("SELECT COUNT(*) FROM ai_analysis_run_items WHERE run_id = ? AND kind = 'character' AND action = 'create'"),
        {SqlValue(stored.id)})).at(0, 0).integer();
    EXPECT_GT(characterItems, 0);
    // Equality with the items shows that facts from before and after a pause are neither lost nor
    // counted twice.
    EXPECT_EQ(done->value->metrics.charactersCreated, characterItems);
    EXPECT_EQ(row(stored.id).status, QStringLiteral("completed"));
    // The first announcement is chapter 9's.
    EXPECT_EQ(records.first().message, QStringLiteral("正在建立人物、关系与世界图谱（第 9 章）"));
    // No pace yet: the eight chapters done before the resume took none of this execution's time.
    EXPECT_FALSE(records.first().estimatedRemaining);
    // Once this execution has finished chapters of its own there is a pace to reckon with, and an
    // estimate must appear.
    EXPECT_TRUE(std::any_of(records.cbegin(), records.cend(), [](const WholeBookAnalysisProgress &record) {
        return record.phase == WholeBookAnalysisPhase::chapterAnalysis && record.estimatedRemaining;
    }));
}

// A run paused right after a failed chapter takes that chapter up again: once it succeeds,
// the failure no longer counts.
TEST_F(WholeBookAnalysisRunnerTest, AResumeRetakingTheChapterThatFailedLastCountsItOnce) {
    makeBook(25);
    runner = makeRunner();
    const WholeBookAnalysisPreflight p = preflight();
    AiAnalysisRun stored = blockingWait(runs->createRun(p, work));
    // Index 8 is chapter 9. This item is what ties the failure to a chapter; the row only has a
    // number.
    blockingWait(runs->addItem(stored.id, QStringLiteral("chapter_failure"), chapters.at(8), QStringLiteral("skip"),
                               Json::object()));
    blockingWait(runs->markStatus(stored.id, WholeBookAnalysisRunStatus::paused, QStringLiteral("运行已暂停"),
                                  WholeBookAnalysisMetrics{}));
    // Eight chapters are done and one failed, but the position stays at 7, before the failed
    // chapter, so chapter 9 is the first to be taken up.
    blockingWait(runs->updateProgress(stored.id, WholeBookAnalysisProgress{}, 8, 1, 7));
    stored = row(stored.id);

    const auto done = drive(runner->resume(recorder(), p, stored));
    ASSERT_FALSE(done->error) << describeException(done->error).toStdString();
    EXPECT_EQ(analysisRequests().size(), 17);
    EXPECT_EQ(done->value->metrics.analyzedChapters, 8 + 17);
    // The stored failure is withdrawn when chapter 9 succeeds; otherwise 25 analysed and 1 failed
    // would add up to more than the book has.
    EXPECT_EQ(done->value->metrics.failedChapters, 0);
    EXPECT_EQ(row(stored.id).failedChapters, 0);
}

TEST_F(WholeBookAnalysisRunnerTest, PauseAndCancelEndTheLoopAfterTheChapterUnderWay) {
    const struct {
        const char *name;
        bool cancel;
        WholeBookAnalysisRunStatus status;
        QString error;
    } cases[] = {
        {"pause", false, WholeBookAnalysisRunStatus::paused, QStringLiteral("运行已暂停")},
        {"cancel", true, WholeBookAnalysisRunStatus::cancelled, QStringLiteral("运行已取消")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // With 22 chapters the book is long enough for region navigation, so its absence below is
        // due to the stop and not to the length.
        makeBook(22);
        records.clear();
        ladderCalls.clear();
        backEnd.clearLog();
        runner = makeRunner();
        onRecord = [&](const WholeBookAnalysisProgress &record) {
            // The request comes when chapter 3 is announced. That chapter is still finished, which
            // explains the three requests and the last sort order of 2.
            if (record.message == QStringLiteral("正在建立人物、关系与世界图谱（第 3 章）")) {
                if (c.cancel) runner->cancel();
                else runner->pause();
            }
        };
        const auto done = runAll();
        ASSERT_FALSE(done->error) << describeException(done->error).toStdString();
        EXPECT_EQ(done->value->status, c.status);
        EXPECT_EQ(analysisRequests().size(), 3);
        EXPECT_EQ(regionRequests(), 0);
        // After a stop neither the ladder nor the steps over the whole book may begin, as they
        // would work on an unfinished set of chapters.
        EXPECT_TRUE(ladderCalls.isEmpty());
        EXPECT_EQ(countKind(done->value->runId, "region_navigation") + countKind(done->value->runId, "arc_segmentation"), 0);
        const AiAnalysisRun stored = row(done->value->runId);
        EXPECT_EQ(stored.error, c.error);
        EXPECT_EQ(stored.lastChapterSortOrder, 2);
        EXPECT_EQ(messages().last(), QStringLiteral("运行结束"));
        // The callback holds references to this round's locals and must not outlive the round.
        onRecord = {};
    }
}

// The author presses pause or cancel while chapter 2 waits for its retry: no more request is
// sent (none billed, none adopted), the chapter counts neither as done nor as failed, and a
// resume takes it up.
TEST_F(WholeBookAnalysisRunnerTest, APauseOrCancelDuringARetryWaitSendsNoFurtherRequest) {
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancel" : "pause");
        makeBook(4);
        records.clear();
        backEnd.clearLog();
        runner = makeRunner();
        // A 503 is worth a retry, so the runner announces a wait, and that announcement is where
        // the stop comes in.
        answerAnalysis(2, LoopbackHttpServer::Reply::json(503, Json{{"code", "upstream_error"}}));
        onRecord = [&](const WholeBookAnalysisProgress &record) {
            if (record.message.contains(QStringLiteral("次重试将于"))) cancel ? runner->cancel() : runner->pause();
        };
        const auto done = runAll();
        onRecord = {};
        ASSERT_FALSE(done->error) << describeException(done->error).toStdString();
        // One request for chapter 1 and the first attempt at chapter 2. A third would mean that
        // the retry was sent in spite of the stop.
        EXPECT_EQ(analysisRequests().size(), 2);
        EXPECT_EQ(done->waits, QList<qint64>{2000});
        EXPECT_EQ(done->value->status, cancel ? WholeBookAnalysisRunStatus::cancelled : WholeBookAnalysisRunStatus::paused);
        EXPECT_EQ(done->value->metrics.analyzedChapters, 1);
        EXPECT_EQ(done->value->metrics.failedChapters, 0);
        EXPECT_EQ(countKind(done->value->runId, "chapter_failure"), 0);
        const AiAnalysisRun stored = row(done->value->runId);
        // The position stays on chapter 1, which is what lets a resume take chapter 2 again.
        EXPECT_EQ(stored.lastChapterSortOrder, 0);
        // Only the paused run is taken further; the cancelled one ends here.
        if (cancel) continue;

        backEnd.clearLog();
        runner = makeRunner();
        const auto resumed = drive(runner->resume(recorder(), preflight(), stored));
        ASSERT_FALSE(resumed->error) << describeException(resumed->error).toStdString();
        // Chapters 2, 3 and 4. Together with the one from before the pause that makes four
        // analysed.
        EXPECT_EQ(analysisRequests().size(), 3);
        EXPECT_EQ(resumed->value->metrics.analyzedChapters, 4);
    }
}

TEST_F(WholeBookAnalysisRunnerTest, NoCreditsInChapterFiveFailsTheRunAndKeepsChaptersOneToFour) {
    makeBook(6);
    runner = makeRunner();
    // Missing credits would hit every later chapter as well, so this answer ends the run with an
    // error instead of being recorded as one failed chapter.
    answerAnalysis(5, LoopbackHttpServer::Reply::json(402, Json{{"code", "insufficient_credits"}}));
    const auto done = runAll();
    ASSERT_TRUE(done->error);
    EXPECT_EQ(describeAnalysisError(done->error), QStringLiteral("insufficient_credits"));
    const QList<AiAnalysisRun> all = blockingWait(runs->listRuns(work));
    ASSERT_EQ(all.size(), 1);
    const AiAnalysisRun &stored = all.first();
    EXPECT_EQ(stored.status, QStringLiteral("failed"));
    EXPECT_EQ(stored.error, QStringLiteral("insufficient_credits"));
    EXPECT_EQ(stored.completedChapters, 4);
    EXPECT_EQ(stored.lastChapterSortOrder, 3);
    const WholeBookAnalysisMetrics m = WholeBookAnalysisMetrics::fromJson(WholeBookAnalysisRepository::decodeJson(stored.metricsJson));
    EXPECT_EQ(m.analyzedChapters, 4);
    // The refused request for chapter 5 is not counted as a model call.
    EXPECT_EQ(m.modelCalls, 4);
    // The row of a run that broke off has chapters, calls and written facts, but token and
    // evidence counts remain 0. Read these two as "not known" for a failed run.
    EXPECT_EQ(m.inputTokens, 0);
    EXPECT_EQ(m.evidenceValid, 0);
    EXPECT_GT(m.charactersCreated, 0);
    EXPECT_EQ(countKind(stored.id, "early_graph_feedback"), 4);
    EXPECT_TRUE(ladderCalls.isEmpty());
    // The hold and the live mark must be released on the error path too, or the work would stay
    // locked against later runs and rollbacks.
    EXPECT_FALSE(analysis_live_holds::isWorkHeld(story.repository->liveAnalysisRuns(), work));
    EXPECT_FALSE(story.repository->liveAnalysisRuns().isLive(stored.id));
}

TEST_F(WholeBookAnalysisRunnerTest, AFailedChapterIsRecordedAndTheRunGoesOn) {
    makeBook(5);
    runner = makeRunner(false);
    answerAnalysis(3, LoopbackHttpServer::Reply::json(500, Json{{"code", "upstream_rejected"}}));
    std::optional<qint64> storedAfterFailure;
    onRecord = [&](const WholeBookAnalysisProgress &record) {
        if (record.message.startsWith(QStringLiteral("本章失败"))) {
            // The row is read in the middle of the run, at the moment of the failure. The position
            // must still be 1, chapter 2, so that a run broken off right here would take chapter 3
            // again.
            storedAfterFailure = blockingWait(runs->latestResumableRun(work))->lastChapterSortOrder;
        }
    };
    const auto done = runAll();
    ASSERT_FALSE(done->error) << describeException(done->error).toStdString();
    EXPECT_TRUE(messages().contains(QStringLiteral("本章失败（upstream_rejected），已继续下一章；下次运行会重新分析本章")));
    EXPECT_EQ(storedAfterFailure, 1);
    // Later chapters move the position past the failed one, so a resume would not return to it. A
    // new run finds it through its preflight instead.
    EXPECT_EQ(row(done->value->runId).lastChapterSortOrder, 4);
    EXPECT_EQ(done->value->metrics.failedChapters, 1);
    EXPECT_EQ(done->value->failures.first(),
              (WholeBookAnalysisFailure{QStringLiteral("第3章"), QStringLiteral("upstream_rejected"),
                                        WholeBookAnalysisFailureKind::chapter}));
    // The list is kept in a variable because the iterator found in it is used further down.
    const QList<AiAnalysisRunItem> all = items(done->value->runId);
    const auto failure = std::find_if(all.begin(), all.end(), [](const AiAnalysisRunItem &item) {
        return item.kind == QLatin1String("chapter_failure");
    });
    ASSERT_NE(failure, all.end());
    EXPECT_EQ(failure->action, QStringLiteral("skip"));
    EXPECT_EQ(failure->after()["error"], "upstream_rejected");
    EXPECT_EQ(failure->after()["title"], "第3章");
    // A new run picks the failed chapter up again.
    EXPECT_TRUE(preflight().toAnalyzeChapterIds.contains(chapters.at(2)));
}

TEST_F(WholeBookAnalysisRunnerTest, RegionNavigationNeedsTwentyChaptersAllSummarised) {
    const struct {
        const char *name;
        int chapters;
        QList<int> blank;
    } cases[] = {{"19 chapters", 19, {}}, {"one blank summary", 20, {7}}};
    // One row lacks a chapter and the other lacks a summary, so each condition is tested while the
    // other holds.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        chapters.clear();
        ladderCalls.clear();
        backEnd.clearLog();
        makeBook(c.chapters, c.blank);
        runner = makeRunner();
        const auto done = runAll();
        ASSERT_FALSE(done->error) << describeException(done->error).toStdString();
        EXPECT_EQ(regionRequests(), 0);
        EXPECT_EQ(countKind(done->value->runId, "region_navigation"), 0);
        EXPECT_EQ(ladderCalls.size(), 1);
        // The ladder's 2 calls and one for each chapter: 21 for the first row, 22 for the second.
        // A region request would raise the sum.
        EXPECT_EQ(done->value->metrics.modelCalls, 2 + c.chapters);
    }
}

TEST_F(WholeBookAnalysisRunnerTest, SkippedChaptersStoreTheirProgressAndAnEmptySelectionStillCompletes) {
    makeBook(4);
    runner = makeRunner();
    WholeBookAnalysisPreflight p = preflight();
    // Only chapter 2 is selected, and it shrank below 100 words since.
    p.toAnalyzeChapterIds = {chapters.at(1)};
    // The text is shortened after the preflight was taken, so the selection still names the
    // chapter and the runner has to check its length itself.
    blockingWait(story.repository->saveChapterMarkdown(chapters.at(1), QStringLiteral("只剩一句。")));
    const auto done = runAll(p);
    ASSERT_FALSE(done->error) << describeException(done->error).toStdString();
    // Four chapter records in book order, then one from the ladder and the closing one. The record
    // indexes below refer to this order.
    EXPECT_EQ(messages(), (QStringList{QStringLiteral("跳过已是最新的章节"), QStringLiteral("字数不足，跳过"),
                                       QStringLiteral("跳过已是最新的章节"), QStringLiteral("跳过已是最新的章节"),
                                       QStringLiteral("小节奏 1/2：已更新"), QStringLiteral("运行完成")}));
    EXPECT_EQ(done->value->status, WholeBookAnalysisRunStatus::completed);
    // Chapters that are up to date and the one that became too short are counted alike.
    EXPECT_EQ(done->value->metrics.skippedChapters, 4);
    EXPECT_EQ(analysisRequests().size(), 0);
    // The ladder is still called once, with an empty list, because summaries may need work even
    // when no chapter was analysed.
    EXPECT_EQ(ladderCalls, QList<QList<qint64>>{QList<qint64>{}});
    // Skipping moves the position as well; otherwise a resume would go through the same chapters
    // again.
    EXPECT_EQ(row(done->value->runId).lastChapterSortOrder, 3);
    // Ladder records carry no remaining time: chapters and nodes share no total.
    EXPECT_FALSE(records.at(4).estimatedRemaining);
    EXPECT_EQ(records.at(4).phase, WholeBookAnalysisPhase::summaryLadder);
    EXPECT_TRUE(records.at(3).estimatedRemaining);
}

TEST_F(WholeBookAnalysisRunnerTest, AStartFailureFailsANewRowAndLeavesAResumedOne) {
    makeBook(2);
    runner = makeRunner();
    WholeBookAnalysisPreflight gone = preflight();
    // The work does not exist, so the run fails at its start, after its row has been created.
    gone.workId = QStringLiteral("gone");
    const auto fresh = runAll(gone);
    ASSERT_TRUE(fresh->error);
    const QList<AiAnalysisRun> newRows = blockingWait(runs->listRuns(QStringLiteral("gone")));
    ASSERT_EQ(newRows.size(), 1);
    EXPECT_EQ(newRows.first().status, QStringLiteral("failed"));
    // Were the new row left as running, it would be offered for a resume although it never got
    // going.
    EXPECT_FALSE(blockingWait(runs->latestResumableRun(QStringLiteral("gone"))));

    const AiAnalysisRun left = blockingWait(runs->createRun(gone, QStringLiteral("gone-too")));
    const auto resumed = drive(makeRunner()->resume(recorder(), gone, left));
    ASSERT_TRUE(resumed->error);
    // A resumed row was there before this attempt, so a failed start leaves its status alone and
    // the run can be tried again.
    EXPECT_EQ(row(left.id).status, QStringLiteral("running"));
}

TEST_F(WholeBookAnalysisRunnerTest, ASecondRunAndARollbackAreRefusedWhileARunIsDriven) {
    makeBook(2);
    runner = makeRunner(false);
    auto second = makeRunner(false);
    BookAnalysisAutoAdopter adopter(story.repository, runs);
    const WholeBookAnalysisPreflight p = preflight();
    // Both tasks are kept outside the callback, because their errors are read only after the first
    // run has ended.
    std::optional<QCoro::Task<WholeBookAnalysisRunResult>> secondRun;
    std::optional<QCoro::Task<RollbackReport>> rollback;
    bool analyzingSeen = false;
    onRecord = [&](const WholeBookAnalysisProgress &record) {
        // The callback comes with every record, but the rivals are started only at the first one.
        if (secondRun) return;
        // Both refusals happen before their first wait.
        secondRun.emplace(second->run(p, {}));
        // The row found here is the one being driven at this moment, so the rollback is aimed at a
        // live run.
        rollback.emplace(adopter.rollbackRun(blockingWait(runs->latestResumableRun(work))->id));
        analyzingSeen = analysis_live_holds::isAnalyzing(story.repository->liveAnalysisRuns(), chapters.at(0));
        Q_UNUSED(record);
    };
    const auto done = runAll(p);
    ASSERT_FALSE(done->error) << describeException(done->error).toStdString();
    // Without a single progress record neither task would exist, and taking their values below
    // would be undefined.
    ASSERT_TRUE(secondRun && rollback);
    const auto refusedRun = drive(std::move(*secondRun));
    const auto refusedRollback = drive(std::move(*rollback));
    ASSERT_TRUE(refusedRun->error && refusedRollback->error);
    // The refusals were decided while the first run was live. Driving the tasks now only brings
    // out the stored errors, although the hold is gone by this point.
    EXPECT_EQ(describeAnalysisError(refusedRun->error), QStringLiteral("全书分析正在进行"));
    EXPECT_EQ(describeAnalysisError(refusedRollback->error), QStringLiteral("分析仍在进行，暂不能撤销。"));
    EXPECT_TRUE(analyzingSeen);
    // The refused run left no row behind.
    EXPECT_EQ(blockingWait(runs->listRuns(work)).size(), 1);
    // Once the run ended a rollback goes through.
    EXPECT_FALSE(drive(adopter.rollbackRun(done->value->runId))->error);
}

} // namespace
