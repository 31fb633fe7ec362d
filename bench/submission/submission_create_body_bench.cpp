// The upload body of a submission for a package at the 16 MiB limit: the JSON text around the
// Base64 of the bytes. Its time is set against two Base64 encodings of the same bytes in the same
// run ("vs_target", at most 1), and the resident memory it adds at its height against the
// package size ("rss_vs_package", at most 3: the Base64 and the JSON text, nothing more).
#include "support/bench_memory.h"

#include "features/submission/data/inkvale_submission_repository.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

using namespace inkvale;

namespace {

constexpr qsizetype packageBytes = 16 * 1024 * 1024;

void BM_SubmissionCreateBody(benchmark::State &state) {
    QByteArray package(packageBytes, '\0');
    QRandomGenerator random(11);
    random.fillRange(reinterpret_cast<quint32 *>(package.data()), package.size() / 4);
    double bodyMs = 0;
    double base64Ms = 0;
    qint64 peakKib = 0;
    qsizetype size = 0;
    for (auto _ : state) {
        bench::resetPeakResident();
        const qint64 before = bench::procStatusKib("VmRSS");
        QElapsedTimer timer;
        timer.start();
        const QByteArray body = InkvaleSubmissionRepository::uploadBody(package);
        bodyMs += double(timer.nsecsElapsed()) / 1e6;
        peakKib = std::max(peakKib, bench::procStatusKib("VmHWM") - before);
        size = body.size();
        benchmark::DoNotOptimize(body.constData());
        state.PauseTiming();
        timer.restart();
        for (int i = 0; i < 2; ++i) {
            const QByteArray plain = package.toBase64();
            benchmark::DoNotOptimize(plain.constData());
        }
        base64Ms += double(timer.nsecsElapsed()) / 1e6;
        state.ResumeTiming();
    }
    state.counters["body_MiB"] = double(size) / (1024 * 1024);
    state.counters["base64_twice_ms"] = base64Ms / double(state.iterations());
    state.counters["vs_target"] = bodyMs / base64Ms;
    state.counters["peak_rss_increase_MiB"] = double(peakKib) / 1024;
    state.counters["rss_vs_package"] = double(peakKib) * 1024 / double(packageBytes);
}

} // namespace

BENCHMARK(BM_SubmissionCreateBody)->Unit(benchmark::kMillisecond)->Iterations(5);
