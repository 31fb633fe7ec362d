// Flat covers from the worst picture the picker lets through (a noisy 6000 by 4000 JPEG of about
// 20 MiB) at 512 x 768: decoded at the drawn size, as the covers are made, and fully decoded then
// scaled, for the ratio; then a whole save into a real data folder. While each runs, a 5 ms timer
// on the UI thread measures the longest stall. Targets: the scaled decode at most 0.5 s, no stall
// above 30 ms in the save.
#include "app/platform/app_tasks.h"
#include "features/cover/presentation/cover_action_coordinator.h"
#include "support/bench_data_root.h"
#include "support/bench_noisy_jpeg.h"
#include "support/bench_ui_stall.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

using namespace inkvale;

namespace {

// The same drawing with the whole picture decoded first: what the drawn-size decode saves.
QByteArray fullyDecodedCover(const QByteArray &bytes, int width, int height) {
    const QImage frame = QImage::fromData(bytes);
    QImage canvas(width, height, QImage::Format_ARGB32);
    canvas.fill(QColor(0x15, 0x15, 0x15));
    const QImage scaled = frame.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    {
        QPainter painter(&canvas);
        painter.drawImage(QPointF((width - scaled.width()) / 2.0, (height - scaled.height()) / 2.0), scaled);
    }
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    canvas.save(&out, "PNG");
    return png;
}

// Arg: 1 decodes at the drawn size, 0 decodes the whole picture first.
void BM_FlatCoverImage(benchmark::State &state) {
    const QByteArray &input = bench::noisyCoverJpeg();
    qsizetype size = 0;
    for (auto _ : state) {
        size = state.range(0) ? CoverActionCoordinator::_coverPng(input, 512, 768).size() : fullyDecodedCover(input, 512, 768).size();
    }
    state.counters["input_mib"] = double(input.size()) / (1024 * 1024);
    state.counters["png_kib"] = double(size) / 1024;
}
BENCHMARK(BM_FlatCoverImage)->Arg(1)->Arg(0)->ArgName("drawn_size")->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FlatCoverSave(benchmark::State &state) {
    QTemporaryDir folder;
    bench::BenchDataRoot root(folder.path());
    const PlumetWork work = root.addWork(QStringLiteral("雪夜来信"), 1, 100);
    CoverActionServices services;
    services.repository = root.workspace;
    services.database = root.database;
    CoverActionCoordinator coordinator(services, work.id);
    const QByteArray &input = bench::noisyCoverJpeg();
    double longestStallMs = 0;
    for (auto _ : state) {
        const bench::UiStallProbe probe(longestStallMs);
        blockingWait(coordinator._saveFlatCover(input, QStringLiteral("upload")));
    }
    state.counters["longest_stall_ms"] = longestStallMs;
}
BENCHMARK(BM_FlatCoverSave)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
