/*
 * Measures the application database from the calling thread: bulk and row-by-row inserts, a full
 * chapter read, the re-run of a watch, a bare round trip and the recovery of an interrupted
 * restore. Each benchmark opens its own file in a temporary folder through openBenchDatabase,
 * drives the coroutines with blockingWait and closes the database before the folder goes away. The
 * insert, read and watch benchmarks use rows from benchChapter, so their figures rest on the same
 * data.
 */
#include "support/bench_thread_clock.h"

#include "app/platform/app_tasks.h"
#include "data/database/app_database.h"
#include "data/database/app_schema_migrator.h"
#include "data/database/database_watch.h"
#include "data/database/story_chapters_table.h"
#include "data/database/workspace_restore_recovery.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace inkvale;

namespace {

// Waits until the database is open, so callers that do this before their loop, or while timing is
// paused, keep the opening out of their figures. The folder must outlive the returned database;
// callers declare it first, so it is destroyed last.
std::unique_ptr<AppDatabase> openBenchDatabase(const QTemporaryDir &dir) {
    auto database = std::make_unique<AppDatabase>(std::make_unique<DatabaseWorker>(
        dir.filePath(QStringLiteral("app_loom.sqlite")), &AppSchemaMigrator::ensureSchema));
    blockingWait(database->ensureOpen());
    return database;
}

// The id is padded to six digits, so distinct indexes give distinct ids and their text order is
// the number order: index 7 becomes chapter-000007 with the title 第8章 and sort order 7.
StoryChaptersCompanion benchChapter(int index) {
    auto change = StoryChaptersCompanion::insert(QStringLiteral("chapter-%1").arg(index, 6, 10, QLatin1Char('0')),
                                                 QStringLiteral("work-1"), QStringLiteral("第%1章").arg(index + 1),
                                                 index, 1700000000000, 1700000000000);
    // The path takes the index unpadded, so index 7 names chapter-7.md. Only the row mentions the
    // file; nothing here writes one.
    change.contentPath = QStringLiteral("works/work-1/chapters/chapter-%1.md").arg(index);
    change.contentFormat = QStringLiteral("markdown");
    change.contentHash = QStringLiteral("811c9dc5");
    change.wordCount = 3000;
    return change;
}

QList<StoryChaptersCompanion> benchChapters(int count) {
    QList<StoryChaptersCompanion> changes;
    changes.reserve(count);
    for (int i = 0; i < count; ++i) {
        changes.append(benchChapter(i));
    }
    return changes;
}

// One transaction with one batch of inserts (the bulk path: one trip to the worker).
void insertChapters(AppDatabase &database, const QList<StoryChaptersCompanion> &changes) {
    const StoryChaptersTable &table = database.storyChapters();
    // The body is a named local because a lambda coroutine reaches its captures through the
    // closure object, which must still exist when the coroutine resumes. blockingWait holds this
    // frame, and with it the captured table and changes, until the transaction is done.
    auto body = [&](DatabaseTransaction &tx) -> QCoro::Task<> { co_await table.insertAll(tx, changes); };
    blockingWait(database.transaction(body));
}

void fillChapters(AppDatabase &database, int count) { insertChapters(database, benchChapters(count)); }

// Timed: checking the change records, binding, running the batch and the commit.
void BM_InsertTenThousandChaptersInOneTransaction(benchmark::State &state) {
    // Built once before the loop, so making the 10,000 records is not part of the time.
    const QList<StoryChaptersCompanion> changes = benchChapters(10000);
    for (auto _ : state) {
        // Each pass gets a new folder and an empty database, because the same ids are inserted
        // every time; the setup stays outside the timing.
        state.PauseTiming();
        QTemporaryDir dir;
        auto database = openBenchDatabase(dir);
        state.ResumeTiming();
        insertChapters(*database, changes);
        state.PauseTiming();
        blockingWait(database->close());
        state.ResumeTiming();
    }
    // Five passes count as 50,000 items, from which the library works out a rate per second.
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_InsertTenThousandChaptersInOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same rows, each insert awaited on its own inside the transaction (one round trip each).
void BM_InsertTenThousandChaptersOneByOne(benchmark::State &state) {
    const QList<StoryChaptersCompanion> changes = benchChapters(10000);
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        auto database = openBenchDatabase(dir);
        state.ResumeTiming();
        const StoryChaptersTable &table = database->storyChapters();
        // This is still one transaction with one commit, so the gap to the bulk figure comes from
        // the separate inserts and not from extra commits.
        auto body = [&table, &changes](DatabaseTransaction &tx) -> QCoro::Task<> {
            for (const StoryChaptersCompanion &change : changes) {
                co_await table.insert(tx, change);
            }
        };
        blockingWait(database->transaction(body));
        state.PauseTiming();
        blockingWait(database->close());
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_InsertTenThousandChaptersOneByOne)->Unit(benchmark::kMillisecond)->Iterations(3);

// Select and map to records, as a chapter list does.
void BM_ReadTenThousandChapters(benchmark::State &state) {
    QTemporaryDir dir;
    auto database = openBenchDatabase(dir);
    fillChapters(*database, 10000);
    const QString workId = QStringLiteral("work-1");
    for (auto _ : state) {
        const QList<StoryChapter> chapters = blockingWait(database->storyChapters().listByWork(*database, workId));
        // Keeps a short or empty read from being reported as a fast one.
        if (chapters.size() != 10000) {
            state.SkipWithError("wrong row count");
        }
        benchmark::DoNotOptimize(chapters.data());
    }
    state.SetItemsProcessed(state.iterations() * 10000);
    blockingWait(database->close());
}
BENCHMARK(BM_ReadTenThousandChapters)->Unit(benchmark::kMillisecond);

// From a single-row update until a watch over the work's chapters has its new records:
// the update's round trip, the re-run of the query and the mapping.
void BM_WatchRerunAfterOneRowUpdate(benchmark::State &state) {
    const int rows = int(state.range(0));
    QTemporaryDir dir;
    auto database = openBenchDatabase(dir);
    fillChapters(*database, rows);
    // All the filled rows belong to work-1, so the query returns every one of them, in chapter
    // order. Its placeholder is bound when the watch is made.
    const QString sql = database->storyChapters().selectSql(QStringLiteral("\"work_id\" = ?"),
                                                            QStringLiteral("\"sort_order\""));
    auto watch = database->watch(sql, {SqlValue(QStringLiteral("work-1"))}, {QStringLiteral("story_chapters")});
    int emissions = 0;
    qsizetype mapped = 0;
    QEventLoop loop;
    // The mapping runs inside the handler, so it counts towards the round. The counter goes up
    // before the loop is told to quit, so the waiting code sees the new value once exec returns.
    QObject::connect(watch.get(), &DatabaseWatch::rowsChanged, [&](const SqlRows &result) {
        mapped = database->storyChapters().mapAll(result).size();
        ++emissions;
        loop.quit();
    });
    // The first result is taken before timing starts. The counter is tested before each exec
    // because an emission that has already arrived would not quit a loop started after it.
    while (emissions == 0) {
        loop.exec();
    }
    const QString update = QStringLiteral("UPDATE story_chapters SET title = ? WHERE id = 'chapter-000000'");
    // Names the table the watch was opened on; this is how the update is tied to the watched
    // query.
    const TableUpdates updated{TableUpdate::updated(QStringLiteral("story_chapters"))};
    int round = 0;
    for (auto _ : state) {
        // Must be read before the update: the new rows may arrive while blockingWait is still
        // running, and a count taken afterwards would wait for an emission that had already come.
        const int before = emissions;
        // The title differs in each round (Title 1, Title 2), so every update really changes the
        // row.
        const SqlArgs args{SqlValue(QStringLiteral("Title %1").arg(++round))};
        blockingWait(database->execute(update, args, updated));
        while (emissions == before) {
            loop.exec();
        }
    }
    if (mapped != rows) {
        state.SkipWithError("wrong row count");
    }
    // The watch goes before the database closes and before the locals its handler captured by
    // reference.
    watch.reset();
    blockingWait(database->close());
}
BENCHMARK(BM_WatchRerunAfterOneRowUpdate)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// One trivial statement from the UI thread through the worker and back.
void BM_RoundTripOfOneTrivialStatement(benchmark::State &state) {
    QTemporaryDir dir;
    auto database = openBenchDatabase(dir);
    const QString sql = QStringLiteral("SELECT 1");
    std::vector<double> micros;
    // Room is made ahead, so the first 100,000 samples are stored without moving the vector.
    micros.reserve(100000);
    for (auto _ : state) {
        // Each trip is timed on its own because percentiles need the single samples, which the
        // library's average does not give. The end time is taken before push_back runs, so storing
        // the sample is not counted.
        const auto start = std::chrono::steady_clock::now();
        blockingWait(database->select(sql));
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(micros.begin(), micros.end());
    // With 1,000 sorted samples these are entries 500 and 950. Both indexes stay below the size
    // for any count above zero.
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p95_us"] = micros[micros.size() * 95 / 100];
    blockingWait(database->close());
}
BENCHMARK(BM_RoundTripOfOneTrivialStatement)->Unit(benchmark::kMicrosecond);

// The start after a works restore that stopped before its commit: its staging folder (twenty
// works of a hundred chapter files) goes before anything reads the workspace. Timed: the
// whole recovery; "window_thread_cpu_ms" is the processor time of the thread that awaits it,
// the one that puts up the first window (the folder walk belongs on the file pool).
void BM_InterruptedRestoreRecovery(benchmark::State &state) {
    QTemporaryDir dir;
    const std::unique_ptr<AppDatabase> database = openBenchDatabase(dir);
    const QByteArray chapter = QStringLiteral("雪落在码头的木板上，她把信折好放回口袋。\n\n").repeated(60).toUtf8();
    // The folder lies directly in the directory handed to the recovery. Every pass uses the same
    // name, which works because the previous recovery has to have removed it.
    const QString staging = dir.filePath(worksRestoreStagingPrefix + QStringLiteral("1700000000000000"));
    double windowThreadMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Turns false at the first file that fails to open or is written short, which ends both
        // loops; a smaller folder would make the recovery look faster.
        bool written = true;
        for (int w = 0; w < 20 && written; ++w) {
            const QString chapters = staging + QStringLiteral("/works/work-%1/chapters").arg(w);
            QDir().mkpath(chapters);
            for (int c = 0; c < 100 && written; ++c) {
                QFile file(chapters + QStringLiteral("/chapter-%1.md").arg(c));
                written = file.open(QIODevice::WriteOnly) && file.write(chapter) == chapter.size();
            }
        }
        state.ResumeTiming();
        if (!written) {
            state.SkipWithError("the staging folder could not be written");
            break;
        }
        // Processor time leaves out the time this thread merely waits, so work done on other
        // threads does not show here.
        const qint64 cpuBefore = bench::threadCpuNanoseconds();
        blockingWait(completeInterruptedWorksRestore(*database, dir.path()));
        // Keeps the worst pass, in milliseconds: 2,500,000 ns becomes 2.5.
        windowThreadMs = std::max(windowThreadMs, double(bench::threadCpuNanoseconds() - cpuBefore) / 1e6);
        // A leftover folder means that the work being timed was not done, so the run is reported
        // as failed.
        if (QFileInfo::exists(staging)) {
            state.SkipWithError("the staging folder was left");
            break;
        }
    }
    state.counters["window_thread_cpu_ms"] = windowThreadMs;
    blockingWait(database->close());
}
BENCHMARK(BM_InterruptedRestoreRecovery)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
