// The reader screen's costs a reader waits on: a background texture painted once for the
// window's size, then blitted on every repaint; and opening a long work at its first page
// (content source, stored state, pagination of the first chapter). Targets: cold texture at
// 1,920 x 1,080 at most 30 ms, the cached blit at most 3 ms; a 3,000-chapter work at most
// 300 ms to its first page and at most 3 times a 30-chapter work. A whole book (3,000 chapters,
// 6 million characters) opened at its last chapter, then 50 pages turned back by keyboard
// across chapter ends: first page at most 300 ms, a turn at most 16 ms median, and the window
// thread never held more than 50 ms at once.
#include "features/reader/data/reader_local_state_repository.h"
#include "features/reader/data/story_reader_content_source.h"
#include "features/reader/presentation/reader_background_layer.h"
#include "features/reader/presentation/reader_content_view.h"
#include "features/reader/presentation/reader_page.h"

#include "support/bench_data_root.h"
#include "support/paint_probe.h"

#include "app/platform/app_clock.h"

#include <QApplication>
#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <vector>

using namespace inkvale;

namespace {

const QSize screen(1920, 1080);

ReaderBackgroundTexture textureOf(const benchmark::State &state) {
    return state.range(0) == 0 ? ReaderBackgroundTexture::sand : ReaderBackgroundTexture::paper;
}

void BM_TextureColdPaint(benchmark::State &state) {
    const ReaderBackgroundTexture texture = textureOf(state);
    for (auto _ : state) benchmark::DoNotOptimize(ReaderTexturePainter::paint(texture, screen));
    state.SetLabel(state.range(0) == 0 ? "sand" : "paper");
}
BENCHMARK(BM_TextureColdPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The layer's repaint: the page colour, then the cached texture over it.
void BM_TextureCachedBlit(benchmark::State &state) {
    const ReaderBackgroundTexture texture = textureOf(state);
    ReaderTexturePainter painter;
    QImage target(screen, QImage::Format_ARGB32_Premultiplied);
    painter.cached(texture, screen, 0.15);
    for (auto _ : state) {
        QPainter paint(&target);
        paint.fillRect(target.rect(), QColor(0xF5, 0xEE, 0xE0));
        paint.drawImage(QPoint(0, 0), painter.cached(texture, screen, 0.15));
    }
    if (painter.paints() != 1) state.SkipWithError("texture painted again");
    state.SetLabel(state.range(0) == 0 ? "sand" : "paper");
}
BENCHMARK(BM_TextureCachedBlit)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// One data folder with a 30- and a 3,000-chapter work of about 3,000 characters a chapter.
struct OpenBenchSetup {
    QTemporaryDir dir{QDir::currentPath() + QStringLiteral("/reader-open-XXXXXX")};
    bench::BenchDataRoot root{dir.filePath(QStringLiteral("data"))};
    std::map<int, PlumetWork> works;
    std::shared_ptr<ReaderLocalStateRepository> state =
        std::make_shared<DatabaseReaderLocalStateRepository>(root.database, AppClock::system());

    static OpenBenchSetup &shared() {
        static OpenBenchSetup *setup = [] {
            auto *made = new OpenBenchSetup;
            bench::beforeApplicationEnds().push_back([made] { delete made; });
            return made;
        }();
        return *setup;
    }
    const PlumetWork &work(int chapters) {
        auto it = works.find(chapters);
        if (it == works.end()) {
            it = works.emplace(chapters, root.addWork(QStringLiteral("长卷%1").arg(chapters), chapters, 3000)).first;
        }
        return it->second;
    }
};

void BM_OpenWorkToFirstPage(benchmark::State &state) {
    OpenBenchSetup &setup = OpenBenchSetup::shared();
    const PlumetWork &work = setup.work(int(state.range(0)));
    QWidget host;
    host.resize(480, 800);
    host.show();
    ReaderPageServices services;
    services.clock = AppClock::system();
    for (auto _ : state) {
        ReaderPageInputs inputs;
        inputs.contentSource = std::make_shared<StoryReaderContentSource>(setup.root.workspace, QStringLiteral("zh"));
        inputs.stateRepository = setup.state;
        inputs.workId = work.id;
        QElapsedTimer timer;
        timer.start();
        auto *page = new ReaderPage(inputs, services, &host);
        page->resize(host.size());
        page->show();
        while (timer.elapsed() < 20000 &&
               !(page->isLoaded() && !page->isShowingProgress() && !page->contentView()->isPaginating() &&
                 page->contentView()->pagedView())) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        // The first chapter arrives by its lazy load: its text must be on the page.
        if (!page->book() || !page->book()->chapters.value(page->chapterIndex()).isContentLoaded || page->pageCount() < 1) {
            state.SkipWithError("no first page");
        }
        delete page;
        QCoreApplication::processEvents();
    }
    state.counters["chapters"] = double(state.range(0));
}
BENCHMARK(BM_OpenWorkToFirstPage)
    ->Arg(30)
    ->Arg(3000)
    ->UseManualTime()
    ->Iterations(10)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);

// How long the window thread was busy and how long one stretch of work held it, at most,
// while `done` waited: the dispatcher says when the thread wakes and when it is about to sleep.
// A page turn is animated over several frames: its cost is the thread's work, not the
// animation's length.
struct HeldWatch {
    QElapsedTimer clock;
    qint64 awakeAt = -1;
    double longestMs = 0;
    double busyMs = 0;
    QMetaObject::Connection woke;
    QMetaObject::Connection sleeps;

    HeldWatch() {
        clock.start();
        QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
        woke = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [this] {
            if (awakeAt < 0) awakeAt = clock.nsecsElapsed();
        });
        sleeps = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [this] {
            if (awakeAt < 0) return;
            const double ms = double(clock.nsecsElapsed() - awakeAt) / 1e6;
            awakeAt = -1;
            busyMs += ms;
            longestMs = std::max(longestMs, ms);
        });
    }
    ~HeldWatch() {
        QObject::disconnect(woke);
        QObject::disconnect(sleeps);
    }
    bool pumpUntil(const std::function<bool()> &done, qint64 limitMs = 20000) {
        QElapsedTimer limit;
        limit.start();
        // A heartbeat, so that a wait for a condition no event announces still wakes.
        QTimer heartbeat;
        heartbeat.start(5);
        while (!done()) {
            if (limit.elapsed() > limitMs) return false;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        return true;
    }
};

void BM_WholeBookFromItsLastChapter(benchmark::State &state) {
    OpenBenchSetup &setup = OpenBenchSetup::shared();
    const auto found = setup.works.find(-3000);
    const PlumetWork work = found != setup.works.end()
                                ? found->second
                                : setup.works.emplace(-3000, setup.root.addWork(QStringLiteral("全书"), 3000, 2000)).first->second;
    const QList<PlumetChapter> chapters = blockingWait(setup.root.workspace->listChapters(work.id));
    if (chapters.size() != 3000) {
        state.SkipWithError("the book was not written");
        return;
    }
    QWidget host;
    host.resize(480, 800);
    host.show();
    ReaderPageServices services;
    services.clock = AppClock::system();
    std::vector<double> turns;
    std::vector<double> shown;
    double firstPage = 0;
    double held = 0;
    for (auto _ : state) {
        ReaderPageInputs inputs;
        inputs.contentSource = std::make_shared<StoryReaderContentSource>(setup.root.workspace, QStringLiteral("zh"));
        inputs.stateRepository = setup.state;
        inputs.workId = work.id;
        inputs.chapterId = chapters.last().id;
        inputs.requestedChapterWins = true;
        HeldWatch watch;
        QElapsedTimer timer;
        timer.start();
        auto *page = new ReaderPage(inputs, services, &host);
        page->resize(host.size());
        page->show();
        const auto settled = [page] {
            return page->isLoaded() && !page->isShowingProgress() && !page->contentView()->isPaginating() &&
                   page->contentView()->pagedView() && page->pageCount() > 0;
        };
        if (!watch.pumpUntil(settled) || page->chapterIndex() != 2999) {
            state.SkipWithError("the last chapter did not open");
            delete page;
            return;
        }
        firstPage = std::max(firstPage, double(timer.nsecsElapsed()) / 1e6);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        page->setFocus();
        for (int i = 0; i < 50; ++i) {
            const int chapter = page->chapterIndex();
            const int index = page->pageIndex();
            const double busyBefore = watch.busyMs;
            QElapsedTimer turn;
            turn.start();
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
            QCoreApplication::sendEvent(page, &press);
            const double pressMs = double(turn.nsecsElapsed()) / 1e6;
            const bool moved = watch.pumpUntil([&] {
                return settled() && (page->chapterIndex() != chapter || page->pageIndex() != index);
            });
            if (!moved) {
                state.SkipWithError("a page did not turn");
                delete page;
                return;
            }
            // The rest of the animation, so that the next press is not ignored as a press
            // during a turn.
            QElapsedTimer rest;
            rest.start();
            watch.pumpUntil([&] { return rest.elapsed() >= 200; });
            turns.push_back(pressMs + watch.busyMs - busyBefore);
            shown.push_back(double(turn.nsecsElapsed() - rest.nsecsElapsed()) / 1e6);
        }
        held = std::max(held, watch.longestMs);
        delete page;
        QCoreApplication::processEvents();
    }
    std::sort(turns.begin(), turns.end());
    std::sort(shown.begin(), shown.end());
    state.counters["first_page_ms"] = firstPage;
    // The window thread's work per turn, and the time until the turned page is the current one.
    state.counters["turn_work_median_ms"] = turns.empty() ? 0 : turns[turns.size() / 2];
    state.counters["turn_work_max_ms"] = turns.empty() ? 0 : turns.back();
    state.counters["turn_shown_median_ms"] = shown.empty() ? 0 : shown[shown.size() / 2];
    state.counters["held_max_ms"] = held;
}
BENCHMARK(BM_WholeBookFromItsLastChapter)->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

} // namespace
