// Backing up and restoring a large work on a real database file and real files: 500
// chapters of 5,000 Chinese characters, 50 images of 500 KB and a cover with background.
// B8 capture: wall time, the peak resident memory it adds, and how long an autosave-sized
// write issued as the capture starts waits for the capture's transaction. B9 restore of that
// archive onto the existing work: wall time, peak memory added and the safety row's size.
#include "support/bench_memory.h"
#include "support/bench_story_store.h"

#include "app/platform/app_tasks.h"
#include "data/database/story_chapters_table.h"
#include "features/cloud_backup/data/portable_work_backup_repository.h"
#include "features/cover/data/cover_file_storage.h"
#include "features/story/data/story_chapter_draft.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

using namespace inkvale;

namespace {

// Both benchmarks share one work, built by CaptureBenchWork through the real repository and cover
// storage on first use and outside the timed loops. The capture benchmark starts a backup and a
// chapter save together, then turns the event loop until both have reported. The restore benchmark
// takes its archive before timing and writes it back over the same work. Memory is the peak
// resident size after a run less the resident size just before it, set against workBytes.
constexpr int captureBenchChapters = 500;
constexpr int captureBenchChapterChars = 5000;
constexpr int captureBenchImages = 50;
// 512,000 bytes, so 50 images make 25.6 MB. Keep it a multiple of 4: the fill below writes whole
// 32-bit words into an uninitialised buffer.
constexpr int captureBenchImageBytes = 500 * 1024;

// On the disk the data folder uses, not tmpfs.
const QTemporaryDir &captureBenchFolder() {
    static QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/cloud-backup-bench-XXXXXX"));
    return dir;
}

// Made once and left to the process's end: its database cannot be closed once the event
// loop is gone. The folder itself is removed at exit.
struct CaptureBenchWork {
    // A member initialiser, so the store and its folder exist before the constructor body asks for
    // store.dir.
    bench::BenchStoryStore &store = *new bench::BenchStoryStore(captureBenchFolder().filePath(QStringLiteral("work-XXXXXX")));
    std::shared_ptr<CoverFileStorage> covers;
    std::shared_ptr<PortableWorkBackupRepository> backups;
    QString workId;
    QString otherChapterId;
    // The payload the memory figures are divided by: chapter bodies, images and cover files. The
    // picture links and the database's own overhead are left out.
    qint64 workBytes = 0;

    CaptureBenchWork() {
        const QString root = store.dir.filePath(QStringLiteral("plumet_workspace"));
        // Captures root by value, because the storage outlives this constructor's local.
        covers = std::make_shared<CoverFileStorage>([root] { return root; });
        backups = std::make_shared<PortableWorkBackupRepository>(store.repository, covers);
        StoryRepository &story = *store.repository;
        workId = store.newLongNovel(QStringLiteral("长夜行")).id;
        // The sentence has 15 characters: 5000 / 15 + 1 = 334 repeats give 5,010, cut to 5,000.
        // Without the + 1, 333 repeats would stop at 4,995.
        const QString body = QStringLiteral("雪夜里一封旧信改变了她的去向。")
                                 .repeated(captureBenchChapterChars / 15 + 1)
                                 .left(captureBenchChapterChars);
        QList<StoryChapterImport> imports;
        for (int i = 1; i <= captureBenchChapters; ++i) imports << StoryChapterImport{QStringLiteral("第%1章").arg(i), body};
        // The chapters come first because the asset paths below are made from their ids.
        const QList<StoryChapter> chapters = blockingWait(story.importChapters(workId, imports));
        // A fixed seed gives the same images on each run, and random bytes leave compression
        // nothing to gain.
        QRandomGenerator random(8);
        for (int i = 0; i < captureBenchImages; ++i) {
            QByteArray image(captureBenchImageBytes, Qt::Uninitialized);
            random.fillRange(reinterpret_cast<quint32 *>(image.data()), image.size() / 4);
            const QString path = blockingWait(story.documentStore().writeWorkAsset(
                image, QStringLiteral("chapter_assets/%1/picture.png").arg(chapters[i].id), workId));
            // Saves the chapter again with a link to its image, so the first 50 chapters refer to
            // the files just written.
            blockingWait(story.saveChapterMarkdown(chapters[i].id, body + QStringLiteral("\n\n![图](%1)\n").arg(path)));
            workBytes += image.size();
        }
        // Each character takes 3 bytes in UTF-8, so 500 chapters of 15,000 bytes add 7.5 MB to the
        // images' 25.6 MB.
        workBytes += qint64(captureBenchChapters) * body.toUtf8().size();
        const QByteArray png = bench::solidPng(QColor(30, 60, 90), 600, 800);
        // Saved before the bundle, since the design JSON has to carry the background's path.
        const CoverAssetRef background =
            blockingWait(covers->saveBinaryAsset(workId, QStringLiteral("c1"), png, CoverAssetKind::backgroundImage));
        const QString design = QStringLiteral("{\"background\":\"%1\"}").arg(background.absolutePath);
        const CoverStorageBundle bundle = blockingWait(covers->saveCoverBundle(workId, QStringLiteral("c1"), design, png, png));
        const TableUpdates none;
        blockingWait(store.database->execute(
            QStringLiteral("INSERT INTO story_work_covers (work_id, cover_id, design_path, image_path, thumbnail_path, "
                           "created_at, updated_at) VALUES (?, 'c1', ?, ?, ?, 1, 1)"),
            {SqlValue(workId), SqlValue(bundle.designJson.relativePath), SqlValue(bundle.imagePng.relativePath),
             SqlValue(bundle.thumbnailPng.relativePath)},
            none));
        // The same PNG serves as background, image and thumbnail, hence three times its size.
        workBytes += 3 * png.size() + design.toUtf8().size();
        // The chapter an autosave writes while a capture runs: another work's.
        const QString other = store.newLongNovel(QStringLiteral("另一本")).id;
        otherChapterId = blockingWait(story.importChapters(other, {StoryChapterImport{QStringLiteral("一"), body}}))[0].id;
    }
};

CaptureBenchWork &captureBenchWork() {
    static CaptureBenchWork *work = new CaptureBenchWork;
    return *work;
}

void BM_CaptureLargeWork(benchmark::State &state) {
    CaptureBenchWork &work = captureBenchWork();
    qint64 peakKib = 0;
    double waitMs = 0;
    int round = 0;
    for (auto _ : state) {
        // The order matters: read the current size, then reset the peak, so that VmHWM read later
        // belongs to this run and not to the building of the work.
        const qint64 before = bench::procStatusKib("VmRSS");
        bench::resetPeakResident();
        QElapsedTimer timer;
        timer.start();
        // Empty means still running. The tasks write through pointers to these locals, so the
        // iteration must not end before both are set.
        std::optional<qint64> captureMs;
        std::optional<qint64> writeMs;
        // The lambda captures nothing: its closure is gone once this statement ends, while
        // parameters live on in the coroutine's frame.
        detachTask([](CaptureBenchWork *work, QElapsedTimer *timer, std::optional<qint64> *done) -> QCoro::Task<> {
            const PortableWorkBackupArchive archive = co_await work->backups->createBackup(work->workId);
            *done = timer->elapsed();
            benchmark::DoNotOptimize(archive.paths().size());
        }(&work, &timer, &captureMs));
        // 13 characters 400 times, 5,200 in all, about the length of one chapter.
        const QString autosave = QStringLiteral("她推开窗，看见远处的灯火。").repeated(400) + QString::number(++round);
        detachTask([](CaptureBenchWork *work, QString text, QElapsedTimer *timer, std::optional<qint64> *done) -> QCoro::Task<> {
            // The time counts from just before the capture was issued, so it holds the wait as
            // well as the save itself.
            co_await work->store.repository->saveChapterMarkdown(work->otherChapterId, text);
            *done = timer->elapsed();
        }(&work, autosave, &timer, &writeMs));
        while (!captureMs || !writeMs) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        // Only the capture counts as the benchmark's time; the save is reported through its own
        // counter.
        state.SetIterationTime(double(*captureMs) / 1000.0);
        peakKib = std::max(peakKib, bench::procStatusKib("VmHWM") - before);
        waitMs = std::max(waitMs, double(*writeMs));
    }
    state.counters["work_MB"] = double(work.workBytes) / 1e6;
    state.counters["peak_rss_increase_MB"] = double(peakKib) * 1024 / 1e6;
    // A ratio of 2 means the peak rose by twice the work's bytes, about 66 MB for a work of 33 MB.
    state.counters["peak_rss_per_work_bytes"] = double(peakKib) * 1024 / double(work.workBytes);
    state.counters["autosave_wait_ms"] = waitMs;
}
// One iteration per repetition, so each of the five reports its own peak and wait; the work is
// built once for all.
BENCHMARK(BM_CaptureLargeWork)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

void BM_RestoreLargeWork(benchmark::State &state) {
    CaptureBenchWork &work = captureBenchWork();
    // Held from before the loop, so the archive's own memory is already in the starting size and
    // only what the restore adds is counted.
    const PortableWorkBackupArchive archive = blockingWait(work.backups->createBackup(work.workId));
    qint64 peakKib = 0;
    for (auto _ : state) {
        const qint64 before = bench::procStatusKib("VmRSS");
        bench::resetPeakResident();
        QElapsedTimer timer;
        timer.start();
        blockingWait(work.backups->restoreBackup(archive, {}, work.workId));
        state.SetIterationTime(double(timer.elapsed()) / 1000.0);
        peakKib = std::max(peakKib, bench::procStatusKib("VmHWM") - before);
    }
    // Read after the loop, outside the timing; a missing row is reported as 0.
    const SqlRows row = blockingWait(work.store.database->select(
        QStringLiteral("SELECT length(value_json) FROM app_settings_entries WHERE key = ?"),
        {SqlValue(PortableWorkBackupRepository::safetyBackupKey(work.workId))}));
    state.counters["work_MB"] = double(work.workBytes) / 1e6;
    state.counters["peak_rss_increase_MB"] = double(peakKib) * 1024 / 1e6;
    state.counters["peak_rss_per_work_bytes"] = double(peakKib) * 1024 / double(work.workBytes);
    state.counters["safety_row_MB"] = row.isEmpty() ? 0.0 : double(row.at(0, 0).integer()) / 1e6;
}
BENCHMARK(BM_RestoreLargeWork)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

} // namespace
