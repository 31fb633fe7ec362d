#include "app/platform/ui_task.h"
#include "shared/domain/app_exception.h"
#include "test_support.h"

#include <QLoggingCategory>
#include <QTimer>
#include <QWidget>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <array>
#include <coroutine>
#include <memory>
#include <vector>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// A wait the test ends by hand: open() resumes the waiting coroutine at once, inside the call.
class Gate {
public:
    Gate() = default;
    Gate(const Gate &) = delete;
    Gate &operator=(const Gate &) = delete;

    struct Wait {
        Gate *gate;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiting) const noexcept { gate->_waiting = waiting; }
        void await_resume() const {
            if (gate->_fail) throw AppException(QStringLiteral("gate_failed"), QStringLiteral("the gate failed"));
        }
    };
    Wait wait() { return Wait{this}; }
    bool isWaiting() const { return static_cast<bool>(_waiting); }
    void open(bool fail = false) {
        _fail = fail;
        if (const std::coroutine_handle<> waiting = std::exchange(_waiting, {})) waiting.resume();
    }

private:
    std::coroutine_handle<> _waiting;
    bool _fail = false;
};

QCoro::Task<> plainWait(Gate &gate) { co_await gate.wait(); }

// What the coroutines did, kept outside the owner so it can be read once the owner is gone.
struct Trace {
    std::vector<int> steps;
    bool caught = false;
    bool localDestroyed = false;
    std::array<Gate, 3> gates;
};

// A local of the coroutine: its destructor runs when the frame goes.
struct Local {
    bool *destroyed;
    ~Local() { *destroyed = true; }
};

class Owner : public QWidget {
public:
    explicit Owner(Trace &trace) : _trace(trace) {}

    // Three waits of three kinds: a bare awaiter, a plain task and a nested owner-bound task.
    UiTask<> run() {
        const Local local{&_trace.localDestroyed};
        try {
            co_await _trace.gates[0].wait();
            _trace.steps.push_back(1);
            co_await plainWait(_trace.gates[1]);
            _trace.steps.push_back(2);
            co_await _inner();
            _trace.steps.push_back(3);
        } catch (...) {
            _trace.caught = true;
        }
        _trace.steps.push_back(4);
    }

    UiTask<> failAtFirstWait() {
        co_await _trace.gates[0].wait();
        _trace.steps.push_back(1);
    }

    // Closes its own owner before its first wait, as a sheet's action that closes the sheet.
    UiTask<> closeSelfThenWait() {
        // What the wait needs is read before the owner goes; nothing of it is read after.
        Trace &trace = _trace;
        delete this;
        co_await trace.gates[0].wait();
        trace.steps.push_back(1);
    }

    UiTask<int> later() {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(0);
        co_await &timer;
        co_return 7;
    }

private:
    UiTask<> _inner() {
        co_await _trace.gates[2].wait();
        _trace.steps.push_back(30);
    }

    Trace &_trace;
};

// Enables the "inkvale.tasks" debug lines and keeps them for the life of the object.
class TaskDebugCapture {
public:
    TaskDebugCapture() {
        lines().clear();
        QLoggingCategory::setFilterRules(QStringLiteral("inkvale.tasks.debug=true"));
        _previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
            if (type == QtDebugMsg && context.category && QByteArray(context.category) == "inkvale.tasks") {
                lines().append(text);
            }
        });
    }
    ~TaskDebugCapture() {
        qInstallMessageHandler(_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    static QStringList &lines() {
        static QStringList kept;
        return kept;
    }

private:
    QtMessageHandler _previous = nullptr;
};

class UiTaskOwnerGoneTest : public ::testing::TestWithParam<int> {};

// The owner is deleted while its work waits at the first, second or third wait: nothing after
// that wait runs (not the catch block either), the frame is freed, and the detached task ends
// with one debug line and no failure.
TEST_P(UiTaskOwnerGoneTest, NothingRunsAfterTheWaitAtWhichTheOwnerWent) {
    const int goneAt = GetParam();
    Trace trace;
    ConsoleCapture console;
    TaskDebugCapture debug;
    auto *owner = new Owner(trace);
    detachTask(owner, owner->run(), QStringLiteral("test"));
    for (int wait = 0; wait < goneAt; ++wait) {
        ASSERT_TRUE(trace.gates[wait].isWaiting());
        trace.gates[wait].open();
    }
    ASSERT_TRUE(trace.gates[goneAt].isWaiting());
    delete owner;
    trace.gates[goneAt].open();

    std::vector<int> expected;
    for (int step = 1; step <= goneAt; ++step) expected.push_back(step);
    EXPECT_EQ(trace.steps, expected);
    EXPECT_FALSE(trace.caught);
    EXPECT_TRUE(trace.localDestroyed);
    EXPECT_TRUE(console.lines().isEmpty()) << console.lines().join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(TaskDebugCapture::lines().size(), 1);
    EXPECT_TRUE(TaskDebugCapture::lines().first().contains(QStringLiteral("[test]")));
}

INSTANTIATE_TEST_SUITE_P(EachWait, UiTaskOwnerGoneTest, ::testing::Values(0, 1, 2));

// With the owner in place the work runs through; a failure while the owner exists is still
// reported as every detached failure is, and deleting the owner afterwards adds nothing.
TEST(UiTaskTest, RunsThroughWhileTheOwnerLivesAndAFailureBeforeItWentIsLogged) {
    Trace trace;
    Owner owner(trace);
    detachTask(&owner, owner.run(), QStringLiteral("test"));
    for (Gate &gate : trace.gates) gate.open();
    EXPECT_EQ(trace.steps, (std::vector<int>{1, 2, 30, 3, 4}));

    Trace failing;
    ConsoleCapture console;
    TaskDebugCapture debug;
    auto *second = new Owner(failing);
    detachTask(second, second->failAtFirstWait(), QStringLiteral("test"));
    failing.gates[0].open(true);
    delete second;
    EXPECT_TRUE(failing.steps.empty());
    ASSERT_EQ(console.lines().size(), 1);
    EXPECT_TRUE(console.lines().first().contains(QStringLiteral("[test] unhandled failure")));
    EXPECT_TRUE(console.lines().first().contains(QStringLiteral("the gate failed")));
    EXPECT_TRUE(TaskDebugCapture::lines().isEmpty());
}

// Work that deletes its owner before its first wait is detached after that: the detaching reads
// nothing of the gone owner and the work ends quietly, named by the owner's class.
TEST(UiTaskTest, WorkThatDeletedItsOwnerBeforeItsFirstWaitIsDetachedQuietly) {
    Trace trace;
    ConsoleCapture console;
    TaskDebugCapture debug;
    auto *owner = new Owner(trace);
    detachTask(owner, owner->closeSelfThenWait(), QStringLiteral("test"));
    ASSERT_TRUE(trace.gates[0].isWaiting());
    trace.gates[0].open();
    EXPECT_TRUE(trace.steps.empty());
    EXPECT_TRUE(console.lines().isEmpty()) << console.lines().join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(TaskDebugCapture::lines().size(), 1);
    EXPECT_TRUE(TaskDebugCapture::lines().first().contains(QStringLiteral("[test] QWidget went")));
}

// A plain task awaiting owner-bound work gets its value, or `OwnerGone` once the owner went;
// work whose owner is gone before it starts never runs.
TEST(UiTaskTest, AnAwaitingPlainTaskGetsTheValueOrOwnerGone) {
    Trace trace;
    auto owner = std::make_unique<Owner>(trace);
    EXPECT_EQ(blockingWait(owner->later()), 7);

    UiTask<> pending = owner->run();
    owner.reset();
    trace.gates[0].open();
    EXPECT_THROW(blockingWait(std::move(pending)), OwnerGone);
    EXPECT_TRUE(trace.steps.empty());

    QPointer<QObject> gone;
    bool ran = false;
    UiTask<> never = [](QPointer<QObject> owner, bool *ran) -> UiTask<> {
        *ran = true;
        co_return;
    }(gone, &ran);
    EXPECT_THROW(blockingWait(std::move(never)), OwnerGone);
    EXPECT_FALSE(ran);
}

// A coroutine lambda takes its owner as its first QObject parameter; a child that a widget's
// deletion takes with it may resume the work from inside that deletion, and it does not run.
TEST(UiTaskTest, ALambdaIsBoundToItsOwnerParameterAlsoWhileTheOwnerIsBeingDeleted) {
    struct Closer : QWidget {
        Gate *gate = nullptr;
        using QWidget::QWidget;
        ~Closer() override { gate->open(); }
    };
    Gate gate;
    std::vector<int> steps;
    auto *owner = new QWidget;
    auto *child = new Closer(owner);
    child->gate = &gate;
    detachTask(owner,
               [](QWidget *page, Gate *gate, std::vector<int> *steps) -> UiTask<> {
                   co_await gate->wait();
                   steps->push_back(page->isVisible() ? 1 : 2);
               }(owner, &gate, &steps),
               QStringLiteral("test"));
    ASSERT_TRUE(gate.isWaiting());
    delete owner;
    EXPECT_FALSE(gate.isWaiting());
    EXPECT_TRUE(steps.empty());
}

} // namespace

namespace {

QCoro::Task<> failWith(QString code) {
    throw AppException(std::move(code), QStringLiteral("it failed"));
    co_return;
}

} // namespace

// Once the quit shuts the engine down, work that finds the database closed was cut off by it
// (after the save handshake) and says so; any other failure, and the same one at any other time,
// stays an unhandled failure.
TEST(UiTaskTest, AClosedDatabaseIsAFailureUnlessTheQuitClosedIt) {
    const struct {
        const char *name;
        bool shuttingDown;
        const char *code;
        const char *line;
    } rows[] = {
        {"the database closed by the quit", true, "database_closed", "[test] ended by the quit"},
        {"the database closed while running", false, "database_closed", "[test] unhandled failure"},
        {"another failure during the quit", true, "write_failed", "[test] unhandled failure"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ConsoleCapture console;
        setAppShuttingDown(row.shuttingDown);
        detachTask(failWith(QString::fromLatin1(row.code)), QStringLiteral("test"));
        setAppShuttingDown(false);
        ASSERT_EQ(console.lines().size(), 1);
        EXPECT_TRUE(console.lines().first().startsWith(QString::fromLatin1(row.line))) << console.lines().first().toStdString();
    }
}
