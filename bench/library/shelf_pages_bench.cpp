// The trash page over 1,000 works in a real database, half of them with a stored cover
// thumbnail: the first paint in the grid and in the list, the thumbnail reads of a later
// rebuild, and the cost on the UI thread of an autosave of another work while the archive and
// the trash are both open (their lists do not change, so nothing may be rebuilt).
#include "app/platform/app_asset_bundle.h"
#include "app/platform/app_preferences.h"
#include "features/cover/data/cover_file_storage.h"
#include "features/library/presentation/library_archive_page.h"
#include "features/library/presentation/library_trash_page.h"
#include "features/library/presentation/library_work_list_body.h"
#include "features/settings/application/app_settings_notifier.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/localization_runtime.h"
#include "support/bench_story_store.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QDateTime>
#include <QImage>
#include <QThread>

#include <benchmark/benchmark.h>

using namespace inkvale;

namespace {

struct ShelfBenchSetup : bench::BenchStoryStore {
    std::shared_ptr<StoryWorkspaceRepository> workspace;
    QStringList trashed;
    PlumetChapter writing;

    ShelfBenchSetup() : BenchStoryStore(QDir::currentPath() + QStringLiteral("/shelf-bench-XXXXXX")) {
        const QString root = dir.filePath(QStringLiteral("plumet_workspace"));
        workspace = std::make_shared<StoryWorkspaceRepository>(database, repository,
                                                               std::make_shared<CoverFileStorage>([root] { return root; }));
        const QByteArray thumbnail = bench::solidPng(QColor(120, 90, 200), 150, 200);
        const QByteArray image = bench::solidPng(QColor(120, 90, 200), 30, 40);
        for (int i = 0; i < 1000; ++i) {
            PlumetWorkDraft draft;
            draft.title = QStringLiteral("作品 %1").arg(i);
            draft.summary = QStringLiteral("雪夜里，一封旧信改变了她的去向。");
            const PlumetWork work = blockingWait(workspace->createWork(draft));
            if (i % 2 == 0) {
                WorkCoverSave save;
                save.workId = work.id;
                save.coverId = QStringLiteral("c%1").arg(i);
                save.designJson = QStringLiteral("{}");
                save.imagePng = image;
                save.thumbnailPng = thumbnail;
                blockingWait(workspace->saveWorkCover(save));
            }
            trashed << work.id;
        }
        blockingWait(database->execute(QStringLiteral("UPDATE story_works SET status = 'trash'")));
        PlumetWorkDraft draft;
        draft.title = QStringLiteral("正在写的作品");
        const PlumetWork open = blockingWait(workspace->createWork(draft));
        writing = blockingWait(workspace->addChapter(QStringLiteral("第一章"), open.id));
    }
    ~ShelfBenchSetup() { workspace.reset(); }

    LibraryListPageServices services(bool grid) const {
        LibraryListPageServices services;
        services.repository = workspace;
        services.settings = std::make_shared<AppSettingsNotifier>();
        blockingWait(services.settings->updatePreferGridView(grid));
        return services;
    }
};

// One library for every benchmark: building it takes most of the run.
ShelfBenchSetup *shelfBenchLibrary = nullptr;

ShelfBenchSetup &shelfSetup() {
    if (!shelfBenchLibrary) shelfBenchLibrary = new ShelfBenchSetup;
    return *shelfBenchLibrary;
}

void waitForList(const LibraryWorkListBody &body, qsizetype size) {
    while (!body.works() || body.works()->size() != size) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// From building the page to its first painted frame with the list in it.
void BM_TrashFirstPaint(benchmark::State &state) {
    ShelfBenchSetup *setup = &shelfSetup();
    const bool grid = state.range(0) == 1;
    for (auto _ : state) {
        const LibraryListPageServices services = setup->services(grid);
        QElapsedTimer timer;
        timer.start();
        LibraryTrashPage page(services);
        page.resize(1280, 800);
        page.show();
        waitForList(*page.body(), 1000);
        page.grab();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    state.SetLabel(grid ? "grid" : "list");
}
BENCHMARK(BM_TrashFirstPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// A change of the list (a shown work moves to the top) rebuilds the cards over the same
// covers: no thumbnail is read again.
void BM_TrashRebuildThumbnailReads(benchmark::State &state) {
    ShelfBenchSetup *setup = &shelfSetup();
    LibraryTrashPage page(setup->services(true));
    page.resize(1280, 800);
    page.show();
    waitForList(*page.body(), 1000);
    // Only the cells near the view have covers; the first rows' thumbnails are read once.
    while (page.body()->thumbnailReads() == 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    const int before = page.body()->thumbnailReads();
    qint64 stamp = QDateTime::currentMSecsSinceEpoch() + 1000;
    int rebuilds = 0;
    for (auto _ : state) {
        int rebuilt = 0;
        const QMetaObject::Connection counting =
            QObject::connect(page.body(), &LibraryWorkListBody::contentChanged, [&rebuilt] { ++rebuilt; });
        // The second work shown moves to the top: its cover has been read already.
        const QString id = page.body()->works()->at(1).id;
        blockingWait(setup->database->execute(QStringLiteral("UPDATE story_works SET updated_at = ? WHERE id = ?"),
                                              {SqlValue(++stamp), SqlValue(id)},
                                              {TableUpdate::updated(QStringLiteral("story_works"))}));
        while (rebuilt == 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QObject::disconnect(counting);
        ++rebuilds;
    }
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    state.counters["thumbnail_reads_per_rebuild"] = double(page.body()->thumbnailReads() - before) / std::max(1, rebuilds);
}
BENCHMARK(BM_TrashRebuildThumbnailReads)->Unit(benchmark::kMillisecond)->Iterations(5);

// An autosave of another work every 800 ms (its time is not waited here) with the archive
// and the trash open: the time the UI thread spends until both watches have answered.
void BM_AutosaveWithShelvesOpen(benchmark::State &state) {
    ShelfBenchSetup *setup = &shelfSetup();
    LibraryTrashPage trash(setup->services(false));
    LibraryArchivePage archive(setup->services(false));
    trash.resize(1280, 800);
    archive.resize(1280, 800);
    trash.show();
    archive.show();
    waitForList(*trash.body(), 1000);
    waitForList(*archive.body(), 0);
    int rebuilds = 0;
    QObject::connect(trash.body(), &LibraryWorkListBody::contentChanged, [&rebuilds] { ++rebuilds; });
    QObject::connect(archive.body(), &LibraryWorkListBody::contentChanged, [&rebuilds] { ++rebuilds; });
    double uiMs = 0;
    int saves = 0;
    for (auto _ : state) {
        blockingWait(setup->workspace->saveChapterMarkdownDocument(setup->writing.id,
                                                                   QStringLiteral("第 %1 稿").arg(saves), {}, saves));
        ++saves;
        // Both watches re-run on the worker and answer on this thread; only busy time counts.
        QElapsedTimer window;
        window.start();
        while (window.elapsed() < 200) {
            QElapsedTimer busy;
            busy.start();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            const qint64 spent = busy.nsecsElapsed();
            if (spent > 20000) uiMs += double(spent) / 1e6;
            QThread::usleep(200);
        }
        state.SetIterationTime(1);
    }
    state.counters["ui_ms_per_save"] = uiMs / std::max(1, saves);
    state.counters["rebuilds"] = rebuilds;
    if (rebuilds != 0) state.SkipWithError("an equal list was rebuilt");
}
BENCHMARK(BM_AutosaveWithShelvesOpen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppPreferences::setShared(std::make_shared<MemoryAppPreferences>());
    ResourceAssetBundle::ensureRegistered();
    LocalizationRuntime texts(std::make_shared<MemoryAppPreferences>(), AppAssetBundle::shared());
    blockingWait(texts.initialize(QStringLiteral("zh")));
    LocalizationRuntime::setCurrent(&texts);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete shelfBenchLibrary;
    LocalizationRuntime::setCurrent(nullptr);
    return 0;
}
