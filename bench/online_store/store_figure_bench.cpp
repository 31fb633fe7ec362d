// The store as a reader meets it: the work list with 600 works scrolled to its end, a page of 12
// appended at a time and a screenful scrolled at a time; then a 4,000-unit published work opened
// in the reader from the store, its package already on disk (the descriptor from a loopback
// server, the package from the cache). Targets: the first page at most 300 ms after the
// package is on disk, and the window thread never held more than 50 ms at once, in either.
#include "support/bench_store.h"
#include "support/bench_store_works.h"
#include "support/bench_ui_stall.h"

#include "app/platform/app_clock.h"
#include "app/platform/app_paths.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "fake_back_end.h"
#include "features/online_store/data/inkvale_online_store_repository.h"
#include "features/online_store/data/io_online_store_publication_package_cache.h"
#include "features/online_store/presentation/online_store_work_list.h"
#include "features/reader/data/reader_local_state_repository.h"
#include "features/reader/data/remote_store_reader_content_source.h"
#include "features/reader/presentation/reader_content_view.h"
#include "features/reader/presentation/reader_page.h"
#include "shared/presentation/shared_work_card_list.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

using namespace inkvale;

namespace {

constexpr int listWorks = 600;
constexpr int pageRows = 12;
constexpr int packageUnits = 4000;

void settleLayouts() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

// 600 works reached page by page as the end of the list comes into view, then the list scrolled
// from its top to its end a screenful at a time.
void BM_StoreListScrolledToItsEnd(benchmark::State &state) {
    double appendMs = 0;
    double scrollMs = 0;
    double longestHeldMs = 0;
    double longestAppendHeldMs = 0;
    double longestScrollHeldMs = 0;
    int runs = 0;
    for (auto _ : state) {
        QScrollArea scroll;
        scroll.setWidgetResizable(true);
        scroll.resize(420, 800);
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        OnlineStoreWorkListInputs inputs;
        inputs.works = bench::storeWorks(0, pageRows);
        inputs.metricLabel = [](const OnlineStoreWorkItem &work) { return QString::number(work.viewCount); };
        inputs.onOpenWork = [](const OnlineStoreWorkItem &) {};
        inputs.onToggleFavorite = [](const OnlineStoreWorkItem &) {};
        inputs.onToggleAuthorFollow = [](const OnlineStoreWorkItem &) {};
        inputs.onOpenAuthor = [](const OnlineStoreWorkItem &) {};
        auto *list = new OnlineStoreWorkList(std::move(inputs));
        column->addWidget(list);
        column->addStretch(1);
        scroll.setWidget(content);
        scroll.show();
        settleLayouts();

        double appendHeld = 0;
        double scrollHeld = 0;
        QElapsedTimer timer;
        QScrollBar *bar = scroll.verticalScrollBar();
        {
            bench::UiStallProbe probe(appendHeld);
            timer.start();
            for (int shown = pageRows; shown < listWorks; shown += pageRows) {
                bar->setValue(bar->maximum());
                settleLayouts();
                list->appendWorks(bench::storeWorks(shown, pageRows));
                settleLayouts();
            }
            appendMs += double(timer.nsecsElapsed()) / 1e6;
        }
        {
            bench::UiStallProbe probe(scrollHeld);
            timer.restart();
            bar->setValue(0);
            settleLayouts();
            while (bar->value() < bar->maximum()) {
                bar->setValue(bar->value() + scroll.viewport()->height());
                scroll.viewport()->repaint();
                QCoreApplication::processEvents();
            }
            scrollMs += double(timer.nsecsElapsed()) / 1e6;
        }
        if (list->cards()->cards().size() != listWorks) {
            state.SkipWithError("the list does not hold every work");
            return;
        }
        longestAppendHeldMs = std::max(longestAppendHeldMs, appendHeld);
        longestScrollHeldMs = std::max(longestScrollHeldMs, scrollHeld);
        longestHeldMs = std::max({longestHeldMs, appendHeld, scrollHeld});
        ++runs;
    }
    state.counters["append_600_ms"] = appendMs / runs;
    // Which of the two held the thread longest.
    state.counters["longest_append_held_ms"] = longestAppendHeldMs;
    state.counters["longest_scroll_held_ms"] = longestScrollHeldMs;
    state.counters["scroll_to_end_ms"] = scrollMs / runs;
    state.counters["longest_held_ms"] = longestHeldMs;
    state.counters["held_target_ms"] = 50;
}
BENCHMARK(BM_StoreListScrolledToItsEnd)->Unit(benchmark::kMillisecond)->Iterations(3);

// The 4,000-unit work of about 1,500 characters a unit: downloaded and kept once, then opened
// from the kept package again and again.
void BM_StorePackageOpenedToFirstPage(benchmark::State &state) {
    QTemporaryDir folder(QDir::currentPath() + QStringLiteral("/store-figure-XXXXXX"));
    AppPaths::setDataRoot(folder.filePath(QStringLiteral("data")));
    test::FakeBackEnd backEnd;
    backEnd.accounts().seedDemo();
    backEnd.store().seedDemo(backEnd.accounts(), QDateTime::currentMSecsSinceEpoch());
    const QString storeItemId = QStringLiteral("s-010");
    QList<std::pair<QString, QString>> units;
    const QString body = QString(QStringLiteral("雾港的灯一直亮着，照见海面上的船。")).repeated(90);
    for (int i = 1; i <= packageUnits; ++i) units.append({QStringLiteral("第%1章").arg(i), body});
    backEnd.store().addPackage(storeItemId, units, 2);

    const std::shared_ptr<InkvaleOnlineStoreRepository> store = bench::writersStore(backEnd);
    const OnlineStorePublicationPackageCacheFactory caches = [] {
        return createPlatformOnlineStorePublicationPackageCache(AppPreferences::shared(), AppClock::system());
    };

    QWidget host;
    host.resize(480, 800);
    host.show();
    ReaderPageServices services;
    services.clock = AppClock::system();
    const auto open = [&](double *held) -> ReaderPage * {
        ReaderPageInputs inputs;
        inputs.contentSource = std::make_shared<RemoteStoreReaderContentSource>(store, caches, storeItemId);
        inputs.stateRepository = std::make_shared<MemoryReaderLocalStateRepository>();
        inputs.onlineStoreRepository = store;
        std::optional<bench::UiStallProbe> probe;
        if (held) probe.emplace(*held);
        auto *page = new ReaderPage(inputs, services, &host);
        page->resize(host.size());
        page->show();
        QElapsedTimer waited;
        waited.start();
        // Waits for events instead of spinning: a spinning loop takes the processor from the
        // workers that open the package, and on a loaded machine that shows in the figure.
        QTimer wake;
        wake.start(20);
        while (waited.elapsed() < 60000 && !page->loadError() &&
               !(page->isLoaded() && !page->isShowingProgress() && !page->contentView()->isPaginating() &&
                 page->contentView()->pagedView() && page->pageCount() > 0)) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
        return page;
    };
    // The download that puts the package on disk, not measured.
    {
        ReaderPage *first = open(nullptr);
        const bool opened = first->book() && first->book()->chapters.size() == packageUnits;
        delete first;
        QCoreApplication::processEvents();
        if (!opened) {
            state.SkipWithError("the package did not open");
            return;
        }
    }
    const auto downloads = [&] {
        return backEnd.requests(QStringLiteral("GET"), QStringLiteral("/social/store/") + storeItemId + QStringLiteral("/package")).size();
    };
    const qsizetype downloaded = downloads();
    double longestHeldMs = 0;
    double worstMs = 0;
    for (auto _ : state) {
        double held = 0;
        QElapsedTimer timer;
        timer.start();
        ReaderPage *page = open(&held);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1e3);
        const bool opened = page->book() && page->book()->chapters.size() == packageUnits && page->pageCount() > 0;
        delete page;
        QCoreApplication::processEvents();
        if (!opened) {
            state.SkipWithError("no first page");
            return;
        }
        worstMs = std::max(worstMs, ms);
        longestHeldMs = std::max(longestHeldMs, held);
    }
    if (downloads() != downloaded) state.SkipWithError("the kept package was downloaded again");
    state.counters["units"] = packageUnits;
    state.counters["worst_first_page_ms"] = worstMs;
    state.counters["first_page_target_ms"] = 300;
    state.counters["longest_held_ms"] = longestHeldMs;
    state.counters["held_target_ms"] = 50;
}
BENCHMARK(BM_StorePackageOpenedToFirstPage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace
