#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "features/story/presentation/tree_view_preferences_store.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace inkvale;

namespace {

// The outline state is stored on every selection: one write of a graph's state into a real
// preferences file that already holds other keys.
void BM_SaveOutlineState(benchmark::State &state) {
    QTemporaryDir folder;
    const auto preferences = std::make_shared<FileAppPreferences>(folder.filePath(QStringLiteral("preferences.ini")));
    for (int i = 0; i < 50; ++i) {
        preferences->setValue(QStringLiteral("bench.other.key%1").arg(i), QStringLiteral("value %1").arg(i));
    }
    const RhythmTreeViewPreferencesStore store(preferences);
    TreeOutlineState outline;
    for (int i = 0; i < int(state.range(0)); ++i) {
        outline.collapsed.insert(QStringLiteral("6f1c2d3e-4a5b-4c6d-8e7f-%1").arg(i, 12, 10, QLatin1Char('0')));
    }
    int selection = 0;
    for (auto _ : state) {
        outline.selected = outline.collapsed.values().at(selection++ % outline.collapsed.size());
        blockingWait(store.saveOutlineState(QStringLiteral("graph-1"), outline));
    }
}
BENCHMARK(BM_SaveOutlineState)->Arg(200)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
