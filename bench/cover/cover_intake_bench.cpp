// Picture intake on the worst case the picker lets through: a noisy 6000 by 4000 JPEG of about
// 20 MiB, prepared for the community box (2 MiB), for a 256 KiB budget, and for 18 KiB, which
// the box-averaged noise only reaches after both ladders, with and without the reduced-scale decode. While it runs, a 5 ms timer on the UI
// thread measures the longest stall. Targets: each run at most 2.5 s, no stall above 30 ms.
#include "app/platform/app_tasks.h"
#include "features/cover/data/cover_image_preprocessor.h"
#include "support/bench_noisy_jpeg.h"
#include "support/bench_ui_stall.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QRandomGenerator>
#include <QTimer>

#include <benchmark/benchmark.h>

using namespace inkvale;

namespace {

// Args: budget in KiB (0 for the community default), reduced-scale decode.
void BM_CoverIntakePrepare(benchmark::State &state) {
    CoverImagePreprocessor preprocessor = CoverImagePreprocessor::communityCover();
    if (state.range(0) > 0) preprocessor.targetBytes = state.range(0) * 1024;
    preprocessor.reducedScaleDecode = state.range(1) != 0;
    const QByteArray &input = bench::noisyCoverJpeg();
    double longestStallMs = 0;
    ProcessedCoverImage output;
    for (auto _ : state) {
        const bench::UiStallProbe probe(longestStallMs);
        try {
            output = blockingWait(preprocessor.prepare(input, QStringLiteral("noise.jpg")));
        } catch (const CoverImageProcessingException &) {
            // A budget below what even the smallest step reaches ends in the "after resizing" failure.
            output = {};
        }
    }
    state.counters["input_mib"] = double(input.size()) / (1024 * 1024);
    state.counters["longest_stall_ms"] = longestStallMs;
    state.counters["output_kib"] = double(output.bytes.size()) / 1024;
    state.counters["output_width"] = QImage::fromData(output.bytes).width();
}
BENCHMARK(BM_CoverIntakePrepare)
    ->ArgsProduct({{0, 256, 18}, {1, 0}})
    ->ArgNames({"budget_kib", "reduced"})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
