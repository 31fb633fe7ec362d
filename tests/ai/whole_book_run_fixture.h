#pragma once

#include "ai_flow_host.h"
#include "ai_gateway_fixture.h"
#include "context_story_fixture.h"
#include "manual_clock.h"

#include "app/platform/app_tasks.h"
#include "app/platform/platform_profile.h"
#include "data/database/ai_analysis_run_items_table.h"
#include "features/ai/data/ai_error_feedback.h"
#include "features/ai/data/ai_prompt_config_store.h"
#include "features/ai/data/whole_book_analysis_runner.h"
#include "features/ai/data/whole_book_analysis_repository.h"
#include "features/ai/presentation/whole_book_analysis_flow.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/localization_runtime.h"
#include "shared_kit_test_support.h"

#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

namespace inkvale::test {

// The outcome of a task driven to its end in virtual time.
template <typename T> struct Driven {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    // The clock waits the task made, in order.
    QList<qint64> waits;
};

// A book on a real database and chapter files, the fake back end's AI gateway, a manual clock
// and a whole-book runner over them, recording every progress record and ladder call.
class WholeBookRunFixture : public AiGatewayFixture {
protected:
    WholeBookRunFixture();

    // Chapters 1..count titled "第n章"; each body opens with six sentences the gateway quotes.
    // A chapter in `blankSummaries` (1-based) has no summary.
    void makeBook(int count, QList<int> blankSummaries = {});
    static QString chapterBody(int number);

    std::unique_ptr<WholeBookAnalysisRunner> makeRunner(bool withLadder = true);
    WholeBookAnalysisPreflight preflight();

    template <typename T> std::shared_ptr<Driven<T>> drive(QCoro::Task<T> task);

    // Records every progress record, then hands it to `onRecord`.
    WholeBookAnalysisRunner::ProgressCallback recorder();
    QStringList messages() const;
    QList<AiAnalysisRunItem> items(const QString &runId) const;
    QStringList itemKinds(const QString &runId) const;
    AiAnalysisRun row(const QString &runId) const;
    QList<FakeRequest> analysisRequests() const;
    // Answers the nth (1-based) chapter analysis request with this reply instead.
    void answerAnalysis(int nth, LoopbackHttpServer::Reply reply);

    ContextStory story;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<WholeBookAnalysisRepository> runs;
    std::shared_ptr<AiPromptConfigStore> config;
    std::shared_ptr<AiService> ai;
    QString work;
    QStringList chapters;
    QList<WholeBookAnalysisProgress> records;
    QList<QList<qint64>> ladderCalls;
    std::unique_ptr<WholeBookAnalysisRunner> runner;
    // Called with each record as it arrives (pause or cancel at a chosen point).
    std::function<void(const WholeBookAnalysisProgress &)> onRecord;
};

// The whole-book flow in a host window on the fixture's book, in English.
class WholeBookFlowFixture : public WholeBookRunFixture, protected AiFlowHost {
protected:
    WholeBookFlowFixture() : AiFlowHost(backEnd.baseUrl()) {
        workspace = std::make_shared<StoryWorkspaceRepository>(story.database, story.repository);
    }

    std::shared_ptr<bool> open() {
        return startDetached(showWholeBookAnalysisFlow(AiAccess(reader()), context, workspace, work));
    }
    QString labelText(const QString &name) const {
        auto *label = window.findChild<QLabel *>(name);
        return label ? label->text() : QStringLiteral("<none>");
    }
    AiAnalysisRun pausedRun() {
        const WholeBookAnalysisPreflight preview = preflight();
        const AiAnalysisRun run = blockingWait(runs->createRun(preview, work));
        blockingWait(runs->markStatus(run.id, WholeBookAnalysisRunStatus::paused));
        return run;
    }

    std::shared_ptr<StoryWorkspaceRepository> workspace;
};

template <typename T> std::shared_ptr<Driven<T>> WholeBookRunFixture::drive(QCoro::Task<T> task) {
    auto out = std::make_shared<Driven<T>>();
    const auto collect = [](QCoro::Task<T> inner, std::shared_ptr<Driven<T>> result) -> QCoro::Task<> {
        try {
            result->value = co_await std::move(inner);
        } catch (...) {
            result->error = std::current_exception();
        }
        result->done = true;
    };
    collect(std::move(task), out);
    while (!out->done) {
        const bool moved = waitUntil([&] { return out->done || clock->nextDelay().has_value(); });
        if (!moved) {
            ADD_FAILURE() << "the task neither finished nor waited on the clock";
            break;
        }
        if (out->done) break;
        const qint64 wait = *clock->nextDelay();
        out->waits << wait;
        clock->advance(wait);
    }
    return out;
}

} // namespace inkvale::test
