// One frame of each onboarding scene's motion layer, 320 wide, at device pixel ratio 1 and 2,
// mid-scene (progress 0.5). A frame must stay well under a millisecond so the 1.5-second scene
// never competes with the page; the shared mark paths are built once for the whole process.

#include "features/onboarding/presentation/onboarding_illustration.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

using namespace inkvale;

namespace {

void BM_OnboardingMotionFrame(benchmark::State &state) {
    const auto kind = static_cast<OnboardingIllustrationKind>(state.range(0));
    const int ratio = int(state.range(1));
    const QSize box(320, 224);
    QImage frame(box * ratio, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(ratio);
    double progress = 0.5;
    for (auto _ : state) {
        frame.fill(Qt::transparent);
        QPainter painter(&frame);
        OnboardingSceneMotionPainter(kind, progress).paint(painter, box);
        painter.end();
        benchmark::DoNotOptimize(frame.constBits());
        // Frames of a playing scene differ a little from one to the next.
        progress = progress >= 0.6 ? 0.4 : progress + 0.001;
    }
    state.SetLabel(onboardingIllustrationName(kind).toStdString() + " @" + std::to_string(ratio) + "x");
}

BENCHMARK(BM_OnboardingMotionFrame)
    ->ArgsProduct({{0, 1, 2, 3}, {1, 2}})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const int built = OnboardingSceneMotionPainter::pathConstructions();
    std::printf("mark path constructions in this process: %d\n", built);
    return built == 3 ? EXIT_SUCCESS : EXIT_FAILURE;
}
