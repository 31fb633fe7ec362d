// Preparing a feedback screenshot on the largest kind a phone or a desktop gives: a 4000 by
// 3000 picture, as JPEG and as PNG, shrunk to 800 pixels and re-encoded at quality 82.
// Targets: median at most 400 ms (JPEG) and 800 ms (PNG); the peak resident memory rises by at
// most 3 times the decoded picture (46 MiB); three in sequence take at most 3.3 times one.
// The attached screenshot's thumbnail is set against decoding the whole picture.
#include "features/settings/data/settings_feedback_image_preprocessor.h"
#include "support/bench_memory.h"

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

using namespace inkvale;

namespace {

// A photo-like picture: smooth light with fine noise, so both codecs work as on real ones (the
// PNG with less noise, to stay under the 25 MiB a screenshot may have).
QByteArray screenshotBytes(const char *format, int noiseRange) {
    QImage image(4000, 3000, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int noise = int(random.bounded(noiseRange));
            line[x] = qRgb((x / 16 + noise) & 0xff, (y / 12 + noise) & 0xff, ((x + y) / 28 + noise) & 0xff);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // For PNG the number is the compression, not a quality: the default.
    image.save(&buffer, format, QByteArray(format) == "JPEG" ? 90 : -1);
    return bytes;
}

const QByteArray &jpeg() {
    static const QByteArray bytes = screenshotBytes("JPEG", 24);
    return bytes;
}
const QByteArray &png() {
    static const QByteArray bytes = screenshotBytes("PNG", 4);
    return bytes;
}

// Args: 0 JPEG, 1 PNG; pictures in sequence.
void BM_FeedbackScreenshotPrepare(benchmark::State &state) {
    const QByteArray &input = state.range(0) == 0 ? jpeg() : png();
    const SettingsFeedbackImagePreprocessor preprocessor;
    const PickedFile file{QStringLiteral("shot.png"), {}, input};
    qint64 worstRise = 0;
    for (auto _ : state) {
        bench::resetPeakResident();
        const qint64 before = bench::procStatusKib("VmRSS");
        for (int i = 0; i < state.range(1); ++i) benchmark::DoNotOptimize(preprocessor.prepare(file));
        worstRise = std::max(worstRise, bench::procStatusKib("VmHWM") - before);
    }
    const double decodedMib = 4000.0 * 3000 * 4 / 1024 / 1024;
    state.counters["peak_rise_mib"] = double(worstRise) / 1024;
    state.counters["rise_per_decoded"] = double(worstRise) / 1024 / decodedMib;
    state.counters["input_mib"] = double(input.size()) / 1024 / 1024;
}
BENCHMARK(BM_FeedbackScreenshotPrepare)
    ->ArgNames({"png", "count"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 3})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The 84-pixel thumbnail of the attached screenshot. Args: 0 JPEG, 1 PNG; 0 decoded whole and
// scaled (how the card once did it, on the window thread), 1 the preprocessor's thumbnail.
void BM_FeedbackScreenshotThumbnail(benchmark::State &state) {
    const QByteArray &input = state.range(0) == 0 ? jpeg() : png();
    for (auto _ : state) {
        if (state.range(1) == 0) {
            QImage image;
            image.loadFromData(input);
            benchmark::DoNotOptimize(image.scaled(84, 84, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
        } else {
            benchmark::DoNotOptimize(SettingsFeedbackImagePreprocessor::thumbnail(input, 84));
        }
    }
}
BENCHMARK(BM_FeedbackScreenshotThumbnail)
    ->ArgNames({"png", "reduced"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace
