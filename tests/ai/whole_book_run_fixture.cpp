/*
 * Builds a numbered book in a test database, wires a whole-book runner to it and reads back what a
 * run left behind. The constructor puts the run repository, prompt store and AI service in place,
 * and makeBook has to run before preflight, which reads the `work` id it sets. The ladder and
 * progress callbacks write into the fixture's own lists through `this`, so a runner must not
 * outlive the fixture.
 */
#include "whole_book_run_fixture.h"

#include "app/platform/app_tasks.h"
#include "data/database/ai_analysis_runs_table.h"
#include "features/ai/data/whole_book_analysis_preflight_service.h"

namespace inkvale::test {

WholeBookRunFixture::WholeBookRunFixture() {
    runs = std::make_shared<WholeBookAnalysisRepository>(story.database, clock);
    config = std::make_shared<AiPromptConfigStore>(story.database, clock);
    ai = std::shared_ptr<AiService>(service().release());
}

QString WholeBookRunFixture::chapterBody(int number) {
    // One arg() call fills every %1, so chapter 3 names door, alley, bell count and pier 3, and no
    // two chapters share the same opening.
    QString body = QStringLiteral("林舟推开第%1间木门。沈雁站在第%1条巷口。夜里有人敲了三下门。雾港的钟声响了%1下。"
                                  "青帮的人守在第%1号码头。门外传来一阵急促的脚步声。\n\n")
                       .arg(number);
    for (int i = 0; i < 6; ++i) body += QStringLiteral("风从檐下吹过，灯笼轻轻摇晃，街上没有别的声音。");
    return body;
}

void WholeBookRunFixture::makeBook(int count, QList<int> blankSummaries) {
    work = story.newWork(QStringLiteral("雾港"));
    // Ids are appended below, so a second makeBook would otherwise mix the old book's chapters
    // with the new one's.
    chapters.clear();
    for (int n = 1; n <= count; ++n) {
        const QString summary = blankSummaries.contains(n) ? QString() : QStringLiteral("第%1章的既有概要。").arg(n);
        chapters << story.addChapter(work, QStringLiteral("第%1章").arg(n), chapterBody(n), summary);
    }
}

std::unique_ptr<WholeBookAnalysisRunner> WholeBookRunFixture::makeRunner(bool withLadder) {
    WholeBookAnalysisRunner::SummaryLadderStep ladder;
    if (withLadder) {
        // Stands in for the real ladder with fixed figures (2 beats written, 2 calls, cost 3), so
        // totals can be checked exactly. Without `withLadder` the step stays default-constructed.
        ladder = [this](QList<qint64> changed, QString, QString,
                        WholeBookAnalysisRunner::LadderProgressCallback onProgress) -> QCoro::Task<SummaryLadderOutcome> {
            ladderCalls << changed;
            onProgress(SummaryLadderProgress{SummaryLadderLevel::beat, 1, 2, QStringLiteral("开端"),
                                             QStringLiteral("已更新")});
            SummaryLadderOutcome outcome;
            outcome.beatSummariesWritten = 2;
            outcome.nodesSkipped = 1;
            outcome.nodesManualLocked = 1;
            outcome.modelCalls = 2;
            outcome.cost = AiNumber(3);
            outcome.notes << QStringLiteral("书节点缺少摘要载体");
            co_return outcome;
        };
    }
    auto made = std::make_unique<WholeBookAnalysisRunner>(story.repository, runs, config, ai, clock, ladder);
    return made;
}

WholeBookAnalysisPreflight WholeBookRunFixture::preflight() {
    WholeBookAnalysisPreflightService service(story.repository, runs);
    return blockingWait(service.build(work));
}

WholeBookAnalysisRunner::ProgressCallback WholeBookRunFixture::recorder() {
    return [this](const WholeBookAnalysisProgress &record) {
        // Stored before the hook runs, so `onRecord` already finds the current record at the end
        // of `records`.
        records << record;
        if (onRecord) onRecord(record);
    };
}

QStringList WholeBookRunFixture::messages() const {
    QStringList out;
    for (const WholeBookAnalysisProgress &record : records) out << record.message;
    return out;
}

QList<AiAnalysisRunItem> WholeBookRunFixture::items(const QString &runId) const {
    return blockingWait(runs->listItems(runId));
}

QStringList WholeBookRunFixture::itemKinds(const QString &runId) const {
    QStringList kinds;
    for (const AiAnalysisRunItem &item : items(runId)) kinds << item.kind;
    return kinds;
}

AiAnalysisRun WholeBookRunFixture::row(const QString &runId) const { return blockingWait(runs->getRunOrThrow(runId)); }

QList<FakeRequest> WholeBookRunFixture::analysisRequests() const {
    QList<FakeRequest> out;
    for (const FakeRequest &request : aiRequests(fakeai::jsonPath)) {
        if (request.text("action") == QStringLiteral("analyzeChapter")) out << request;
    }
    return out;
}

void WholeBookRunFixture::answerAnalysis(int nth, LoopbackHttpServer::Reply reply) {
    // The count sits behind a shared pointer because the lambda is not mutable and copies of it
    // must go on counting together.
    auto seen = std::make_shared<int>(0);
    backEnd.ai().beforeJson = [seen, nth, reply](const HttpRequestRecord &request) -> std::optional<LoopbackHttpServer::Reply> {
        if (!request.json || request.json->value("action", std::string()) != "analyzeChapter") return std::nullopt;
        // Only chapter analyses get this far and count. With nth = 2 the first passes through, the
        // second gets the reply and the third passes again.
        if (++*seen != nth) return std::nullopt;
        return reply;
    };
}

} // namespace inkvale::test
