// The cover work page's save on a real data folder: the snapshot, the pictures already cached,
// two sized captures, PNG encoding off the UI thread, the JSON and the repository's write. Arg 0
// is the default cover; arg 1 a page with ten more texts over a 4000 x 3000 background picture.
// A 5 ms timer on the UI thread measures the longest stall. Targets: the default cover at most
// 150 ms, the larger page at most 400 ms, no stall above 30 ms.
#include "app/platform/app_tasks.h"
#include "features/cover/presentation/cover_work_page.h"
#include "features/cover/presentation/designer/cover_designer_controller.h"
#include "support/bench_data_root.h"
#include "support/bench_ui_stall.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace inkvale;

namespace {

QByteArray largeBackground() {
    QImage image(4000, 3000, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 4000, 3000);
    gradient.setColorAt(0, QColor(0x20, 0x40, 0x80));
    gradient.setColorAt(1, QColor(0xe0, 0xa0, 0x40));
    painter.fillRect(image.rect(), gradient);
    for (int i = 0; i < 200; ++i) painter.fillRect(QRect((i * 97) % 4000, (i * 61) % 3000, 120, 80), QColor::fromHsv(i % 360, 160, 220));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

void BM_CoverWorkPageSave(benchmark::State &state) {
    QTemporaryDir folder;
    bench::BenchDataRoot root(folder.path());
    const PlumetWork work = root.addWork(QStringLiteral("雪夜来信"), 1, 100);
    CoverActionServices services;
    services.repository = root.workspace;
    services.database = root.database;
    CoverWorkPage page(services, work.id);
    page.resize(1000, 900);
    page.show();
    while (page.phase() == CoverWorkPage::Phase::loading) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (state.range(0) == 1) {
        const QString mime = QStringLiteral("image/jpeg");
        const std::optional<QString> path = blockingWait(page._persistImageBytes(largeBackground(), mime, true));
        if (path) page.controller()->applyBackgroundImage(*path);
        for (int i = 0; i < 10; ++i) page.controller()->addText();
    }
    // The first save resolves and decodes the pictures; the measured ones find them cached.
    blockingWait(page.save());
    double longestStallMs = 0;
    for (auto _ : state) {
        const bench::UiStallProbe probe(longestStallMs);
        blockingWait(page.save());
    }
    state.counters["longest_stall_ms"] = longestStallMs;
}
BENCHMARK(BM_CoverWorkPageSave)->Arg(0)->Arg(1)->ArgName("large")->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
