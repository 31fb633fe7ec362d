/*
 * Drives the AI flow runners with recipes whose steps only log their names, then compares the log
 * with the expected order. A probe shared by the recipe and the test carries that log, and can
 * delete the launcher widget in the middle of a named step to show where a flow stops. The single
 * flow, the batch flow and the step of a sheet that stays open are each run detached, while the
 * test turns the event loop until a result is there.
 */
#include "shared_kit_test_support.h"
#include "ai_flow_host.h"

#include "features/ai/presentation/ai_flow_runner.h"
#include "app/platform/app_tasks.h"
#include "shared/domain/app_exception.h"

#include <QPointer>
#include <QStringList>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <functional>
#include <memory>

namespace inkvale::test {
namespace {

// What the steps of one run saw, and where the launcher goes away.
struct RunnerProbe {
    // Names are appended as steps begin, so a step that is cut short is still in the list.
    QStringList steps;
    // The step during whose wait the launcher is deleted; "" keeps it.
    QString dropAt;
    // Becomes null by itself when the launcher is deleted, which the tests use to tell whether it
    // went.
    QPointer<QWidget> context;
};

// One step's wait: it is logged, the launcher goes when this is the step, then a real wait.
QCoro::Task<> runnerStepWait(std::shared_ptr<RunnerProbe> probe, QString step) {
    probe->steps << step;
    // The launcher goes before the step suspends, so the flow finds it gone when the step's wait
    // is over. The check keeps a second step of the same name from deleting it again.
    if (probe->dropAt == step && probe->context) delete probe->context.data();
    // A real timer makes the step suspend and resume from the event loop; a step that finished at
    // once would not test what happens across a wait.
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
}

QCoro::Task<std::optional<AiAccessGrant>> runnerAccess(std::shared_ptr<RunnerProbe> probe, bool granted) {
    co_await runnerStepWait(probe, QStringLiteral("access"));
    // An empty grant is the refusal; the step has already been logged by then.
    if (!granted) co_return std::nullopt;
    co_return AiAccessGrant{};
}

QCoro::Task<bool> runnerPrepare(std::shared_ptr<RunnerProbe> probe) {
    co_await runnerStepWait(probe, QStringLiteral("prepare"));
    co_return true;
}

QCoro::Task<SummaryAiPrompt> runnerPrompt(std::shared_ptr<RunnerProbe> probe) {
    co_await runnerStepWait(probe, QStringLiteral("prompt"));
    co_return SummaryAiPrompt{QStringLiteral("system"), QStringLiteral("user")};
}

QCoro::Task<QString> runnerCall(std::shared_ptr<RunnerProbe> probe, QString answer) {
    co_await runnerStepWait(probe, QStringLiteral("call"));
    co_return answer;
}

QCoro::Task<std::optional<int>> runnerReview(std::shared_ptr<RunnerProbe> probe, int parsed) {
    co_await runnerStepWait(probe, QStringLiteral("review"));
    // Adding one makes the kept value differ from the parsed one: 41 becomes 42, so "apply:42"
    // proves that apply received the review's answer.
    co_return parsed + 1;
}

QCoro::Task<bool> runnerApply(std::shared_ptr<RunnerProbe> probe, int kept) {
    co_await runnerStepWait(probe, QStringLiteral("apply:") + QString::number(kept));
    co_return true;
}

QCoro::Task<> runnerFailed(std::shared_ptr<RunnerProbe> probe) {
    // Logged without runnerStepWait, so dropAt has no effect in this step.
    probe->steps << QStringLiteral("failed");
    co_return;
}

// A recipe whose steps log themselves; the answer "41" parses to 41, anything else is a
// format error, "boom" a failed call.
AiFlowRecipe<int> loggingRecipe(std::shared_ptr<RunnerProbe> probe, QString answer, bool granted = true) {
    AiFlowRecipe<int> recipe;
    // The lambdas are not coroutines themselves. They call functions that take the probe by value,
    // so a suspended step owns its share of the probe and does not depend on the lambda's
    // captures.
    recipe.access = [probe, granted] { return runnerAccess(probe, granted); };
    recipe.prepare = [probe](const AiAccessGrant &) { return runnerPrepare(probe); };
    recipe.prompt = [probe] { return runnerPrompt(probe); };
    recipe.progress = {QStringLiteral("Working"), QStringLiteral("runner-progress")};
    recipe.call = [probe, answer](std::shared_ptr<BackendAiService>, SummaryAiPrompt prompt) {
        // Thrown before any coroutine exists, so "call" is not logged for this failure.
        if (answer == QStringLiteral("boom")) throw StateError(QStringLiteral("gateway down"));
        EXPECT_EQ(prompt.user, QStringLiteral("user"));
        return runnerCall(probe, answer);
    };
    recipe.parse = [probe](const QString &text) {
        probe->steps << QStringLiteral("parse");
        // The format_error code is what sets this failure apart from the StateError above: the
        // runner answers it with the shared message and not with the recipe's failed step.
        if (text != QStringLiteral("41")) throw AppException(QStringLiteral("format_error"), QStringLiteral("bad"));
        return text.toInt();
    };
    recipe.failed = [probe](std::exception_ptr) { return runnerFailed(probe); };
    recipe.review = [probe](int parsed) { return runnerReview(probe, parsed); };
    recipe.apply = [probe](int kept) { return runnerApply(probe, kept); };
    return recipe;
}

class AiFlowRunnerTest : public ::testing::Test, protected AiFlowHost {
protected:
    AiFlowRunnerTest() : AiFlowHost(QStringLiteral("http://127.0.0.1:9")) {}

    // Runs the recipe to its end; the flow's result.
    std::optional<bool> run(std::shared_ptr<RunnerProbe> probe, AiFlowRecipe<int> recipe) {
        // Hands the launcher to the probe so that a step can delete it.
        probe->context = context;
        auto result = startDetached(runAiFlow(QPointer<QWidget>(context), std::move(recipe)));
        // A flow that does not end leaves the result empty, which equals neither true nor false,
        // so the caller's comparison fails too.
        EXPECT_TRUE(waitUntil([&] { return result->has_value(); }));
        return *result;
    }
};

TEST_F(AiFlowRunnerTest, StepsRunInOrderAndTheKeptResultIsApplied) {
    auto probe = std::make_shared<RunnerProbe>();
    EXPECT_EQ(run(probe, loggingRecipe(probe, QStringLiteral("41"))), true);
    EXPECT_EQ(probe->steps, (QStringList{"access", "prepare", "prompt", "call", "parse", "review", "apply:42"}));
    // The progress dialog was closed before the review.
    EXPECT_EQ(window.findChild<QWidget *>(QStringLiteral("runner-progress")), nullptr);
}

TEST_F(AiFlowRunnerTest, ARefusalOrAGoneLauncherStopsTheFlowAfterThatStep) {
    const QStringList all{"access", "prepare", "prompt", "call", "parse", "review", "apply:42"};
    struct Case {
        QString dropAt;
        bool granted;
        qsizetype stepsRun;
    };
    // The number is how many names of the full list must be logged. Dropping at "prompt" gives 3:
    // access, prepare, prompt. The first case keeps the launcher and refuses access instead; the
    // last stops after the review, before anything is applied.
    for (const Case &c : {Case{"", false, 1}, Case{"access", true, 1}, Case{"prepare", true, 2},
                          Case{"prompt", true, 3}, Case{"call", true, 4}, Case{"review", true, 6}}) {
        auto probe = std::make_shared<RunnerProbe>();
        probe->dropAt = c.dropAt;
        // An earlier case may have deleted the launcher, so the next one gets a new one under the
        // same window.
        if (!context) context = new QWidget(&window);
        EXPECT_EQ(run(probe, loggingRecipe(probe, QStringLiteral("41"), c.granted)), false) << c.dropAt.toStdString();
        EXPECT_EQ(probe->steps, all.mid(0, c.stepsRun)) << c.dropAt.toStdString();
        // The fixture holds a plain pointer, which would dangle after the deletion; the probe's
        // guarded pointer tells when to clear it.
        if (!probe->context) context = nullptr;
    }
}

TEST_F(AiFlowRunnerTest, AFormatErrorShowsTheSharedMessageAndOtherFailuresTheFlowsOwn) {
    auto malformed = std::make_shared<RunnerProbe>();
    EXPECT_EQ(run(malformed, loggingRecipe(malformed, QStringLiteral("not a number"))), false);
    // No "failed" at the end: a format error does not reach the recipe's own handler.
    EXPECT_EQ(malformed->steps, (QStringList{"access", "prepare", "prompt", "call", "parse"}));
    EXPECT_TRUE(waitUntil([&] { return !snack().isEmpty(); }));
    EXPECT_EQ(snack(), aiFlowMessage(MessageKeys::aiFlowInvalidFormat));

    auto failing = std::make_shared<RunnerProbe>();
    EXPECT_EQ(run(failing, loggingRecipe(failing, QStringLiteral("boom"))), false);
    // Neither "call" nor "parse" appears, since the call threw before its first step was logged.
    EXPECT_EQ(failing->steps, (QStringList{"access", "prepare", "prompt", "failed"}));
}

// A batch's outcome and the flow's result: a default result is a quiet end.
struct BatchResult {
    int value = 0;
};

// A batch whose steps log themselves; the run answers 3, or fails when asked to, and the
// result step answers the outcome doubled. The launcher goes during the step `dropAt`.
struct BatchProbe : RunnerProbe {
    bool fails = false;
    // The panel is searched from the window, which outlives the launcher.
    QWidget *host = nullptr;
    bool panelDuringRun = false;
    bool panelDuringResult = false;
    // The granted service; its token is read only while it is not disposed of.
    std::shared_ptr<BackendAiService> service;
    std::shared_ptr<int> tokenReads = std::make_shared<int>(0);
};

bool batchPanelShown(const std::shared_ptr<BatchProbe> &probe) {
    // A closed panel is hidden at once and deleted later.
    const QWidget *panel = probe->host->findChild<QWidget *>(QStringLiteral("batch-progress"));
    return panel && panel->isVisible();
}

QCoro::Task<std::optional<AiAccessGrant>> batchAccess(std::shared_ptr<BatchProbe> probe) {
    co_await runnerStepWait(probe, QStringLiteral("access"));
    AiAccessGrant grant;
    grant.service = probe->service;
    co_return grant;
}

QCoro::Task<int> batchRun(std::shared_ptr<BatchProbe> probe) {
    // Read as the step starts, before the wait in which the launcher may go.
    probe->panelDuringRun = batchPanelShown(probe);
    co_await runnerStepWait(probe, QStringLiteral("run"));
    // Thrown after the wait, so one case can lose its launcher and fail in the same step.
    if (probe->fails) throw StateError(QStringLiteral("gateway down"));
    co_return 3;
}

QCoro::Task<BatchResult> batchResult(std::shared_ptr<BatchProbe> probe, int outcome) {
    // The panel must already be closed when the result step begins, not only when the flow ends.
    probe->panelDuringResult = batchPanelShown(probe);
    co_await runnerStepWait(probe, QStringLiteral("result"));
    // Doubling turns the run's 3 into 6, which can be mistaken neither for the raw outcome nor for
    // the default 0 of a quiet end.
    co_return BatchResult{outcome * 2};
}

AiBatchFlowRecipe<int, BatchResult> loggingBatch(std::shared_ptr<BatchProbe> probe) {
    // Only the counter is captured. The probe owns the service and the service keeps the token
    // reader, so capturing the probe would make a cycle that is never freed.
    const std::shared_ptr<int> reads = probe->tokenReads;
    probe->service = std::make_shared<BackendAiService>(QStringLiteral("http://127.0.0.1:9"),
                                                        [reads]() -> QCoro::Task<std::optional<QString>> {
                                                            ++*reads;
                                                            co_return std::nullopt;
                                                        });
    AiBatchFlowRecipe<int, BatchResult> recipe;
    recipe.access = [probe] { return batchAccess(probe); };
    recipe.prepare = [probe](const AiAccessGrant &grant) {
        EXPECT_EQ(grant.service, probe->service);
        return runnerPrepare(probe);
    };
    recipe.progress.title = QStringLiteral("Working");
    recipe.progress.contentKey = QStringLiteral("batch-progress");
    recipe.run = [probe] { return batchRun(probe); };
    // A plain callback with no wait: it only logs that the batch was asked to stop.
    recipe.halt = [probe] { probe->steps << QStringLiteral("halt"); };
    recipe.failed = [probe](std::exception_ptr) { return runnerFailed(probe); };
    recipe.result = [probe](int outcome) { return batchResult(probe, outcome); };
    return recipe;
}

// A call on the service after the flow: a disposed one fails before it reads the token.
bool serviceDisposed(const std::shared_ptr<BatchProbe> &probe) {
    const int before = *probe->tokenReads;
    try {
        blockingWait(probe->service->analyzeJson({}, QStringLiteral("standard")));
    } catch (...) {
    }
    // How the call ended does not matter; an unchanged count means it stopped before asking for a
    // token.
    return *probe->tokenReads == before;
}

TEST_F(AiFlowRunnerTest, ABatchRunsUnderItsPanelAndEndsQuietlyOnceTheLauncherGoes) {
    struct Case {
        QString dropAt;
        bool fails;
        QStringList steps;
        int result;
    };
    // In the fourth case the run fails after its launcher has gone: "halt" is logged and "failed"
    // is not, so the loss of the launcher outweighs the failure.
    const QList<Case> cases = {
        {"", false, {"access", "prepare", "run", "result"}, 6},
        {"", true, {"access", "prepare", "run", "failed"}, 0},
        // The batch is asked to stop when its launcher goes; nothing after the run runs.
        {"run", false, {"access", "prepare", "run", "halt"}, 0},
        {"run", true, {"access", "prepare", "run", "halt"}, 0},
        // What the result step answers is not reported to a launcher that is gone.
        {"result", false, {"access", "prepare", "run", "result"}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dropAt.toStdString() + (c.fails ? " failing" : ""));
        auto probe = std::make_shared<BatchProbe>();
        probe->dropAt = c.dropAt;
        probe->fails = c.fails;
        probe->host = &window;
        if (!context) context = new QWidget(&window);
        probe->context = context;
        auto result = startDetached(runAiBatchFlow(QPointer<QWidget>(context), loggingBatch(probe)));
        // Asserted, because the result is dereferenced next.
        ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
        EXPECT_EQ((*result)->value, c.result);
        EXPECT_EQ(probe->steps, c.steps);
        EXPECT_TRUE(probe->panelDuringRun);
        EXPECT_FALSE(probe->panelDuringResult);
        EXPECT_FALSE(batchPanelShown(probe));
        // Holds for success, failure and a lost launcher alike: the flow disposes of the granted
        // service on each of these paths.
        EXPECT_TRUE(serviceDisposed(probe));
        if (!probe->context) context = nullptr;
    }
}

// A call of a sheet that stays open: it answers 7 or fails, and the sheet may close meanwhile.
QCoro::Task<int> sheetStepCall(std::shared_ptr<bool> open, bool fails, bool closes) {
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    // Closing comes before the throw, so the last case has both at once.
    if (closes) *open = false;
    if (fails) throw StateError(QStringLiteral("gateway down"));
    co_return 7;
}

QCoro::Task<AiFlowStepOutcome<int>> sheetStep(bool fails, bool closes) {
    auto open = std::make_shared<bool>(true);
    const std::function<bool()> isOpen = [open] { return *open; };
    // A QCoro task cannot be copied and is passed here as a named variable, so the step borrows
    // it; it has to live in this frame until the await is over.
    QCoro::Task<int> calling = sheetStepCall(open, fails, closes);
    co_return co_await awaitAiFlowStep(calling, isOpen);
}

TEST_F(AiFlowRunnerTest, ASheetStepKeepsItsFailureAndAsksWhetherTheSheetIsOpenAfterTheWait) {
    struct Case {
        bool fails;
        bool closes;
        bool succeeded;
    };
    for (const Case &c : {Case{false, false, true}, Case{true, false, false}, Case{false, true, false},
                          Case{true, true, false}}) {
        auto outcome = startDetached(sheetStep(c.fails, c.closes));
        ASSERT_TRUE(waitUntil([&] { return outcome->has_value(); }));
        const AiFlowStepOutcome<int> &step = **outcome;
        // The three parts are independent. A sheet that closed during a good call still holds the
        // value 7 with no failure, yet current is false, and so is succeeded().
        EXPECT_EQ(step.current, !c.closes) << c.fails << c.closes;
        EXPECT_EQ(step.failure != nullptr, c.fails) << c.fails << c.closes;
        EXPECT_EQ(step.value == std::optional<int>(7), !c.fails) << c.fails << c.closes;
        EXPECT_EQ(step.succeeded(), c.succeeded) << c.fails << c.closes;
    }
}

} // namespace
} // namespace inkvale::test
