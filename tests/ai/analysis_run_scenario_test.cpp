#include "whole_book_run_fixture.h"

#include "app/platform/app_tasks.h"
#include "data/database/story_suggestions_table.h"
#include "features/ai/data/analysis_history_service.h"
#include "features/ai/data/book_analysis_auto_adopter.h"
#include "features/ai/presentation/ai_generation_flow_support.h"
#include "features/ai/presentation/analysis_history_page.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace inkvale::test {
namespace {

// A run, its rollback and a run again on one real database, with the result sheet, the
// history card and the history detail of the run read side by side.
class AnalysisRunScenarioTest : public WholeBookFlowFixture {
protected:
    AnalysisRunScenarioTest()
        : adopter(std::make_shared<BookAnalysisAutoAdopter>(story.repository, runs)),
          history(std::make_shared<AnalysisHistoryService>(runs, adopter, story.repository)) {}

    // The book has no outline and no world graph yet: its factions and power stages are off,
    // as the run's preview says, so the run writes none of them.
    void layOut() {
        makeBook(21, {2, 5, 9});
        const QString lead = story.addBlock(work, QStringLiteral("character"), QStringLiteral("林舟"), QStringLiteral("船医"),
                                            Json{{"roleTier", "lead"}});
        const QString bond = story.addGraph(work, QStringLiteral("bond"));
        story.addNode(bond, QStringLiteral("bond_character"), QStringLiteral("林舟"),
                      Json{{"characterBlockId", json::toStd(lead)}, {"relationshipType", "旧友"}}, 1, lead);
    }

    AiAnalysisRun runToTheEnd() {
        runner = makeRunner(false);
        const auto done = drive(runner->run(preflight(), recorder()));
        EXPECT_FALSE(done->error) << describeException(done->error).toStdString();
        EXPECT_EQ(done->value->status, WholeBookAnalysisRunStatus::completed);
        return row(done->value->runId);
    }

    qint64 count(const QString &sql, const QString &argument = {}) {
        return story.count(sql, argument.isEmpty() ? SqlArgs{} : SqlArgs{SqlValue(argument)});
    }
    qint64 analysedChapters() {
        const QHash<QString, ChapterAnalysisStatusSnapshot> statuses =
            blockingWait(story.repository->getChapterAnalysisStatuses(chapters));
        qint64 n = 0;
        for (const ChapterAnalysisStatusSnapshot &status : statuses) n += status.state == ChapterAnalysisState::analyzed;
        return n;
    }
    WholeBookAnalysisMetrics storedMetrics(const QString &runId) {
        return WholeBookAnalysisMetrics::fromJson(WholeBookAnalysisRepository::decodeJson(row(runId).metricsJson));
    }
    // The rows a run wrote, without ids, times or revisions: what a second run must write again.
    QString writtenShape() {
        return story.rows({QStringLiteral("SELECT kind, title, summary FROM story_blocks ORDER BY kind, title, summary"),
                           QStringLiteral("SELECT title, summary, summary_source FROM story_chapters ORDER BY title"),
                           QStringLiteral("SELECT kind, title FROM story_graphs ORDER BY kind, title"),
                           QStringLiteral("SELECT node_type, label FROM story_graph_nodes ORDER BY node_type, label")});
    }

    std::shared_ptr<BookAnalysisAutoAdopter> adopter;
    std::shared_ptr<AnalysisHistoryService> history;
};

TEST_F(AnalysisRunScenarioTest, ARollbackLeavesTheBookAsBeforeAndTheSameRunAgainWritesTheSameAndCountsAgree) {
    layOut();
    const QString before = story.rollbackRows();

    const AiAnalysisRun first = runToTheEnd();
    EXPECT_EQ(analysisRequests().size(), 21);
    const QString afterFirst = writtenShape();
    // The run brought what the rollback has to take back: fact cards, projections, proposals
    // in the inbox and "analysed" chapters; no faction, so no world graph to hold one.
    EXPECT_EQ(storedMetrics(first.id).factionsWritten, 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM story_blocks WHERE kind IN ('faction_faction', 'faction_region')")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM story_chapter_cards")), 21);
    EXPECT_GT(count(QStringLiteral("SELECT COUNT(*) FROM story_projections")), 0);
    EXPECT_FALSE(blockingWait(history->pendingSuggestions(work)).isEmpty());
    EXPECT_EQ(analysedChapters(), 21);

    const RollbackReport report = blockingWait(adopter->rollbackRun(first.id));
    EXPECT_GT(report.rolledBack, 0);
    EXPECT_EQ(report.kept, 0);
    EXPECT_EQ(report.failed, 0);
    EXPECT_EQ(story.rollbackRows(), before) << storyRowsDiff(before, story.rollbackRows());
    EXPECT_TRUE(blockingWait(history->pendingSuggestions(work)).isEmpty());
    EXPECT_EQ(analysedChapters(), 0);
    // Kept in the history as superseded, none deleted.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM story_suggestions WHERE status <> 'superseded'")), 0);
    EXPECT_GT(count(QStringLiteral("SELECT COUNT(*) FROM story_suggestions")), 0);
    EXPECT_EQ(row(first.id).status, QStringLiteral("rolledBack"));
    const AnalysisRunTile rolledBack(row(first.id), false, false, {});
    EXPECT_TRUE(rolledBack.titleText().contains(QStringLiteral(" · Rolled back · "))) << rolledBack.titleText().toStdString();

    // Run again through the flow, as the author would: every chapter analysed and billed once,
    // and the same writes as the first time.
    backEnd.clearLog();
    auto done = open();
    QPushButton *start = waitFor(QStringLiteral("whole-book-preflight-start"));
    ASSERT_TRUE(start);
    start->click();
    QPushButton *close = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (close = window.findChild<QPushButton *>(QStringLiteral("whole-book-result-close"))); },
                          60000));
    QStringList sheet;
    for (QLabel *label : window.findChild<QWidget *>(QStringLiteral("whole-book-result-summary"))->findChildren<QLabel *>()) {
        sheet << label->text();
    }
    close->click();
    ASSERT_TRUE(waitUntil([&] { return *done; }));
    EXPECT_EQ(analysisRequests().size(), 21);
    EXPECT_EQ(writtenShape(), afterFirst);

    const QList<AiAnalysisRun> all = blockingWait(runs->listRuns(work));
    ASSERT_EQ(all.size(), 2);
    const AiAnalysisRun second = all.first();
    const WholeBookAnalysisMetrics m = storedMetrics(second.id);
    EXPECT_EQ(m.charactersCreated, storedMetrics(first.id).charactersCreated);
    // What the database holds is what every view says.
    const qint64 newCharacters =
        count(QStringLiteral("SELECT COUNT(*) FROM story_blocks WHERE kind = 'character' AND source_type <> 'manual'"));
    const qint64 newEvents = count(QStringLiteral("SELECT COUNT(*) FROM story_blocks WHERE kind = 'event'"));
    ASSERT_GT(newCharacters, 0);
    EXPECT_EQ(m.charactersCreated, newCharacters);
    EXPECT_EQ(m.eventsCreated, newEvents);
    const qint64 characters = m.charactersCreated + m.charactersUpdated;
    const qint64 world = m.worldFactsCreated + m.worldFactsUpdated;

    ASSERT_EQ(sheet.size(), 2);
    EXPECT_TRUE(sheet.at(1).startsWith(QStringLiteral("Characters %1").arg(characters))) << sheet.at(1).toStdString();
    EXPECT_TRUE(sheet.at(1).contains(QStringLiteral(" · Events %1 · ").arg(m.eventsCreated))) << sheet.at(1).toStdString();
    const AnalysisRunTile card(second, false, false, {});
    EXPECT_TRUE(card.subtitleText().contains(QStringLiteral("characters %1 · events %2 · world facts %3")
                                                 .arg(characters)
                                                 .arg(m.eventsCreated)
                                                 .arg(world)))
        << card.subtitleText().toStdString();
    AnalysisRunDetails detail(second, runs, {});
    ASSERT_TRUE(waitUntil([&] { return !detail.loading(); }));
    const QStringList lines = detail.lines();
    EXPECT_TRUE(lines.contains(QStringLiteral("Facts: characters %1 new, %2 updated · events %3 · world facts %4 new, %5 "
                                              "updated · relationships %6")
                                   .arg(m.charactersCreated)
                                   .arg(m.charactersUpdated)
                                   .arg(m.eventsCreated)
                                   .arg(m.worldFactsCreated)
                                   .arg(m.worldFactsUpdated)
                                   .arg(m.relationshipsChanged)))
        << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Characters: %1").arg(characters))) << lines.join(QLatin1Char('\n')).toStdString();
    for (const QString &line : lines) EXPECT_FALSE(line.startsWith(QStringLiteral("Error"))) << line.toStdString();

    // The author rewrites one character the second run created: the rollback keeps it, says
    // so, and leaves everything else as before the first run.
    const QString edited = story.rows({QStringLiteral(
        "SELECT id FROM story_blocks WHERE kind = 'character' AND source_type <> 'manual' ORDER BY id LIMIT 1")}).trimmed();
    blockingWait(story.repository->updateBlock(edited, std::nullopt, std::nullopt, QStringLiteral("作者改写的人物"), std::nullopt));
    const RollbackReport again = blockingWait(adopter->rollbackRun(second.id));
    EXPECT_EQ(again.kept, 1);
    EXPECT_TRUE(aiFlowRollbackText(again).endsWith(QStringLiteral("; 1 kept because you edited them")))
        << aiFlowRollbackText(again).toStdString();
    EXPECT_TRUE(blockingWait(story.repository->getBlock(edited)));
    blockingWait(story.repository->deleteBlockCascade(edited));
    EXPECT_EQ(story.rollbackRows(), before) << storyRowsDiff(before, story.rollbackRows());
}

// The author keeps one entry a run wrote and rolls the run back: the next run analyses that
// entry's chapter again like every other, and its counts are the requests it sent.
TEST_F(AnalysisRunScenarioTest, AChapterWhoseEntryWasKeptInARollbackIsAnalysedAgain) {
    makeBook(4, {1, 2, 3, 4});
    const AiAnalysisRun first = runToTheEnd();
    ASSERT_EQ(analysisRequests().size(), 4);
    QString edited;
    QString chapter;
    for (const AiAnalysisRunItem &item : items(first.id)) {
        if (item.kind == QLatin1String("event") && item.action == QLatin1String("create") && item.chapterId == chapters.at(1)) {
            edited = item.targetId.value_or(QString());
            chapter = *item.chapterId;
            break;
        }
    }
    ASSERT_FALSE(edited.isEmpty()) << itemKinds(first.id).join(QLatin1Char(' ')).toStdString();
    blockingWait(story.repository->updateBlock(edited, std::nullopt, std::nullopt, QStringLiteral("作者改写的事件"), std::nullopt));
    EXPECT_EQ(blockingWait(adopter->rollbackRun(first.id)).kept, 1);
    EXPECT_EQ(analysedChapters(), 0);
    EXPECT_EQ(preflight().toAnalyzeChapterIds, chapters);

    backEnd.clearLog();
    records.clear();
    const AiAnalysisRun second = runToTheEnd();
    EXPECT_EQ(analysisRequests().size(), 4) << "every chapter is sent again";
    EXPECT_EQ(storedMetrics(second.id).analyzedChapters, 4);
    EXPECT_EQ(analysedChapters(), 4);
    EXPECT_FALSE(blockingWait(story.repository->getChapterOrThrow(chapter)).summary.isEmpty());
    QStringList written;
    for (const AiAnalysisRunItem &item : items(second.id)) {
        if (item.chapterId == chapter) written << item.kind;
    }
    EXPECT_TRUE(written.contains(QStringLiteral("chapter_summary"))) << written.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(written.contains(QStringLiteral("event"))) << written.join(QLatin1Char(' ')).toStdString();
}

// Saving a chapter recounts its characters' mentions: that is no edit of the author's, so a
// rollback still takes back the characters the run created.
TEST_F(AnalysisRunScenarioTest, MentionsRecountedBySavesSinceTheRunAreNoEditsOfItsEntries) {
    makeBook(3, {1, 2, 3});
    const AiAnalysisRun first = runToTheEnd();
    const qint64 created =
        count(QStringLiteral("SELECT COUNT(*) FROM story_blocks WHERE kind = 'character' AND source_type <> 'manual'"));
    ASSERT_GT(created, 0);
    for (int n = 1; n <= 3; ++n) {
        blockingWait(story.repository->saveChapterMarkdown(chapters.at(n - 1), chapterBody(n) + QStringLiteral("林舟和沈雁又见面了。\n")));
    }
    const qint64 counted = count(QStringLiteral(
        "SELECT COUNT(*) FROM story_blocks WHERE kind = 'character' AND payload_json LIKE '%\"mentionCount\":0,%'"));
    EXPECT_LT(counted, created) << "the saves counted the names";
    const RollbackReport report = blockingWait(adopter->rollbackRun(first.id));
    EXPECT_EQ(report.kept, 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM story_blocks WHERE kind = 'character'")), 0);
}

// A run paused after three chapters and taken up ten minutes later: its duration is the time
// it ran, its counters go on from where they stood, and once completed it carries no error.
TEST_F(AnalysisRunScenarioTest, DurationAndCountersSpanAPauseAndACompletedRunShowsNoError) {
    makeBook(6);
    runner = makeRunner(false);
    onRecord = [this](const WholeBookAnalysisProgress &record) {
        // Each chapter takes half a minute to analyse.
        if (record.message.startsWith(QStringLiteral("正在建立"))) clock->advance(30000);
        if (record.completedChapters == 3) runner->pause();
    };
    const auto paused = drive(runner->run(preflight(), recorder()));
    ASSERT_FALSE(paused->error) << describeException(paused->error).toStdString();
    ASSERT_EQ(paused->value->status, WholeBookAnalysisRunStatus::paused);
    const QString runId = paused->value->runId;
    const qint64 factsBefore = records.last().charactersWritten + records.last().eventsWritten;
    EXPECT_GT(factsBefore, 0);
    EXPECT_EQ(row(runId).error.value_or(QString()), QStringLiteral("运行已暂停"));

    clock->advance(10 * 60 * 1000);
    records.clear();
    runner = makeRunner(false);
    onRecord = [this](const WholeBookAnalysisProgress &record) {
        if (record.message.startsWith(QStringLiteral("正在建立"))) clock->advance(30000);
    };
    const auto resumed = drive(runner->resume(recorder(), preflight(), row(runId)));
    ASSERT_FALSE(resumed->error) << describeException(resumed->error).toStdString();
    EXPECT_EQ(resumed->value->status, WholeBookAnalysisRunStatus::completed);
    // The first record of the resume counts what the paused part wrote already.
    EXPECT_GE(records.first().charactersWritten + records.first().eventsWritten, factsBefore);
    EXPECT_EQ(storedMetrics(runId).elapsed, std::chrono::seconds(6 * 30));
    EXPECT_FALSE(row(runId).error.has_value());
    AnalysisRunDetails detail(row(runId), runs, {});
    ASSERT_TRUE(waitUntil([&] { return !detail.loading(); }));
    EXPECT_TRUE(detail.lines().contains(QStringLiteral("Duration: 3m 0s"))) << detail.lines().join(QLatin1Char('\n')).toStdString();
    for (const QString &line : detail.lines()) EXPECT_FALSE(line.startsWith(QStringLiteral("Error"))) << line.toStdString();
}

} // namespace
} // namespace inkvale::test
