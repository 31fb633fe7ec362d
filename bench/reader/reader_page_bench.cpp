// The reader screen's costs a reader waits on: a background texture painted once for the
// window's size, then blitted on every repaint; and opening a long work at its first page
// (content source, stored state, pagination of the first chapter). Targets: cold texture at
// 1,920 x 1,080 at most 30 ms, the cached blit at most 3 ms; a 3,000-chapter work at most
// 300 ms to its first page and at most 3 times a 30-chapter work.
#include "features/reader/data/reader_local_state_repository.h"
#include "features/reader/data/story_reader_content_source.h"
#include "features/reader/presentation/reader_background_layer.h"
#include "features/reader/presentation/reader_content_view.h"
#include "features/reader/presentation/reader_page.h"

#include "support/bench_data_root.h"
#include "support/paint_probe.h"

#include "app/platform/app_clock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>

using namespace inkvale;

namespace {

const QSize screen(1920, 1080);

ReaderBackgroundTexture textureOf(const benchmark::State &state) {
    return state.range(0) == 0 ? ReaderBackgroundTexture::sand : ReaderBackgroundTexture::paper;
}

void BM_TextureColdPaint(benchmark::State &state) {
    const ReaderBackgroundTexture texture = textureOf(state);
    for (auto _ : state) benchmark::DoNotOptimize(_ReaderTexturePainter::paint(texture, screen));
    state.SetLabel(state.range(0) == 0 ? "sand" : "paper");
}
BENCHMARK(BM_TextureColdPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The layer's repaint: the page colour, then the cached texture over it.
void BM_TextureCachedBlit(benchmark::State &state) {
    const ReaderBackgroundTexture texture = textureOf(state);
    _ReaderTexturePainter painter;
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

} // namespace
