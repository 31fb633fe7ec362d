/*
 * These tests drive the analysis of one chapter at a time against a scripted fake back end. A call
 * to the runner goes through its retry loop, reaches the back end as HTTP requests, and leaves its
 * trace in the waits, the progress records, the run's items and the database. A test therefore
 * scripts its replies first, then drives the call, then reads those traces. The later tests cover
 * how errors are classed, what the prompt contains and the registry of analyses under way.
 */
#include "whole_book_run_fixture.h"

#include "app/platform/app_tasks.h"
#include "features/ai/data/ai_error_feedback.h"
#include "data/database/story_suggestions_table.h"
#include "features/ai/domain/ai_assist_context_recipe.h"
#include "features/ai/prompt/prompt_budget_enforcer.h"
#include "features/story/domain/foreshadowing.h"
#include "features/story/data/analysis_live_holds.h"

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// The body holds nothing but a code, and the tests expect that same string back as the reason of
// the failure.
LoopbackHttpServer::Reply gatewayError(int status, const char *code) {
    return LoopbackHttpServer::Reply::json(status, Json{{"code", code}});
}

// The message of the state error the call raises, or nothing.
template <typename F> QString stateErrorOf(F call) {
    // The result is dropped at once, so a lease that was wrongly granted does not outlive the
    // call.
    try {
        (void)call();
    } catch (const StateError &error) {
        return error.message();
    }
    // An empty string means no StateError came. It cannot equal an expected message, so the
    // comparison fails. Exceptions of other types pass through to the test.
    return {};
}

// Every test starts with a book of three chapters and a run row already stored, but no run loop is
// started. The tests can therefore call the retry step for a single chapter and still have a run
// to record items under.
class WholeBookChapterAnalysisTest : public WholeBookRunFixture {
protected:
    void SetUp() override {
        makeBook(3);
        runner = makeRunner();
        run = blockingWait(runs->createRun(preflight(), work));
        // Filled in by hand, as no run loop has counted the chapters here.
        counters.totalChapters = 3;
    }

    // Takes the chapter's number from 1, so chapter 2 is chapters.at(1). A number outside the book
    // would index past the list.
    StoryChapter chapterRow(int number) { return blockingWait(story.repository->getChapterOrThrow(chapters.at(number - 1))); }

    // Analyses chapter `number` (its index number − 1) with a previous summary.
    std::shared_ptr<Driven<WholeBookAnalysisRunner::ChapterWriteResult>> analyse(int number,
                                                                                 const QString &previous = QStringLiteral("前章概要")) {
        // The row is read anew on each call, so a change a test has just made with SQL, such as a
        // blanked summary, is what gets analysed.
        const StoryChapter chapter = chapterRow(number);
        return drive(runner->_analyzeChapterWithRetry(chapter, previous, QStringLiteral("standard"), run, work, counters,
                                                      number - 1, recorder()));
    }

    // Gives one entry per item without merging duplicates, so comparing with a list of one id also
    // proves that the item was recorded once. An item without a chapter id shows up as an empty
    // string instead of vanishing.
    QStringList summaryItems() {
        QStringList out;
        for (const AiAnalysisRunItem &item : items(run.id)) {
            if (item.kind == QLatin1String("chapter_summary")) out << item.chapterId.value_or(QString());
        }
        return out;
    }

    AiAnalysisRun run;
    WholeBookAnalysisRunner::Counters counters;
};

TEST_F(WholeBookChapterAnalysisTest, TransientErrorsAreRetriedAsOneOperationAfterTwoAndSixSeconds) {
    // Only two failures are scripted. The third request gets the back end's ordinary answer, which
    // is why the call succeeds.
    backEnd.script(QStringLiteral("POST"), fakeai::jsonPath,
                   {gatewayError(503, "upstream_timeout"), gatewayError(503, "upstream_timeout")});
    const auto done = analyse(2);
    ASSERT_FALSE(done->error) << describeException(done->error).toStdString();
    // Waits are in milliseconds, while the messages below give the same pauses in seconds.
    EXPECT_EQ(done->waits, (QList<qint64>{2000, 6000}));
    EXPECT_EQ(messages(), (QStringList{QStringLiteral("第 2 章失败（upstream_timeout），1/2 次重试将于 2s 后开始"),
                                       QStringLiteral("第 2 章失败（upstream_timeout），2/2 次重试将于 6s 后开始")}));
    EXPECT_EQ(records.first().phase, WholeBookAnalysisPhase::chapterAnalysis);
    // The index counts from 0, so chapter 2 reports 1.
    EXPECT_EQ(records.first().currentIndex, 1);

    const QList<FakeRequest> requests = analysisRequests();
    ASSERT_EQ(requests.size(), 3);
    for (const FakeRequest &request : requests) {
        // The key must stay the same across attempts. With a new key, a back end could not tell a
        // retry from a second operation.
        EXPECT_EQ(request.header("Idempotency-Key"), requests.first().header("Idempotency-Key"));
    }
    // The defaults given to value() below differ from the expected values, so a missing field
    // fails the check.
    const Json &body = *requests.last().json;
    EXPECT_EQ(body.value("qualityTier", std::string()), "standard");
    EXPECT_DOUBLE_EQ(body.value("temperature", 0.0), 0.2);
    // A limit of 0 would stop every answer at a gateway that honours it.
    EXPECT_FALSE(body.contains("limits"));

    // The cost and tokens are those of the one answered attempt, and the two failed ones add
    // nothing.
    const WholeBookAnalysisRunner::ChapterWriteResult &result = *done->value;
    EXPECT_DOUBLE_EQ(result.cost.toDouble(), 1.5);
    EXPECT_EQ(result.inputTokens, 812);
    EXPECT_EQ(result.outputTokens, 95);
    EXPECT_EQ(result.charactersCreated, 2);

    // Every suggestion of the chapter carries the prompt note.
    const QList<StorySuggestion> rows = blockingWait(story.database->storySuggestions().selectWhere(
        *story.database, QStringLiteral("\"chapter_id\" = ?"), SqlArgs{SqlValue(chapters.at(1))}));
    // Without this check an empty result would skip the loop and the test would pass having
    // checked no note.
    ASSERT_FALSE(rows.isEmpty());
    for (const StorySuggestion &row : rows) {
        // The note tells that a previous summary was sent, which holds because analyse() passes
        // one by default.
        EXPECT_TRUE(row.promptJson.contains(QStringLiteral("整书增量分析：第2章；已带前章摘要"))) << row.promptJson.toStdString();
    }
}

TEST_F(WholeBookChapterAnalysisTest, WhatIsNotRetried) {
    const struct {
        const char *name;
        QList<LoopbackHttpServer::Reply> replies;
        // The case that sets this must stay last: it removes chapter 3, which each case reads at
        // its start.
        bool deleteChapter;
        int requests;
        // There is a wait between attempts but none after the last. Three timeouts thus give three
        // requests and two waits, and the third failure is the one reported.
        QList<qint64> waits;
        QString reason;
        // Says whether the error should end the whole run. Missing credits or a missing sign-in
        // would hit every later chapter too, while a timeout or a deleted chapter concerns this
        // one.
        bool fatal;
    } cases[] = {
        {"three timeouts",
         {gatewayError(503, "upstream_timeout"), gatewayError(503, "upstream_timeout"), gatewayError(503, "upstream_timeout")},
         false, 3, {2000, 6000}, QStringLiteral("upstream_timeout"), false},
        {"no credits", {gatewayError(402, "insufficient_credits")}, false, 1, {}, QStringLiteral("insufficient_credits"), true},
        {"signed out", {gatewayError(401, "unauthorized")}, false, 1, {}, QStringLiteral("unauthorized"), true},
        {"another gateway code", {gatewayError(500, "ai_request_failed")}, false, 1, {}, QStringLiteral("ai_request_failed"),
         false},
        {"a deleted chapter", {}, true, 0, {}, QStringLiteral("No element"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Replies, requests and records from the case before would otherwise be counted in this
        // one.
        backEnd.clearScripts();
        backEnd.clearLog();
        records.clear();
        if (!c.replies.isEmpty()) backEnd.script(QStringLiteral("POST"), fakeai::jsonPath, c.replies);
        // Read before the deletion, so the runner gets a copy of a row that is gone. The expected
        // count of 0 requests shows that it notices before sending anything.
        const StoryChapter chapter = chapterRow(3);
        if (c.deleteChapter) blockingWait(story.repository->deleteChapter(chapter.id));
        // Not through analyse(), which would read the deleted row again and throw in the test
        // itself. Index 2 belongs to chapter 3.
        const auto done = drive(runner->_analyzeChapterWithRetry(chapter, QString(), QStringLiteral("standard"), run,
                                                                 work, counters, 2, recorder()));
        ASSERT_TRUE(done->error);
        EXPECT_EQ(analysisRequests().size(), c.requests);
        EXPECT_EQ(done->waits, c.waits);
        // Each wait is announced by one progress record, so a case without retries leaves none.
        EXPECT_EQ(records.size(), c.waits.size());
        EXPECT_EQ(describeAnalysisError(done->error), c.reason);
        EXPECT_EQ(isWholeBookRunFatalError(done->error), c.fatal);
    }
}

TEST_F(WholeBookChapterAnalysisTest, APauseDuringTheFirstWaitSendsNoFurtherAttempt) {
    backEnd.script(QStringLiteral("POST"), fakeai::jsonPath, {gatewayError(503, "upstream_timeout")});
    // The first record is the retry notice, so the pause is set as soon as the retry is announced.
    // With only one failure scripted, a second attempt would be answered normally and show up as a
    // second request.
    onRecord = [this](const WholeBookAnalysisProgress &) { runner->pause(); };
    const auto done = analyse(2);
    ASSERT_TRUE(done->error);
    bool interrupted = false;
    // The type of a stored exception can only be told by throwing it again. Any other type is
    // swallowed and leaves the flag false, which fails the check below.
    try {
        std::rethrow_exception(done->error);
    } catch (const WholeBookAnalysisRunner::ChapterInterrupted &) {
        interrupted = true;
    } catch (...) {
    }
    EXPECT_TRUE(interrupted);
    EXPECT_EQ(analysisRequests().size(), 1);
    EXPECT_EQ(done->waits, QList<qint64>{2000});
}

TEST_F(WholeBookChapterAnalysisTest, ErrorCodesAndTheirClasses) {
    const struct {
        // Exceptions of unrelated types fit one table as exception_ptr. The last row is a
        // StateError whose text is a transient code: the type decides, so it gets the general code
        // and is not transient.
        std::exception_ptr error;
        QString code;
        bool fatal;
        bool transient;
    } cases[] = {
        {std::make_exception_ptr(AiInsufficientPointsException()), QStringLiteral("insufficient_credits"), true, false},
        {std::make_exception_ptr(AiAuthRequiredException()), QStringLiteral("unauthorized"), true, false},
        {std::make_exception_ptr(AiGatewayException(QStringLiteral("unauthorized"))), QStringLiteral("unauthorized"), true,
         false},
        {std::make_exception_ptr(AiGatewayException(QStringLiteral("operation_in_progress"))),
         QStringLiteral("operation_in_progress"), false, true},
        {std::make_exception_ptr(AiGatewayException(QStringLiteral("ai_stream_missing_terminal"))),
         QStringLiteral("ai_stream_missing_terminal"), false, true},
        {std::make_exception_ptr(AiGatewayException(QStringLiteral("upstream_rejected"))),
         QStringLiteral("upstream_rejected"), false, false},
        {std::make_exception_ptr(StateError(QStringLiteral("upstream_timeout"))), QStringLiteral("ai_request_failed"), false,
         false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(analysisAiErrorCode(c.error), c.code);
        EXPECT_EQ(isWholeBookRunFatalError(c.error), c.fatal) << c.code.toStdString();
        EXPECT_EQ(isTransientAiError(c.error), c.transient) << c.code.toStdString();
    }
}

TEST_F(WholeBookChapterAnalysisTest, AFilledSummaryIsRecordedOnceWithItsChangeAndAnAnswerWithoutBillingCostsNothing) {
    // Chapter 1 has no summary: the mapper fills it and records the item in its transaction.
    story.exec(QStringLiteral("UPDATE story_chapters SET summary = '', summary_source = 'ai' WHERE id = ?"),
               {SqlValue(chapters.at(0))});
    // The answer holds a summary but no billing, so cost and both token counts must come out as 0
    // and not as an error.
    const Json data{{"chapter", Json{{"summary", "林舟在雨夜推开木门。"}}}};
    backEnd.script(QStringLiteral("POST"), fakeai::jsonPath,
                   {LoopbackHttpServer::Reply::json(200, Json{{"ok", true}, {"data", data}})});
    const auto first = analyse(1, QString());
    ASSERT_FALSE(first->error) << describeException(first->error).toStdString();
    EXPECT_EQ(first->value->cost.toDouble(), 0.0);
    EXPECT_EQ(first->value->inputTokens, 0);
    EXPECT_EQ(first->value->outputTokens, 0);
    EXPECT_EQ(summaryItems(), QStringList{chapters.at(0)});
    AiAnalysisRunItem item;
    for (const AiAnalysisRunItem &candidate : items(run.id)) {
        if (candidate.kind == QLatin1String("chapter_summary")) item = candidate;
    }
    EXPECT_EQ(item.action, QStringLiteral("update"));
    EXPECT_EQ(item.after()["summary"], "林舟在雨夜推开木门。");
    EXPECT_EQ(item.after()["summarySource"], "ai");
    // The item keeps the old empty text beside the new one, so that the change can be undone.
    EXPECT_EQ(WholeBookAnalysisRepository::decodeJson(item.beforeJson)["summary"], "");

    // Chapter 2 keeps its own summary: no item.
    const auto second = analyse(2);
    ASSERT_FALSE(second->error);
    EXPECT_EQ(summaryItems(), QStringList{chapters.at(0)});
}

// An English chapter's analysis prompt names the chapter's language, as the writing prompts
// do; a Chinese chapter's has no such line.
TEST_F(WholeBookChapterAnalysisTest, TheAnalysisPromptOfAnEnglishChapterNamesItsLanguage) {
    QString prose;
    // Twelve repeats of 73 characters give 876 characters of English prose.
    for (int i = 0; i < 12; ++i) prose += QStringLiteral("Rain fell on the harbour all night, and the watchmen kept to their huts. ");
    chapters << story.addChapter(work, QStringLiteral("Harbour Rain"), prose);
    // Looks at the latest analysis request only, so each check has to come before the next
    // analysis. The first message is the system prompt.
    const auto systemOfLast = [this] {
        const FakeRequest request = analysisRequests().last();
        return json::toQString((*request.json)["messages"][0]["content"].get<std::string>());
    };
    ASSERT_TRUE(analyse(4)->value);
    EXPECT_TRUE(systemOfLast().contains(QStringLiteral("【语言】本章正文是英文"))) << systemOfLast().toStdString();
    ASSERT_TRUE(analyse(1)->value);
    // Looks for the marker alone, so a line naming any language would fail here.
    EXPECT_FALSE(systemOfLast().contains(QStringLiteral("【语言】"))) << systemOfLast().toStdString();
}

TEST_F(WholeBookChapterAnalysisTest, OptionalContextIsCutToTheRecipesBudget) {
    // Planted foreshadowing is optional context that reaches the prompt whole: far more of it
    // than the budget leaves room for beside what every analysis sends.
    for (int i = 0; i < 12; ++i) {
        ForeshadowingEntry entry;
        entry.status = ForeshadowingStatus::planted;
        // Twelve entries of 400 characters add 4800 characters of optional text to the prompt.
        story.addBlock(work, QStringLiteral("foreshadowing"), QStringLiteral("伏笔%1").arg(i), QString(400, u'伏'),
                       entry.toPayload());
    }
    const auto sentTokens = [this](int number, qint64 budget) {
        // Starts from the action's default recipe so that the two measurements differ in the
        // budget, not in other settings.
        AiAssistContextRecipe recipe = AiAssistContextRecipe::defaultsFor(WholeBookAnalysisRunner::analyzeAction);
        recipe.tokenBudget = budget;
        blockingWait(config->saveAssistRecipes(AiAssistRecipeMap{recipe}));
        const auto done = analyse(number);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda has to
        // return a number.
        EXPECT_FALSE(done->error) << describeException(done->error).toStdString();
        QList<ChatMessage> sent;
        // Held here: a loop over a member of a temporary list would read freed memory.
        const QList<FakeRequest> requests = analysisRequests();
        for (const Json &message : requests.last().json->at("messages")) {
            sent.append(ChatMessage{json::toQString(message.value("role", std::string())),
                                    json::toQString(message.value("content", std::string()))});
        }
        return PromptBudgetEnforcer::measure(sent);
    };
    // The unlimited prompt must exceed this figure first. Otherwise the second check could pass
    // without anything having been cut.
    constexpr qint64 budget = 4000;
    // No budget: everything goes.
    EXPECT_GT(sentTokens(2, 0), budget);
    EXPECT_LE(sentTokens(3, budget), budget);
}

TEST_F(WholeBookChapterAnalysisTest, TheLiveRegistryHoldsWorksNodesAndChaptersUnderAnalysis) {
    AnalysisLiveRuns &registry = story.repository->liveAnalysisRuns();
    {
        // The lease must be kept in a named variable: the hold lasts as long as the lease, and the
        // closing brace ends all three.
        const AnalysisLiveRuns::Lease held = analysis_live_holds::holdWork(registry, work);
        EXPECT_EQ(stateErrorOf([&] { return analysis_live_holds::holdWork(registry, work); }),
                  QStringLiteral("全书分析正在进行"));
        const AnalysisLiveRuns::Lease node = analysis_live_holds::holdNode(registry, QStringLiteral("n1"));
        EXPECT_EQ(stateErrorOf([&] { return analysis_live_holds::holdNode(registry, QStringLiteral("n1")); }),
                  QStringLiteral("该节点正在总结"));
        const AnalysisLiveRuns::Lease analyzing = analysis_live_holds::markAnalyzing(registry, chapters.at(0));
        const auto statuses = blockingWait(story.repository->getChapterAnalysisStatuses(chapters));
        EXPECT_EQ(statuses.value(chapters.at(0)).state, ChapterAnalysisState::analyzing);
        // Holding the work does not mark its chapters. Only the chapter marked by itself reads as
        // analyzing.
        EXPECT_EQ(statuses.value(chapters.at(1)).state, ChapterAnalysisState::unanalyzed);
        // No run id is a work's key.
        EXPECT_FALSE(registry.isLive(work));
    }
    EXPECT_FALSE(analysis_live_holds::isWorkHeld(registry, work));
    // This would throw if the earlier hold were still in place.
    const AnalysisLiveRuns::Lease again = analysis_live_holds::holdWork(registry, work);
    EXPECT_EQ(blockingWait(story.repository->getChapterAnalysisStatuses(chapters)).value(chapters.at(0)).state,
              ChapterAnalysisState::unanalyzed);
}

} // namespace
