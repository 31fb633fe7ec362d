#include "app/platform/app_asset_bundle.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "l10n/localization_runtime.h"
#include "support/paint_probe.h"

#include <QApplication>

#include <benchmark/benchmark.h>

// The entry of benchmarks that build widgets: offscreen unless told otherwise, preferences in
// memory, and the real message tables, so pages lay out the texts they show.
int main(int argc, char **argv) {
    using namespace inkvale;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppPreferences::setShared(std::make_shared<MemoryAppPreferences>());
    ResourceAssetBundle::ensureRegistered();
    LocalizationRuntime texts(std::make_shared<MemoryAppPreferences>(), AppAssetBundle::shared());
    blockingWait(texts.initialize(QStringLiteral("zh")));
    LocalizationRuntime::setCurrent(&texts);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto &work : bench::beforeApplicationEnds()) work();
    LocalizationRuntime::setCurrent(nullptr);
    return 0;
}
