#include "shared_kit_test_support.h"
#include "ai_flow_host.h"

#include "features/ai/presentation/ai_flow_runner.h"
#include "shared/domain/app_exception.h"

#include <QPointer>
#include <QStringList>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <memory>

namespace inkvale::test {
namespace {

// What the steps of one run saw, and where the launcher goes away.
struct RunnerProbe {
    QStringList steps;
    // The step during whose wait the launcher is deleted; "" keeps it.
    QString dropAt;
    QPointer<QWidget> context;
};

// One step's wait: it is logged, the launcher goes when this is the step, then a real wait.
QCoro::Task<> runnerStepWait(std::shared_ptr<RunnerProbe> probe, QString step) {
    probe->steps << step;
    if (probe->dropAt == step && probe->context) delete probe->context.data();
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
}

QCoro::Task<std::optional<AiAccessGrant>> runnerAccess(std::shared_ptr<RunnerProbe> probe, bool granted) {
    co_await runnerStepWait(probe, QStringLiteral("access"));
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
    co_return parsed + 1;
}

QCoro::Task<bool> runnerApply(std::shared_ptr<RunnerProbe> probe, int kept) {
    co_await runnerStepWait(probe, QStringLiteral("apply:") + QString::number(kept));
    co_return true;
}

QCoro::Task<> runnerFailed(std::shared_ptr<RunnerProbe> probe) {
    probe->steps << QStringLiteral("failed");
    co_return;
}

// A recipe whose steps log themselves; the answer "41" parses to 41, anything else is a
// format error, "boom" a failed call.
AiFlowRecipe<int> loggingRecipe(std::shared_ptr<RunnerProbe> probe, QString answer, bool granted = true) {
    AiFlowRecipe<int> recipe;
    recipe.access = [probe, granted] { return runnerAccess(probe, granted); };
    recipe.prepare = [probe](const AiAccessGrant &) { return runnerPrepare(probe); };
    recipe.prompt = [probe] { return runnerPrompt(probe); };
    recipe.progress = {QStringLiteral("Working"), QStringLiteral("runner-progress")};
    recipe.call = [probe, answer](std::shared_ptr<BackendAiService>, SummaryAiPrompt prompt) {
        if (answer == QStringLiteral("boom")) throw StateError(QStringLiteral("gateway down"));
        EXPECT_EQ(prompt.user, QStringLiteral("user"));
        return runnerCall(probe, answer);
    };
    recipe.parse = [probe](const QString &text) {
        probe->steps << QStringLiteral("parse");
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
        probe->context = context;
        auto result = startDetached(runAiFlow(QPointer<QWidget>(context), std::move(recipe)));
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
    for (const Case &c : {Case{"", false, 1}, Case{"access", true, 1}, Case{"prepare", true, 2},
                          Case{"prompt", true, 3}, Case{"call", true, 4}, Case{"review", true, 6}}) {
        auto probe = std::make_shared<RunnerProbe>();
        probe->dropAt = c.dropAt;
        if (!context) context = new QWidget(&window);
        EXPECT_EQ(run(probe, loggingRecipe(probe, QStringLiteral("41"), c.granted)), false) << c.dropAt.toStdString();
        EXPECT_EQ(probe->steps, all.mid(0, c.stepsRun)) << c.dropAt.toStdString();
        if (!probe->context) context = nullptr;
    }
}

TEST_F(AiFlowRunnerTest, AFormatErrorShowsTheSharedMessageAndOtherFailuresTheFlowsOwn) {
    auto malformed = std::make_shared<RunnerProbe>();
    EXPECT_EQ(run(malformed, loggingRecipe(malformed, QStringLiteral("not a number"))), false);
    EXPECT_EQ(malformed->steps, (QStringList{"access", "prepare", "prompt", "call", "parse"}));
    EXPECT_TRUE(waitUntil([&] { return !snack().isEmpty(); }));
    EXPECT_EQ(snack(), aiFlowMessage(MessageKeys::aiFlowInvalidFormat));

    auto failing = std::make_shared<RunnerProbe>();
    EXPECT_EQ(run(failing, loggingRecipe(failing, QStringLiteral("boom"))), false);
    EXPECT_EQ(failing->steps, (QStringList{"access", "prepare", "prompt", "failed"}));
}

} // namespace
} // namespace inkvale::test
