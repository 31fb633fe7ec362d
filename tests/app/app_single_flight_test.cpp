#include "app/platform/app_single_flight.h"
#include "test_support.h"

#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// A run that waits for the test to open its gate, then gives the number of runs started so
// far or fails.
struct GatedRuns {
    QTimer gate;
    int started = 0;
    bool fail = false;

    GatedRuns() { gate.setSingleShot(true); }
    static QCoro::Task<int> runOnce(GatedRuns *runs) {
        const int number = ++runs->started;
        co_await qCoro(&runs->gate, &QTimer::timeout);
        if (runs->fail) throw std::runtime_error("run failed");
        co_return number;
    }
    std::function<QCoro::Task<int>()> start() {
        return [this] { return runOnce(this); };
    }
    void open() { gate.start(0); }
};

// Awaits the run and keeps what it gave or that it failed.
QCoro::Task<> keep(QCoro::Task<int> run, std::shared_ptr<std::optional<int>> value, std::shared_ptr<bool> failed) {
    try {
        *value = co_await std::move(run);
    } catch (const std::runtime_error &) {
        *failed = true;
    }
}

struct Outcome {
    std::shared_ptr<std::optional<int>> value = std::make_shared<std::optional<int>>();
    std::shared_ptr<bool> failed = std::make_shared<bool>(false);
    std::shared_ptr<bool> ended;
};

Outcome await(QCoro::Task<int> run) {
    Outcome outcome;
    outcome.ended = startDetached(keep(std::move(run), outcome.value, outcome.failed));
    return outcome;
}

// Callers that come while a key's run is under way share it, its value or its failure; a
// run of another key is its own; once a run ended the next caller starts anew.
TEST(AppSingleFlightTest, CallersDuringARunShareItAndTheNextAfterItStartsAnew) {
    for (const bool fail : {false, true}) {
        SCOPED_TRACE(fail ? "failing" : "succeeding");
        AppSingleFlight<int> flight;
        GatedRuns runs;
        runs.fail = fail;
        const Outcome first = await(flight.run(QStringLiteral("a"), runs.start()));
        const Outcome second = await(flight.run(QStringLiteral("a"), runs.start()));
        EXPECT_TRUE(flight.isRunning(QStringLiteral("a")));
        EXPECT_EQ(runs.started, 1);
        runs.open();
        ASSERT_TRUE(waitUntil([&] { return *first.ended && *second.ended; }));
        EXPECT_FALSE(flight.isRunning(QStringLiteral("a")));
        for (const Outcome *outcome : {&first, &second}) {
            EXPECT_EQ(*outcome->failed, fail);
            EXPECT_EQ(*outcome->value, fail ? std::nullopt : std::optional<int>(1));
        }

        runs.fail = false;
        const Outcome again = await(flight.run(QStringLiteral("a"), runs.start()));
        const Outcome other = await(flight.run(QStringLiteral("b"), runs.start()));
        EXPECT_EQ(runs.started, 3);
        runs.open();
        ASSERT_TRUE(waitUntil([&] { return *again.ended && *other.ended; }));
        EXPECT_EQ(*again.value, std::optional<int>(2));
        EXPECT_EQ(*other.value, std::optional<int>(3));
    }
}

// A caller that asks again as soon as its wait resumes finds the ended run gone and starts a
// new one instead of being handed the old value.
TEST(AppSingleFlightTest, ACallerResumedByTheEndStartsANewRun) {
    AppSingleFlight<int> flight;
    GatedRuns runs;
    auto twice = std::make_shared<std::optional<int>>();
    const auto ended = startDetached([](AppSingleFlight<int> &flight, GatedRuns &runs,
                                        std::shared_ptr<std::optional<int>> twice) -> QCoro::Task<> {
        co_await flight.run(QStringLiteral("a"), runs.start());
        *twice = co_await flight.run(QStringLiteral("a"), runs.start());
    }(flight, runs, twice));
    runs.open();
    ASSERT_TRUE(waitUntil([&] { return runs.started == 2; }));
    runs.open();
    ASSERT_TRUE(waitUntil([&] { return *ended; }));
    EXPECT_EQ(*twice, std::optional<int>(2));
}

// A shared task gives every caller its value, before and after it finished, and keeps its
// failure for each of them.
TEST(AppSharedTaskTest, EveryCallerGetsTheOutcomeBeforeAndAfterTheEnd) {
    for (const bool fail : {false, true}) {
        SCOPED_TRACE(fail ? "failing" : "succeeding");
        GatedRuns runs;
        runs.fail = fail;
        AppSharedTask<int> task(runs.start()());
        const Outcome early = await(task.result());
        EXPECT_FALSE(task.isDone());
        runs.open();
        ASSERT_TRUE(waitUntil([&] { return *early.ended; }));
        EXPECT_TRUE(task.isDone());
        EXPECT_EQ(task.failed(), fail);
        const Outcome late = await(task.result());
        ASSERT_TRUE(waitUntil([&] { return *late.ended; }));
        for (const Outcome *outcome : {&early, &late}) {
            EXPECT_EQ(*outcome->failed, fail);
            EXPECT_EQ(*outcome->value, fail ? std::nullopt : std::optional<int>(1));
        }
    }
}

} // namespace
