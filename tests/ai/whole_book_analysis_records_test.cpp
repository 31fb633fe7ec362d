/*
 * Checks the plain value types of a whole-book analysis: options with per-chapter quotas,
 * preflight, progress and metrics, plus the status names, prompt test and completion message that
 * go with them. No database or clock takes part; each test builds a value, or a table of inputs
 * and results, and compares what comes out. Stored forms are compared as complete JSON strings, so
 * key order, nulls and number formats count as part of the contract. Metrics get the closest look,
 * because they are read back from stored text, summed, and partly carried into a resumed run.
 */
#include "ai_test_support.h"

#include "features/ai/domain/whole_book_analysis_records.h"
#include "shared/domain/app_exception.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>

using namespace inkvale;
using namespace std::chrono_literals;
using inkvale::test::aiJson;

TEST(WholeBookAnalysisRecordsTest, QuotaFollowsTheWordCountBands) {
    // The seven caps stand in the same order as the per-chapter caps in the stored options:
    // characters, events, relationships, world facts, factions, power stages, foreshadowings. The
    // middle row, 5, 3, 2, 2, 2, 1, 2, equals the default options.
    const ChapterAnalysisQuota shortChapter{3, 2, 1, 1, 1, 1, 1};
    const ChapterAnalysisQuota usual{5, 3, 2, 2, 2, 1, 2};
    const ChapterAnalysisQuota longChapter{8, 5, 3, 3, 3, 2, 3};
    // Both edges of the middle band are probed: 1499 is still short, 1500 and 3000 are usual, and
    // 3001 is long. A negative count falls into the short band instead of failing.
    const struct {
        qint64 words;
        ChapterAnalysisQuota quota;
    } cases[] = {{-1, shortChapter},  {0, shortChapter}, {1499, shortChapter},
                 {1500, usual},       {3000, usual},     {3001, longChapter}};
    const WholeBookAnalysisOptions options;
    for (const auto &c : cases) EXPECT_EQ(options.quotaForWordCount(c.words), c.quota) << c.words;

    // Kinds are looked up by singular names. "worldFacts" is not one of them and gives no value at
    // all, which a caller can tell apart from a cap of zero.
    EXPECT_EQ(usual.capFor(QStringLiteral("world")), 2);
    EXPECT_EQ(usual.capFor(QStringLiteral("powerStage")), 1);
    EXPECT_EQ(usual.capFor(QStringLiteral("foreshadowing")), 2);
    EXPECT_EQ(usual.capFor(QStringLiteral("worldFacts")), std::nullopt);
}

TEST(WholeBookAnalysisRecordsTest, StoredFormsAreExact) {
    // The text is compared as a whole, so renaming or reordering a key fails here even when every
    // value is right.
    EXPECT_EQ(json::dump(WholeBookAnalysisOptions().toJson()),
              QStringLiteral(R"({"continuityWindow":5,"maxChapters":1000,"maxCharactersPerChapter":5,)"
                             R"("maxEventsPerChapter":3,"maxRelationshipsPerChapter":2,"maxWorldFactsPerChapter":2,)"
                             R"("maxFactionsPerChapter":2,"maxPowerStagesPerChapter":1,"maxForeshadowingsPerChapter":2})"));

    WholeBookAnalysisPreflight preflight;
    preflight.workId = QStringLiteral("w1");
    preflight.workTitle = QStringLiteral("长夜");
    preflight.totalChapters = 3;
    preflight.toAnalyzeChapterIds = {QStringLiteral("c1"), QStringLiteral("c2")};
    preflight.toAnalyzeChapterTitles = {QStringLiteral("第1章 起"), QStringLiteral("第2章 承")};
    preflight.skippedChapterIds = {QStringLiteral("c3")};
    preflight.missingPreviousSummaryChapterIds = {QStringLiteral("c2")};
    preflight.estimatedCalls = 4;
    // One microsecond short of 91 seconds. The stored form has whole seconds and cuts the rest
    // off, so 90 is expected where rounding would give 91.
    preflight.estimatedDuration = 90'999'999us;
    preflight.warnings = {QStringLiteral("章节较多")};
    preflight.hasRhythmBook = true;
    preflight.rhythmStageCount = 1;
    // Unset fields are still written: empty lists as [], counters as 0, and the missing cost and
    // resumable run as null. A reader can therefore rely on every key being present.
    EXPECT_EQ(json::dump(preflight.toJson()),
              QStringLiteral(R"({"workId":"w1","workTitle":"长夜","totalChapters":3,"toAnalyzeChapterIds":["c1","c2"],)"
                             R"("toAnalyzeChapterTitles":["第1章 起","第2章 承"],"skippedChapterIds":["c3"],)"
                             R"("continuityChapterIds":[],"insufficientChapterIds":[],"unreadableChapterIds":[],)"
                             R"("missingPreviousSummaryChapterIds":["c2"],"estimatedCalls":4,)"
                             R"("estimatedDurationSeconds":90,"estimatedCost":null,"warnings":["章节较多"],)"
                             R"("resumableRunId":null,"analyzedChapterCount":0,"rhythmBeatCount":0,)"
                             R"("rhythmStageCount":1,"hasRhythmBook":true,"uncoveredChapterCount":0})"));
    preflight.estimatedCost = AiNumber(1.5);
    preflight.resumableRunId = QStringLiteral("run-7");
    const QString withCost = json::dump(preflight.toJson());
    // The comma after the value belongs to the search text; without it a longer number such as
    // 1.57 would match too.
    EXPECT_TRUE(withCost.contains(QStringLiteral(R"("estimatedCost":1.5,)"))) << withCost.toStdString();
    EXPECT_TRUE(withCost.contains(QStringLiteral(R"("resumableRunId":"run-7",)"))) << withCost.toStdString();

    WholeBookAnalysisProgress progress;
    progress.phase = WholeBookAnalysisPhase::chapterAnalysis;
    progress.totalChapters = 10;
    progress.completedChapters = 2;
    // 59.9 seconds must be stored as 59, by the same cut to whole seconds as in the preflight.
    progress.elapsed = 59'900'000us;
    progress.currentChapterTitle = QStringLiteral("第三章");
    progress.message = QStringLiteral("正在分析");
    EXPECT_EQ(json::dump(progress.toJson()),
              QStringLiteral(R"({"phase":"chapterAnalysis","currentIndex":0,"totalChapters":10,"completedChapters":2,)"
                             R"("skippedChapters":0,"failedChapters":0,"charactersWritten":0,"eventsWritten":0,)"
                             R"("relationshipsWritten":0,"worldFactsWritten":0,"elapsedSeconds":59,)"
                             R"("currentChapterTitle":"第三章","message":"正在分析","estimatedRemainingSeconds":null})"));
    progress.estimatedRemaining = 120'500'000us;
    // The closing brace in the expected ending also proves that the remaining time is the last key
    // of the object. 120.5 seconds become 120.
    EXPECT_TRUE(json::dump(progress.toJson()).endsWith(QStringLiteral(R"("estimatedRemainingSeconds":120})")));
}

TEST(WholeBookAnalysisRecordsTest, MetricsReadTruncatesAndWritesCostBack) {
    // Reading is lenient about numbers and gaps: 7.9 becomes 7, 12.9 seconds become 12, null and
    // absent counters become 0, and an unknown key is passed over even though its value is a
    // string.
    const auto metrics = WholeBookAnalysisMetrics::fromJson(
        aiJson(R"({"analyzedChapters": 7.9, "modelCalls": 12, "factsFailed": null, "cost": 0.42,
                   "elapsedSeconds": 12.9, "unknownCounter": "x"})"));
    EXPECT_EQ(metrics.analyzedChapters, 7);
    EXPECT_EQ(metrics.modelCalls, 12);
    EXPECT_EQ(metrics.factsFailed, 0);
    EXPECT_EQ(metrics.elapsed, 12s);
    EXPECT_EQ(metrics.cost, AiNumber(0.42));
    // Writing gives the full set of counters, not just those that were read, and the unknown key
    // does not come back.
    EXPECT_EQ(json::dump(metrics.toJson()),
              QStringLiteral(R"({"analyzedChapters":7,"skippedChapters":0,"failedChapters":0,"evidenceValid":0,)"
                             R"("evidenceInvalid":0,"charactersCreated":0,"charactersUpdated":0,"eventsCreated":0,)"
                             R"("relationshipsChanged":0,"worldFactsCreated":0,"worldFactsUpdated":0,)"
                             R"("factionsWritten":0,"powerStagesWritten":0,"foreshadowingsWritten":0,)"
                             R"("duplicatesSkipped":0,"quotaSkipped":0,"factsFailed":0,"factsNeedsReview":0,)"
                             R"("chapterFactsAdded":0,"chapterFactsChanged":0,"chapterFactsRemoved":0,)"
                             R"("unchangedGraphSkipped":0,"identityConflicts":0,"beatSummariesWritten":0,)"
                             R"("stageSummariesWritten":0,"bookSummaryWritten":0,"nodeSummariesSkipped":0,)"
                             R"("nodeSummariesBlocked":0,"nodeSummariesFailed":0,"inputTokens":0,"outputTokens":0,)"
                             R"("modelCalls":12,"cost":0.42,"elapsedSeconds":12})"));

    // Every key read back, in order, and an integer cost stays an integer.
    WholeBookAnalysisMetrics full;
    qint64 next = 1;
    // Five counters spread over the record get 1 to 5, so two keys swapped between reading and
    // writing would break the equality below.
    for (qint64 *counter : {&full.analyzedChapters, &full.evidenceInvalid, &full.chapterFactsRemoved,
                            &full.bookSummaryWritten, &full.modelCalls})
        *counter = next++;
    full.cost = AiNumber(3);
    full.elapsed = 61s;
    EXPECT_EQ(WholeBookAnalysisMetrics::fromJson(full.toJson()), full);
    // The comma rules out a cost written as 3.0, which would mean that the integer had turned into
    // a floating-point number on the way.
    EXPECT_TRUE(json::dump(full.toJson()).contains(QStringLiteral(R"("cost":3,)")));

    EXPECT_EQ(WholeBookAnalysisMetrics::fromJson(Json::object()), WholeBookAnalysisMetrics());
    EXPECT_EQ(WholeBookAnalysisMetrics::fromJson(aiJson(R"({"cost": null})")).cost, AiNumber(0));

    // Null counts as zero, but a value of another type is an error: the string "3" is not parsed
    // and true is not taken as 1.
    for (const char *wrong : {R"({"cost": "x"})", R"({"modelCalls": "3"})", R"({"elapsedSeconds": true})",
                              R"({"inputTokens": [1]})"}) {
        try {
            WholeBookAnalysisMetrics::fromJson(aiJson(wrong));
            // Reached only when nothing was thrown. It records a failure without throwing, so the
            // remaining inputs are still tried.
            ADD_FAILURE() << wrong;
        } catch (const AppException &error) {
            EXPECT_EQ(error.code(), QStringLiteral("json_type_error")) << wrong;
        }
    }
}

TEST(WholeBookAnalysisRecordsTest, MetricsAddEveryCounterAndAResumeCarriesOverOnlyItsOwn) {
    // Every counter set to a distinct value, through the stored form so none is missed.
    Json stored = WholeBookAnalysisMetrics().toJson();
    qint64 next = 1;
    // The loop numbers the keys in stored order, which gives modelCalls 32. It also overwrites
    // cost and elapsedSeconds, so those two get their own values afterwards.
    for (auto it = stored.begin(); it != stored.end(); ++it) *it = next++;
    // One half has an exact binary form, so doubling it brings in no rounding error.
    stored["cost"] = 0.5;
    stored["elapsedSeconds"] = 90;
    const WholeBookAnalysisMetrics run = WholeBookAnalysisMetrics::fromJson(stored);

    WholeBookAnalysisMetrics sum = run;
    sum += run;
    const Json summed = sum.toJson();
    // A counter forgotten in the addition would keep its single value and fail under its own key.
    // The elapsed time goes through the same check, from 90 to 180 seconds.
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        // Read as an integer, a cost of 0.5 would be cut to 0 while its sum reads as 1, so the
        // cost is compared as a double after the loop.
        if (it.key() == "cost") continue;
        EXPECT_EQ(summed.at(it.key()).get<qint64>(), it->get<qint64>() * 2) << it.key();
    }
    EXPECT_DOUBLE_EQ(sum.cost.toDouble(), 1.0);

    // Hostile stored counters stop at the 64-bit range.
    WholeBookAnalysisMetrics huge;
    huge.modelCalls = std::numeric_limits<qint64>::max();
    // The run adds 32 model calls to a counter already at its maximum. A plain signed addition
    // would overflow, which is undefined behaviour; the sum has to stay at the maximum.
    huge += run;
    EXPECT_EQ(huge.modelCalls, std::numeric_limits<qint64>::max());

    // A resume keeps the skipped chapters, the fact counters, the tokens and the cost.
    const std::set<std::string> carried{
        "skippedChapters",     "charactersCreated",     "charactersUpdated", "eventsCreated",
        "relationshipsChanged", "worldFactsCreated",    "worldFactsUpdated", "factionsWritten",
        "powerStagesWritten",  "foreshadowingsWritten", "duplicatesSkipped", "quotaSkipped",
        "factsFailed",         "factsNeedsReview",      "chapterFactsAdded", "chapterFactsChanged",
        "chapterFactsRemoved", "unchangedGraphSkipped", "identityConflicts", "inputTokens",
        "outputTokens",        "cost"};
    const Json kept = run.carriedOver().toJson();
    // The loop goes over all stored keys, not over the carried set, so a counter kept by mistake
    // is noticed as well as one lost. Analysed and failed chapters, model calls and elapsed time
    // are among those that must return to zero.
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        EXPECT_EQ(*it, carried.count(it.key()) ? stored.at(it.key()) : Json(0)) << it.key();
    }
}

TEST(WholeBookAnalysisRecordsTest, FractionStatusAndPromptTest) {
    // Completed, skipped and failed chapters all count as passed: (2 + 1 + 1) / 10 gives 0.4. In
    // the last row 6 of 4 would give 1.5 and is held at 1; a total of zero or less gives 0 instead
    // of a division.
    const struct {
        qint64 total, completed, skipped, failed;
        double fraction;
    } fractions[] = {{0, 3, 0, 0, 0}, {-1, 0, 0, 0, 0}, {10, 2, 1, 1, 0.4}, {4, 3, 2, 1, 1}};
    for (const auto &c : fractions) {
        WholeBookAnalysisProgress progress;
        progress.totalChapters = c.total;
        progress.completedChapters = c.completed;
        progress.skippedChapters = c.skipped;
        progress.failedChapters = c.failed;
        EXPECT_DOUBLE_EQ(progress.fraction(), c.fraction) << c.total;
    }

    using Status = WholeBookAnalysisRunStatus;
    EXPECT_EQ(wholeBookAnalysisRunStatusFromName(QStringLiteral("cancelled")), Status::cancelled);
    EXPECT_EQ(wholeBookAnalysisRunStatusFromName(QStringLiteral("paused")), Status::paused);
    // An empty or unknown name falls back to pending. Names are matched with their case, so
    // "Running" is unknown too.
    EXPECT_EQ(wholeBookAnalysisRunStatusFromName(QString()), Status::pending);
    EXPECT_EQ(wholeBookAnalysisRunStatusFromName(QStringLiteral("Running")), Status::pending);

    EXPECT_FALSE(isCurrentWholeBookAnalysisPrompt(std::nullopt));
    // The opening of the marker alone is not enough; the contract named after it has to be there
    // as well.
    EXPECT_FALSE(isCurrentWholeBookAnalysisPrompt(QStringLiteral("【MVP_ANALYZER:")));
    EXPECT_TRUE(isCurrentWholeBookAnalysisPrompt(wholeBookAnalysisPromptMarker() + QStringLiteral("\n正文")));
    // Only the prefix counts: a later prompt version of the same contract is still current.
    EXPECT_TRUE(isCurrentWholeBookAnalysisPrompt(
        QStringLiteral("系统\n【MVP_ANALYZER:chapter_analysis_mvp_1|PROMPT:analyze_chapter.v9|SCHEMA:4】")));
}

TEST(WholeBookAnalysisRecordsTest, ChapterCompletionMessage) {
    // Passed in with every row, and expected back unchanged when the chapter number lies outside 1
    // to 20.
    const QString fallback = QStringLiteral("第21章分析完成");
    const struct {
        qint64 chapter, created, updated, review, relationships, worldCreated, worldUpdated;
        QString expected;
    } cases[] = {
        // The graph wording is for the opening 20 chapters only.
        {21, 2, 0, 1, 0, 0, 0, fallback},
        {0, 2, 0, 1, 0, 0, 0, fallback},
        {3, 0, 0, 0, 0, 0, 0, QStringLiteral("第 3 章概要已更新，尚无新增图谱事实")},
        {3, 2, 0, 1, 0, 0, 0, QStringLiteral("第 3 章：图谱已更新 2 项，待审核 1 项")},
        {3, 0, 0, 1, 0, 0, 0, QStringLiteral("第 3 章：图谱已更新 0 项，待审核 1 项")},
        {20, 1, 2, 0, 3, 4, 5, QStringLiteral("第 20 章：图谱已更新 15 项，待审核 0 项")},
    };
    for (const auto &c : cases) {
        // The order of arguments differs from that of the table: the fallback comes fourth, before
        // the review count. In the last row 1 + 2 + 3 + 4 + 5 gives the 15 updated items, while
        // items for review are counted apart.
        EXPECT_EQ(chapterGraphCompletionMessage(c.chapter, c.created, c.updated, fallback, c.review, c.relationships,
                                                c.worldCreated, c.worldUpdated),
                  c.expected)
            << c.chapter;
    }
}
