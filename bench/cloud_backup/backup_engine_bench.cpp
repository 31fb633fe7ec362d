// The backup engine's steady costs on a real database, real files and the back end in memory,
// its clock driven by hand.
// B10: 20 backed-up works, one chapter edited, then the pause that makes the edit due: the
//      captures and requests of that recheck (one capture and one upload set for the edited
//      work, none for the others) and the time of a recheck with nothing due.
// B11: one chapter edited in a work of 500 chapters: edit to commit against one capture.
// B12: a recheck over 1,000 and 100 backed-up works with nothing due.
#include "support/bench_cloud_backup.h"
#include "support/bench_story_store.h"

#include "app/platform/app_tasks.h"
#include "features/cloud_backup/application/cloud_backup_coordinator.h"
#include "shared/domain/open_editor_registry.h"
#include "features/cloud_backup/application/cloud_backup_runtime.h"
#include "features/cloud_backup/data/cloud_backup_state_store.h"
#include "features/cloud_backup/data/portable_work_backup_repository.h"
#include "features/story/data/story_chapter_draft.h"

#include "manual_clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace inkvale;

namespace {

const QTemporaryDir &engineBenchFolder() {
    static QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/cloud-engine-bench-XXXXXX"));
    return dir;
}

// One device's engine; made once per benchmark and left to the process's end (its database
// cannot be closed once the event loop is gone).
struct EngineBench {
    bench::BenchStoryStore &store = *new bench::BenchStoryStore(engineBenchFolder().filePath(QStringLiteral("e-XXXXXX")));
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
    std::shared_ptr<bench::BenchCloudRemote> remote = std::make_shared<bench::BenchCloudRemote>();
    std::shared_ptr<BrindleCloudBackupStateStore> states =
        std::make_shared<BrindleCloudBackupStateStore>(store.database, clock);
    std::shared_ptr<OpenEditorRegistry> editors = std::make_shared<OpenEditorRegistry>();
    std::shared_ptr<bench::BenchCountingArchives> archives;
    std::shared_ptr<bench::BenchSession> session = std::make_shared<bench::BenchSession>();
    std::shared_ptr<CloudBackupCoordinator> coordinator;
    std::shared_ptr<CloudBackupRuntime> runtime;
    QStringList works;

    EngineBench() {
        auto backups = std::make_shared<PortableWorkBackupRepository>(store.repository);
        archives = std::make_shared<bench::BenchCountingArchives>(
            std::make_shared<EditorGuardedCloudArchiveStore>(backups, editors));
        CloudBackupCoordinator::Settings settings;
        settings.clock = clock;
        coordinator = std::make_shared<CloudBackupCoordinator>(
            remote, states, archives, editors, std::make_shared<bench::BenchPlatform>(), session,
            [](QString) -> QCoro::Task<bool> { co_return false; }, settings);
    }
    QString addWork(const QString &title, int chapters, int chars) {
        const QString id = store.newLongNovel(title).id;
        const QString body = QStringLiteral("雪夜里一封旧信改变了她的去向。").repeated(chars / 15 + 1).left(chars);
        QList<StoryChapterImport> imports;
        for (int i = 1; i <= chapters; ++i) imports << StoryChapterImport{QStringLiteral("第%1章").arg(i), body};
        blockingWait(store.repository->importChapters(id, imports));
        works << id;
        return id;
    }
    void startRuntime() {
        runtime = std::make_shared<CloudBackupRuntime>(store.database, coordinator, session, clock);
        runtime->start();
        settle();
    }
    // Lets the runtime finish what story writes started; a write noticed during a recheck is
    // taken up by the next one, as the 15-s timer would.
    void settle() {
        for (;;) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (!runtime || runtime->isRunning()) {
                if (!runtime) return;
                continue;
            }
            if (!runtime->isDirty()) return;
            blockingWait(runtime->recheck());
        }
    }
    // Moves the clock without letting its ticks start rechecks of their own.
    void pause(qint64 ms) {
        clock->advance(ms);
        settle();
    }
    QString firstChapterOf(const QString &workId) {
        return blockingWait(store.repository->listChapters(workId)).first().id;
    }
};

void BM_RecheckAfterOneEditAmongTwentyWorks(benchmark::State &state) {
    static EngineBench *engine = [] {
        auto *made = new EngineBench;
        for (int i = 0; i < 20; ++i) made->addWork(QStringLiteral("作品%1").arg(i), 10, 2000);
        for (const QString &work : made->works) blockingWait(made->coordinator->enable(work));
        made->startRuntime();
        return made;
    }();
    const QString work = engine->works[0];
    const QString edited = engine->firstChapterOf(work);
    double captures = 0;
    double requests = 0;
    double uploads = 0;
    double idleMs = 0;
    int round = 0;
    // One capture of the edited work alone, to set the recheck's time beside.
    QElapsedTimer captureTimer;
    captureTimer.start();
    blockingWait(engine->archives->capture(work));
    const double captureMs = double(captureTimer.nsecsElapsed()) / 1e6;
    for (auto _ : state) {
        // The edited work's last backup lies 30 minutes back, so its edit is due after the
        // pause; the others were backed up since and stay untouched.
        CloudBackupWorkState old = *blockingWait(engine->states->read(QStringLiteral("bench-user"), work));
        CloudBackupWorkState::Changes changes;
        changes.lastSuccessfulAt = QDateTime::fromMSecsSinceEpoch(engine->clock->nowMs() - 31 * 60 * 1000, Qt::UTC);
        blockingWait(engine->states->write(old.copyWith(changes)));
        blockingWait(engine->store.repository->saveChapterMarkdown(edited, QStringLiteral("改了一句。%1").arg(++round)));
        engine->settle();
        // The timer's recheck after the pause does the work.
        engine->archives->captures = 0;
        engine->remote->requests = 0;
        engine->remote->uploadsSent = 0;
        QElapsedTimer timer;
        timer.start();
        engine->pause(61 * 1000);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        captures = engine->archives->captures;
        requests = engine->remote->requests;
        uploads = engine->remote->uploadsSent;
        if (engine->archives->captures != 1) state.SkipWithError("the edited work alone should be captured");
        // Then a recheck with nothing due.
        engine->archives->captures = 0;
        timer.restart();
        engine->pause(15 * 1000);
        idleMs = std::max(idleMs, double(timer.nsecsElapsed()) / 1e6);
        if (engine->archives->captures != 0) state.SkipWithError("an unchanged work was captured");
    }
    state.counters["captures"] = captures;
    state.counters["requests"] = requests;
    state.counters["uploads"] = uploads;
    state.counters["idle_recheck_ms"] = idleMs;
    state.counters["capture_ms"] = captureMs;
}
BENCHMARK(BM_RecheckAfterOneEditAmongTwentyWorks)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OneEditToCommitIn500Chapters(benchmark::State &state) {
    static EngineBench *engine = [] {
        auto *made = new EngineBench;
        made->addWork(QStringLiteral("长夜行"), 500, 5000);
        blockingWait(made->coordinator->enable(made->works[0]));
        return made;
    }();
    const QString work = engine->works[0];
    const QString edited = engine->firstChapterOf(work);
    double captureMs = 0;
    int round = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(blockingWait(engine->archives->capture(work)).paths().size());
        captureMs = double(timer.nsecsElapsed()) / 1e6;
        blockingWait(engine->store.repository->saveChapterMarkdown(edited, QStringLiteral("改了一句。%1").arg(++round)));
        timer.restart();
        blockingWait(engine->coordinator->backupNow(work, false));
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        state.counters["uploads"] = engine->remote->uploadsSent;
        engine->remote->uploadsSent = 0;
    }
    state.counters["capture_ms"] = captureMs;
}
BENCHMARK(BM_OneEditToCommitIn500Chapters)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RecheckManyWorks(benchmark::State &state) {
    const int count = int(state.range(0));
    auto *engine = new EngineBench;
    // Rows written directly: 1,000 works through the repository would take the bench's time.
    const qint64 now = engine->clock->nowMs();
    QList<SqlStatement> statements;
    for (int i = 0; i < count; ++i) {
        const QString id = QStringLiteral("work-%1").arg(i);
        engine->works << id;
        statements.append(SqlStatement{QStringLiteral("INSERT INTO story_works (id, title, created_at, updated_at) VALUES (?, ?, 1, 1)"),
                                       {SqlValue(id), SqlValue(QStringLiteral("作品%1").arg(i))}, {}});
        CloudBackupWorkState backedUp = CloudBackupWorkState::initial(QStringLiteral("bench-user"), id);
        backedUp.enabled = true;
        backedUp.revisionToken = QStringLiteral("r-1");
        backedUp.lastSuccessfulAt = QDateTime::fromMSecsSinceEpoch(now, Qt::UTC);
        statements.append(SqlStatement{QStringLiteral("INSERT INTO app_settings_entries (key, value_json, updated_at) VALUES (?, ?, 1)"),
                                       {SqlValue(BrindleCloudBackupStateStore::workKey(QStringLiteral("bench-user"), id)),
                                        SqlValue(json::dump(backedUp.toJson()))},
                                       {}});
    }
    blockingWait(engine->store.database->batch(statements));
    engine->startRuntime();
    for (auto _ : state) {
        engine->pause(61 * 1000);
        QElapsedTimer timer;
        timer.start();
        blockingWait(engine->runtime->recheck());
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    state.counters["works"] = count;
    state.counters["captures"] = engine->archives->captures;
}
BENCHMARK(BM_RecheckManyWorks)->Arg(100)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace
