// The cloud space page's load with the back end answering every request after 20 ms, on a real
// database with N works each backed up once: creation to loaded, and the requests it issued.
// The record reads run one after another, so the load may take (N + 4) × 25 ms and no more;
// building the tiles of 100 works may take 50 ms.
#include "support/bench_cloud_backup.h"
#include "support/bench_story_store.h"

#include "app/platform/app_tasks.h"
#include "features/cloud_backup/application/cloud_backup_coordinator.h"
#include "shared/domain/open_editor_registry.h"
#include "features/cloud_backup/data/cloud_backup_network_preferences.h"
#include "features/cloud_backup/data/cloud_backup_state_store.h"
#include "features/cloud_backup/data/cloud_storage_summary_source.h"
#include "features/cloud_backup/data/portable_work_backup_repository.h"
#include "features/cloud_backup/presentation/cloud_space_page.h"
#include "l10n/localization_runtime.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace inkvale;

namespace {

const QTemporaryDir &pageBenchFolder() {
    static QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/cloud-space-bench-XXXXXX"));
    return dir;
}

class DelayedSummary final : public CloudStorageSummarySource {
public:
    explicit DelayedSummary(std::shared_ptr<bench::BenchCloudRemote> remote) : _remote(std::move(remote)) {}
    QCoro::Task<std::optional<CloudStorageSummary>> fetch(QString) override {
        ++_remote->requests;
        if (_remote->delayMs > 0) co_await AppClock::sleep(AppClock::system(), _remote->delayMs);
        co_return CloudStorageSummary{1 << 20, 1 << 30};
    }

private:
    std::shared_ptr<bench::BenchCloudRemote> _remote;
};

// One device with N works, every one backed up; made once per size and kept to the process's
// end (its database cannot be closed once the event loop is gone).
struct PageBench {
    bench::BenchStoryStore &store =
        *new bench::BenchStoryStore(pageBenchFolder().filePath(QStringLiteral("p-XXXXXX")));
    std::shared_ptr<bench::BenchCloudRemote> remote = std::make_shared<bench::BenchCloudRemote>();
    std::shared_ptr<BrindleCloudBackupStateStore> states =
        std::make_shared<BrindleCloudBackupStateStore>(store.database, AppClock::system());
    std::shared_ptr<bench::BenchSession> session = std::make_shared<bench::BenchSession>();
    std::shared_ptr<CloudBackupCoordinator> coordinator;

    explicit PageBench(int works) {
        auto backups = std::make_shared<PortableWorkBackupRepository>(store.repository);
        auto editors = std::make_shared<OpenEditorRegistry>();
        coordinator = std::make_shared<CloudBackupCoordinator>(
            remote, states, std::make_shared<EditorGuardedCloudArchiveStore>(backups, editors), editors,
            std::make_shared<bench::BenchPlatform>(), session, [](QString) -> QCoro::Task<bool> { co_return false; });
        for (int i = 0; i < works; ++i) {
            const QString id = store.newLongNovel(QStringLiteral("作品%1").arg(i)).id;
            blockingWait(store.repository->importChapters(id, {StoryChapterImport{QStringLiteral("第1章"), QStringLiteral("雪夜。")}}));
            blockingWait(coordinator->enable(id));
            blockingWait(coordinator->backupNow(id, false));
        }
    }
    CloudSpacePageInputs inputs() const {
        CloudSpacePageInputs made;
        made.database = store.database;
        made.coordinator = coordinator;
        made.remote = remote;
        made.states = states;
        made.preferences = std::make_shared<CloudBackupNetworkPreferences>(store.database);
        made.summary = std::make_shared<DelayedSummary>(remote);
        made.session = session;
        return made;
    }
};

PageBench &pageBench(int works) {
    static QHash<int, PageBench *> made;
    if (!made.contains(works)) made.insert(works, new PageBench(works));
    return *made.value(works);
}

void BM_CloudSpacePageLoadAt20Ms(benchmark::State &state) {
    const int works = int(state.range(0));
    PageBench &bench = pageBench(works);
    double requests = 0;
    int rows = 0;
    for (auto _ : state) {
        bench.remote->delayMs = 20;
        bench.remote->requests = 0;
        QElapsedTimer timer;
        timer.start();
        auto *page = new CloudSpacePage(bench.inputs());
        page->resize(420, 900);
        while (page->isLoading()) QApplication::processEvents(QEventLoop::AllEvents, 2);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        requests = bench.remote->requests;
        rows = int(page->rows().size());
        if (page->error()) state.SkipWithError("the page did not load");
        delete page;
    }
    if (rows != works) state.SkipWithError("a work is missing from the page");
    state.counters["works"] = works;
    state.counters["requests"] = requests;
    state.counters["target_ms"] = double(works + 4) * 25;
}

BENCHMARK(BM_CloudSpacePageLoadAt20Ms)->Arg(10)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Building the tiles alone: the loaded page, shown, drawn again as a change of language does,
// up to the new tiles laid out and painted (the layout a page defers counts too).
void BM_CloudSpacePageTiles(benchmark::State &state) {
    const int works = int(state.range(0));
    PageBench &bench = pageBench(works);
    bench.remote->delayMs = 0;
    auto *page = new CloudSpacePage(bench.inputs());
    page->resize(420, 900);
    page->show();
    while (page->isLoading()) QApplication::processEvents(QEventLoop::AllEvents, 2);
    QApplication::processEvents();
    if (page->rows().size() != works) state.SkipWithError("a work is missing from the page");
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        emit LocalizationRuntime::current()->localeChanged(LocalizationRuntime::current()->currentLocale());
        QApplication::processEvents();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    delete page;
    state.counters["works"] = works;
    state.counters["target_ms"] = 50;
}
BENCHMARK(BM_CloudSpacePageTiles)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
