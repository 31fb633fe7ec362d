// The academy's works tab with 60 works whose 600 × 800 covers come from a server on 127.0.0.1:
// from building the tab's cards to every cover painted with its picture, and the longest stretch
// the UI thread was busy meanwhile (the pictures are read at their boxes' size on workers, the
// grid is built a few rows per event-loop turn). Cold: nothing cached; cached: the same grid
// with every picture already in the loader's cache. Goals: the longest stretch at most 16 ms,
// the cold paint at most three times the cached one. The stretch is reported twice: as the
// most processor time one event-loop turn took (the building of the tab counts with the turn
// after it), and on the wall clock as the lateness of a 5 ms timer (a loaded machine
// lengthens it).
#include "features/community/presentation/community_works_tab.h"
#include "shared/presentation/cover_display.h"
#include "features/cover/presentation/library_work_cover.h"
#include "loopback_http_server.h"
#include "shared/data/network_image_loader.h"
#include "support/bench_thread_clock.h"
#include "support/bench_ui_stall.h"
#include "support/paint_probe.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

using namespace inkvale;

namespace {

constexpr int workCount = 60;

// A cover that takes a real decode: a gradient under speckles, so the JPEG does not shrink to nothing.
QByteArray coverJpeg(int n) {
    QImage image(600, 800, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 600, 800);
    gradient.setColorAt(0, QColor::fromHsv((n * 37) % 360, 120, 200));
    gradient.setColorAt(1, QColor::fromHsv((n * 37 + 160) % 360, 160, 90));
    painter.fillRect(image.rect(), gradient);
    painter.end();
    QRandomGenerator random(quint32(n + 1));
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < image.width(); x += 3) line[x] ^= random.generate() & 0x3f3f3fu;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

// Marks a cover painted once it drew while showing its network picture.
class CoverPaintWatch : public QObject {
public:
    QSet<const LibraryWorkCover *> painted;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint) {
            for (QObject *up = watched; up; up = up->parent()) {
                auto *cover = qobject_cast<LibraryWorkCover *>(up);
                if (!cover) continue;
                if (cover->shown() == LibraryWorkCover::Shown::networkImage && !cover->isLoading()) painted.insert(cover);
                break;
            }
        }
        return false;
    }
};

// Runs the event loop until `done`, one turn at a time: each turn blocks until there is
// something to do (the stall probe's timer wakes it at least every 5 ms) and then does all of
// it. The processor time of a turn is a stretch the UI thread was busy; the longest is kept.
// `firstTurnCpuStart`: when the first turn's stretch began (work done before the loop, such
// as building the tab, belongs to it). False when `done` never held within the limit.
bool runTurnsUntil(const std::function<bool()> &done, qint64 firstTurnCpuStart, double &longestTurnMs, qint64 limitMs) {
    QElapsedTimer limit;
    limit.start();
    qint64 turnStart = firstTurnCpuStart;
    while (!done()) {
        if (limit.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const qint64 now = bench::threadCpuNanoseconds();
        longestTurnMs = std::max(longestTurnMs, double(now - turnStart) / 1e6);
        turnStart = now;
    }
    return true;
}

struct WorksSetup {
    // The server answers from a thread of its own, as a real one would from another machine:
    // sending 60 covers is not the window thread's work.
    QThread serverThread;
    test::LoopbackHttpServer *server = new test::LoopbackHttpServer;
    QList<OnlineStoreWorkItem> works;

    WorksSetup() {
        NetworkImagePolicy policy;
        policy.allowLoopbackHttp = true;
        NetworkImageLoader::shared().setPolicy(policy);
        auto covers = std::make_shared<QList<QByteArray>>();
        for (int i = 0; i < workCount; ++i) covers->append(coverJpeg(i));
        server->setDispatcher([covers](const test::HttpRequestRecord &request) -> std::optional<test::LoopbackHttpServer::Reply> {
            const QString prefix = QStringLiteral("/cover/");
            if (!request.path.startsWith(prefix)) return std::nullopt;
            bool ok = false;
            const int n = request.path.mid(prefix.size()).section(QLatin1Char('.'), 0, 0).toInt(&ok);
            if (!ok || n < 0 || n >= covers->size()) return std::nullopt;
            return test::LoopbackHttpServer::Reply::text(200, covers->at(n), "image/jpeg");
        });
        for (int i = 0; i < workCount; ++i) {
            OnlineStoreWorkItem work;
            work.id = QStringLiteral("w-%1").arg(i);
            work.storeItemId = QStringLiteral("s-%1").arg(i);
            work.title = QStringLiteral("第%1部 灯塔与雾").arg(i + 1);
            work.authorId = QStringLiteral("u-%1").arg(i % 7);
            work.authorName = QStringLiteral("作者%1").arg(i % 7);
            work.coverUrl = server->base() + QStringLiteral("/cover/%1.jpg").arg(i);
            work.genre = OnlineStoreGenre(i % 4);
            work.serialStatus = i % 3 == 0 ? QStringLiteral("completed") : QStringLiteral("ongoing");
            work.viewCount = 1280 + i * 997;
            work.rating = 3.5 + (i % 15) / 10.0;
            work.isDailyPick = i % 5 == 0;
            work.isPinned = i == 2;
            works.append(work);
        }
        server->moveToThread(&serverThread);
        serverThread.start();
    }
    ~WorksSetup() {
        NetworkImageLoader::shared().setPolicy(NetworkImagePolicy{});
        QMetaObject::invokeMethod(server, [this] { delete server; }, Qt::BlockingQueuedConnection);
        serverThread.quit();
        serverThread.wait();
    }

    // Builds the tab, shows it whole (every row on screen) and waits until every cover has drawn
    // its picture. The milliseconds that took, or a negative number when it never settled.
    // `afterBuildStallMs`: the longest stretch once the cards are built and first laid out,
    // while the pictures arrive, are decoded and painted.
    // `busyMs`: the longest stretch in the UI thread's own processor time.
    double buildAndPaint(double &longestStallMs, double &afterBuildStallMs, double &buildMs, double &busyMs,
                         int *composes = nullptr) {
        CoverPaintWatch watch;
        QElapsedTimer timer;
        timer.start();
        const qint64 buildCpuStart = bench::threadCpuNanoseconds();
        bench::UiStallProbe probe(longestStallMs);
        CommunityWorksTabInputs inputs;
        inputs.works = works;
        inputs.canReview = true;
        inputs.showFilters = true;
        inputs.objectName = QStringLiteral("community-works-tab");
        inputs.onFilter = [](int) {};
        inputs.onOpen = [](const OnlineStoreWorkItem &) {};
        inputs.onAuthor = [](const OnlineStoreWorkItem &) {};
        inputs.onOperations = [](const OnlineStoreWorkItem &) {};
        inputs.onRefresh = [] {};
        auto tab = std::make_unique<CommunityWorksTab>(inputs);
        const int width = 420;
        // Every paint, of cards built later too.
        qApp->installEventFilter(&watch);
        tab->resize(width, 800);
        tab->show();
        // Tall enough for every row: a shown tab reports its height.
        tab->resize(width, std::max(800, tab->heightForWidth(width)));
        buildMs = double(timer.nsecsElapsed()) / 1e6;
        bench::UiStallProbe afterBuild(afterBuildStallMs);
        const bool settled = runTurnsUntil([&] {
            return tab->findChildren<LibraryWorkCover *>().size() == workCount && watch.painted.size() == workCount;
        }, buildCpuStart, busyMs, 30'000);
        qApp->removeEventFilter(&watch);
        // The settled grid as a picture, to compare looks between builds.
        const QString shots = qEnvironmentVariable("INKVALE_SCREENSHOT_DIR");
        if (settled && !shots.isEmpty()) tab->grab().save(shots + QStringLiteral("/academy-works-grid.png"));
        // How often the covers were framed anew (a repaint of an unchanged cover reuses its frame).
        if (composes) {
            for (const CoverDisplay *display : tab->findChildren<CoverDisplay *>()) *composes += display->composeCount();
        }
        const double elapsed = double(timer.nsecsElapsed()) / 1e6;
        return settled ? elapsed : -1;
    }
};

void BM_AcademyWorksFirstPaint(benchmark::State &state) {
    WorksSetup setup;
    double worstStall = 0;
    double worstAfterBuild = 0;
    double worstBusy = 0;
    double buildTotal = 0;
    double cachedMs = 0;
    // The same grid with every picture cached, for the ratio.
    {
        double unused = 0;
        double unusedAfter = 0;
        double unusedBuild = 0;
        double unusedBusy = 0;
        NetworkImageLoader::shared().clearCache();
        setup.buildAndPaint(unused, unusedAfter, unusedBuild, unusedBusy);
        const int rounds = 5;
        for (int i = 0; i < rounds; ++i) {
            const double ms = setup.buildAndPaint(unused, unusedAfter, unusedBuild, unusedBusy);
            if (ms < 0) {
                state.SkipWithError("the cached grid never painted");
                return;
            }
            cachedMs += ms / rounds;
        }
    }
    double coldTotal = 0;
    int coldRuns = 0;
    int composes = 0;
    for (auto _ : state) {
        NetworkImageLoader::shared().clearCache();
        double stall = 0;
        double afterBuild = 0;
        double build = 0;
        double busy = 0;
        const double ms = setup.buildAndPaint(stall, afterBuild, build, busy, &composes);
        if (ms < 0) {
            state.SkipWithError("the covers never painted");
            return;
        }
        worstStall = std::max(worstStall, stall);
        worstAfterBuild = std::max(worstAfterBuild, afterBuild);
        worstBusy = std::max(worstBusy, busy);
        buildTotal += build;
        coldTotal += ms;
        ++coldRuns;
        state.SetIterationTime(ms / 1e3);
    }
    const double coldMs = coldRuns ? coldTotal / coldRuns : 0;
    state.counters["covers"] = workCount;
    state.counters["longest_ui_stall_ms"] = worstStall;
    state.counters["longest_stall_after_build_ms"] = worstAfterBuild;
    state.counters["longest_ui_busy_cpu_ms"] = worstBusy;
    state.counters["build_ms"] = coldRuns ? buildTotal / coldRuns : 0;
    state.counters["cached_paint_ms"] = cachedMs;
    state.counters["cold_over_cached"] = cachedMs > 0 ? coldMs / cachedMs : 0;
    state.counters["composes_per_cover"] = coldRuns ? double(composes) / coldRuns / workCount : 0;
}
BENCHMARK(BM_AcademyWorksFirstPaint)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace
