// The works backup archive on a real database file and real files: 50 works, 5,000 chapters
// and 200 MB of workspace files. Backup, preview and restore report wall time and the peak
// resident memory they add; the backup is set against a plain read-and-deflate of the same
// files in the same run, the restore against the backup. Cache clearing of 50,000 files is set
// against QDir::removeRecursively of the same tree. "window_thread_cpu_ms" is the processor time
// of the thread that awaits the operation, the window's in the program: what it does itself.
#include "support/bench_memory.h"
#include "support/bench_thread_clock.h"

#include "app/platform/app_paths.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_package_info.h"
#include "app/shell/app_secure_store.h"
#include "data/database/app_database.h"
#include "data/database/app_schema_migrator.h"
#include "features/settings/data/data_management_service.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <zlib.h>

using namespace inkvale;

namespace {

// 5,000 chapters over 50 works is 100 each, and 5,000 files of 40,960 bytes come to 204.8 million
// bytes, the 200 MB of the targets.
constexpr int archiveBenchWorks = 50;
constexpr int archiveBenchChapters = 5000;
constexpr qint64 archiveBenchFileBytes = 40 * 1024;
constexpr int archiveBenchCacheFiles = 50'000;

// On the disk the data folder uses, not tmpfs.
const QTemporaryDir &archiveBenchFolder() {
    // Made on first use and removed with its contents when the static is destroyed. The library,
    // the exported archives and the plain comparison tree all live under it.
    static QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/works-archive-bench-XXXXXX"));
    return dir;
}

// Text that deflates about as prose does: words drawn from a small vocabulary.
QByteArray archiveBenchText(QRandomGenerator &random, qint64 size) {
    static const QList<QByteArray> words = {"the", "lighthouse", "keeper", "walked", "into", "rain", "and", "her",
                                            "letter", "river", "night", "小镇", "灯塔", "雨夜", "她", "回来"};
    QByteArray text;
    // The loop can overshoot by at most ten bytes: from size - 1, the longest word, "lighthouse",
    // adds ten and the separator one. The 16 spare bytes therefore spare the array a reallocation.
    text.reserve(size + 16);
    while (text.size() < size) {
        text += words.at(int(random.bounded(words.size())));
        text += random.bounded(12) == 0 ? '\n' : ' ';
    }
    // Gives the exact byte count that the library's file total relies on. The cut can fall inside
    // a multi-byte character, in which case a summary read with fromUtf8 ends in a replacement
    // character.
    text.truncate(size);
    return text;
}

// Made once and left to the process's end: its database cannot be closed once the event
// loop is gone.
struct ArchiveBenchLibrary {
    std::shared_ptr<AppDatabase> database;
    std::shared_ptr<DataManagementService> service;
    QString workspace;
    qint64 fileBytes = 0;
    QString archive;

    // Points the process-wide data root and preferences at the bench's own before it creates the
    // database and service, then writes the files and rows, and last makes one archive. The order
    // matters: the rows need an open database, and the archive needs both rows and files in place.
    ArchiveBenchLibrary() {
        const QString root = archiveBenchFolder().filePath(QStringLiteral("data"));
        QDir().mkpath(root);
        AppPaths::setDataRoot(root);
        AppPreferences::setShared(std::make_shared<MemoryAppPreferences>());
        database = std::make_shared<AppDatabase>(
            std::make_unique<DatabaseWorker>(root + QStringLiteral("/app_loom.sqlite"), &AppSchemaMigrator::ensureSchema));
        blockingWait(database->ensureOpen());
        service = createPlatformDataManagementService(database, AppPackageInfo::testHarness(),
                                                      std::make_shared<MemoryAppSecureStore>(), {});
        workspace = root + QStringLiteral("/plumet_workspace");
        // A fixed seed gives the same summaries and chapter files in each run, so archive sizes
        // and times stay comparable.
        QRandomGenerator random(13);
        QList<SqlStatement> rows;
        // The works go first in the batch, so that each chapter's work_id names a row already
        // inserted.
        for (int w = 0; w < archiveBenchWorks; ++w) {
            rows << SqlStatement{QStringLiteral("INSERT INTO story_works (id, title, created_at, updated_at) VALUES (?, ?, 1, 1)"),
                                 {SqlValue(QStringLiteral("w%1").arg(w)), SqlValue(QStringLiteral("Work %1").arg(w))},
                                 {}};
        }
        for (int c = 0; c < archiveBenchChapters; ++c) {
            // Chapters are dealt out to the works in turn: chapter 53 goes to w3, with its file at
            // works/w3/chapters/c53.md. The sort order is the overall number, so within w3 it runs
            // 3, 53, 103 and so on.
            const QString work = QStringLiteral("w%1").arg(c % archiveBenchWorks);
            const QString relative = QStringLiteral("works/%1/chapters/c%2.md").arg(work).arg(c);
            rows << SqlStatement{QStringLiteral("INSERT INTO story_chapters (id, work_id, title, sort_order, content_path, "
                                                "summary, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, 1, 1)"),
                                 {SqlValue(QStringLiteral("c%1").arg(c)), SqlValue(work), SqlValue(QStringLiteral("Chapter %1").arg(c)),
                                  SqlValue(qint64(c)), SqlValue(relative),
                                  SqlValue(QString::fromUtf8(archiveBenchText(random, 300)))},
                                 {}};
            // The row stores the path relative to the workspace and the file is written at the
            // same relative path. The two must stay in step for a chapter to be found by its row.
            const QString path = workspace + QLatin1Char('/') + relative;
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(archiveBenchText(random, archiveBenchFileBytes));
            fileBytes += archiveBenchFileBytes;
        }
        blockingWait(database->batch(rows));
        // Preview and restore read this archive, so they can run without the backup benchmark. It
        // has its own folder because BM_WorksBackup deletes "exports" when it ends.
        archive = blockingWait(service->backupWorks(archiveBenchFolder().filePath(QStringLiteral("first")))).path;
    }
};

ArchiveBenchLibrary &archiveBenchLibrary() {
    // The first caller pays for building the library. The benchmarks fetch it before their timed
    // loops, so that cost stays out of the results.
    static ArchiveBenchLibrary *library = new ArchiveBenchLibrary;
    return *library;
}

// What the backup's file part costs at least: every file read and deflated, in this run.
double archiveBenchPlainDeflateMs(const QString &workspace) {
    // The time covers walking the folders, reading and deflating, one file after another on the
    // calling thread.
    QElapsedTimer timer;
    timer.start();
    QDirIterator it(workspace, QDir::Files, QDirIterator::Subdirectories);
    // Twice a chapter's size leaves room even for a file that does not shrink, and one buffer
    // serves all the files, so allocating output is not part of the cost.
    QByteArray out(archiveBenchFileBytes * 2, Qt::Uninitialized);
    qint64 total = 0;
    while (it.hasNext()) {
        QFile file(it.next());
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        // compress2 takes the buffer's capacity in this variable and leaves the compressed size
        // there, so it has to be set again for each file.
        uLongf length = uLongf(out.size());
        compress2(reinterpret_cast<Bytef *>(out.data()), &length, reinterpret_cast<const Bytef *>(bytes.constData()),
                  uLong(bytes.size()), Z_DEFAULT_COMPRESSION);
        total += qint64(length);
    }
    benchmark::DoNotOptimize(total);
    return double(timer.nsecsElapsed()) / 1e6;
}

// Carries the last backup time from BM_WorksBackup to BM_WorksRestore. It stays 0 if the backup
// has not run first, as when a filter picks only the restore.
double backupMs = 0;

// Times each run by wall clock and keeps the worst memory rise and the worst processor time of the
// calling thread. lastMs, when given, receives the latest run's time for the caller's ratio. With
// one iteration per repetition, worst and latest are the same run.
template <typename Run>
void archiveBenchMeasure(benchmark::State &state, Run run, double *lastMs) {
    qint64 peakKib = 0;
    double windowThreadMs = 0;
    for (auto _ : state) {
        const qint64 before = bench::procStatusKib("VmRSS");
        // VmHWM is the highest resident size so far. Without the reset it would still hold the
        // peak from building the library, and the difference from VmRSS would not belong to this
        // run.
        bench::resetPeakResident();
        QElapsedTimer timer;
        timer.start();
        // Counts only the thread that calls run(). Work the service does on other threads shows in
        // the wall time but not here.
        const qint64 cpuBefore = bench::threadCpuNanoseconds();
        run();
        windowThreadMs = std::max(windowThreadMs, double(bench::threadCpuNanoseconds() - cpuBefore) / 1e6);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000.0);
        if (lastMs) *lastMs = ms;
        peakKib = std::max(peakKib, bench::procStatusKib("VmHWM") - before);
    }
    state.counters["files_MB"] = double(archiveBenchLibrary().fileBytes) / 1e6;
    // The proc figures are in KiB and the counter in decimal megabytes: 50,000 KiB is reported as
    // 51.2.
    state.counters["peak_rss_increase_MB"] = double(peakKib) * 1024 / 1e6;
    state.counters["largest_entry_MB"] = double(archiveBenchFileBytes) / 1e6;
    state.counters["window_thread_cpu_ms"] = windowThreadMs;
}

void BM_WorksBackup(benchmark::State &state) {
    ArchiveBenchLibrary &library = archiveBenchLibrary();
    const QString target = archiveBenchFolder().filePath(QStringLiteral("exports"));
    archiveBenchMeasure(state, [&] { blockingWait(library.service->backupWorks(target)); }, &backupMs);
    // Measured again in each repetition, outside the manual time, so both sides of the ratio come
    // from the same moment. A ratio of 1.5 means the backup took half as long again as reading and
    // deflating alone.
    const double plain = archiveBenchPlainDeflateMs(library.workspace);
    state.counters["plain_deflate_ms"] = plain;
    state.counters["vs_plain_deflate"] = backupMs / plain;
    // Keeps archives from piling up over the repetitions, and runs after the timing is over.
    QDir(target).removeRecursively();
}
BENCHMARK(BM_WorksBackup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_WorksPreview(benchmark::State &state) {
    ArchiveBenchLibrary &library = archiveBenchLibrary();
    archiveBenchMeasure(state, [&] { benchmark::DoNotOptimize(blockingWait(library.service->previewRestore(library.archive))); }, nullptr);
}
BENCHMARK(BM_WorksPreview)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_WorksRestore(benchmark::State &state) {
    ArchiveBenchLibrary &library = archiveBenchLibrary();
    double restoreMs = 0;
    // The archive goes back into the library it was made from, so the restore meets works and
    // chapters that are already there.
    archiveBenchMeasure(state, [&] { blockingWait(library.service->restoreWorks(library.archive)); }, &restoreMs);
    // The guard avoids dividing by zero when no backup time has been recorded.
    if (backupMs > 0) state.counters["vs_backup"] = restoreMs / backupMs;
}
BENCHMARK(BM_WorksRestore)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// 50,000 small files in 500 folders.
void archiveBenchCacheTree(const QString &folder) {
    for (int i = 0; i < archiveBenchCacheFiles; ++i) {
        const QString path = folder + QStringLiteral("/d%1/f%2.png").arg(i % 500).arg(i);
        // The first 500 indexes name each folder once, so d0 to d499 exist before a later file
        // needs them. File 1234 lands in d234, and each folder ends up with 100 files.
        if (i < 500) QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("x");
    }
}

void BM_ClearFiftyThousandCacheFiles(benchmark::State &state) {
    ArchiveBenchLibrary &library = archiveBenchLibrary();
    // This tree lies under the app's temporary directory for clearCaches to find. The other, with
    // the same layout, stays in the bench folder for the plain removal.
    const QString avatars = AppPaths::temporaryDirectory() + QStringLiteral("/character_avatars");
    const QString plain = archiveBenchFolder().filePath(QStringLiteral("plain-tree"));
    double clearMs = 0;
    double removeMs = 0;
    int cleared = 0;
    for (auto _ : state) {
        // Both trees are deleted by the measured steps, so each iteration builds them again.
        // Manual timing keeps the 100,000 file writes out of the result.
        archiveBenchCacheTree(avatars);
        archiveBenchCacheTree(plain);
        QElapsedTimer timer;
        timer.start();
        cleared = blockingWait(library.service->clearCaches()).clearedFileCount;
        clearMs = double(timer.nsecsElapsed()) / 1e6;
        // clearMs is already stored, so the same timer can start again for the plain removal.
        timer.restart();
        QDir(plain).removeRecursively();
        removeMs = double(timer.nsecsElapsed()) / 1e6;
        // Only the cache clearing counts as the benchmark's time. The plain removal appears in the
        // counters, where a ratio of 2 means clearing took twice as long.
        state.SetIterationTime(clearMs / 1000.0);
    }
    state.counters["cleared_files"] = cleared;
    state.counters["remove_recursively_ms"] = removeMs;
    state.counters["vs_remove_recursively"] = clearMs / removeMs;
}
BENCHMARK(BM_ClearFiftyThousandCacheFiles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

} // namespace
