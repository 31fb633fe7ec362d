/*
 * Runs the legacy data probe against a scripted capture, an optional completed test and a manual
 * clock, and checks its state, its failure code and the changes it announces. ProbeFixture holds
 * these parts and build joins them, so a test sets the capture and the completed test first, then
 * builds, then starts. The probe is given the manual clock, so a test reaches the time limit by
 * advancing it instead of waiting.
 */
#include "features/migration/application/legacy_android_migration_probe.h"

#include "app/diagnostics/app_diagnostics.h"
#include "app/platform/app_tasks.h"
#include "features/migration/data/legacy_migration_android_gateway.h"
#include "features/migration/domain/legacy_migration_exceptions.h"
#include "legacy_fixtures.h"
#include "manual_clock.h"
#include "migration_test_support.h"
#include "test_support.h"

#include <QTimer>

#include <gtest/gtest.h>

using namespace inkvale;
using inkvale::test::LegacySnapshotBuilder;
using State = LegacyAndroidMigrationProbeState;

namespace {

// A capture that answers as told, or holds until it is released.
struct ScriptedCapture {
    // Unless replaced, this is the builder's empty snapshot, which the probe reports as
    // noLegacyData.
    std::function<QString()> answer = [] { return LegacySnapshotBuilder().text(); };
    bool held = false;
    // Counts captures that began, while answered counts those that got past the gate. A held
    // capture that is still waiting shows in the first and not in the second.
    int calls = 0;
    int answered = 0;
    QTimer gate;

    // Without single shot, a zero interval would fire again on every pass of the event loop.
    ScriptedCapture() { gate.setSingleShot(true); }
    // The timeout comes from the event loop and not from inside this call. Call it once the
    // capture is waiting: a timeout that fires before the wait begins is missed.
    void release() { gate.start(0); }

    LegacyAndroidMigrationProbe::CaptureSnapshot function() {
        return [this]() -> QCoro::Task<QString> { return run(this); };
    }
    // A static coroutine with the capture as its parameter: the pointer is kept in the coroutine
    // frame and stays valid after the lambda that made the call is gone. The ScriptedCapture
    // itself has to outlive the task.
    static QCoro::Task<QString> run(ScriptedCapture *capture) {
        ++capture->calls;
        if (capture->held) co_await qCoro(&capture->gate, &QTimer::timeout);
        ++capture->answered;
        co_return capture->answer();
    }
};

struct ProbeFixture {
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
    ScriptedCapture capture;
    // If unset, the probe gets an empty completed test. If set, the function's value becomes the
    // task's result, and an exception it throws comes out of the task.
    std::optional<std::function<bool()>> completed;
    std::unique_ptr<LegacyAndroidMigrationProbe> probe;
    QList<State> heard;

    void build() {
        LegacyAndroidMigrationProbe::CompletedMigrationTest test;
        if (completed) {
            test = [answer = *completed]() -> QCoro::Task<bool> { co_return answer(); };
        }
        probe = std::make_unique<LegacyAndroidMigrationProbe>(capture.function(), test, LegacyBackupSourcePlatform::android, clock);
        // Connected before any start, so the change to probing is heard too. The state is read
        // while the signal is being delivered, so the list shows what a listener would see at each
        // change.
        QObject::connect(probe.get(), &LegacyAndroidMigrationProbe::changed, [this] { heard.append(probe->state()); });
    }
};

} // namespace

TEST(LegacyAndroidMigrationProbeTest, OutcomesOfOneStart) {
    struct Row {
        const char *name;
        std::function<QString()> snapshot;
        std::optional<std::function<bool()>> completed;
        State state;
        std::optional<QString> code;
        // The expected portable count, or -1 if the row leaves it unchecked.
        qint64 portable;
    };
    const QString found = LegacySnapshotBuilder().record("QJ_Books", "w1", LegacySnapshotBuilder::work(QStringLiteral("Tide"))).text();
    // One direct value and no records: this alone counts as legacy data, with a portable count of
    // 1.
    const QString directOnly = LegacySnapshotBuilder().entry(QStringLiteral("IV_Lan"), QStringLiteral("zh")).text();
    // A completed test that throws is taken as false, so the capture still runs and its data is
    // found. Platform errors keep their code, so PERMISSION becomes platform_PERMISSION; other
    // capture exceptions share snapshot_capture_failed, and text that is not JSON gives
    // snapshot_extraction_failed.
    const QList<Row> rows{
        {"records", [found] { return found; }, std::nullopt, State::legacyDataFound, std::nullopt, -1},
        {"only direct values", [directOnly] { return directOnly; }, std::nullopt, State::legacyDataFound, std::nullopt, 1},
        {"an empty snapshot", [] { return LegacySnapshotBuilder().text(); }, std::nullopt, State::noLegacyData, std::nullopt, 0},
        {"already completed", [found] { return found; }, [] { return true; }, State::alreadyCompleted, std::nullopt, 0},
        {"a failing completed test counts as no", [found] { return found; }, [] () -> bool { throw StateError(QStringLiteral("db")); },
         State::legacyDataFound, std::nullopt, -1},
        {"extraction fails", [] { return QStringLiteral("not json"); }, std::nullopt, State::unavailable,
         QStringLiteral("snapshot_extraction_failed"), 0},
        {"platform error", []() -> QString { throw LegacyMigrationPlatformException(QStringLiteral("PERMISSION"), QStringLiteral("denied for me@x.cn")); },
         std::nullopt, State::unavailable, QStringLiteral("platform_PERMISSION"), 0},
        {"another failure",
         []() -> QString { throw LegacyMigrationExportException(QStringLiteral("Android returned an empty legacy snapshot.")); },
         std::nullopt, State::unavailable, QStringLiteral("snapshot_capture_failed"), 0},
    };
    for (const Row &row : rows) {
        ProbeFixture fx;
        fx.capture.answer = row.snapshot;
        fx.completed = row.completed;
        fx.build();
        EXPECT_EQ(fx.probe->state(), State::idle) << row.name;
        // Set up before start so that it catches what start prints. The lines are compared as a
        // whole, so one extra line fails the row as well.
        const test::ConsoleCapture console;
        blockingWait(fx.probe->start());
        // Only the code reaches the console, never what the failure said.
        const QStringList expectedLines =
            row.code ? QStringList{QStringLiteral("Legacy migration probe unavailable: ") + *row.code} : QStringList{};
        EXPECT_EQ(console.lines(), expectedLines) << row.name;
        EXPECT_EQ(fx.probe->state(), row.state) << row.name;
        EXPECT_EQ(fx.probe->unavailableCode(), row.code) << row.name;
        // Exactly two changes in each row; even a migration that was already completed goes
        // through probing first.
        EXPECT_EQ(fx.heard, (QList<State>{State::probing, row.state})) << row.name;
        if (row.portable >= 0) EXPECT_EQ(fx.probe->portableEntryCount(), row.portable) << row.name;
        if (row.state == State::legacyDataFound) EXPECT_GE(fx.probe->sourceEntryCount(), fx.probe->portableEntryCount()) << row.name;
        // The completed test is asked first, and a true answer ends the probe before a snapshot is
        // taken.
        if (row.state == State::alreadyCompleted) EXPECT_EQ(fx.capture.calls, 0) << row.name;

        // Only once from idle.
        blockingWait(fx.probe->start());
        EXPECT_EQ(fx.heard.size(), 2) << row.name;
    }
}

TEST(LegacyAndroidMigrationProbeTest, ACaptureHeldPastTheLimitIsAbandonedAndItsLateAnswerDropped) {
    ProbeFixture fx;
    fx.capture.held = true;
    fx.build();
    // A QCoro task runs at once up to its first wait, so the capture is already held and the limit
    // is counting when the clock moves below.
    auto start = fx.probe->start();
    // One millisecond short of the limit the probe still has to wait; the single millisecond added
    // after this check ends it.
    fx.clock->advance(LegacyAndroidMigrationProbe::captureTimeLimitMs - 1);
    EXPECT_EQ(fx.probe->state(), State::probing);
    fx.clock->advance(1);
    blockingWait(std::move(start));
    EXPECT_EQ(fx.probe->state(), State::unavailable);
    EXPECT_EQ(fx.probe->unavailableCode(), QStringLiteral("snapshot_capture_timeout"));

    // The capture answers after all: nothing changes and nobody hears of it.
    fx.capture.answer = [] { return LegacySnapshotBuilder().record("QJ_Books", "w1", LegacySnapshotBuilder::work(QStringLiteral("T"))).text(); };
    // The late answer holds a record, so a probe that still accepted it would move to
    // legacyDataFound.
    fx.capture.release();
    // Waiting for the counter makes sure that the late capture has really run; without it the
    // checks below could pass before anything had happened.
    ASSERT_TRUE(test::waitUntil([&] { return fx.capture.answered == 1; }));
    EXPECT_EQ(fx.probe->state(), State::unavailable);
    EXPECT_EQ(fx.heard, (QList<State>{State::probing, State::unavailable}));
    // Giving up on the capture may not leave a timer behind on the clock.
    EXPECT_EQ(fx.clock->pendingTimers(), 0);
}

TEST(LegacyAndroidMigrationProbeTest, DisposeSilencesARunningStart) {
    ProbeFixture fx;
    fx.capture.held = true;
    fx.build();
    auto start = fx.probe->start();
    fx.probe->dispose();
    fx.capture.release();
    blockingWait(std::move(start));
    // The state still settles, but heard keeps only probing, because no change is announced after
    // dispose.
    EXPECT_EQ(fx.probe->state(), State::noLegacyData);
    EXPECT_EQ(fx.heard, QList<State>{State::probing});

    // A probe destroyed while it waits: the start still settles without touching it.
    ProbeFixture gone;
    gone.capture.held = true;
    gone.build();
    auto orphan = gone.probe->start();
    // Only the probe goes away here. The fixture stays, because the held capture reads its own
    // members when it resumes.
    gone.probe.reset();
    gone.capture.release();
    blockingWait(std::move(orphan));
    EXPECT_EQ(gone.heard, QList<State>{State::probing});
}
